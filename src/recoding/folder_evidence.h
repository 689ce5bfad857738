// Folder evidence for recoding. Where a name of one code page read in
// another looks as plausible as its repair ("Gdañsk" and "Gdańsk"), no rule
// can tell from the name alone which one is meant. Its folder can: the more
// of its names read better repaired, in one language, the likelier each of
// them is misread, so that thirty Latvian names settle each other while a
// name that reads as well as its repair stays.
#pragma once

#include <string>
#include <vector>

#include "recoding/evidence.h"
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

// What a run of the one kind makes of a name of the folder that the
// decisions weighed: its repair where the kind undoes it plausibly or the
// folder settles it, into out (capacity units); false where the name stays.
bool repair_by_kind(const RecodeKind& kind, const FolderDecisions* decisions, const char16_t* name,
                    char16_t* out, int capacity);

// The language that the candidates' repairs, weighed together, read best in:
// the one of the most evidence summed over the candidates that read better
// in it, each counted up to a cap.
int folder_language(const std::vector<const RepairCandidate*>& candidates);
