// The new name that a run gives an entry.
#pragma once

// Room for a new name and its terminator.
inline constexpr int new_name_capacity = 512;

// Writes into out (new_name_capacity units) the name that the run makes of
// the terminated name: the name itself when nothing in it is to be repaired.
void make_new_name(const char16_t* name, char16_t* out);

// The spelling of the kind that made the last new name that differed from
// its name ("utf8-as-cp1252", "nfd-to-nfc"), for the journal; nullptr in a
// run by a map.
const char* new_name_kind();

struct FolderDecisions;
struct FolderCover;

// The decisions that a recoding run's folder evidence made of the folder
// whose names make_new_name is given from now on; nullptr for none.
void use_folder_decisions(const FolderDecisions* decisions);

// The same for -recode=auto: the cover of the folder; nullptr for none.
void use_folder_cover(const FolderCover* cover);
