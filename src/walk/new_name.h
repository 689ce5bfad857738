// The new name that a run gives an entry.
#pragma once

// Room for a new name and its terminator.
inline constexpr int new_name_capacity = 512;

// Writes into out (new_name_capacity units) the name that the run makes of
// the terminated name: the name itself when nothing in it is to be repaired.
void make_new_name(const char16_t* name, char16_t* out);

struct FolderDecisions;

// The decisions that a recoding run's folder evidence made of the folder
// whose names make_new_name is given from now on; nullptr for none.
void use_folder_decisions(const FolderDecisions* decisions);
