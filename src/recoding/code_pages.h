// The code pages that whole-name recoding knows, their spellings, and the
// tables that turn recoding into lookups. The tables are built from the
// platform's own converters on first use and kept for the run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Every code page of the console conversion table, MacRoman (10000) and
// MacCyrillic (10007). ISO-8859-11 (Thai) and ISO-8859-16 (South-East
// European) have no Windows code page; they take the numbers that the other
// ISO pages' scheme gives them, 28601 and 28606.
inline constexpr std::int32_t recoding_code_pages[] = {
    437,   737,   775,   850,   852,   855,   857,   861,   862,   865,   866,
    874,   932,   936,   949,   950,   1250,  1251,  1252,  1253,  1254,  1255,
    1256,  1257,  1258,  20866, 21866, 28591, 28592, 28593, 28594, 28595, 28596,
    28597, 28598, 28599, 28601, 28603, 28605, 28606, 10000, 10007,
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

// A unit that some converter shows a byte of a code page as (byte_displays.inc).
struct ByteDisplay {
  std::int32_t code_page;
  char16_t unit;
  std::uint8_t byte;
};

// The bytes from 0x80 up that some converter leaves undefined in a page.
struct PageHoles {
  std::int32_t code_page;
  std::uint64_t bits[4];
};

// The units of the bytes 0x80 to 0xFF of a single-byte page that a platform
// may not know (Windows has no ISO-8859-11 or ISO-8859-16); 0 for a byte
// that the page leaves undefined.
struct BuiltInPage {
  std::int32_t code_page;
  char16_t units[128];
};

struct CodePageTable {
  std::int32_t code_page;
  // The unit of each byte that stands alone; a byte that the page leaves
  // undefined reads as the unit of the same value, as Windows reads most.
  char16_t single[256];
  // The bytes that this platform's converter leaves undefined: no text
  // written in the page holds them.
  std::uint64_t undefined[4];
  // The bytes that some converter leaves undefined, which a U+FFFD or "?"
  // of a misread name may stand for.
  std::uint64_t holes[4];
  // The units that some converter shows a byte as, sorted by unit; and, a
  // bit each, the units that show a byte besides their own, where the page
  // has any, and the substitutes where it has holes.
  const ByteDisplay* displays;
  int display_count;
  std::vector<std::uint64_t> displayed;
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

// The same table built the slow way, one conversion for each byte and pair,
// which the tests hold the batched building to.
CodePageTable code_page_table_read_one_by_one(std::int32_t code_page);

// Encodes length units into bytes; -1 when a unit has no bytes in the page
// or the bytes do not fit.
int encode_with_table(const CodePageTable& table, const char16_t* text, int length,
                      unsigned char* out, int capacity);

// Decodes length bytes into units; -1 on a byte or pair that the page
// leaves undefined, a lead byte at the end, or units that do not fit.
int decode_with_table(const CodePageTable& table, const unsigned char* bytes, int length,
                      char16_t* out, int capacity);

// Whether the page can encode the unit.
bool table_encodes(const CodePageTable& table, char16_t unit);

// The bytes of the unit in the page, as encode_with_table gives them (0x100
// + byte, or lead * 256 + trail), then every byte that some converter shows
// as the unit; a substitute (U+FFFD, "?") may also stand for any hole of a
// single-byte page. Gives how many were written, at most capacity.
int bytes_shown_as(const CodePageTable& table, char16_t unit, std::uint16_t* out, int capacity);

// The unit's own bytes where it stands for nothing else, as
// bytes_shown_as gives them; 0 where it stands for nothing, shown_as_several
// where for more than one.
inline constexpr std::uint16_t shown_as_several = 0xFFFF;
std::uint16_t only_bytes_shown_as(const CodePageTable& table, char16_t unit);

// The characters that converters put for a byte they cannot read.
bool is_substitute(char16_t unit);

bool is_set(const std::uint64_t* bits, int byte);
