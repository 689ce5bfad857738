#include "journal/undo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "console/console_text.h"
#include "journal/journal_reader.h"
#include "platform/platform.h"
#include "run/settings.h"

namespace {

struct UndoRun {
  const Journal* journal;
  // Each new path and the first rename that gave it.
  std::unordered_map<std::u16string, size_t> first_giving;
  // A dry run renames nothing; whether an entry would stand at a path that
  // it would have renamed from or to is kept here instead.
  std::unordered_map<std::u16string, bool> imagined;
  std::int32_t undone = 0;
  std::int32_t would_undo = 0;
  std::int32_t left = 0;
};

bool stands(const UndoRun& run, const std::u16string& path) {
  const auto found = run.imagined.find(path);
  return found != run.imagined.end() ? found->second : entry_exists(path.c_str());
}

void report_rename_back(const JournalRename& rename) {
  const size_t separator = last_separator(rename.new_path);
  const std::u16string directory = rename.new_path.substr(0, separator);
  print_console("Rename in \"%s\"\n", directory.c_str());
  print_console(" \"%s\" -> ", rename.new_path.c_str() + separator + 1);
  print_console("\"%s\"\n", rename.old_path.c_str() + separator + 1);
}

void print_rename_error(int error) {
  std::printf("Error on rename! ErrNo:%d %s\n", error,
              error == EEXIST ? "(Target file exists)" : std::strerror(error));
}

void rename_back(UndoRun* run, const JournalRename& rename) {
  report_rename_back(rename);
  if (settings.apply_changes == 0) {
    run->imagined[rename.new_path] = false;
    run->imagined[rename.old_path] = true;
    ++run->would_undo;
    return;
  }
  const int error = rename_entry(rename.new_path.c_str(), rename.old_path.c_str());
  if (error != 0) {
    print_rename_error(error);
    ++run->left;
    return;
  }
  ++run->undone;
}

// An entry that an earlier rename has not yet put in place, or that an undo
// has already taken back, stands at neither path of a later rename: the
// later step of a chain (A to B, then B to C), or a rename within a
// directory that was renamed before it. The earlier rename, which gave the
// old path or a directory above it, tells where the entry stands.
bool waits_for_earlier_rename(const UndoRun& run, size_t index) {
  std::u16string path = run.journal->renames[index].old_path;
  for (;;) {
    const auto found = run.first_giving.find(path);
    if (found != run.first_giving.end() && found->second < index)
      return true;
    const size_t separator = last_separator(path);
    if (separator == std::u16string::npos || separator == 0)
      return false;
    path.resize(separator);
  }
}

void undo_rename(UndoRun* run, size_t index) {
  const JournalRename& rename = run->journal->renames[index];
  const bool new_stands = stands(*run, rename.new_path);
  const bool old_stands = stands(*run, rename.old_path);
  if (new_stands && !old_stands)
    return rename_back(run, rename);
  // Never made, or undone already.
  if (!new_stands && old_stands)
    return;
  if (new_stands) {
    print_console("Error, name to rename back to is taken: \"%s\"\n", rename.old_path.c_str());
  } else if (waits_for_earlier_rename(*run, index)) {
    return;
  } else {
    print_console("Error, entry to rename back is missing: \"%s\"\n", rename.new_path.c_str());
  }
  ++run->left;
}

bool can_be_undone(const char* path, const JournalReadResult& read, const Journal& journal) {
  std::fflush(stdout);
  switch (read.outcome) {
    case JournalReadOutcome::cannot_read:
      std::fprintf(stderr, "Error, cannot read journal: %s (%s)\n", path,
                   std::strerror(read.error));
      return false;
    case JournalReadOutcome::malformed:
      std::fprintf(stderr, "Error, malformed journal: %s, line %d\n", path, read.line);
      return false;
    case JournalReadOutcome::read:
      break;
  }
  if (journal.kind == JournalKind::plan) {
    std::fprintf(stderr, "Error, journal is the plan of a dry run, nothing to undo: %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

int undo_journal(const char* path) {
  Journal journal;
  const JournalReadResult read = read_journal(path, &journal);
  if (!can_be_undone(path, read, journal))
    return 1;
  UndoRun run{&journal, {}, {}};
  for (size_t i = 0; i < journal.renames.size(); ++i)
    run.first_giving.emplace(journal.renames[i].new_path, i);
  for (size_t i = journal.renames.size(); i-- > 0;)
    undo_rename(&run, i);
  std::printf("%d entry undone.\n", run.undone);
  if (settings.apply_changes == 0)
    std::printf("You would undo %d entry.\n", run.would_undo);
  std::printf("%d entry left.\n", run.left);
  return run.left > 0 ? 1 : 0;
}
