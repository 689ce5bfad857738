#include "walk/fix_walker.h"

#include <cerrno>
#include <cstdio>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "journal/journal.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "walk/new_name.h"

namespace {

constexpr int work_capacity = new_name_capacity;

enum class EntryOutcome { next, left_alone, renamed, failed };

// A message that follows progress dots starts on a line of its own.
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

void print_path_too_long(const char16_t* directory, const char16_t* name) {
  end_line_of_dots();
  char16_t shown[path_capacity];
  join_path_for_display(directory, name, shown);
  print_console("Error, path too long: %s\n", shown);
}

void print_rename_error(int error) {
  std::printf("Error on rename! ErrNo:%d %s", error, error == EEXIST ? "(Target file exists)" : "");
  std::fflush(stdout);
}

// Writes the new name into work; a candidate is a name that the run changes
// into a different one. A rule that matched but rewrote a unit into itself
// leaves the same name, so no candidate.
bool is_candidate(const char16_t* name, char16_t* work) {
  make_new_name(name, work);
  return !same_text(work, name);
}

void report_candidate(const char16_t* directory, const char16_t* name, const char16_t* new_name) {
  end_line_of_dots();
  print_console("Rename in \"%s\"\n", directory);
  print_console(" \"%s\" -> ", name);
  print_console("\"%s\"\n", new_name);
}

EntryOutcome rename_candidate(const char16_t* directory, const char16_t* name,
                              const char16_t* new_name) {
  // A new name must name one entry of the same directory.
  if (!is_valid_entry_name(new_name)) {
    print_rename_error(EINVAL);
    return EntryOutcome::failed;
  }
  if (!name_settles(new_name)) {
    print_console("Error, rules never settle: \"%s\"\n", name);
    std::fflush(stdout);
    return EntryOutcome::failed;
  }
  char16_t old_path[path_capacity];
  char16_t new_path[path_capacity];
  if (!join_path(directory, name, old_path) || !join_path(directory, new_name, new_path)) {
    print_path_too_long(directory, name);
    return EntryOutcome::left_alone;
  }
  if (!journal_before_rename(old_path, new_path))
    return EntryOutcome::failed;
  const int error = rename_entry(old_path, new_path);
  if (error != 0) {
    journal_rename_failed(old_path, new_path, error);
    print_rename_error(error);
    return EntryOutcome::failed;
  }
  ++fixed_count;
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
    print_path_too_long(directory, name);
    return EntryOutcome::next;
  }
  std::int32_t result = 0;
  do {
    result = fix_directory(path);
  } while (result > 0);
  return result == walk_failed ? EntryOutcome::failed : EntryOutcome::next;
}

EntryOutcome handle_entry(const char16_t* directory, const DirectoryEntry& entry) {
  if ((entry.attributes & attribute_device) != 0)
    return EntryOutcome::next;
  char16_t work[work_capacity];
  if (is_candidate(entry.name, work)) {
    report_candidate(directory, entry.name, work);
    if (settings.apply_changes != 0)
      return rename_candidate(directory, entry.name, work);
    ++would_fix_count;
    if (!journal_planned_rename(directory, entry.name, work))
      return EntryOutcome::failed;
  }
  if (!is_walked_into(entry))
    return EntryOutcome::next;
  return descend(directory, entry.name);
}

DirectorySearch* start_pass(const char16_t* directory, DirectoryEntry* entry) {
  char16_t pattern[path_capacity];
  DirectorySearch* search = nullptr;
  if (make_search_pattern(directory, pattern))
    search = open_directory_search(pattern, entry);
  if (search == nullptr) {
    end_line_of_dots();
    print_console("Error, reading directory: %s\n", directory);
  }
  return search;
}

}  // namespace

bool name_settles(const char16_t* name) {
  // Brent's cycle detection: the hare runs ahead by applying the rules, the
  // tortoise jumps to it at every power of two. They meet once the hare is in
  // the cycle that every such sequence ends in; a cycle of one step is a name
  // that the rules leave unchanged.
  char16_t tortoise[work_capacity];
  char16_t hare[work_capacity];
  copy_text(name, tortoise);
  copy_text(name, hare);
  std::int64_t power = 1;
  std::int64_t steps = 0;
  char16_t next[work_capacity];
  for (;;) {
    make_new_name(hare, next);
    copy_text(next, hare);
    ++steps;
    if (same_text(tortoise, hare))
      return steps == 1;
    if (steps == power) {
      copy_text(hare, tortoise);
      power *= 2;
      steps = 0;
    }
  }
}

std::int32_t fix_directory(const char16_t* directory) {
  print_progress(directory);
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
  close_directory_search(search);
  return result;
}
