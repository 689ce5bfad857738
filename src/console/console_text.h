// Converting UTF-16 text for the console, and building the UTF-16 paths that
// the walkers hand to the file system.
#pragma once

inline constexpr int console_buffer_size = 512;
inline constexpr int path_capacity = 1024;

// Converts a terminated UTF-16 text to the console code page into buffer, a
// terminated text of at most console_buffer_size bytes. Control characters
// (C0, DEL, C1 and the bidirectional controls) become "?" first, so that no
// name can drive the terminal.
void encode_for_console(const char16_t* text, char* buffer);

// Prints the format, which holds one "%s", with the converted text.
void print_console(const char* format, const char16_t* text);

// Writes directory "/*" into pattern (path_capacity units); false, with
// nothing usable in pattern, when it does not fit.
bool make_search_pattern(const char16_t* directory, char16_t* pattern);

// Writes directory "/" name into path (path_capacity units); false, with
// nothing usable in path, when it does not fit.
bool join_path(const char16_t* directory, const char16_t* name, char16_t* path);

// Writes directory "/" name for display, cut to fit path_capacity units.
void join_path_for_display(const char16_t* directory, const char16_t* name, char16_t* path);
