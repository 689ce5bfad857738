// Folder evidence for recoding. Where a name of one code page read in
// another looks as plausible as its repair ("Gdañsk" and "Gdańsk"), no rule
// can tell from the name alone which one is meant. Its folder can: when
// other names of the folder are clearly misread that way, their repairs are
// written in one language, and the name's repair is in that language while
// the name itself is not, the name is repaired too.
#pragma once

#include <string>
#include <vector>

#include "recoding/recode_kind.h"

// The names of one folder that its other names settle as misread.
struct FolderDecisions {
  std::vector<std::u16string> settled;  // sorted
};

// Weighs the names of one folder, as they stand before anything in it is
// renamed. Settles nothing for raw kinds, whose rule takes such names
// already.
FolderDecisions weigh_folder(const RecodeKind& kind, const std::vector<const char16_t*>& names);

bool is_settled(const FolderDecisions& decisions, const char16_t* name);
