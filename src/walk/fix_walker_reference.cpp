#include "walk/fix_walker_reference.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "walk/fix_walker.h"
#include "walk/new_name.h"

namespace {

constexpr int work_capacity = new_name_capacity;

enum class EntryOutcome { next, refused, left_alone, renamed, failed };

// What the literal walk must remember across passes for the run's rules to
// hold: a failed rename is reported once and never tried again, so that a
// later pass that reaches its entry prints nothing for it, and a problem
// counts once however often it is printed. The last rename tells the layers
// of a repair: a rename of the entry that it made is the repair's next
// layer. The directories on the current path tell a loop.
struct WalkedDirectory {
  bool known;
  DirectoryIdentity identity;
};

struct LastRename {
  std::u16string new_path;
  std::u16string first_name;
  int layers = 0;
};

struct ReferenceMemory {
  std::set<std::u16string> failed_renames;
  LastRename last_rename;
  std::set<std::u16string> problems;
  std::vector<WalkedDirectory> current_path;
};

ReferenceMemory memory;

std::u16string entry_path(const char16_t* directory, const char16_t* name) {
  return std::u16string(directory) + u"/" + name;
}

void count_problem(const std::u16string& key) {
  if (memory.problems.insert(key).second)
    ++problem_count;
}

void end_line_of_dots() {
  if (settings.verbosity == 0 && settings.progress_dots != 0)
    std::putchar('\n');
}

void print_progress(const char16_t* directory) {
  if (settings.verbosity >= 1) {
    print_console("%s ...\n", directory);
  } else if (settings.progress_dots != 0) {
    std::putchar('.');
  }
}

void print_path_too_long(const char16_t* directory, const char16_t* name, const char16_t* kind) {
  end_line_of_dots();
  char16_t shown[path_capacity];
  join_path_for_display(directory, name, shown);
  print_console("Error, path too long: %s\n", shown);
  std::fflush(stdout);
  count_problem(kind + entry_path(directory, name));
}

void print_read_error(const char16_t* directory) {
  end_line_of_dots();
  print_console("Error, reading directory: %s\n", directory);
  std::fflush(stdout);
  count_problem(u"read " + std::u16string(directory));
}

void print_rename_error(int error) {
  if (settings.keep_going != 0) {
    std::printf("Error on rename! ErrNo:%d %s\n", error,
                error == EEXIST ? "(Target file exists)" : std::strerror(error));
  } else {
    std::printf("Error on rename! ErrNo:%d %s", error,
                error == EEXIST ? "(Target file exists)" : "");
  }
  std::fflush(stdout);
}

bool is_candidate(const char16_t* name, char16_t* work) {
  make_new_name(name, work);
  return !same_text(work, name);
}

void report_candidate(const char16_t* directory, const char16_t* name, const char16_t* new_name) {
  end_line_of_dots();
  print_console("Rename in \"%s\"\n", directory);
  print_console(" \"%s\" -> ", name);
  print_console("\"%s\"\n", new_name);
  std::fflush(stdout);
}

// A repair whose later layer fails goes back to the name before its first
// layer, and its renames do not count as fixed. Gives the entry's name now.
std::u16string roll_back_layers(const char16_t* directory, const char16_t* name) {
  const LastRename last = std::exchange(memory.last_rename, LastRename{});
  fixed_count -= last.layers;
  print_console("Rename back: \"%s\" -> ", name);
  print_console("\"%s\"\n", last.first_name.c_str());
  const std::u16string old_path = entry_path(directory, name);
  const std::u16string new_path = entry_path(directory, last.first_name.c_str());
  const int error = rename_entry(old_path.c_str(), new_path.c_str());
  if (error != 0)
    print_rename_error(error);
  return error == 0 ? last.first_name : name;
}

// Gives in *present the entry's name after the failure.
EntryOutcome fail_rename(const char16_t* directory, const char16_t* name, int error,
                         std::u16string* present) {
  print_rename_error(error);
  if (settings.keep_going == 0)
    return EntryOutcome::failed;
  *present = name;
  if (memory.last_rename.new_path == entry_path(directory, name))
    *present = roll_back_layers(directory, name);
  memory.failed_renames.insert(entry_path(directory, present->c_str()));
  ++failed_count;
  return EntryOutcome::refused;
}

void remember_rename(const char16_t* directory, const char16_t* name, const char16_t* new_name) {
  LastRename& last = memory.last_rename;
  if (last.new_path != entry_path(directory, name))
    last = LastRename{u"", name, 0};
  last.new_path = entry_path(directory, new_name);
  ++last.layers;
}

EntryOutcome rename_candidate(const char16_t* directory, const char16_t* name,
                              const char16_t* new_name, std::u16string* present) {
  if (!is_valid_entry_name(new_name))
    return fail_rename(directory, name, EINVAL, present);
  if (!name_settles(new_name)) {
    print_console("Error, rules never settle: \"%s\"\n", name);
    std::fflush(stdout);
    return EntryOutcome::failed;
  }
  char16_t old_path[path_capacity];
  char16_t new_path[path_capacity];
  if (!join_path(directory, name, old_path) || !join_path(directory, new_name, new_path)) {
    print_path_too_long(directory, name, u"rename ");
    return EntryOutcome::left_alone;
  }
  const int error = rename_entry(old_path, new_path);
  if (error != 0)
    return fail_rename(directory, name, error, present);
  ++fixed_count;
  remember_rename(directory, name, new_name);
  return EntryOutcome::renamed;
}

bool is_walked_into(const DirectoryEntry& entry) {
  return settings.recursive != 0 && (entry.attributes & attribute_directory) != 0 &&
         (entry.attributes & attribute_reparse_point) == 0 && !is_dot_name(entry.name);
}

EntryOutcome descend(const char16_t* directory, const char16_t* name) {
  char16_t path[path_capacity];
  // The subdirectory's own search pattern needs two units more.
  if (!join_path(directory, name, path) || text_length(path) + 2 >= path_capacity) {
    print_path_too_long(directory, name, u"descend ");
    return EntryOutcome::next;
  }
  std::int32_t result = 0;
  do {
    result = fix_directory_reference(path);
  } while (result > 0);
  return result == walk_failed ? EntryOutcome::failed : EntryOutcome::next;
}

EntryOutcome handle_entry(const char16_t* directory, const DirectoryEntry& entry) {
  if ((entry.attributes & attribute_device) != 0 || is_run_journal(directory, entry.name))
    return EntryOutcome::next;
  char16_t work[work_capacity];
  std::u16string present = entry.name;
  const bool failed_before = memory.failed_renames.count(entry_path(directory, entry.name)) != 0;
  if (!failed_before && is_candidate(entry.name, work)) {
    report_candidate(directory, entry.name, work);
    if (settings.apply_changes == 0) {
      ++would_fix_count;
    } else {
      // A refused rename leaves the entry as it is, or as it was before the
      // layers of its repair, and a directory is then walked under that name.
      const EntryOutcome outcome = rename_candidate(directory, entry.name, work, &present);
      if (outcome != EntryOutcome::refused)
        return outcome;
    }
  }
  if (!is_walked_into(entry))
    return EntryOutcome::next;
  return descend(directory, present.c_str());
}

bool is_on_current_path(const WalkedDirectory& directory) {
  for (const WalkedDirectory& walked : memory.current_path) {
    if (directory.known && walked.known && walked.identity.device == directory.identity.device &&
        walked.identity.node == directory.identity.node) {
      return true;
    }
  }
  return false;
}

// Opens the search before the pass prints anything, so that a directory
// that the walk is already in is turned away without a progress line.
DirectorySearch* start_pass(const char16_t* directory, DirectoryEntry* entry) {
  char16_t pattern[path_capacity];
  DirectorySearch* search = nullptr;
  if (make_search_pattern(directory, pattern))
    search = open_directory_search(pattern, entry);
  WalkedDirectory walked{false, {0, 0}};
  if (search != nullptr)
    walked.known = directory_search_identity(search, &walked.identity);
  if (is_on_current_path(walked)) {
    close_directory_search(search);
    end_line_of_dots();
    print_console("Error, directory loop: %s\n", directory);
    std::fflush(stdout);
    count_problem(u"loop " + std::u16string(directory));
    return nullptr;
  }
  print_progress(directory);
  if (search == nullptr) {
    print_read_error(directory);
    return nullptr;
  }
  memory.current_path.push_back(walked);
  return search;
}

}  // namespace

std::int32_t fix_directory_reference(const char16_t* directory) {
  DirectoryEntry entry;
  DirectorySearch* search = start_pass(directory, &entry);
  if (search == nullptr)
    return -1;
  std::int32_t result = 0;
  do {
    const EntryOutcome outcome = handle_entry(directory, entry);
    if (outcome == EntryOutcome::renamed)
      result = 1;
    if (outcome == EntryOutcome::failed)
      result = walk_failed;
  } while (result == 0 && next_directory_entry(search, &entry));
  if (result == 0 && directory_search_failed(search))
    print_read_error(directory);
  memory.current_path.pop_back();
  close_directory_search(search);
  return result;
}

std::int32_t fix_tree_reference(const char16_t* directory) {
  memory = ReferenceMemory{};
  std::int32_t result = 0;
  do {
    result = fix_directory_reference(directory);
  } while (result > 0);
  return result;
}
