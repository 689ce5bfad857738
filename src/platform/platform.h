// The services that the core takes from the operating system. Exactly one
// implementation is linked into each executable: platform_posix.cpp,
// platform_win32.cpp, or the in-memory fake of the unit tests.
#pragma once

#include <cstddef>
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

// The shell that the commands printed for pasting are written for: a POSIX
// shell on Linux, PowerShell on Windows; in the single quotes of both
// nothing is expanded.
enum class PastingShell { posix, powershell };
extern const PastingShell platform_shell;

void set_console_output_code_page(std::int32_t code_page);

// Converts a command-line argument, in the system's narrow encoding, into a
// terminated UTF-16 text of at most capacity units including the terminator.
void argument_to_utf16(const char* text, char16_t* out, int capacity);

// Reads the character at the start of a command-line argument, in the
// system's narrow encoding; text[0] is not the terminator. Stores its code
// point, or 0xDC00 + the byte for a byte that starts no character, and
// returns the number of bytes it spans.
int argument_character(const char* text, char32_t* code_point);

// Converts a terminated UTF-16 text to the given code page into a terminated
// text of at most capacity bytes including the terminator. A text that does
// not fit keeps its longest run of whole characters; a code page that cannot
// be converted to gives the empty text.
void utf16_to_code_page(std::int32_t code_page, const char16_t* text, char* out, int capacity);

// Whether utf16_to_code_page can convert to the code page at all.
bool can_convert_to_code_page(std::int32_t code_page);

// Whether standard output or standard error is an interactive terminal (a
// console on Windows), where a status line can be redrawn in place.
bool standard_output_is_terminal();
bool standard_error_is_terminal();

// Starts the enumeration of every entry of a directory. The pattern is the
// directory text followed by "/*". Fills entry with the first entry and
// returns the search, or returns nullptr when the directory cannot be read.
DirectorySearch* open_directory_search(const char16_t* pattern, DirectoryEntry* entry);

// Fills entry with the next entry; false at the end or on any error.
bool next_directory_entry(DirectorySearch* search, DirectoryEntry* entry);

// Whether the search ended on an error rather than at its last entry.
bool directory_search_failed(const DirectorySearch* search);

void close_directory_search(DirectorySearch* search);

// What tells one directory, or one file, apart from every other while the
// run lasts: the same directory reached by two paths (a bind mount) has the
// same identity, and a renamed entry keeps its own.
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

// An open directory, through which its entries are read, its subdirectories
// opened and its entries renamed without its path being looked up again. On
// Linux it stays the directory it was opened on when that or a directory
// above it is renamed; on Windows, where directories are reached by their
// paths, it holds the path that it was opened with. Several threads may use
// different handles at once, and one handle for reading.
struct DirectoryHandle;

// Opens the directory at path, or, with parent given, the subdirectory of
// the open parent that path names and name is the last component of.
// Returns nullptr when it cannot be opened (on Windows, where nothing is
// opened until it is read, a directory that cannot be read fails there, and
// the path alone counts: the parent's handle may hold an older name of it).
DirectoryHandle* open_directory(DirectoryHandle* parent, const char16_t* name,
                                const char16_t* path);

void close_directory(DirectoryHandle* directory);

// Starts the enumeration of every entry of the open directory from its
// first, as open_directory_search does; the search ends with
// close_directory_search, and the handle stays open.
DirectorySearch* open_handle_search(DirectoryHandle* directory, DirectoryEntry* entry);

// The identity of the open directory; false where the platform cannot tell.
bool directory_identity(const DirectoryHandle* directory, DirectoryIdentity* identity);

// A condition that a rename must meet: asked once the new name is held (by
// a reservation or a link, which are taken back when it fails), or right
// before a rename made in one call, so that whatever it waits for can be
// under way meanwhile.
struct RenameGate {
  bool (*passes)(void* context);
  void* context;
};

// What rename_in_directory returns when the gate did not pass: nothing was
// renamed.
inline constexpr int rename_gate_closed = -1;

// The path of an open directory from an open base directory (from the
// working directory when base is nullptr).
struct DirectoryPlace {
  const DirectoryHandle* base;
  const char16_t* path;
};

// Renames an entry of the open directory, which place names, as
// rename_entry does; the paths are the entry's old and new paths, both in
// that directory, and is_directory what its listing says of it. Learns per
// file system which way of renaming without replacing works, so that each
// later rename goes straight to it; renames come from one thread. The rename
// happens only in the directory that place leads to: on a local file system
// that renames without replacing in one call, it is made by the path from
// place's base, a lookup in memory, and a path that no longer leads to the
// directory gives rename_gate_closed; elsewhere it is made through the
// handle once the gate passes, which is to tell whether place still leads
// to the directory (directory_is_at).
int rename_in_directory(DirectoryHandle* directory, const DirectoryPlace& place,
                        const char16_t* old_path, const char16_t* new_path, bool is_directory,
                        const RenameGate& gate);

// Whether the path, relative to the open base directory (to the working
// directory when base is nullptr), still leads to the open directory: false
// once another process has moved or replaced it, or a directory between it
// and the base, so that a rename through the handle would happen somewhere
// else than the path says. Always true where renames go by path (Windows).
bool directory_is_at(const DirectoryHandle* directory, const DirectoryHandle* base,
                     const char16_t* path);

// Whether the open directory is on a file system where each call may cost a
// round trip: a network share or a FUSE file system.
bool directory_is_remote(const DirectoryHandle* directory);

// Whether the text can be the name of one entry of a directory: not empty,
// not "." or "..", without a unit that separates path components or that
// the platform does not allow in a name, and not ending in a way that the
// platform would change.
bool is_valid_entry_name(const char16_t* name);

// A file that a run appends its journal to, line by line.
struct LogFile;

// Creates a log file that must not exist yet, so that nothing a user keeps
// is overwritten. Returns nullptr, with errno set, when it exists or cannot
// be made. Where the file system can make a file without a name (Linux),
// the file gets its name together with the first bytes appended, so that no
// one ever finds it without them.
LogFile* create_log_file(const char* path);

// Appends the bytes. Once it returns true they are the file's, even if the
// process is killed right after. The file of a process that was killed at
// any instant holds what was appended before, then at most a part of the
// bytes being appended, then at most a tail of line ends and zero bytes.
// False, with errno set, when they could not be appended.
bool append_to_log_file(LogFile* file, const char* bytes, size_t length);

// Whether another process made the file shorter than what was appended to
// it, so that appended bytes are lost; once it is, no more are appended.
bool log_file_was_cut(LogFile* file);

// Closes the file, first asking the system to put its data on disk when
// `sync` is true; false, with errno set, when that or the closing fails.
bool close_log_file(LogFile* file, bool sync);

// Whether the directory finds its entry `name` under other cases of its
// letters too, as NTFS and FAT do: looked up with the case of every ASCII
// letter of the name turned. With a null name, or one without an ASCII
// letter, the platform's own file system answers: on Windows NTFS, which
// ignores case, on Linux one that does not.
bool directory_ignores_case(const char16_t* directory, const char16_t* name);

// The same, asked through the open directory, which a thread reading ahead
// can do for the walk: on Linux two lookups of one name each.
bool directory_handle_ignores_case(const DirectoryHandle* directory, const char16_t* name);

// Writes into out (capacity units with the terminator) the name with its
// letters folded as a file system that ignores case folds them, so that two
// names that it takes for one fold alike.
void fold_name_case(const char16_t* name, char16_t* out, int capacity);

// The identity of the entry that the path names, a symbolic link being the
// link itself; false when it cannot be had.
bool entry_identity(const char16_t* path, DirectoryIdentity* identity);

// Whether an entry is listed under exactly the name that the path ends in;
// a symbolic link counts as the entry it is, wherever it points.
bool entry_exists(const char16_t* path);

// The working directory, cut to at most capacity units with the terminator;
// the empty text when it cannot be had.
void current_directory(char16_t* out, int capacity);

// Decodes length bytes in a code page (a Windows number: 1252, 932, ...)
// into at most capacity UTF-16 units, strictly: returns the units written, or
// -1 when a byte or a sequence is not defined in the code page, the code page
// is unknown, or the units do not fit. Nothing is terminated.
int decode_in_code_page(std::int32_t code_page, const char* bytes, int length, char16_t* out,
                        int capacity);

// Encodes length UTF-16 units in a code page into at most capacity bytes,
// strictly: no best fit, no substitute. Returns the bytes written, or -1
// when a unit cannot be encoded, the code page is unknown, or the bytes do
// not fit.
int encode_in_code_page(std::int32_t code_page, const char16_t* text, int length, char* out,
                        int capacity);

// Whether entry names are byte strings, as on Linux, where a name's own bytes
// can be read in another code page.
bool names_are_bytes();

// What tells one entry apart from every other on the system, and stays the
// same across its renames: the device and the inode on Linux, the volume's
// serial number and the file's index on Windows. An inode number freed by a
// removal can soon be given to a new entry: where the file system keeps the
// time an inode was made, birth holds it, in nanoseconds since 1970, which
// tells the two apart; else it is 0 (and on Windows, whose file index holds
// a count of its reuses).
struct EntryIdentity {
  std::uint64_t device;
  std::uint64_t node;
  std::uint64_t birth;
};

// Whether two identities may be of the same entry: a birth that only one of
// them knows does not tell them apart.
inline bool same_entry_identity(const EntryIdentity& a, const EntryIdentity& b) {
  return a.device == b.device && a.node == b.node &&
         (a.birth == 0 || b.birth == 0 || a.birth == b.birth);
}

// The identity of the entry at path, which is not followed when it is a
// link, as a journal records it for undo to find the entry by: with the
// inode's birth, and false, unlike entry_identity, on a file system whose
// identities do not last across a rename or a new mount (FAT and exFAT).
// False too when there is no entry.
bool lasting_entry_identity(const char16_t* path, EntryIdentity* identity);

// The same identity of the entry name of the open directory, whose path is
// path: looked up in the directory itself where the platform can, so that a
// file system where each call is a round trip is not asked for every
// component of the path again.
bool lasting_entry_identity_in(const DirectoryHandle* directory, const char16_t* name,
                               const char16_t* path, EntryIdentity* identity);

// The absolute path of a directory with every link in it resolved, in at
// most capacity units with the terminator; false when it cannot be had.
bool real_directory_path(const char16_t* path, char16_t* out, int capacity);

// Whether "\" separates the components of a path besides "/", as on
// Windows, where no name holds one.
bool backslash_separates();

// A directory held open by undo, reached one component of its path at a
// time, each looked up in the directory above it and never followed when it
// is a link (a symbolic link, or a reparse point on Windows).
struct HeldDirectory;

// Holds the directory at path, "/"-separated: with base, relative to that
// held directory, else absolute. Returns nullptr with *error set: ENOENT or
// ENOTDIR when a component is missing or not a directory, ELOOP when one is
// a link, EINVAL when path is not of that form or holds "." or "..", else the
// errno of the failure.
HeldDirectory* hold_directory(const HeldDirectory* base, const char16_t* path, int* error);

void release_directory(HeldDirectory* directory);

// Looks up the entry listed under exactly the name in the directory, without
// following it. Returns 0 when it is there, with *known telling whether
// *identity holds its identity (as lasting_entry_identity gives it); ENOENT when it
// is not; else the errno of the failure.
int find_held_entry(const HeldDirectory* directory, const char16_t* name, EntryIdentity* identity,
                    bool* known);

// Renames an entry of the directory within it, never replacing an existing
// entry. Returns 0, or an errno value (EEXIST when the new name is taken).
int rename_held_entry(const HeldDirectory* directory, const char16_t* old_name,
                      const char16_t* new_name);
