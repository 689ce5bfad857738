// The fix walker in its literal form: one pass over one directory per call,
// each restart a fresh enumeration that walks again every subdirectory it
// reaches. Tests, the fuzzer and the benchmarks check fix_directory against
// it; the program never links it.
#pragma once

#include <cstdint>

// Makes one pass over the directory, as fix_directory's walk would make it
// if it read the directory anew for each pass. Returns -1 when the directory
// cannot be read, 0 when the pass renamed nothing, 1 after a rename (the
// caller then starts a new pass), or walk_failed.
std::int32_t fix_directory_reference(const char16_t* directory);

// Calls fix_directory_reference on the top directory as long as it returns
// 1, as the run driver once did; returns the last result. Starts from a
// clean memory of failed renames and reported problems.
std::int32_t fix_tree_reference(const char16_t* directory);
