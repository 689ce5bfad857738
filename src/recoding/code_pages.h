// The code pages that whole-name recoding knows, their spellings, and the
// tables that turn recoding into lookups. The tables are built from the
// platform's own converters on first use and kept for the run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Every code page of the console conversion table and MacRoman (10000).
inline constexpr std::int32_t recoding_code_pages[] = {
    437,   850,   852,   855,   857,   862,   866,   874,   932,   936,   949,   950,
    1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  20866, 21866, 28591,
    28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 10000,
};

bool is_recoding_code_page(std::int32_t code_page);

// "cp1252", "iso-8859-1", "koi8-r", "koi8-u", "mac-roman": how kinds spell
// a code page.
const char* code_page_spelling(std::int32_t code_page);

// Reads the spelling of a code page at the start of text, or "cp" and its
// number; gives the length read, 0 when the text starts with no known code
// page.
int read_code_page(const char* text, std::int32_t* code_page);

bool is_double_byte(std::int32_t code_page);

struct CodePageTable {
  std::int32_t code_page;
  // The unit of each byte that stands alone; a byte that the page leaves
  // undefined reads as the unit of the same value, as Windows reads it.
  char16_t single[256];
  // Lead bytes of a double-byte page: the block of the units of their pairs
  // (0 for a byte that is no lead). A unit 0 marks an undefined pair.
  std::uint8_t pair_block[256];
  std::vector<std::array<char16_t, 256>> pair_blocks;
  // The bytes of each unit, by its high byte then its low byte: 0 for a unit
  // that the page cannot encode, 0x100 + byte for one byte, lead * 256 +
  // trail for two.
  std::uint16_t encode_block[256];
  std::vector<std::array<std::uint16_t, 256>> encode_blocks;
};

// The table of a recoding code page (is_recoding_code_page), built on first
// use.
const CodePageTable& code_page_table(std::int32_t code_page);

// Encodes length units into bytes; -1 when a unit has no bytes in the page
// or the bytes do not fit.
int encode_with_table(const CodePageTable& table, const char16_t* text, int length,
                      unsigned char* out, int capacity);

// Decodes length bytes into units; -1 on an undefined pair, a lead byte at
// the end, or units that do not fit.
int decode_with_table(const CodePageTable& table, const unsigned char* bytes, int length,
                      char16_t* out, int capacity);

// Whether the page can encode the unit.
bool table_encodes(const CodePageTable& table, char16_t unit);
