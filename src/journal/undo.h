// The undo command: renames the entries of a journal back to their old
// names, the last rename first, and never replaces an entry.
#pragma once

// Undoes the journal at path; with apply_changes 0 only reports what it
// would do. Returns the exit status: 1 when the journal cannot be undone or
// an entry was left under its new name.
int undo_journal(const char* path);
