// The show lister: every entry of one directory, code unit by code unit.
#pragma once

#include <cstdint>

// Lists the directory; 0 when it was listed, -1 when it cannot be read or
// reading it failed midway.
std::int32_t show_directory(const char16_t* directory);

// Prints the rows of one name of length units (> 0), wrapped at columns.
void print_name_rows(const char16_t* name, std::int32_t length);
