#include "walk/name_walk.h"

#include <memory>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "platform/platform.h"
#include "readahead/read_ahead.h"
#include "run/progress.h"
#include "run/settings.h"

namespace {

// A subdirectory that the pool reads ahead, by its index in the listing.
struct AheadEntry {
  std::size_t index;
  PendingRead* pending;
};

// A directory on the current path. Its entries are read before anything
// below it, and the levels are on the heap, so that the depth of a tree
// costs the C++ stack nothing.
struct NameLevel {
  std::u16string path;
  Listing listing;
  std::size_t index = 0;
  bool identity_known = false;
  DirectoryIdentity identity{0, 0};
  DirectoryHandle* handle = nullptr;
  std::vector<AheadEntry> ahead;
};

struct NameWalk {
  std::vector<std::unique_ptr<NameLevel>> levels;
  ReadAhead* pool = nullptr;
};

void report(const NameVisitor& visitor, const char* format, const char16_t* path) {
  if (!visitor.report_problems)
    return;
  ++problem_count;
  print_console(format, path);
}

bool is_walked_into(std::uint32_t attributes, const char16_t* name, const NameVisitor& visitor) {
  return visitor.recursive && (attributes & attribute_directory) != 0 &&
         (attributes & attribute_reparse_point) == 0 && !is_dot_name(name);
}

bool is_on_path(const NameWalk& walk, const NameLevel& level) {
  for (const std::unique_ptr<NameLevel>& walked : walk.levels) {
    if (level.identity_known && walked->identity_known &&
        walked->identity.device == level.identity.device &&
        walked->identity.node == level.identity.node) {
      return true;
    }
  }
  return false;
}

// Whether the subdirectory's path and its search pattern (two units more)
// fit; joined holds the path.
bool fits(const std::u16string& directory, const char16_t* name, char16_t* joined) {
  return join_path(directory.c_str(), name, joined) && text_length(joined) + 2 < path_capacity;
}

// Shows the visitor every name of the folder that visit will be shown,
// before the first of them.
void visit_folder(const NameLevel& level, const NameVisitor& visitor) {
  if (visitor.visit_folder == nullptr)
    return;
  const std::vector<const char16_t*> names = names_of_entries(level.listing);
  visitor.visit_folder(level.path.c_str(), names.data(), int(names.size()), visitor.context);
}

void read_subdirectories_ahead(NameWalk& walk, NameLevel& level, const NameVisitor& visitor) {
  if (walk.pool == nullptr)
    return;
  char16_t path[path_capacity];
  for (std::size_t i = 0; i < level.listing.entries.size(); ++i) {
    const char16_t* name = level.listing.name(i);
    if (is_walked_into(level.listing.entries[i].attributes, name, visitor) &&
        fits(level.path, name, path)) {
      level.ahead.push_back(
          {i, read_ahead(walk.pool, level.handle, name, path, int(walk.levels.size()), i)});
    }
  }
}

// The directory at path, the entry name of the innermost level or the top,
// taken from the pool where it was read ahead.
void read_entered(NameWalk& walk, const std::u16string& path, const char16_t* name,
                  DirectoryRead* read) {
  if (walk.levels.empty()) {
    char16_t pattern[path_capacity];
    if (make_search_pattern(path.c_str(), pattern))
      read_directory(nullptr, nullptr, path.c_str(), read);
    return;
  }
  NameLevel& parent = *walk.levels.back();
  PendingRead* pending = nullptr;
  for (AheadEntry& ahead : parent.ahead) {
    if (ahead.index == parent.index - 1) {
      pending = ahead.pending;
      ahead.pending = nullptr;
    }
  }
  take_read(walk.pool, pending, parent.handle, name, path.c_str(), read);
}

// Reads the directory's entries and puts it on the path; false when it
// cannot be read or is on the path already.
bool enter(NameWalk& walk, std::u16string path, const char16_t* name, const NameVisitor& visitor) {
  auto level = std::make_unique<NameLevel>();
  level->path = std::move(path);
  DirectoryRead read;
  read_entered(walk, level->path, name, &read);
  if (!read.readable) {
    close_read(&read);
    report(visitor, "Error, reading directory: %s\n", level->path.c_str());
    return false;
  }
  level->identity_known = read.identity_known;
  level->identity = read.identity;
  if (is_on_path(walk, *level)) {
    close_read(&read);
    report(visitor, "Error, directory loop: %s\n", level->path.c_str());
    return false;
  }
  level->handle = read.handle;
  level->listing = std::move(read.listing);
  for (std::size_t i = 0; i < level->listing.entries.size(); ++i) {
    if (!is_dot_name(level->listing.name(i)))
      note_entry_looked_at();
  }
  note_directory_walked();
  if (level->listing.read_failed)
    report(visitor, "Error, reading directory: %s\n", level->path.c_str());
  if (walk.pool == nullptr && settings.read_ahead_threads == 0 &&
      directory_is_remote(level->handle))
    walk.pool = start_read_ahead(default_read_ahead_threads);
  read_subdirectories_ahead(walk, *level, visitor);
  visit_folder(*level, visitor);
  walk.levels.push_back(std::move(level));
  return true;
}

void leave(NameWalk& walk) {
  NameLevel& level = *walk.levels.back();
  for (AheadEntry& ahead : level.ahead)
    drop_read(walk.pool, ahead.pending);
  close_directory(level.handle);
  walk.levels.pop_back();
}

// The subdirectory's path, unless it or its search pattern would not fit.
bool subdirectory_path(const NameLevel& level, const char16_t* name, std::u16string* path,
                       const NameVisitor& visitor) {
  char16_t joined[path_capacity];
  if (fits(level.path, name, joined)) {
    *path = joined;
    return true;
  }
  join_path_for_display(level.path.c_str(), name, joined);
  report(visitor, "Error, path too long: %s\n", joined);
  return false;
}

}  // namespace

int walk_names(const char16_t* directory, const NameVisitor& visitor) {
  NameWalk walk;
  walk.pool = start_read_ahead(settings.read_ahead_threads);
  int directories = 0;
  if (enter(walk, directory, nullptr, visitor))
    ++directories;
  while (!walk.levels.empty()) {
    NameLevel& level = *walk.levels.back();
    if (level.index == level.listing.entries.size()) {
      leave(walk);
      continue;
    }
    const ListedEntry entry = level.listing.entries[level.index++];
    const char16_t* name = level.listing.names.data() + entry.name_at;
    if (is_dot_name(name) || (entry.attributes & attribute_device) != 0)
      continue;
    visitor.visit(level.path.c_str(), name, visitor.context);
    std::u16string path;
    if (is_walked_into(entry.attributes, name, visitor) &&
        subdirectory_path(level, name, &path, visitor) &&
        enter(walk, std::move(path), name, visitor)) {
      ++directories;
    }
  }
  stop_read_ahead(walk.pool);
  return directories;
}
