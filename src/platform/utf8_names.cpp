/*
 * Converts between name bytes and UTF-16 in both directions, one character at a time with a
 * shortcut for ASCII. Decoding tries read_sequence and falls back to an escape unit for a single
 * byte; encoding splits the text with take_character and turns escape units back into their bytes.
 * When escapes were used, the encoder runs the decoder on its own output, so a change to decoding
 * also changes which names can be encoded. No state is kept between calls.
 */
#include "platform/utf8_names.h"

#include "platform/utf16.h"

#include <cstring>

namespace {

bool is_continuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// The range that the second byte of a sequence must fall in, which rules out
// overlong forms, encoded surrogates and values above U+10FFFF.
bool second_byte_fits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return is_continuation(second);
  }
}

// Zero marks a byte that cannot lead: a continuation byte, 0xC0 and 0xC1, which could only begin
// overlong forms, and 0xF5 up, which would pass U+10FFFF.
int sequence_length(unsigned char lead) {
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    return 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    return 4;
  return 0;
}

// Reads one valid sequence at bytes[0..available); 0 when there is none.
int read_sequence(const unsigned char* bytes, int available, char32_t* code_point) {
  const int length = sequence_length(bytes[0]);
  // Must come before bytes[1] is looked at: a sequence cut off by the end of the name is refused
  // here.
  if (length == 0 || length > available)
    return 0;
  if (length == 1) {
    *code_point = bytes[0];
    return 1;
  }
  if (!second_byte_fits(bytes[0], bytes[1]))
    return 0;
  for (int i = 2; i < length; ++i) {
    if (!is_continuation(bytes[i]))
      return 0;
  }
  // Indexed by length, from 2 up; the mask strips the length bits of the lead. E2 82 AC gives 0x2,
  // then 0x82, then 0x20AC.
  static const unsigned char lead_mask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t value = bytes[0] & lead_mask[length];
  for (int i = 1; i < length; ++i)
    value = (value << 6) | (bytes[i] & 0x3F);
  *code_point = value;
  return length;
}

// Starts at 0x80 because a byte below that decodes as itself and never needs an escape.
bool is_byte_escape(char16_t unit) {
  return unit >= 0xDC80 && unit <= 0xDCFF;
}

// Takes the character at text[0]: a surrogate pair, or a single unit.
// Returns the number of units it spans; *lone is set for a lone surrogate.
int take_character(const char16_t* text, char32_t* code_point, bool* lone) {
  *lone = false;
  // text[1] is read only after a high surrogate, so at the end of the text it is at worst the
  // terminator, which leaves the surrogate lone.
  if (character_units(text) == 2) {
    *code_point = 0x10000 + ((char32_t(text[0]) - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
    return 2;
  }
  *code_point = text[0];
  *lone = is_high_surrogate(text[0]) || is_low_surrogate(text[0]);
  return 1;
}

// Checks neither room nor surrogates: callers provide four bytes and handle lone surrogates
// themselves. U+00E9 becomes C3 A9.
int write_utf8(char32_t code_point, char* out) {
  if (code_point < 0x80) {
    out[0] = char(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    out[0] = char(0xC0 | (code_point >> 6));
    out[1] = char(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    out[0] = char(0xE0 | (code_point >> 12));
    out[1] = char(0x80 | ((code_point >> 6) & 0x3F));
    out[2] = char(0x80 | (code_point & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (code_point >> 18));
  out[1] = char(0x80 | ((code_point >> 12) & 0x3F));
  out[2] = char(0x80 | ((code_point >> 6) & 0x3F));
  out[3] = char(0x80 | (code_point & 0x3F));
  return 4;
}

bool same_units(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

}  // namespace

int decode_name_character(const char* bytes, int length, char32_t* code_point) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  const int consumed = read_sequence(in, length, code_point);
  if (consumed != 0)
    return consumed;
  *code_point = 0xDC00 + in[0];
  // Only one byte is given up, so the next gets a fresh try: E2 E2 82 AC yields 0xDCE2, then
  // U+20AC. ASCII never gets here, which keeps the unit within 0xDC80..0xDCFF.
  return 1;
}

int decode_name_bytes(const char* bytes, int length, char16_t* out, int capacity) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  int written = 0;
  int position = 0;
  while (position < length) {
    if (in[position] < 0x80) {  // most names are mostly ASCII
      if (written + 1 >= capacity)
        break;
      out[written++] = in[position++];
      continue;
    }
    char32_t code_point = 0;
    const int consumed = decode_name_character(bytes + position, length - position, &code_point);
    const int units = code_point >= 0x10000 ? 2 : 1;
    // Counts both units of a pair, so that it is never split, and leaves a place for the
    // terminator; capacity must be at least 1.
    if (written + units >= capacity)
      break;
    if (units == 2) {
      // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits 0x200
      // give 0xDE00.
      out[written++] = char16_t(0xD800 + ((code_point - 0x10000) >> 10));
      out[written++] = char16_t(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    } else {
      out[written++] = char16_t(code_point);
    }
    position += consumed;
  }
  out[written] = 0;
  return written;
}

// After a failure out may hold an unterminated part of the name, so it must not be used.
bool encode_name_units(const char16_t* text, char* out, int capacity) {
  int written = 0;
  bool escaped = false;
  for (const char16_t* unit = text; *unit != 0;) {
    if (*unit < 0x80) {  // most paths are mostly ASCII
      if (written + 4 >= capacity)
        return false;
      out[written++] = char(*unit++);
      continue;
    }
    char32_t code_point = 0;
    bool lone = false;
    unit += take_character(unit, &code_point, &lone);
    if (lone && !is_byte_escape(char16_t(code_point)))
      return false;
    escaped = escaped || lone;
    // Asks for the longest sequence and the terminator, whatever this character needs, before
    // anything is written.
    if (written + 4 >= capacity)
      return false;
    if (lone) {
      out[written++] = char(code_point & 0xFF);
    } else {
      written += write_utf8(code_point, out + written);
    }
  }
  out[written] = 0;
  // Escaped bytes next to each other may form a valid sequence, which would
  // read back as a different character: such a name has no byte form.
  if (!escaped)
    return true;
  char16_t check[4096];
  // Decoding never yields more units than bytes, so below this limit the check text cannot be cut
  // short and differ for that reason alone.
  if (written >= int(sizeof check / sizeof check[0]))
    return false;
  // The units 0xDCC3 0xDCA9 give the bytes C3 A9, which read back as the single unit 0x00E9, so
  // that text is refused.
  decode_name_bytes(out, written, check, int(sizeof check / sizeof check[0]));
  return same_units(text, check);
}

void encode_console_utf8(const char16_t* text, char* out, int capacity) {
  int written = 0;
  char bytes[4];
  for (const char16_t* unit = text; *unit != 0;) {
    if (*unit < 0x80) {  // most names are mostly ASCII
      if (written + 1 >= capacity)
        break;
      out[written++] = char(*unit++);
      continue;
    }
    char32_t code_point = 0;
    bool lone = false;
    unit += take_character(unit, &code_point, &lone);
    const int length = write_utf8(lone ? char32_t(0xFFFD) : code_point, bytes);
    // The character is built aside in bytes first, so one that does not fit leaves nothing of
    // itself in out.
    if (written + length >= capacity)
      break;
    std::memcpy(out + written, bytes, size_t(length));
    written += length;
  }
  out[written] = 0;
}
