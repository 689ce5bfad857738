// The fix walker: one pass over one directory per call.
#pragma once

#include <cstdint>

// The result of a pass in which a rename failed or was refused. Every caller
// returns it at once, closing its own search, and the run ends with status 1.
inline constexpr std::int32_t walk_failed = -2;

// Makes one pass over the directory: rewrites every entry's name, reports
// each rename candidate, renames the first one in a real run and descends
// into subdirectories with recursive set. Returns -1 when the directory
// cannot be read, 0 when the pass renamed nothing, 1 after a rename (the
// caller then starts a new pass), or walk_failed.
std::int32_t fix_directory(const char16_t* directory);

// Whether applying the rules again and again to the name reaches a name that
// they leave unchanged, rather than coming back to an earlier one.
bool name_settles(const char16_t* name);
