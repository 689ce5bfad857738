// Whether a recoded name is the name that was meant. A repaired name must be
// clean (no control, format, unassigned, private-use or rare character, no
// combining mark that follows no letter) and less odd than the name it
// replaces. Oddity counts the marks that misreadings leave, character by
// character and word by word.
#pragma once

#include <cstdint>

// How much a terminated UTF-16 text looks like a misreading. Escape units of
// raw bytes count like bad characters unless skip_escapes is set, when they
// count as nothing and end a word.
int oddity_of(const char16_t* text, bool skip_escapes = false);

// The oddity, and the part of it that letters make which no one language of
// the alphabets writes together: a language that the alphabets leave out
// (Vietnamese) may, and the language tables can tell.
struct Oddities {
  int all;
  int of_alphabets;
};
Oddities oddities_of(const char16_t* text, bool skip_escapes = false);

bool is_clean(const char16_t* text);

// What stands next to a character: the start or the end of the text, or an
// ASCII character that is no letter (other); a small or a capital ASCII
// letter; or anything (unknown).
enum class Neighbour : std::uint8_t { other, small_letter, capital_letter, unknown };
inline constexpr int neighbour_kinds = 4;

// Whether every text that holds the character between such neighbours is,
// as is_clean, mixes_scripts and oddities_of see it, not clean, mixes
// scripts within a word, or is odder than letters that no one language of
// the alphabets writes together: a control, rare or odd character anywhere,
// a letter of another script than Latin next to an ASCII letter, a capital
// beyond ASCII after a small letter, a sign glued inside a word or to its
// front, a mark that follows no letter of its script. No read-as repair may
// hold it there.
bool spoils_between(Neighbour before, char32_t c, Neighbour after);

// Whether two adjacent letters of the text are of two scripts of words, one
// of the oddities that oddity_of counts: a quick way to tell that a text is
// odd, which most wrong readings of a name are.
bool mixes_scripts(const char16_t* text);

// The languages whose alphabets hold every Latin, Greek and Cyrillic letter
// beyond ASCII of the text (bits as in alphabets_of); all bits when it holds
// none, and none when no one language writes them all.
std::uint64_t alphabets_of_text(const char16_t* text);

// Whether after is a plausible repair of before. For a name read from raw
// bytes, the escapes of before are not held against it: after must be clean
// and no odder than the rest of before.
bool is_plausible_repair(const char16_t* before, const char16_t* after, bool from_raw_bytes);
