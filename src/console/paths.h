// Building the UTF-16 paths that the walkers hand to the file system: a
// directory and what is appended to it, joined with "/".
#pragma once

inline constexpr int path_capacity = 1024;

// Writes directory "/*" into pattern (path_capacity units); false, with
// nothing usable in pattern, when it does not fit.
bool make_search_pattern(const char16_t* directory, char16_t* pattern);

// Writes directory "/" name into path (path_capacity units); false, with
// nothing usable in path, when it does not fit.
bool join_path(const char16_t* directory, const char16_t* name, char16_t* path);

// Writes directory "/" name for display, cut to fit path_capacity units.
void join_path_for_display(const char16_t* directory, const char16_t* name, char16_t* path);
