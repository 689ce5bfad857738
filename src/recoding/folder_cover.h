// The cover of a folder: which kind repairs which of its names, for
// -recode=auto and detect. The kind whose repairs the folder's names, weighed
// together, support most takes the names it repairs; then the next kind the
// names left; a name that no kind's folder evidence takes is repaired by the
// kind that its own evidence picks. A name whose best kinds read equally well
// is left alone and listed as ambiguous, and a decomposed name is composed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recoding/recode_kind.h"

// The kinds that a cover weighs: every kind of detect_kinds, then the
// composition of decomposed names (recode_compose), which is last.
const std::vector<RecodeKind>& cover_kinds();

struct CoverRepair {
  std::u16string name;
  std::u16string new_name;
  // The kind's place in cover_kinds.
  int kind;
};

// A name that two kinds or more repair differently and equally well.
struct CoverAmbiguity {
  std::u16string name;
  std::vector<int> kinds;
  std::vector<std::u16string> repairs;
};

// A kind that the cover chose, in the order chosen, with the number of names
// it repairs, and the other kinds that repair every one of them as well
// (the same names, or names that read nearly as well).
struct CoverChoice {
  int kind;
  int names;
  std::vector<int> alternatives;
  // How much better the folder's names read with the kind's repairs, in bits.
  double support;
};

struct FolderCover {
  // Sorted by name.
  std::vector<CoverRepair> repairs;
  std::vector<CoverAmbiguity> ambiguous;
  std::vector<CoverChoice> chosen;
};

// Weighs the names of one folder as they stand before anything in it is
// renamed. Decomposed names and decomposed repairs are composed only once
// load_composition has loaded its rules.
FolderCover cover_folder(const std::vector<const char16_t*>& names);

// The same cover found the literal way: every kind undone on every name
// beyond ASCII, and nothing that one kind learns of a name kept for the
// others. What the tests and the fuzzer hold cover_folder to.
FolderCover cover_folder_trying_every_kind(const std::vector<const char16_t*>& names);

// The repair of the name in the cover; nullptr when it has none.
const CoverRepair* find_cover_repair(const FolderCover& cover, const char16_t* name);
