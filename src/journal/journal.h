// The rename journal of a fix run (-log=FILE): a header, then one line per
// rename in the order made, each written and flushed before its rename is
// made, so that even a run that is killed leaves a journal holding every
// rename it made. It is synced to disk once, when it is closed.
#pragma once

// Creates the journal, which must not exist yet, and writes its header; with
// plan set the journal is the plan of a dry run. top is the directory of the
// run as given on the command line. False, with a message on standard error,
// when it cannot be created or written.
bool open_journal(const char* path, bool plan, const char16_t* top);

// Writes the line of a rename that is about to be made, with the identity of
// the entry at old_path and the recoding kind that made the new name
// (nullptr in a run by a map); true at once when no journal is open. False,
// with a message on standard error, when the line could not be written: then
// the rename must not be made. With directory, the open directory that holds
// the entry under name, the identity is looked up there.
struct DirectoryHandle;
bool journal_before_rename(const char16_t* old_path, const char16_t* new_path,
                           const char* recode_kind = nullptr,
                           const DirectoryHandle* directory = nullptr,
                           const char16_t* name = nullptr);

// Records that the rename whose line was written last was not made.
void journal_rename_failed(const char16_t* old_path, const char16_t* new_path, int error);

// In a dry run, writes the line of a rename that a real run would make of
// the entry name in directory. A path that does not fit is never renamed and
// so is not planned. False, with a message, when the line could not be
// written.
bool journal_planned_rename(const char16_t* directory, const char16_t* name,
                            const char16_t* new_name, const char* recode_kind = nullptr);

// Syncs the journal to disk and closes it; true at once when none is open.
// False, with a message, when it or any write since its opening failed.
bool close_journal();
