// Folder evidence for read-as recoding. Where a name of one code page read
// in another looks as plausible as its repair ("Gdañsk" and "Gdańsk"), no
// rule can tell from the name alone which one is meant. Its folder can: when
// other names of the folder are clearly misread that way, their repairs are
// written in one language, and the name's repair is in that language while
// the name itself is not, the name is repaired too.
#pragma once

#include "recoding/recode_kind.h"

// Reads every name below the directory (with recursive set, of its
// subdirectories too) and settles the names that their folders decide.
// Does nothing for raw kinds, whose rule takes such names already.
void gather_folder_evidence(const RecodeKind& kind, const char16_t* directory, bool recursive);

// Whether the folders it was found in settle the name as misread.
bool settled_by_folder(const char16_t* name);

void forget_folder_evidence();
