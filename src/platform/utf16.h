// Surrogate pairs in UTF-16 text.
#pragma once

inline bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool is_low_surrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The units of the character at text[0]: 2 for a surrogate pair, else 1.
inline int character_units(const char16_t* text) {
  return is_high_surrogate(text[0]) && is_low_surrogate(text[1]) ? 2 : 1;
}
