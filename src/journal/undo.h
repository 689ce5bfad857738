// The undo command: renames the entries of journals back to their old
// names, the last rename first, and never replaces an entry.
#pragma once

#include <vector>

// Undoes the journals, the newest first; with apply_changes 0 only reports
// what it would do. Returns the exit status: 1 when a journal cannot be
// undone or an entry was left under its new name.
int undo_journals(const std::vector<const char*>& paths);

// The same for one journal.
int undo_journal(const char* path);
