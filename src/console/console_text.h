// Converting UTF-16 text and command-line texts for the console.
#pragma once

inline constexpr int console_buffer_size = 512;

// Converts a terminated UTF-16 text to the console code page into buffer, a
// terminated text of at most console_buffer_size bytes. Control characters
// (C0, DEL, C1 and the bidirectional controls) become "?" first, and so does
// every control byte that the conversion makes of a printable character, so
// that no name can drive the terminal.
void encode_for_console(const char16_t* text, char* buffer);

// Whether the console shows the text as it is, so that what it shows can be
// typed or pasted back as the same text: no control, which shows as "?",
// neither a lone surrogate (a raw byte on Linux) nor U+FFFD, which look
// alike, every character in the console code page and no control byte made
// of one, and all of it within one console text.
bool shows_faithfully(const char16_t* text);

// Prints the format, which holds one "%s", with the converted text.
void print_console(const char* format, const char16_t* text);

// Prints the format, which holds one "%s" and no other conversion, with a text
// of the command line in it: each control character of the text becomes "?"
// and every other byte goes out as the platform passed it.
void print_argument(const char* format, const char* text);
// The same on standard error, after flushing standard output so that both
// streams, when they go to one place, keep the order of writing.
void print_argument_error(const char* format, const char* text);
