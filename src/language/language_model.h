// Language evidence: how well a text reads as each language of the tables
// that tools/langstats writes from CLDR (language_tables.inc). A text's words
// are scored letter by letter, each letter given the two before it (a word's
// start and end count as a letter), by the counts of the language's letters,
// letter pairs and triples; signs, letters that the language does not write,
// words of another script and a capital after a small letter cost extra. Costs are in quarters of a
// bit: a text whose cost is 4 * n lower under a language is 2^n times as likely in it.
#pragma once

#include <cstdint>

inline constexpr int language_capacity = 64;
inline constexpr int cost_steps_per_bit = 4;

struct Reading {
  // The text's cost under each language of the tables.
  std::int32_t cost[language_capacity];
  // The language of the lowest cost.
  int best = 0;
  // Letters of the text that are in a script of the tables, and letters of
  // other scripts (Han, Hangul, ...), which the tables cannot judge.
  int letters = 0;
  int foreign = 0;
};

int language_count();

// The language's CLDR code ("lv", "sr_Latn").
const char* language_code(int language);

// The script of the language (script_latin, ... of char_traits.h).
std::uint16_t language_script(int language);

// Whether the character is Han, kana or Hangul, which the tables read
// character by character, each writing a syllable or a word.
bool is_cjk(char32_t c);

// Scores the terminated text under every language.
void read_text(const char16_t* text, Reading* reading);

inline std::int32_t best_cost(const Reading& reading) {
  return reading.cost[reading.best];
}
