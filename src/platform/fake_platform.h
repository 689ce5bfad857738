// An in-memory file system behind the platform interface, for unit tests. It
// takes calls from several threads at once: each holds one lock while it
// looks at the file system. Directory handles follow their directory when it
// or a directory above it is renamed, as descriptors do on Linux. It
// records every search opened and closed and every rename, and can fail the
// Nth call of an operation with a chosen errno. A renamed entry keeps its
// place in its directory, so a later search delivers it where its old name
// was. Failures that must hit every pass alike (a directory that stops
// reading, an entry that refuses its rename) belong to the directory or the
// entry instead of to a call number.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct FakeEntry {
  std::u16string name;
  std::uint32_t attributes;
  // When not 0, every rename of this entry fails with this errno.
  int rename_error = 0;
  // What entry_identity gives: a directory's own identity, a fresh one for
  // every other entry; a rename keeps it. 0 for an entry whose identity the
  // platform cannot tell. An entry with attribute_reparse_point set is a
  // link.
  std::uint64_t identity = 0;
};

// A search's identity when none is set: the platform cannot tell.
inline constexpr std::uint64_t no_fake_identity = 0;

struct FakeDirectory {
  std::vector<FakeEntry> entries;
  // Directories that share an identity are one directory reached by two
  // paths, as through a bind mount.
  std::uint64_t identity = no_fake_identity;
  // When not negative, every search delivers this many entries and then
  // fails; with 0 the search cannot be opened.
  int readable_entries = -1;
};

enum class FakeOperation { open, next, rename, create, write, sync };

struct FakeFailure {
  FakeOperation operation;
  int call;  // counted from 1, per operation
  int error;
};

struct FakeFileSystem {
  // Directories by their full path as the walker builds it ("top/sub").
  std::map<std::u16string, FakeDirectory> directories;
  std::vector<std::string> log;
  std::vector<FakeFailure> failures;
  std::map<FakeOperation, int> calls;
  int open_searches = 0;
  int most_open_searches = 0;
  // Called at the start of every rename, for tests that look at the moment.
  std::function<void()> before_rename;
  std::uint64_t last_identity = 0;
  std::int32_t last_code_page = 0;
  // Code pages that can_convert_to_code_page refuses; every other is taken.
  std::set<std::int32_t> unconvertible_code_pages;
  bool output_is_terminal = false;
  bool error_is_terminal = false;
  // The files that create_log_file made, by path: what reached them, and
  // each write that reached any of them, in order. A file made in a
  // directory of the tree is also an entry of it.
  std::map<std::string, std::string> files;
  std::vector<std::string> writes;
  // What current_directory gives.
  std::u16string working_directory = u"/fake/work";
  // Whether names are byte strings, as on Linux, or UTF-16, as on Windows.
  bool names_are_bytes = true;
  // When not 0, each open and each read of an entry first waits a time of
  // up to this many microseconds, different from call to call, so that
  // reads made on several threads at once meet in ever other orders.
  int call_delay_us = 0;
  // What directory_is_remote says of every directory.
  bool remote = false;
  // Whether directories find names under other cases of their ASCII
  // letters, as on NTFS; fold_name_case folds ASCII letters alone.
  bool names_ignore_case = false;
  // The directories that directory_ignores_case was asked about.
  std::vector<std::u16string> case_probes;
};

extern FakeFileSystem fake;

void fake_reset();
// Adds a directory with "." and "..", a fresh identity, and enters it in its
// parent, if any, with that identity. Each file gets a fresh identity too.
// The working directory is "/fake/work": an absolute path below it names
// the directory of the relative path.
void fake_add_directory(const std::u16string& path);
void fake_add_file(const std::u16string& directory, const std::u16string& name,
                   std::uint32_t attributes = 0);
// The entry of that name in the directory, or nullptr.
FakeEntry* fake_entry(const std::u16string& directory, const std::u16string& name);
// The names in a directory, in enumeration order, "." and ".." left out.
std::vector<std::u16string> fake_names(const std::u16string& directory);
std::string fake_utf8(const std::u16string& text);
// The log as it stands, for a test that looks while threads call the fake.
std::vector<std::string> fake_log_now();
