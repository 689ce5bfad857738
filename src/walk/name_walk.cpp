#include "walk/name_walk.h"

#include <memory>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "platform/platform.h"
#include "run/progress.h"
#include "run/settings.h"

namespace {

struct NamedEntry {
  std::u16string name;
  std::uint32_t attributes;
};

// A directory on the current path. Its entries are read before anything
// below it, so that the walk holds one search at a time, and the levels are
// on the heap, so that the depth of a tree costs the C++ stack nothing.
struct NameLevel {
  std::u16string path;
  std::vector<NamedEntry> entries;
  std::size_t index = 0;
  bool identity_known = false;
  DirectoryIdentity identity{0, 0};
};

using NameLevels = std::vector<std::unique_ptr<NameLevel>>;

void report(const NameVisitor& visitor, const char* format, const char16_t* path) {
  if (!visitor.report_problems)
    return;
  ++problem_count;
  print_console(format, path);
}

bool is_walked_into(const NamedEntry& entry, const NameVisitor& visitor) {
  return visitor.recursive && (entry.attributes & attribute_directory) != 0 &&
         (entry.attributes & attribute_reparse_point) == 0;
}

bool is_on_path(const NameLevels& levels, const NameLevel& level) {
  for (const std::unique_ptr<NameLevel>& walked : levels) {
    if (level.identity_known && walked->identity_known &&
        walked->identity.device == level.identity.device &&
        walked->identity.node == level.identity.node) {
      return true;
    }
  }
  return false;
}

// Reads the directory's entries, all but "." and ".." and devices, and puts
// it on the path; false when it cannot be read or is on the path already.
bool enter(NameLevels& levels, std::u16string path, const NameVisitor& visitor) {
  auto level = std::make_unique<NameLevel>();
  level->path = std::move(path);
  char16_t pattern[path_capacity];
  DirectoryEntry entry;
  DirectorySearch* search = nullptr;
  if (make_search_pattern(level->path.c_str(), pattern))
    search = open_directory_search(pattern, &entry);
  if (search == nullptr) {
    report(visitor, "Error, reading directory: %s\n", level->path.c_str());
    return false;
  }
  level->identity_known = directory_search_identity(search, &level->identity);
  if (is_on_path(levels, *level)) {
    close_directory_search(search);
    report(visitor, "Error, directory loop: %s\n", level->path.c_str());
    return false;
  }
  do {
    if (is_dot_name(entry.name))
      continue;
    note_entry_looked_at();
    if ((entry.attributes & attribute_device) == 0)
      level->entries.push_back({entry.name, entry.attributes});
  } while (next_directory_entry(search, &entry));
  const bool failed = directory_search_failed(search);
  close_directory_search(search);
  note_directory_walked();
  if (failed)
    report(visitor, "Error, reading directory: %s\n", level->path.c_str());
  levels.push_back(std::move(level));
  return true;
}

// The subdirectory's path, unless it or its search pattern (two units more)
// would not fit.
bool subdirectory_path(const NameLevel& level, const std::u16string& name, std::u16string* path,
                       const NameVisitor& visitor) {
  char16_t joined[path_capacity];
  if (join_path(level.path.c_str(), name.c_str(), joined) &&
      text_length(joined) + 2 < path_capacity) {
    *path = joined;
    return true;
  }
  join_path_for_display(level.path.c_str(), name.c_str(), joined);
  report(visitor, "Error, path too long: %s\n", joined);
  return false;
}

}  // namespace

int walk_names(const char16_t* directory, const NameVisitor& visitor) {
  NameLevels levels;
  int directories = 0;
  if (enter(levels, directory, visitor))
    ++directories;
  while (!levels.empty()) {
    NameLevel& level = *levels.back();
    if (level.index == level.entries.size()) {
      levels.pop_back();
      continue;
    }
    const NamedEntry& entry = level.entries[level.index++];
    visitor.visit(level.path.c_str(), entry.name.c_str(), visitor.context);
    std::u16string path;
    if (is_walked_into(entry, visitor) && subdirectory_path(level, entry.name, &path, visitor) &&
        enter(levels, std::move(path), visitor)) {
      ++directories;
    }
  }
  return directories;
}
