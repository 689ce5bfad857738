#include "recoding/folder_evidence.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "language/language_model.h"
#include "recoding/code_pages.h"
#include "recoding/evidence.h"
#include "recoding/plausibility.h"
#include "recoding/recode_name.h"

namespace {

constexpr int repair_capacity = 512;

// A utf8-as folder, or one of an East Asian page read as another: the names
// that are clearly misread (their oddities go away) and those that look as
// right as their repair (ties).
struct FolderEvidence {
  // Names beyond ASCII, which a misreading may have touched.
  int touched = 0;
  int clear = 0;
  std::vector<std::u16string> ties;
};

bool is_ascii(const char16_t* name) {
  for (; *name != 0; ++name) {
    if (*name >= 0x80)
      return false;
  }
  return true;
}

void weigh_name(const RecodeKind& kind, const char16_t* name, FolderEvidence* folder_evidence) {
  if (is_ascii(name))
    return;
  FolderEvidence& folder = *folder_evidence;
  ++folder.touched;
  char16_t repair[repair_capacity];
  if (!undo_misreading(kind, name, repair, repair_capacity) || !is_clean(repair) ||
      oddity_of(repair) != 0)
    return;
  if (oddity_of(name) > 0) {
    ++folder.clear;
    return;
  }
  // Two letters say too little: the Ukrainian "РІ" is "в" misread as well.
  if (std::char_traits<char16_t>::length(name) < 3)
    return;
  folder.ties.push_back(name);
}

// A name must undo into valid UTF-8 as a whole, or into the letters of an
// East Asian page, which a correct name seldom does; still, the clear
// repairs must be a good part of the folder's names beyond ASCII and of the
// look-alikes, or a few odd names among many right ones would decide for
// them all.
bool ties_settle(const FolderEvidence& folder) {
  return folder.clear > 0 && folder.clear * 2 >= int(folder.ties.size()) &&
         folder.clear * 4 >= folder.touched;
}

}  // namespace

int folder_language(const std::vector<const RepairCandidate*>& candidates) {
  // Each name votes for the languages that read its repair better than the
  // name, at most so much, so that one long name does not outvote the rest.
  constexpr std::int32_t most_of_one_name = 16 * bits;
  std::int64_t support[language_capacity] = {};
  std::int64_t whole[language_capacity] = {};
  for (const RepairCandidate* candidate : candidates) {
    for (int place = 0; place < top_language_count; ++place) {
      const TopLanguage& top = candidate->top[place];
      const std::int32_t evidence = evidence_in_top(*candidate, place);
      support[top.language] += std::clamp(evidence, 0, most_of_one_name);
      whole[top.language] += std::max(evidence, 0);
    }
  }
  // Where the votes tie, the language of more evidence in all.
  int best = 0;
  for (int language = 1; language < language_count(); ++language) {
    if (support[language] > support[best] ||
        (support[language] == support[best] && whole[language] > whole[best]))
      best = language;
  }
  return best;
}

namespace {

// A read-as kind turns one letter into another of the same script, so the
// repairs must read as one language: the folder's names, weighed together,
// give the share of them that the kind repairs, and a name whose repair
// reads better in the folder's language is repaired where that share makes
// it likely enough.
FolderDecisions weigh_by_language(const RecodeKind& kind,
                                  const std::vector<const char16_t*>& names) {
  std::vector<RepairCandidate> candidates;
  int touched = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char16_t* name = names[i];
    if (is_ascii(name))
      continue;
    ++touched;
    Reading reading;
    read_text(name, &reading);
    RepairCandidate candidate;
    candidate.name = int(i);
    candidate.kind = 0;
    if (make_candidate(kind, name, reading, oddity_of(name), &candidate))
      candidates.push_back(std::move(candidate));
  }
  FolderDecisions decisions;
  if (candidates.empty())
    return decisions;
  std::vector<const RepairCandidate*> weighed;
  for (const RepairCandidate& candidate : candidates)
    weighed.push_back(&candidate);
  const int language = folder_language(weighed);
  std::vector<std::int32_t> evidence;
  for (const RepairCandidate& candidate : candidates)
    evidence.push_back(evidence_in(candidate, language));
  const double share = share_repaired(evidence, touched);
  const double support = folder_support(evidence, touched, share);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!passes_alone(candidates[i]) && passes_in_folder(candidates[i], language, share, support))
      decisions.settled.push_back(names[std::size_t(candidates[i].name)]);
  }
  std::sort(decisions.settled.begin(), decisions.settled.end());
  return decisions;
}

bool is_comma_form_of(char16_t cedilla, char16_t comma) {
  return (cedilla == u'\u015e' && comma == u'\u0218') ||
         (cedilla == u'\u015f' && comma == u'\u0219') ||
         (cedilla == u'\u0162' && comma == u'\u021a') ||
         (cedilla == u'\u0163' && comma == u'\u021b');
}

bool gives_comma_forms_only(const char16_t* name, const char16_t* repair) {
  bool changed = false;
  for (; *name != 0 && *repair != 0; ++name, ++repair) {
    if (*name == *repair)
      continue;
    if (!is_comma_form_of(*name, *repair))
      return false;
    changed = true;
  }
  return changed && *name == 0 && *repair == 0;
}

// Romanian writes s and t with a comma below, which the pages before
// ISO-8859-16 lack: read in one of them, "ș" and "ț" become the letters with
// a cedilla, the same letters to the language tables, so that no reading
// tells the name from its repair. A repair that changes nothing else, into
// the comma forms, and reads best as Romanian, is taken, in a folder whose
// other names hold the comma forms too (names copied in beside ones that
// were misread): Romanian writes no cedilla, which only stood in for the
// comma where a page lacked it.
void settle_comma_forms(const RecodeKind& kind, const std::vector<const char16_t*>& names,
                        FolderDecisions* decisions) {
  char16_t repair[repair_capacity];
  for (const char16_t* name : names) {
    if (!undo_misreading(kind, name, repair, repair_capacity) ||
        !gives_comma_forms_only(name, repair) || !is_clean(repair) || oddity_of(repair) != 0)
      continue;
    Reading reading;
    read_text(repair, &reading);
    if (reading.foreign == 0 && writes_comma_below(reading.best))
      decisions->settled.push_back(name);
  }
}

}  // namespace

FolderDecisions weigh_folder(const RecodeKind& kind, const std::vector<const char16_t*>& names) {
  // The East Asian pages write letters that the language tables do not
  // hold: their clear repairs decide, as a whole undoing into UTF-8 does.
  if (kind.form == recode_read_as && !is_double_byte(kind.written)) {
    FolderDecisions decisions = weigh_by_language(kind, names);
    settle_comma_forms(kind, names, &decisions);
    std::sort(decisions.settled.begin(), decisions.settled.end());
    return decisions;
  }
  FolderDecisions decisions;
  if (kind.form != recode_utf8_as && kind.form != recode_read_as)
    return decisions;
  FolderEvidence folder;
  for (const char16_t* name : names)
    weigh_name(kind, name, &folder);
  if (ties_settle(folder))
    decisions.settled = folder.ties;
  std::sort(decisions.settled.begin(), decisions.settled.end());
  return decisions;
}

bool is_settled(const FolderDecisions& decisions, const char16_t* name) {
  // Asked for every name that no rule repairs, on every pass.
  return !decisions.settled.empty() &&
         std::binary_search(decisions.settled.begin(), decisions.settled.end(),
                            std::u16string_view(name));
}

bool repair_by_kind(const RecodeKind& kind, const FolderDecisions* decisions, const char16_t* name,
                    char16_t* out, int capacity) {
  if (recode_name(kind, name, out, capacity))
    return true;
  return decisions != nullptr && is_settled(*decisions, name) &&
         undo_misreading(kind, name, out, capacity);
}
