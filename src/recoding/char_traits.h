// What the plausibility rule knows of a character: its kind, its script and
// a few flags, packed into 16 bits, as tools/charclasses writes them.
#pragma once

#include <cstdint>

// Bits 0-3: the kind.
inline constexpr std::uint16_t kind_bad = 0;  // control, format, unassigned, private, surrogate
inline constexpr std::uint16_t kind_upper = 1;
inline constexpr std::uint16_t kind_lower = 2;
inline constexpr std::uint16_t kind_other_letter = 3;
inline constexpr std::uint16_t kind_mark = 4;
inline constexpr std::uint16_t kind_digit = 5;
inline constexpr std::uint16_t kind_number = 6;
inline constexpr std::uint16_t kind_space = 7;
inline constexpr std::uint16_t kind_punctuation = 8;
inline constexpr std::uint16_t kind_symbol = 9;
// Zero-width joiners and variation selectors, which emoji sequences hold.
inline constexpr std::uint16_t kind_joiner = 10;
inline constexpr std::uint16_t kind_mask = 0x000F;

// Bits 4-7: the script.
inline constexpr int script_shift = 4;
inline constexpr std::uint16_t script_none = 0;
inline constexpr std::uint16_t script_latin = 1;
inline constexpr std::uint16_t script_greek = 2;
inline constexpr std::uint16_t script_cyrillic = 3;
inline constexpr std::uint16_t script_armenian = 4;
inline constexpr std::uint16_t script_hebrew = 5;
inline constexpr std::uint16_t script_arabic = 6;
inline constexpr std::uint16_t script_thai = 7;
inline constexpr std::uint16_t script_han_kana = 8;
inline constexpr std::uint16_t script_hangul = 9;
inline constexpr std::uint16_t script_georgian = 10;
inline constexpr std::uint16_t script_indic = 11;
inline constexpr std::uint16_t script_halfwidth_kana = 12;
inline constexpr std::uint16_t script_other = 15;

// Seldom in a real name: a repaired name never holds one.
inline constexpr std::uint16_t trait_rare = 0x100;
// Usable, but more often a sign that something went wrong.
inline constexpr std::uint16_t trait_odd = 0x200;
// Stands between two letters in real words: apostrophes, middle dot, hyphens.
inline constexpr std::uint16_t trait_apostrophe = 0x400;
// Follows a word in real names: "®", "™", "°", "…", closing quotes.
inline constexpr std::uint16_t trait_ends_words = 0x800;
// Stands before a word in real names: opening quotes, "¿", "¡".
inline constexpr std::uint16_t trait_opens_words = 0x1000;

struct CharRange {
  char32_t first;
  char32_t last;
  std::uint16_t traits;
};

// The languages (bits, in the order of the table's header) whose standard
// alphabet holds a Latin, Greek or Cyrillic letter.
struct LetterLanguages {
  char32_t letter;
  std::uint64_t languages;
};

// A base and a combining mark that compose into one character.
struct ComposingPair {
  char32_t base;
  char32_t mark;
};

// A character and the one character that it is canonically equivalent to.
struct CanonicalSingleton {
  char16_t character;
  char16_t equivalent;
};
