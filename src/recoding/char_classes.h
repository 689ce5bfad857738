// Lookups in the generated character tables.
#pragma once

#include <cstdint>

#include "recoding/char_traits.h"

// The packed traits of a code point (char_traits.h).
std::uint16_t traits_of(char32_t c);

inline std::uint16_t kind_in(std::uint16_t traits) {
  return traits & kind_mask;
}

inline std::uint16_t script_in(std::uint16_t traits) {
  return std::uint16_t(traits >> script_shift & 0xF);
}

inline bool is_letter_in(std::uint16_t traits) {
  const std::uint16_t kind = kind_in(traits);
  return kind == kind_upper || kind == kind_lower || kind == kind_other_letter;
}

// The languages whose standard alphabet holds the letter; 0 when none does
// or it is no Latin, Greek or Cyrillic letter.
std::uint64_t alphabets_of(char32_t letter);

// Whether a base followed by a combining mark composes into one character.
bool composes(char32_t base, char32_t mark);

// The characters canonically equivalent to one other character, sorted.
const CanonicalSingleton* canonical_singleton_list(int* count);
