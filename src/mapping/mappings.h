// The rules of the map file, in two process-wide lists in file order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <list>

#include "mapping/rule_records.h"

extern std::list<UnitMapping> unit_mappings;
extern std::list<PairMapping> pair_mappings;

// Reads the map file into the lists and returns the number of rules read. A
// path that names nothing but is the name of a built-in map reads that map.
// Prints "Cannot open file" on standard error and returns 0 when neither can
// be read.
std::int32_t read_map_file(const char* path);
// The same, and tells whether the file could not be opened or read.
std::int32_t read_map_file(const char* path, bool* unreadable);

// Reads the rules of an open map file to its end; returns their number. The
// caller builds the rule index from the lists.
std::int32_t read_map_stream(std::FILE* file);

// Reads the rules of a map held in memory exactly as the same bytes are read
// from a file; returns their number.
std::int32_t read_map_text(const unsigned char* text, std::size_t size);

// Reads a number as the C library's "%d" conversion does: white space, an
// optional sign, then decimal digits, and moves the cursor past it. False
// when there is no digit or the number does not fit a signed 32-bit integer.
bool read_decimal(const char** cursor, std::int32_t* number);

// Tries one line of the map file; true when it is a rule and was appended.
bool read_map_line(const char* line);

void print_mapping_table();

void clear_mappings();
