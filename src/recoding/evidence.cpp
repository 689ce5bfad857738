#include "recoding/evidence.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "recoding/char_classes.h"
#include "recoding/plausibility.h"
#include "recoding/recode_name.h"

namespace {

constexpr int repair_capacity = 512;
constexpr int layer_limit = 4;

// The share of a folder's names that a kind repairs starts from a prior of
// half a name repaired and one and a half left, so that a single name
// counts for at most even odds, and thirty names that all read better
// repaired for about twenty to one.
constexpr double prior_repaired = 0.5;
constexpr double prior_left = 1.5;
constexpr int share_rounds = 12;

double likelihood_ratio(std::int32_t evidence) {
  const double clamped = std::clamp(double(evidence) / bits, -60.0, 60.0);
  return std::exp2(clamped);
}

// Each character beyond ASCII that a name undoes into came from a sequence
// of UTF-8 bytes: one alone happens by chance now and then ("Đô" is the
// bytes of "ѓ"), three are sure.
std::int32_t utf8_marks_of(const std::u16string& repair) {
  int sequences = 0;
  for (const char16_t unit : repair)
    sequences += unit >= 0x80 && !(unit >= 0xDC00 && unit <= 0xDFFF) ? 1 : 0;
  return std::min(sequences, 3) * utf8_marks_per_sequence;
}

// A utf8-as name misread more than once comes back layer by layer; the
// candidate is the last layer.
void follow_layers(const RecodeKind& kind, std::u16string* repair) {
  std::u16string next;
  for (int layer = 1; layer < layer_limit && next_layer(kind, *repair, &next); ++layer)
    *repair = next;
}

}  // namespace

bool next_layer(const RecodeKind& kind, const std::u16string& layer, std::u16string* next) {
  char16_t out[repair_capacity];
  if (recode_name(kind, layer.c_str(), out, repair_capacity)) {
    *next = out;
    return true;
  }
  // A layer of letters that reads as a language of their script is no odder
  // than its undoing ("Гў" in a Welsh name is "â" misread once more): the
  // undoing is taken where it reads clearly better, its bytes being UTF-8.
  if (!undo_misreading(kind, layer.c_str(), out, repair_capacity) || !is_clean(out) ||
      oddity_of(out) > oddity_of(layer.c_str()))
    return false;
  Reading before;
  Reading after;
  read_text(layer.c_str(), &before);
  read_text(out, &after);
  if (after.foreign > 0 ||
      best_cost(before) - best_cost(after) + utf8_marks_of(out) < evidence_alone)
    return false;
  *next = out;
  return true;
}

bool is_beyond_alphabets(int language) {
  const std::string_view code = language_code(language);
  return code == "vi" || code == "cy" || code == "af" || code == "fo";
}

bool says_enough(int changed_letters, int unchanged_letters) {
  return changed_letters >= least_letters ||
         (changed_letters > 0 && unchanged_letters >= least_letters_around);
}

bool says_enough_or_reads_far_better(int changed_letters, int unchanged_letters, std::int32_t gain,
                                     std::int32_t evidence_needed) {
  return says_enough(changed_letters, unchanged_letters) ||
         (changed_letters > 0 && gain >= evidence_needed + short_words_margin);
}

bool writes_comma_below(int language) {
  return std::string_view(language_code(language)) == "ro";
}

bool keeps_letters_of(const RecodeKind& kind, int name_letters, int repair_letters) {
  return kind.form != recode_read_as || kind.written == 1258 || repair_letters >= name_letters;
}

std::int32_t utf8_marks_of_layer(const std::u16string& first_layer) {
  return utf8_marks_of(first_layer);
}

ReadAsText judge_read_as_text(const char16_t* repair) {
  if (mixes_scripts(repair) || !is_clean(repair))
    return ReadAsText::refused;
  const Oddities oddities = oddities_of(repair);
  if (oddities.all > oddities.of_alphabets)
    return ReadAsText::refused;
  return oddities.all > 0 ? ReadAsText::beyond_alphabets : ReadAsText::plain;
}

bool take_read_as_repair(const RecodeKind& kind, int name_oddity, const char16_t* repair,
                         ReadAsText text, RepairCandidate* candidate) {
  if (text == ReadAsText::refused)
    return false;
  candidate->form = kind.form;
  candidate->beyond_alphabets = text == ReadAsText::beyond_alphabets;
  candidate->read_as = true;
  candidate->accents_as_marks = kind.written == 1258;
  candidate->marked = name_oddity > 0;
  candidate->marks = candidate->marked ? read_as_marks : 0;
  candidate->first_layer = repair;
  candidate->repair = repair;
  return true;
}

bool undo_for_candidate(const RecodeKind& kind, const char16_t* name, int name_oddity,
                        RepairCandidate* candidate) {
  char16_t out[repair_capacity];
  candidate->form = kind.form;
  switch (kind.form) {
    case recode_utf8_as:
      if (recode_name(kind, name, out, repair_capacity)) {
        candidate->first_layer = out;
        candidate->repair = out;
        follow_layers(kind, &candidate->repair);
        candidate->marked = true;
        // Every sequence that the first undoing reads shows the misreading.
        candidate->marks = utf8_marks_of(candidate->first_layer);
        return true;
      }
      // A name with no oddity whose whole undoing has none either: only the
      // folder can tell.
      if (name_oddity != 0 || !undo_misreading(kind, name, out, repair_capacity) ||
          !is_clean(out) || oddity_of(out) != 0)
        return false;
      candidate->marked = false;
      candidate->marks = 0;
      break;
    case recode_read_as:
      return undo_misreading(kind, name, out, repair_capacity) &&
             take_read_as_repair(kind, name_oddity, out, judge_read_as_text(out), candidate);
    case recode_raw:
      if (!recode_name(kind, name, out, repair_capacity))
        return false;
      candidate->marked = true;
      candidate->marks = 0;
      break;
    default:
      return false;
  }
  candidate->first_layer = out;
  candidate->repair = out;
  return true;
}

namespace {

void cheapest_languages(const Reading& reading, TopLanguage* top) {
  // The cheapest, by cost and then by number, kept in order as each
  // language is looked at.
  const int count = language_count();
  const int kept = std::min(count, top_language_count);
  int order[top_language_count];
  int held = 0;
  for (int language = 0; language < count; ++language) {
    const std::int32_t cost = reading.cost[language];
    if (held == kept && cost >= reading.cost[order[held - 1]])
      continue;
    int at = held < kept ? held++ : held - 1;
    for (; at > 0 && reading.cost[order[at - 1]] > cost; --at)
      order[at] = order[at - 1];
    order[at] = language;
  }
  for (int i = 0; i < top_language_count; ++i) {
    const int language = order[std::min(i, kept - 1)];
    const std::int32_t cost = std::clamp(reading.cost[language], 0, 0xFFFF);
    top[i] = {std::uint16_t(cost), std::uint8_t(language)};
  }
}

// A language beyond the cheapest few reads the text worse than all of them,
// by an unknown amount: the worst of them and some more.
std::int32_t cost_in(const TopLanguage* top, int language) {
  for (int i = 0; i < top_language_count; ++i) {
    if (top[i].language == language)
      return top[i].cost;
  }
  return top[top_language_count - 1].cost + 4 * bits;
}

std::int32_t evidence_with_cost(const RepairCandidate& candidate, std::int32_t cost) {
  return candidate.marks + candidate.name_cost - cost;
}

}  // namespace

std::int32_t evidence_in(const RepairCandidate& candidate, int language) {
  return evidence_with_cost(candidate, cost_in(candidate.top, language));
}

std::int32_t evidence_in_top(const RepairCandidate& candidate, int place) {
  // The first of the cheapest languages that is this one is this one, or a
  // copy of it where there are fewer languages than places.
  return evidence_with_cost(candidate, candidate.top[place].cost);
}

std::int32_t evidence_in_language_of_folder(const RepairCandidate& candidate, int language) {
  const std::int32_t name_cost = std::min(candidate.name_cost + other_language_in_folder,
                                          cost_in(candidate.name_top, language));
  return candidate.marks + name_cost - cost_in(candidate.top, language);
}

namespace {

bool is_letter_unit(char16_t unit) {
  const std::uint16_t traits = traits_of(unit);
  return is_letter_in(traits) || kind_in(traits) == kind_mark;
}

}  // namespace

int syllable_characters(const char16_t* text) {
  int count = 0;
  for (; *text != 0; ++text)
    count += is_cjk(*text) ? 1 : 0;
  return count;
}

int changed_word_letters(const char16_t* name, const char16_t* repair) {
  const std::u16string_view before(name);
  const std::u16string_view after(repair);
  // Where the lengths differ (a double-byte page), every word counts.
  const bool same_length = before.size() == after.size();
  int longest = 0;
  for (std::size_t i = 0; i < after.size();) {
    if (!is_letter_unit(after[i])) {
      ++i;
      continue;
    }
    int letters = 0;
    bool changed = false;
    for (; i < after.size() && is_letter_unit(after[i]); ++i) {
      changed = changed || !same_length || before[i] != after[i];
      // A Han character, a kana or a Hangul syllable writes a syllable or a
      // word where an alphabet writes a letter ("臺灣").
      letters += is_cjk(after[i]) ? 2 : 1;
    }
    if (changed)
      longest = std::max(longest, letters);
  }
  return longest;
}

int unchanged_word_letters(const char16_t* name, const char16_t* repair) {
  const std::u16string_view before(name);
  const std::u16string_view after(repair);
  if (before.size() != after.size())
    return 0;
  // A file's extension is in no language.
  std::size_t end = after.size();
  const std::size_t dot = after.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0 && end - dot >= 2 && end - dot <= 6)
    end = dot;
  int letters = 0;
  for (std::size_t i = 0; i < end;) {
    if (!is_letter_unit(after[i])) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last < end && is_letter_unit(after[last]))
      ++last;
    if (before.substr(i, last - i) == after.substr(i, last - i))
      letters += int(last - i);
    i = last;
  }
  return letters;
}

void read_languages(const Reading& reading, ReadLanguages* languages) {
  cheapest_languages(reading, languages->top);
  languages->letters = reading.letters;
  languages->foreign = reading.foreign;
}

void read_candidate(const ReadLanguages& name, const ReadLanguages& repair,
                    RepairCandidate* candidate) {
  candidate->name_cost = name.top[0].cost;
  std::copy(std::begin(name.top), std::end(name.top), candidate->name_top);
  std::copy(std::begin(repair.top), std::end(repair.top), candidate->top);
  candidate->letters = repair.letters;
  candidate->name_letters = name.letters;
  candidate->judged = repair.foreign == 0;
}

void read_candidate(const Reading& name_reading, const Reading& repair_reading,
                    RepairCandidate* candidate) {
  ReadLanguages name;
  ReadLanguages repair;
  read_languages(name_reading, &name);
  read_languages(repair_reading, &repair);
  read_candidate(name, repair, candidate);
  // The cost of the name in its best language beyond what 16 bits hold.
  candidate->name_cost = best_cost(name_reading);
}

void read_candidate_words(const char16_t* name, RepairCandidate* candidate) {
  candidate->changed_letters = changed_word_letters(name, candidate->repair.c_str());
  candidate->unchanged_letters = unchanged_word_letters(name, candidate->repair.c_str());
  // A double-byte page writes in one character what its misreading shows
  // as two.
  candidate->keeps_letters = candidate->letters >= candidate->name_letters ||
                             candidate->letters + syllable_characters(candidate->repair.c_str()) >=
                                 candidate->name_letters;
}

namespace {

// A read-as repair of a name without oddities that the tables read turns
// signs into letters, or letters into others; one that takes letters away
// reads better only by having fewer of them.
bool keeps_letters_of_read_as(const RepairCandidate& candidate) {
  return !candidate.read_as || candidate.marked || !candidate.judged || candidate.keeps_letters ||
         candidate.accents_as_marks;
}

// A repair with letters beyond the alphabets reads strongly in a language
// that the alphabets leave out.
bool holds_beyond_alphabets(const RepairCandidate& candidate) {
  return !candidate.beyond_alphabets ||
         (is_beyond_alphabets(candidate.top[0].language) &&
          best_evidence(candidate) - candidate.marks >= evidence_beyond_alphabets);
}

}  // namespace

bool make_candidate(const RecodeKind& kind, const char16_t* name, const Reading& name_reading,
                    int name_oddity, RepairCandidate* candidate) {
  if (!undo_for_candidate(kind, name, name_oddity, candidate))
    return false;
  Reading repair_reading;
  read_text(candidate->repair.c_str(), &repair_reading);
  read_candidate(name_reading, repair_reading, candidate);
  read_candidate_words(name, candidate);
  return true;
}

bool passes_alone(const RepairCandidate& candidate) {
  const std::int32_t gain = best_evidence(candidate) - candidate.marks;
  if (!keeps_letters_of_read_as(candidate) || !holds_beyond_alphabets(candidate))
    return false;
  switch (candidate.form) {
    case recode_raw:
    case recode_compose:
      // Bytes that are not UTF-8, or marks that compose: the name is broken,
      // and the kinds only differ in how well their repairs read.
      return true;
    case recode_utf8_as:
      if (candidate.marked)
        return best_evidence(candidate) >= evidence_alone;
      break;
    default:
      if (candidate.marked)
        return !candidate.judged || gain >= -worse_than_name;
  }
  return candidate.judged &&
         says_enough_or_reads_far_better(candidate.changed_letters, candidate.unchanged_letters,
                                         gain, evidence_alone) &&
         gain >= evidence_alone;
}

double share_repaired(const std::vector<std::int32_t>& evidence, int touched) {
  // Each name's likelihood ratio stays the same from one round to the next.
  std::vector<double> ratios;
  ratios.reserve(evidence.size());
  for (const std::int32_t e : evidence)
    ratios.push_back(likelihood_ratio(e));
  double share = 0.25;
  for (int round = 0; round < share_rounds; ++round) {
    double repaired = 0;
    for (const double likelihood : ratios) {
      const double ratio = share * likelihood;
      repaired += ratio / (1 - share + ratio);
    }
    share = (repaired + prior_repaired) / (touched + prior_repaired + prior_left);
  }
  return share;
}

std::int32_t share_odds(double share) {
  return std::int32_t(std::lround(std::log2(share / (1 - share)) * bits));
}

double folder_support(const std::vector<std::int32_t>& evidence, int touched, double share) {
  double support = double(touched - int(evidence.size())) * std::log2(1 - share);
  for (const std::int32_t e : evidence)
    support += std::log2(1 - share + share * likelihood_ratio(e));
  return support;
}

bool passes_in_folder(const RepairCandidate& candidate, int language, double share,
                      double support) {
  if (support < least_folder_support)
    return false;
  const std::int32_t evidence = evidence_in_language_of_folder(candidate, language);
  if (evidence + share_odds(share) < evidence_in_folder)
    return false;
  const std::int32_t gain = evidence - candidate.marks;
  if (!keeps_letters_of_read_as(candidate) || !holds_beyond_alphabets(candidate))
    return false;
  if (candidate.marked)
    return candidate.form != recode_read_as || !candidate.judged || gain >= -worse_than_name;
  if (!candidate.judged || gain < least_gain)
    return false;
  // A short word's repair must read clearly better in the folder's language
  // than the name does in its own, which a name of another language in the
  // folder ("non è" among Croatian names) does not.
  return candidate.changed_letters >= least_letters ||
         (says_enough(candidate.changed_letters, candidate.unchanged_letters) &&
          evidence_in(candidate, language) - candidate.marks >= short_word_gain);
}
