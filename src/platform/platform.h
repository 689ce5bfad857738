// The services that the core takes from the operating system. Exactly one
// implementation is linked into each executable: platform_posix.cpp,
// platform_win32.cpp, or the in-memory fake of the unit tests.
#pragma once

#include <cstdint>

// Attribute bits of a directory entry, with their Windows values.
inline constexpr std::uint32_t attribute_directory = 0x10;
inline constexpr std::uint32_t attribute_device = 0x40;
inline constexpr std::uint32_t attribute_reparse_point = 0x400;

// A name of at most 259 code units and its terminator.
inline constexpr int entry_name_capacity = 260;

// "." and "..", which name the directory itself and its parent.
inline bool is_dot_name(const char16_t* name) {
  return name[0] == u'.' && (name[1] == 0 || (name[1] == u'.' && name[2] == 0));
}

struct DirectoryEntry {
  std::uint32_t attributes;
  char16_t name[entry_name_capacity];
};

// An open enumeration of one directory; its content belongs to the platform.
struct DirectorySearch;

// The line end as it reaches whoever reads standard output: the core always
// writes '\n', and a text-mode stream turns it into this.
extern const char platform_line_end[];

void set_console_output_code_page(std::int32_t code_page);

// Converts a command-line argument, in the system's narrow encoding, into a
// terminated UTF-16 text of at most capacity units including the terminator.
void argument_to_utf16(const char* text, char16_t* out, int capacity);

// Converts a terminated UTF-16 text to the given code page into a terminated
// text of at most capacity bytes including the terminator. A text that does
// not fit keeps its longest run of whole characters; a code page that cannot
// be converted to gives the empty text.
void utf16_to_code_page(std::int32_t code_page, const char16_t* text, char* out, int capacity);

// Starts the enumeration of every entry of a directory. The pattern is the
// directory text followed by "/*". Fills entry with the first entry and
// returns the search, or returns nullptr when the directory cannot be read.
DirectorySearch* open_directory_search(const char16_t* pattern, DirectoryEntry* entry);

// Fills entry with the next entry; false at the end or on any error.
bool next_directory_entry(DirectorySearch* search, DirectoryEntry* entry);

// Whether the search ended on an error rather than at its last entry.
bool directory_search_failed(const DirectorySearch* search);

void close_directory_search(DirectorySearch* search);

// What tells one directory apart from every other while the run lasts: the
// same directory reached by two paths (a bind mount) has the same identity.
struct DirectoryIdentity {
  std::uint64_t device;
  std::uint64_t node;
};

// The identity of the directory that an open search reads; false where the
// platform cannot tell (Windows, where a walk never enters a reparse point and
// so never comes back to a directory it is in).
bool directory_search_identity(const DirectorySearch* search, DirectoryIdentity* identity);

// Renames an entry and never replaces an existing one. Returns 0 on success,
// else an errno value (EEXIST when the new name is taken).
int rename_entry(const char16_t* old_path, const char16_t* new_path);

// Whether the text can be the name of one entry of a directory: not empty,
// not "." or "..", and without a unit that separates path components or
// that the platform does not allow in a name.
bool is_valid_entry_name(const char16_t* name);
