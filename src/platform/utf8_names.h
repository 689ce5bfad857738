// File names on Linux are bytes. They become UTF-16 by strict UTF-8 decoding,
// and each byte that is not part of a valid sequence becomes the unit
// 0xDC00 + byte, so that every name on disk comes back unchanged.
#pragma once

// Decodes length bytes into a terminated UTF-16 text of at most capacity
// units including the terminator; a character that does not fit ends the
// text. Returns the number of units written before the terminator.
int decode_name_bytes(const char* bytes, int length, char16_t* out, int capacity);

// Decodes the character at the start of length bytes (length at least 1) as
// decode_name_bytes does: its code point, or the escape unit 0xDC00 + byte for
// a byte that starts no valid sequence. Returns the number of bytes it spans.
int decode_name_character(const char* bytes, int length, char32_t* code_point);

// Encodes a terminated UTF-16 text back into terminated name bytes. Fails when
// the text holds a lone surrogate outside 0xDC80..0xDCFF, when its bytes would
// not decode back to the same units, or when they do not fit in capacity.
bool encode_name_units(const char16_t* text, char* out, int capacity);

// Encodes a terminated UTF-16 text as UTF-8 for the console: a lone surrogate
// becomes U+FFFD, and a text that does not fit keeps its longest run of whole
// characters. The output is always terminated within capacity bytes.
void encode_console_utf8(const char16_t* text, char* out, int capacity);
