#include "recoding/plausibility.h"

#include <cstdint>

#include "recoding/char_classes.h"

namespace {

// A character that must never be in a repaired name costs this much.
constexpr int bad_cost = 3;

bool is_escape(char32_t c) {
  return c >= 0xDC80 && c <= 0xDCFF;
}

// Takes the code point at text[0]; a lone surrogate comes back as itself.
int take(const char16_t* text, char32_t* c) {
  if (text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
    *c = 0x10000 + ((char32_t(text[0]) - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
    return 2;
  }
  *c = text[0];
  return 1;
}

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

struct Seen {
  char32_t c = 0;
  std::uint16_t traits = kind_space;
};

bool is_upper(const Seen& seen) {
  return kind_in(seen.traits) == kind_upper;
}

bool is_lower(const Seen& seen) {
  return kind_in(seen.traits) == kind_lower;
}

bool is_letter(const Seen& seen) {
  return is_letter_in(seen.traits) && seen.c != 0xB5 && seen.c != 0xAA && seen.c != 0xBA;
}

// Signs, punctuation and numbers beyond ASCII, which real words do not hold
// between their letters.
// The micro sign and the ordinal indicators count as signs: no word holds
// them between its letters.
bool is_sign(const Seen& seen) {
  const std::uint16_t kind = kind_in(seen.traits);
  if (seen.c == 0xB5 || seen.c == 0xAA || seen.c == 0xBA)
    return true;
  return seen.c >= 0x80 && (seen.traits & trait_apostrophe) == 0 &&
         (kind == kind_symbol || kind == kind_punctuation || kind == kind_number);
}

// A combining mark follows a letter, or another mark; a mark of a script
// follows a letter of that script ("Gyُr" holds an Arabic vowel sign).
bool is_mark_in_place(const Seen& last, const Seen& mark) {
  if (kind_in(last.traits) == kind_mark)
    return true;
  if (!is_letter(last))
    return false;
  const std::uint16_t script = script_in(mark.traits);
  return script == script_none || script == script_in(last.traits);
}

bool is_script_of_words(std::uint16_t script) {
  return script != script_none && script != script_other;
}

// The running state of a scan: the last two characters and the languages
// that could have written the word so far.
struct Scan {
  Seen before_last;
  Seen last;
  std::uint64_t languages = ~std::uint64_t(0);
  int score = 0;
  // The oddities of letters that no one language of the alphabets writes
  // together, counted in score too.
  int alphabet_score = 0;
};

void score_letter_pair(Scan* scan, const Seen& c) {
  const Seen& last = scan->last;
  if (!is_letter(last))
    return;
  const bool beyond_ascii = last.c >= 0x80 || c.c >= 0x80;
  // A lower-case letter followed by a capital, as in "cafÃ©".
  if (is_lower(last) && is_upper(c) && beyond_ascii)
    scan->score += 1;
  // Two capitals then a small letter, one of them beyond ASCII: "ĹĽe", "CAFə".
  if (is_upper(scan->before_last) && is_upper(last) && is_lower(c) && beyond_ascii)
    scan->score += 1;
  const std::uint16_t a = script_in(last.traits);
  const std::uint16_t b = script_in(c.traits);
  if (a != b && is_script_of_words(a) && is_script_of_words(b))
    scan->score += 1;
}

// Japanese and Chinese write no spaces: their comma and full stop stand
// between two characters ("写真、旅行").
bool is_ideographic_comma_or_stop(const Seen& seen) {
  return seen.c == 0x3001 || seen.c == 0x3002;
}

// A sign glued between two letters, as in "MÃ¼nchen"; an apostrophe after a
// capital beyond ASCII, as in "Ã’s"; a letter beyond ASCII followed by a
// sign that does not end words, as in "â‚¬".
void score_glue(Scan* scan, const Seen& c) {
  const Seen& last = scan->last;
  if (is_sign(c) && (c.traits & trait_ends_words) == 0 && is_letter(last) && last.c >= 0x80)
    scan->score += 1;
  // A sign after a lone letter beyond ASCII: "Â©2020".
  if (is_sign(c) && is_letter(last) && last.c >= 0x80 && !is_letter(scan->before_last))
    scan->score += 1;
  // Two signs in a row that touch a letter: "K√∂ln", "Viá»‡t".
  if (is_sign(c) && is_sign(last) && is_letter(scan->before_last))
    scan->score += 1;
  if (is_letter(c) && is_sign(last) && is_sign(scan->before_last))
    scan->score += 1;
  // The micro sign before a word of small letters: "µumperk", not "µm".
  if (is_lower(c) && is_lower(last) && scan->before_last.c == 0xB5)
    scan->score += 1;
  // A sign that opens no word glued to the front of one: "¦więto".
  if (is_letter(c) && is_sign(last) && !is_letter(scan->before_last) && last.c < 0x2300 &&
      last.c != 0xB5 && (last.traits & (trait_opens_words | trait_ends_words)) == 0)
    scan->score += 1;
  // Two signs of the Latin and punctuation blocks in a row, "±±¾©", "¡ª",
  // unless both open words or both end them: "«“", "…”".
  const std::uint16_t both = c.traits & last.traits;
  if (is_sign(c) && is_sign(last) && c.c < 0x2190 && last.c < 0x2190 &&
      (both & (trait_opens_words | trait_ends_words)) == 0)
    scan->score += 1;
  // "¡" and "¿" open a sentence, which starts with a capital: "¡í".
  if (is_lower(c) && c.c >= 0x80 && (last.c == 0xA1 || last.c == 0xBF))
    scan->score += 1;
  if (!is_letter(c) || !is_letter(scan->before_last))
    return;
  if (is_sign(scan->last) && !is_ideographic_comma_or_stop(scan->last))
    scan->score += 1;
  if ((scan->last.traits & trait_apostrophe) != 0 && is_upper(scan->before_last) &&
      scan->before_last.c >= 0x80)
    scan->score += 1;
}

// A dash, a bullet or a dagger glued to the end of a word, with the name or
// the word ending after it: "Virt—", "Niccol•" (the DOS letters "ù" and "ò"
// read in CP1252). Text sets these apart from the word, or between two.
bool is_glued_only_between(const Seen& seen) {
  return seen.c >= 0x2010 && seen.c <= 0x2030 &&
         (seen.traits & (trait_opens_words | trait_ends_words | trait_apostrophe)) == 0 &&
         is_sign(seen);
}

// The end of the name, a space or ASCII punctuation ("Virt—.txt").
bool ends_word(const Seen& seen) {
  if (kind_in(seen.traits) == kind_space)
    return true;
  const char32_t c = seen.c;
  return c < 0x80 && !(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z') &&
         !(c >= u'A' && c <= u'Z');
}

void score_word_end(Scan* scan, const Seen& c) {
  if (is_letter(scan->before_last) && is_glued_only_between(scan->last) && ends_word(c))
    scan->score += 1;
}

// Letters that no one language writes together in one word: "Ãœber",
// "РџСЂРёРІРµС‚".
void score_languages(Scan* scan, const Seen& c) {
  if (!is_letter(c)) {
    if (kind_in(c.traits) != kind_mark)
      scan->languages = ~std::uint64_t(0);
    return;
  }
  const std::uint64_t languages = alphabets_of(c.c);
  if (languages == 0)
    return;
  if ((scan->languages & languages) == 0) {
    scan->score += 1;
    scan->alphabet_score += 1;
    scan->languages = languages;
    return;
  }
  scan->languages &= languages;
}

void score_character(Scan* scan, const Seen& c) {
  const std::uint16_t kind = kind_in(c.traits);
  if (kind == kind_bad || is_surrogate(c.c) || (c.traits & trait_rare) != 0)
    scan->score += bad_cost;
  if ((c.traits & trait_odd) != 0)
    scan->score += 1;
  if (kind == kind_mark && !is_mark_in_place(scan->last, c))
    scan->score += bad_cost;
  score_letter_pair(scan, c);
  score_glue(scan, c);
  score_word_end(scan, c);
  score_languages(scan, c);
}

}  // namespace

int oddity_of(const char16_t* text, bool skip_escapes) {
  return oddities_of(text, skip_escapes).all;
}

Oddities oddities_of(const char16_t* text, bool skip_escapes) {
  Scan scan;
  for (const char16_t* unit = text; *unit != 0;) {
    Seen c;
    unit += take(unit, &c.c);
    c.traits = is_surrogate(c.c) ? kind_bad : traits_of(c.c);
    if (skip_escapes && is_escape(c.c)) {
      scan = Scan{Seen{}, Seen{}, ~std::uint64_t(0), scan.score, scan.alphabet_score};
      continue;
    }
    score_character(&scan, c);
    scan.before_last = scan.last;
    scan.last = c;
  }
  score_word_end(&scan, Seen{});
  return {scan.score, scan.alphabet_score};
}

std::uint64_t alphabets_of_text(const char16_t* text) {
  std::uint64_t languages = ~std::uint64_t(0);
  for (const char16_t* unit = text; *unit != 0;) {
    char32_t c = 0;
    unit += take(unit, &c);
    const std::uint64_t own = alphabets_of(c);
    if (own != 0)
      languages &= own;
  }
  return languages;
}

bool mixes_scripts(const char16_t* text) {
  std::uint16_t last_script = script_none;
  for (const char16_t* unit = text; *unit != 0;) {
    Seen c;
    unit += take(unit, &c.c);
    c.traits = is_surrogate(c.c) ? kind_bad : traits_of(c.c);
    if (!is_letter(c)) {
      last_script = script_none;
      continue;
    }
    const std::uint16_t script = script_in(c.traits);
    if (is_script_of_words(last_script) && is_script_of_words(script) && script != last_script)
      return true;
    last_script = script;
  }
  return false;
}

// A zero-width joiner or non-joiner stands between two letters (Persian
// words hold the non-joiner) or between two symbols (emoji sequences, where
// a variation selector may come first: "❤️‍🔥").
bool is_joiner_in_place(const Seen& before, const Seen& after) {
  const std::uint16_t kind = kind_in(before.traits);
  const bool letters = is_letter(before) && is_letter(after);
  const bool symbols =
      (kind == kind_symbol || kind == kind_joiner) && kind_in(after.traits) == kind_symbol;
  return letters || symbols;
}

bool is_clean(const char16_t* text) {
  Seen before_last;
  Seen last;
  for (const char16_t* unit = text;;) {
    Seen c;
    if (*unit != 0) {
      unit += take(unit, &c.c);
      if (is_surrogate(c.c))
        return false;
      c.traits = traits_of(c.c);
    }
    if ((last.c == 0x200C || last.c == 0x200D) && !is_joiner_in_place(before_last, c))
      return false;
    if (c.c == 0)
      return true;
    const std::uint16_t kind = kind_in(c.traits);
    if (kind == kind_bad || (c.traits & trait_rare) != 0)
      return false;
    if (kind == kind_mark && !is_mark_in_place(last, c))
      return false;
    before_last = last;
    last = c;
  }
}

bool spoils_between(Neighbour before, char32_t c, Neighbour after) {
  // Joiners are judged by what stands around them in ways the neighbours
  // here do not tell.
  if (is_surrogate(c) || c == 0x200C || c == 0x200D)
    return false;
  Seen seen;
  seen.c = c;
  seen.traits = traits_of(c);
  const std::uint16_t kind = kind_in(seen.traits);
  const std::uint16_t script = script_in(seen.traits);
  const bool letter_before =
      before == Neighbour::small_letter || before == Neighbour::capital_letter;
  const bool letter_after = after == Neighbour::small_letter || after == Neighbour::capital_letter;
  // is_clean refuses the first two, and score_character counts the third
  // apart from the alphabets.
  if (kind == kind_bad || (seen.traits & (trait_rare | trait_odd)) != 0)
    return true;
  // ASCII letters are Latin: score_letter_pair counts a Latin letter before
  // a character of another script of words, and mixes_scripts takes a letter
  // of one after such a letter.
  if (letter_before && is_script_of_words(script) && script != script_latin)
    return true;
  if (letter_after && is_letter(seen) && is_script_of_words(script) && script != script_latin)
    return true;
  // score_letter_pair: a small letter and a capital beyond ASCII ("cafÃ©"),
  // two capitals then a small letter, one of them beyond ASCII ("SÆo").
  if (before == Neighbour::small_letter && kind == kind_upper && c >= 0x80)
    return true;
  if (before == Neighbour::capital_letter && kind == kind_upper && c >= 0x80 &&
      after == Neighbour::small_letter)
    return true;
  // score_glue: a sign between two letters, other than the ideographic
  // comma and full stop; a sign that opens no word glued to the front of one
  // ("¦więto"), where no letter stands before it.
  if (is_sign(seen) && letter_before && letter_after && !is_ideographic_comma_or_stop(seen))
    return true;
  if (is_sign(seen) && before == Neighbour::other && letter_after && c < 0x2300 && c != 0xB5 &&
      (seen.traits & (trait_opens_words | trait_ends_words)) == 0)
    return true;
  // is_clean: a mark follows a letter of its script, or another mark.
  if (kind == kind_mark && before == Neighbour::other)
    return true;
  return kind == kind_mark && letter_before && script != script_none && script != script_latin;
}

bool is_plausible_repair(const char16_t* before, const char16_t* after, bool from_raw_bytes) {
  if (!is_clean(after))
    return false;
  if (from_raw_bytes)
    return oddity_of(after) <= oddity_of(before, true);
  return oddity_of(after) < oddity_of(before);
}
