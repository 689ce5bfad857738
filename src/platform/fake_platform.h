// An in-memory file system behind the platform interface, for unit tests. It
// records every search opened and closed and every rename, and can fail the
// Nth call of an operation with a chosen errno.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakeEntry {
  std::u16string name;
  std::uint32_t attributes;
};

struct FakeDirectory {
  std::vector<FakeEntry> entries;
};

enum class FakeOperation { open, next, rename };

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
  std::int32_t last_code_page = 0;
  // Whether names are byte strings, as on Linux, or UTF-16, as on Windows.
  bool names_are_bytes = true;
};

extern FakeFileSystem fake;

void fake_reset();
// Adds a directory with "." and ".." and enters it in its parent, if any.
void fake_add_directory(const std::u16string& path);
void fake_add_file(const std::u16string& directory, const std::u16string& name,
                   std::uint32_t attributes = 0);
// The names in a directory, in enumeration order, "." and ".." left out.
std::vector<std::u16string> fake_names(const std::u16string& directory);
std::string fake_utf8(const std::u16string& text);
