// Small operations on terminated UTF-16 texts.
#pragma once

inline int text_length(const char16_t* text) {
  int length = 0;
  while (text[length] != 0)
    ++length;
  return length;
}

// A prefix is unequal: its terminator meets a unit of the longer text.
inline bool same_text(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The target needs room for the terminator, which is copied last.
inline void copy_text(const char16_t* source, char16_t* target) {
  while ((*target++ = *source++) != 0) {
  }
}
