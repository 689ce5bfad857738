// The bytes that a misread name may have been. A unit of a name read in a
// code page stands for the byte that the page reads as it, and maybe for
// more: a byte that the page leaves undefined shows as the unit of its value,
// as Windows' private-use character, as the escape of the raw byte, or as
// U+FFFD or "?" (byte_displays.inc), and the unit of its value may be another
// byte's own ("×" is ISO-8859-8's AA and the display of its D7, the lead byte
// of every Hebrew letter in UTF-8).
#pragma once

#include <cstdint>
#include <vector>

#include "recoding/code_pages.h"

struct ByteReading {
  std::vector<unsigned char> bytes;
  // Every unit stands for its own bytes, as the table encodes it.
  bool own = true;
  // A U+FFFD or "?" stands for a byte that a converter could not read.
  bool substituted = false;
};

// How the bytes must decode: as strict UTF-8, or in a code page.
struct ByteForm {
  bool utf8 = true;
  const CodePageTable* page = nullptr;
};

inline constexpr int byte_reading_limit = 16;

// The byte strings of length units of text read in the page, each of which
// decodes as a whole in the form, with the one of the units' own bytes first
// where it decodes. False when there are more than byte_reading_limit (too
// many to tell apart), or they take more than capacity bytes. readings is
// left empty when a unit stands for no byte.
bool read_bytes(const CodePageTable& read, const char16_t* text, int length, ByteForm form,
                int capacity, std::vector<ByteReading>* readings);

enum class ReadingCount { none, one, several };

// The fast way for the common name, whose every unit stands for one byte
// string: writes them into bytes (their count in *count, and substituted as
// in ByteReading) and gives one. Gives none when some unit stands for no byte
// or the bytes do not fit, several (bytes undefined) when some unit stands
// for more than one.
ReadingCount read_bytes_at_once(const CodePageTable& read, const char16_t* text, int length,
                                unsigned char* bytes, int capacity, int* count, bool* substituted);
