#include "recoding/folder_evidence.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recoding/code_pages.h"
#include "recoding/plausibility.h"
#include "recoding/recode_name.h"

namespace {

constexpr int repair_capacity = 512;
constexpr std::uint64_t every_language = ~std::uint64_t(0);

struct Tie {
  std::u16string name;
  std::uint64_t name_languages;
  std::uint64_t repair_languages;
};

struct FolderEvidence {
  // Names beyond ASCII, which a misreading may have touched.
  int touched = 0;
  int clear = 0;
  // For each language, how many clear repairs it could have written.
  int written_by[64] = {};
  std::vector<Tie> ties;
};

// The languages of the folder: those that could have written two clear
// repairs or more (all that wrote one, while there is only one). An archive
// may hold names of a few languages of its region; a language that wrote a
// single repair among many, with letters that many languages share, says
// little.
std::uint64_t languages_of(const FolderEvidence& folder) {
  const int least = folder.clear >= 2 ? 2 : 1;
  std::uint64_t languages = 0;
  for (int i = 0; i < 64; ++i) {
    if (folder.written_by[i] >= least)
      languages |= std::uint64_t(1) << i;
  }
  return languages;
}

// Whether the clear repairs decide alone: where the repairs have no alphabet
// that could tell (the East Asian pages), or where a name must undo into
// valid UTF-8 as a whole, which a correct name seldom does.
bool clear_repairs_decide(const RecodeKind& kind) {
  return kind.form == recode_utf8_as || is_double_byte(kind.written);
}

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
    const std::uint64_t languages = alphabets_of_text(repair);
    for (int i = 0; i < 64 && languages != every_language; ++i)
      folder.written_by[i] += int(languages >> i & 1);
    return;
  }
  // Two letters say too little: the Ukrainian "РІ" is "в" misread as well.
  if (std::char_traits<char16_t>::length(name) < 3)
    return;
  folder.ties.push_back({name, alphabets_of_text(name), alphabets_of_text(repair)});
}

// The clear repairs must be a good part of the folder's names beyond ASCII
// and of the look-alikes, or a few odd names among many right ones would
// decide for them all.
bool settles(const RecodeKind& kind, const FolderEvidence& folder, const Tie& tie) {
  if (folder.clear == 0 || folder.clear * 2 < int(folder.ties.size()) ||
      folder.clear * 4 < folder.touched)
    return false;
  if (clear_repairs_decide(kind))
    return true;
  const std::uint64_t languages = languages_of(folder);
  return languages != 0 && tie.repair_languages != 0 && (tie.name_languages & languages) == 0;
}

}  // namespace

FolderDecisions weigh_folder(const RecodeKind& kind, const std::vector<const char16_t*>& names) {
  FolderDecisions decisions;
  if (kind.form != recode_read_as && kind.form != recode_utf8_as)
    return decisions;
  FolderEvidence folder;
  for (const char16_t* name : names)
    weigh_name(kind, name, &folder);
  for (const Tie& tie : folder.ties) {
    if (settles(kind, folder, tie))
      decisions.settled.push_back(tie.name);
  }
  std::sort(decisions.settled.begin(), decisions.settled.end());
  return decisions;
}

bool is_settled(const FolderDecisions& decisions, const char16_t* name) {
  // Asked for every name that no rule repairs, on every pass.
  return !decisions.settled.empty() &&
         std::binary_search(decisions.settled.begin(), decisions.settled.end(),
                            std::u16string_view(name));
}
