// The fix walker: repairs the names of a directory's entries and, with
// recursive set, of every directory below it.
#pragma once

#include <cstdint>

// The result of a walk that a failed or refused rename stopped (without
// keep_going), or rules that never settle. The run ends with status 1.
inline constexpr std::int32_t walk_failed = -2;

// Walks the directory and prints, pass by pass, what a walk that reads a
// directory again from its first entry after each of its renames prints:
// the progress of each pass, each rename candidate's report, the errors.
// Renames each candidate in a real run, one rename per pass, and descends
// into subdirectories with recursive set. Each directory is read only once:
// a new pass is played from memory, taking it that nothing else changes the
// directories during the run and that a renamed entry comes back at the
// place of its old name. Returns -1 when the directory cannot be read, 0
// when the walk is done, or walk_failed.
std::int32_t fix_directory(const char16_t* directory);

// The journal that the run writes, by its path; null for none. An entry
// that is this very file, wherever the walk meets it, is passed over like a
// device: never reported, renamed or counted, so that a journal inside the
// walked tree stays where the run writes it.
void keep_journal_in_place(const char16_t* path);

// Whether the entry of the directory is the journal that the run writes.
bool is_run_journal(const char16_t* directory, const char16_t* name);

// Whether applying the rules again and again to the name reaches a name that
// they leave unchanged. A name that has not settled after 65,536 steps per
// unit of its length counts as one that never does.
bool name_settles(const char16_t* name);
