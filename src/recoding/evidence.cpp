#include "recoding/evidence.h"

#include <algorithm>
#include <cmath>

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
constexpr int share_rounds = 24;

double likelihood_ratio(std::int32_t evidence) {
  const double clamped = std::clamp(double(evidence) / bits, -60.0, 60.0);
  return std::exp2(clamped);
}

// A utf8-as name misread more than once comes back layer by layer; the
// candidate is the last layer.
void follow_layers(const RecodeKind& kind, std::u16string* repair) {
  char16_t next[repair_capacity];
  for (int layer = 1; layer < layer_limit; ++layer) {
    if (!recode_name(kind, repair->c_str(), next, repair_capacity))
      return;
    *repair = next;
  }
}

bool undo_candidate(const RecodeKind& kind, const char16_t* name, int name_oddity,
                    RepairCandidate* candidate) {
  char16_t out[repair_capacity];
  switch (kind.form) {
    case recode_utf8_as:
      if (recode_name(kind, name, out, repair_capacity)) {
        candidate->first_layer = out;
        candidate->repair = out;
        follow_layers(kind, &candidate->repair);
        candidate->marked = true;
        candidate->marks = utf8_marks;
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
      if (!undo_misreading(kind, name, out, repair_capacity) || !is_clean(out) ||
          oddity_of(out) != 0)
        return false;
      candidate->marked = name_oddity > 0;
      candidate->marks = candidate->marked ? read_as_marks : 0;
      break;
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

void cheapest_languages(const Reading& reading, TopLanguage* top) {
  int order[language_capacity];
  const int count = language_count();
  for (int i = 0; i < count; ++i)
    order[i] = i;
  const int kept = std::min(count, top_language_count);
  std::partial_sort(order, order + kept, order + count, [&](int a, int b) {
    return reading.cost[a] < reading.cost[b] || (reading.cost[a] == reading.cost[b] && a < b);
  });
  for (int i = 0; i < top_language_count; ++i) {
    const int language = order[std::min(i, kept - 1)];
    const std::int32_t cost = std::clamp(reading.cost[language], 0, 0xFFFF);
    top[i] = {std::uint16_t(cost), std::uint8_t(language)};
  }
}

}  // namespace

// A language beyond the cheapest few reads the text worse than all of them,
// by an unknown amount: the worst of them and some more.
std::int32_t cost_in(const TopLanguage* top, int language) {
  for (int i = 0; i < top_language_count; ++i) {
    if (top[i].language == language)
      return top[i].cost;
  }
  return top[top_language_count - 1].cost + 4 * bits;
}

std::int32_t evidence_in(const RepairCandidate& candidate, int language) {
  return candidate.marks + candidate.name_cost - cost_in(candidate.top, language);
}

std::int32_t evidence_in_language_of_folder(const RepairCandidate& candidate, int language) {
  const std::int32_t name_cost = std::min(candidate.name_cost + other_language_in_folder,
                                          cost_in(candidate.name_top, language));
  return candidate.marks + name_cost - cost_in(candidate.top, language);
}

void read_repair(const char16_t* repair, RepairCandidate* candidate) {
  Reading reading;
  read_text(repair, &reading);
  cheapest_languages(reading, candidate->top);
  candidate->letters = reading.letters;
  candidate->judged = reading.foreign == 0;
}

bool make_candidate(const RecodeKind& kind, const char16_t* name, const Reading& name_reading,
                    int name_oddity, RepairCandidate* candidate) {
  if (!undo_candidate(kind, name, name_oddity, candidate))
    return false;
  candidate->name_cost = best_cost(name_reading);
  cheapest_languages(name_reading, candidate->name_top);
  read_repair(candidate->repair.c_str(), candidate);
  candidate->keeps_letters = candidate->letters >= name_reading.letters;
  return true;
}

bool passes_alone(const RepairCandidate& candidate) {
  const std::int32_t gain = best_evidence(candidate) - candidate.marks;
  if (candidate.marked)
    return !candidate.judged || gain >= -worse_than_name;
  return candidate.judged && candidate.letters >= least_letters && candidate.keeps_letters &&
         gain >= evidence_alone;
}

double share_repaired(const std::vector<std::int32_t>& evidence, int touched) {
  double share = 0.25;
  for (int round = 0; round < share_rounds; ++round) {
    double repaired = 0;
    for (const std::int32_t e : evidence) {
      const double ratio = share * likelihood_ratio(e);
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

bool passes_in_folder(const RepairCandidate& candidate, int language, double share, double support) {
  if (support < least_folder_support)
    return false;
  const std::int32_t evidence = evidence_in_language_of_folder(candidate, language);
  if (evidence + share_odds(share) < evidence_in_folder)
    return false;
  const std::int32_t gain = evidence - candidate.marks;
  if (candidate.marked)
    return !candidate.judged || gain >= -worse_than_name;
  return candidate.judged && candidate.letters >= least_letters && candidate.keeps_letters &&
         gain >= least_gain;
}
