// Converting UTF-16 text for the console.
#pragma once

inline constexpr int console_buffer_size = 512;

// Converts a terminated UTF-16 text to the console code page into buffer, a
// terminated text of at most console_buffer_size bytes. Control characters
// (C0, DEL, C1 and the bidirectional controls) become "?" first, so that no
// name can drive the terminal.
void encode_for_console(const char16_t* text, char* buffer);

// Prints the format, which holds one "%s", with the converted text.
void print_console(const char* format, const char16_t* text);
