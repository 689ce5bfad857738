// The evidence that a misreading broke a name: the repair that undoing it
// gives, whether the name shows the marks that the misreading leaves, and how
// much better the repair reads as a language than the name does
// (language/language_model.h). A folder's names weigh each other through the
// share of them that a kind repairs (share_repaired): the more names of the
// folder read better repaired, the less a single name needs to show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "language/language_model.h"
#include "recoding/recode_kind.h"

// Evidence is in quarters of a bit (cost_steps_per_bit), as language costs.
inline constexpr std::int32_t bits = cost_steps_per_bit;

// A name whose repair reads this much better than the name is repaired on
// its own.
inline constexpr std::int32_t evidence_alone = 10 * bits;
// A read-as kind that the user names is the likeliest misreading of the
// names it is given, where no other kind competes: a name with no oddity
// is repaired by it on its own once its repair reads this much better.
inline constexpr std::int32_t evidence_told = 7 * bits;
// Where the folder's names together make it likely enough that the kind
// misread them (their support, in bits), a name is repaired once its own
// evidence and the odds of the share that the kind repairs reach this.
inline constexpr double least_folder_support = 16;
inline constexpr std::int32_t evidence_in_folder = 6 * bits;
// In a folder, a name as it stands is read in the folder's language, or in
// another one at this cost: the odds against a folder of one language
// holding a correct name of another.
inline constexpr std::int32_t other_language_in_folder = 6 * bits;
// The least that a repair must read better than the name, however strongly
// its folder points to the misreading; a name that reads as well as its
// repair stays.
inline constexpr std::int32_t least_gain = 2 * bits;
// What the marks of a misreading in the name are worth: bytes that undo into
// valid UTF-8 as a whole (for each sequence of them, up to three), or a
// read-as name with oddities whose repair has none.
inline constexpr std::int32_t utf8_marks_per_sequence = 8 * bits;
inline constexpr std::int32_t read_as_marks = 8 * bits;
// A read-as repair of a name with oddities that reads this much worse than
// the name is not taken.
inline constexpr std::int32_t worse_than_name = 12 * bits;
// A repair whose only oddity is letters that no one language of the
// character tables' alphabets writes together must read this much better
// than the name, in a language that those alphabets leave out (Vietnamese
// writes "đ" beside "ó"), which the language tables know.
inline constexpr std::int32_t evidence_beyond_alphabets = 14 * bits;
bool is_beyond_alphabets(int language);

// Whether the language writes s and t with a comma below (Romanian), which
// the language tables count as the letters with a cedilla.
bool writes_comma_below(int language);

// Whether a read-as repair keeps at least the name's letters, unless its
// written page writes accents as marks of their own (CP1258), which the
// repair composes with their letters.
bool keeps_letters_of(const RecodeKind& kind, int name_letters, int repair_letters);

// A word of fewer letters says too little about its language by itself: the
// longest word that a repair changes must have at least this many, or the
// words that it leaves as they are (before the extension) at least
// least_letters_around, which tell the language that the short word is read
// in ("Voyage à Paris", "Huset på bakken").
inline constexpr int least_letters = 3;
inline constexpr int least_letters_around = 4;
bool says_enough(int changed_letters, int unchanged_letters);
// A name of short words only ("pĺ den" for "på den") says little about its
// language unless its repair reads this much better than the evidence that
// a name must show anyway (16 bits with the kind given, 19 alone).
inline constexpr std::int32_t short_words_margin = 9 * bits;
// Whether the changed words say enough, or the repair's gain over the name
// reaches the evidence needed by short_words_margin.
bool says_enough_or_reads_far_better(int changed_letters, int unchanged_letters, std::int32_t gain,
                                     std::int32_t evidence_needed);
// In a folder, a repair that changes only a short word must read this much
// better in the folder's language than the name reads in its own best one.
inline constexpr std::int32_t short_word_gain = 6 * bits;

inline constexpr int top_language_count = 16;

// A language and a text's cost in it (at most 65535).
struct TopLanguage {
  std::uint16_t cost;
  std::uint8_t language;
};

struct RepairCandidate {
  // The name's place among the names judged, and the kind's among the kinds.
  int name;
  int kind;
  std::u16string repair;
  // The repair that one undoing gives, where the misreading happened more
  // than once and repair is the last layer.
  std::u16string first_layer;
  bool marked;
  bool read_as = false;
  // The repair's only oddity is letters beyond the alphabets.
  bool beyond_alphabets = false;
  // The written page writes accents as marks of their own (CP1258).
  bool accents_as_marks = false;
  // The kind's form (recode_utf8_as, ...).
  std::int32_t form = 0;
  // What the marks are worth (0 when the name shows none), and the name's
  // cost as it stands, in its best language.
  std::int32_t marks;
  // How likely the kind's misreading is before any name is read, which a
  // folder counts once, not for each of its names.
  std::int32_t prior = 0;
  std::int32_t name_cost;
  // The name's cheapest languages as it stands.
  TopLanguage name_top[top_language_count];
  // The repair's cheapest languages, cheapest first.
  TopLanguage top[top_language_count];
  // Letters of the repair and of the name, and whether the name has no
  // more: a repair that turns letters into signs reads better only by having
  // fewer letters.
  int letters;
  int name_letters = 0;
  bool keeps_letters;
  // The letters of the longest word that the repair changes, and of the words
  // that it leaves as they are.
  int changed_letters;
  int unchanged_letters = 0;
  // Whether the tables can judge the repair: it holds no letter of a script
  // that they do not know (Han, Hangul, ...).
  bool judged;
};

// The evidence of the candidate when its folder's names are in the
// language: the name's cost in its own best language less the repair's cost
// in the language, plus the marks.
std::int32_t evidence_in(const RepairCandidate& candidate, int language);

// The same in the language at the place among the repair's cheapest ones
// (candidate.top), without looking for it.
std::int32_t evidence_in_top(const RepairCandidate& candidate, int place);

// The same once the folder's names are known to be in the language: the
// name is read in it too, or in another at a cost.
std::int32_t evidence_in_language_of_folder(const RepairCandidate& candidate, int language);

// The same in the repair's own best language.
inline std::int32_t best_evidence(const RepairCandidate& candidate) {
  return candidate.marks + candidate.name_cost - candidate.top[0].cost;
}

// Undoes the kind's misreading of the name into the candidate's repair and
// says whether the name shows its marks: false when the kind does not undo
// the name into a repair that could be right (clean, with no oddity, or
// plausible for a raw kind).
bool undo_for_candidate(const RecodeKind& kind, const char16_t* name, int name_oddity,
                        RepairCandidate* candidate);

// What the text of a read-as repair says of it: no repair (it mixes scripts
// within a word, is not clean, or has an oddity beyond letters that no one
// language of the alphabets writes together), or a repair, with or without
// such letters. Kinds whose pages agree undo a name alike, and a text need
// not be judged again.
enum class ReadAsText : std::uint8_t { refused, plain, beyond_alphabets };
ReadAsText judge_read_as_text(const char16_t* repair);

// The candidate of a read-as kind whose undoing gave the repair, as
// undo_for_candidate makes it; false where the text was refused.
bool take_read_as_repair(const RecodeKind& kind, int name_oddity, const char16_t* repair,
                         ReadAsText text, RepairCandidate* candidate);

// A text's cheapest languages and its letters: what a candidate keeps of a
// reading.
struct ReadLanguages {
  TopLanguage top[top_language_count];
  int letters;
  int foreign;
};

void read_languages(const Reading& reading, ReadLanguages* languages);

// Fill in how well the name and its repair read, and how long the words are
// that the repair changes.
void read_candidate(const Reading& name_reading, const Reading& repair_reading,
                    RepairCandidate* candidate);
void read_candidate(const ReadLanguages& name, const ReadLanguages& repair,
                    RepairCandidate* candidate);
void read_candidate_words(const char16_t* name, RepairCandidate* candidate);

// The candidate of the kind for the name, whose reading is given: both of the
// above.
bool make_candidate(const RecodeKind& kind, const char16_t* name, const Reading& name_reading,
                    int name_oddity, RepairCandidate* candidate);

// The characters of the text that write a syllable or a word (Han, kana,
// Hangul), each of which says as much as two letters.
int syllable_characters(const char16_t* text);

// The letters of the longest word of the repair that differs from the name.
int changed_word_letters(const char16_t* name, const char16_t* repair);

// The letters of the words of the repair that are as in the name, its
// extension left out; none where the lengths differ.
int unchanged_word_letters(const char16_t* name, const char16_t* repair);

// What the marks of a name are worth whose first undoing into UTF-8 gives
// the layer (the repair, or its first layer where it was misread more than
// once).
std::int32_t utf8_marks_of_layer(const std::u16string& first_layer);

// The next layer of a utf8-as repair, where the name was misread once more:
// the layer undoes plausibly, or into a text that reads clearly better.
bool next_layer(const RecodeKind& kind, const std::u16string& layer, std::u16string* next);

// Whether the candidate passes on its own, with no folder to weigh it.
bool passes_alone(const RepairCandidate& candidate);

// The share of the touched names (beyond ASCII) that the kind repairs, from
// the evidence of those that have a candidate, weighed against each other:
// a fixed point of the share that makes each name's chance of being misread
// agree with the share.
double share_repaired(const std::vector<std::int32_t>& evidence, int touched);

// The evidence that the share adds to a name, in quarters of a bit: the log
// of the odds of a name being misread.
std::int32_t share_odds(double share);

// How much more likely the folder's touched names are with the share of them
// misread than with none, in bits.
double folder_support(const std::vector<std::int32_t>& evidence, int touched, double share);

// Whether the candidate is repaired in a folder of the language, the share
// and the support.
bool passes_in_folder(const RepairCandidate& candidate, int language, double share, double support);
