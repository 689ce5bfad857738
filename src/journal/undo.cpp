#include "journal/undo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "console/console_text.h"
#include "journal/journal_reader.h"
#include "journal/undo_plan.h"
#include "platform/platform.h"
#include "run/settings.h"

namespace {

enum class StepOutcome { pending, undone, passed_over, left };

// Whether an entry stands at a place, and what it is.
struct Spot {
  bool stands = false;
  bool known = false;
  EntryIdentity identity{};
  // Not 0 when the place could not be looked at.
  int error = 0;
};

struct UndoRun {
  std::vector<UndoJournal>* journals = nullptr;
  // Every rename of every journal, the oldest first.
  std::vector<UndoStep> steps;
  std::vector<StepOutcome> outcomes;
  // Each new key and the steps that gave it, in order.
  std::unordered_map<std::u16string, std::vector<std::size_t>> giving;
  // Each old key and the first of the steps undone so far that renamed an
  // entry away from it: the later step of the same entry.
  std::unordered_map<std::u16string, std::size_t> next_taking;
  // A dry run renames nothing; what it would have left at the places it
  // would have renamed from or to is kept here instead.
  std::unordered_map<std::u16string, Spot> imagined;
  // The directory last held, by its journal and relative path.
  std::size_t held_journal = 0;
  std::u16string held_relative;
  std::u16string held_key;
  HeldDirectory* held = nullptr;
  int held_error = 0;
  bool held_valid = false;
  std::int32_t undone = 0;
  std::int32_t would_undo = 0;
  std::int32_t left = 0;
};

void print_console_error(const char* format, const char16_t* text) {
  char buffer[console_buffer_size];
  encode_for_console(text, buffer);
  std::fflush(stdout);
  std::fprintf(stderr, format, buffer);
}

bool hold_base(UndoJournal* undo) {
  if (undo->held != nullptr)
    return true;
  int error = 0;
  undo->held = hold_directory(nullptr, undo->base.c_str(), &error);
  if (undo->held != nullptr)
    return true;
  char format[128];
  std::snprintf(format, sizeof format, "Error, cannot open the run's directory: %%s (%s)\n",
                error == ELOOP ? "goes through a link, not followed" : std::strerror(error));
  print_console_error(format, undo->base.c_str());
  return false;
}

// Looking at the tree.

void forget_held(UndoRun* run) {
  if (run->held != nullptr)
    release_directory(run->held);
  run->held = nullptr;
  run->held_valid = false;
}

// The directory of the step, held; nullptr with the error when it cannot be.
const HeldDirectory* step_directory(UndoRun* run, const UndoStep& step, int* error) {
  if (!run->held_valid || run->held_journal != step.journal ||
      run->held_relative != step.directory) {
    forget_held(run);
    run->held_journal = step.journal;
    run->held_relative = step.directory;
    const UndoJournal& undo = (*run->journals)[step.journal];
    run->held_key = joined_path(undo.base, step.directory);
    run->held_error = 0;
    run->held = hold_directory(undo.held, step.directory.c_str(), &run->held_error);
    run->held_valid = true;
  }
  *error = run->held_error;
  return run->held;
}

// A rename can move the directory held, or one above it.
void forget_held_below(UndoRun* run, const std::u16string& key) {
  std::u16string rest;
  if (run->held_valid && path_below(run->held_key, key, &rest))
    forget_held(run);
}

Spot look(UndoRun* run, const UndoStep& step, bool new_name) {
  const std::u16string& key = new_name ? step.new_key : step.old_key;
  const auto found = run->imagined.find(key);
  if (found != run->imagined.end())
    return found->second;
  Spot spot;
  int error = 0;
  const HeldDirectory* directory = step_directory(run, step, &error);
  if (directory == nullptr) {
    spot.error = error == ENOENT || error == ENOTDIR ? 0 : error;
    return spot;
  }
  error = find_held_entry(directory, new_name ? step.new_name.c_str() : step.old_name.c_str(),
                          &spot.identity, &spot.known);
  spot.stands = error == 0;
  spot.error = error == ENOENT ? 0 : error;
  return spot;
}

// Undoing.

void report_rename_back(const JournalRename& rename) {
  const std::size_t separator = last_separator(rename.new_path);
  const std::u16string directory = rename.new_path.substr(0, separator);
  print_console("Rename in \"%s\"\n", directory.c_str());
  print_console(" \"%s\" -> ", rename.new_path.c_str() + separator + 1);
  print_console("\"%s\"\n", rename.old_path.c_str() + separator + 1);
}

void print_rename_error(int error) {
  std::printf("Error on rename! ErrNo:%d %s\n", error,
              error == EEXIST ? "(Target file exists)" : std::strerror(error));
}

StepOutcome leave(UndoRun* run, const char* format, const std::u16string& path) {
  print_console(format, path.c_str());
  ++run->left;
  return StepOutcome::left;
}

StepOutcome rename_back(UndoRun* run, const UndoStep& step, const Spot& now) {
  report_rename_back(*step.rename);
  if (settings.apply_changes == 0) {
    run->imagined[step.new_key] = Spot{};
    run->imagined[step.old_key] = now;
    ++run->would_undo;
    return StepOutcome::undone;
  }
  int error = 0;
  const HeldDirectory* directory = step_directory(run, step, &error);
  error = rename_held_entry(directory, step.new_name.c_str(), step.old_name.c_str());
  forget_held_below(run, step.new_key);
  forget_held_below(run, step.old_key);
  if (error != 0) {
    print_rename_error(error);
    ++run->left;
    return StepOutcome::left;
  }
  ++run->undone;
  return StepOutcome::undone;
}

// The latest earlier step that gave the step's old name or a directory
// above it: the rename that put the entry where this step found it.
bool find_giver(const UndoRun& run, std::size_t index, std::size_t* giver) {
  const UndoStep& step = run.steps[index];
  bool found = false;
  for (const std::u16string& key :
       key_and_above(step.old_key, (*run.journals)[step.journal].base)) {
    const auto steps = run.giving.find(key);
    if (steps == run.giving.end())
      continue;
    const auto after = std::lower_bound(steps->second.begin(), steps->second.end(), index);
    if (after != steps->second.begin() && (!found || *(after - 1) > *giver)) {
      *giver = *(after - 1);
      found = true;
    }
  }
  return found;
}

// An entry that stands at neither name of its step was put back before
// this undo came to it when the rename that put it there, or the rename of
// a directory above it, is itself taken back already (by an earlier undo):
// the later step of a chain (A to B, then B to C), or a rename within a
// directory that was renamed before it. Otherwise it is missing.
bool put_back_already(UndoRun* run, std::size_t index) {
  std::size_t giver = 0;
  if (!find_giver(*run, index, &giver))
    return false;
  const Spot now = look(run, run->steps[giver], true);
  const Spot before = look(run, run->steps[giver], false);
  if (now.error != 0 || before.error != 0 || now.stands)
    return false;
  return before.stands || put_back_already(run, giver);
}

StepOutcome undo_step(UndoRun* run, std::size_t index) {
  const UndoStep& step = run->steps[index];
  const JournalRename& rename = *step.rename;
  // No earlier step of an entry is undone after a later one was not.
  const auto later = run->next_taking.find(step.new_key);
  if (later != run->next_taking.end() && run->outcomes[later->second] == StepOutcome::left)
    return leave(run, "Error, entry left, its later rename is not undone: \"%s\"\n",
                 rename.new_path);
  const Spot now = look(run, step, true);
  const Spot before = look(run, step, false);
  const int error = now.error != 0 ? now.error : before.error;
  if (error == ELOOP)
    return leave(run, "Error, path goes through a link, not followed: \"%s\"\n", rename.new_path);
  if (error != 0) {
    char format[128];
    std::snprintf(format, sizeof format, "Error, cannot look up entry: \"%%s\" (%s)\n",
                  std::strerror(error));
    return leave(run, format, rename.new_path);
  }
  if (rename.identified) {
    // At its old name already: never renamed, or taken back before.
    if (before.stands && before.known && same_entry_identity(before.identity, rename.identity))
      return StepOutcome::passed_over;
    if (now.stands && now.known && !same_entry_identity(now.identity, rename.identity))
      return leave(run, "Error, entry to rename back was replaced: \"%s\"\n", rename.new_path);
  }
  if (now.stands && !before.stands)
    return rename_back(run, step, now);
  // Never made, or undone already.
  if (!now.stands && before.stands)
    return StepOutcome::passed_over;
  if (now.stands)
    return leave(run, "Error, name to rename back to is taken: \"%s\"\n", rename.old_path);
  if (put_back_already(run, index))
    return StepOutcome::passed_over;
  return leave(run, "Error, entry to rename back is missing: \"%s\"\n", rename.new_path);
}

void undo_steps(UndoRun* run) {
  run->outcomes.assign(run->steps.size(), StepOutcome::pending);
  for (std::size_t i = 0; i < run->steps.size(); ++i)
    run->giving[run->steps[i].new_key].push_back(i);
  for (std::size_t i = run->steps.size(); i-- > 0;) {
    run->outcomes[i] = undo_step(run, i);
    run->next_taking[run->steps[i].old_key] = i;
  }
  forget_held(run);
}

// The journals' directories, held before anything is renamed.
bool hold_bases(std::vector<UndoJournal>* journals) {
  for (UndoJournal& undo : *journals) {
    if (!hold_base(&undo))
      return false;
  }
  return true;
}

void release_journals(std::vector<UndoJournal>* journals) {
  for (UndoJournal& undo : *journals) {
    if (undo.held != nullptr)
      release_directory(undo.held);
    undo.held = nullptr;
  }
}

}  // namespace

int undo_journals(const std::vector<const char*>& paths) {
  if (paths.empty()) {
    std::fflush(stdout);
    std::fputs("Error, no journal to undo: glyphmend undo [-d] FILE...\n", stderr);
    return 1;
  }
  std::vector<UndoJournal> journals;
  UndoRun run;
  run.journals = &journals;
  if (!plan_undo(paths, &journals, &run.steps) || !hold_bases(&journals)) {
    release_journals(&journals);
    return 1;
  }
  undo_steps(&run);
  release_journals(&journals);
  std::printf("%d entry undone.\n", run.undone);
  if (settings.apply_changes == 0)
    std::printf("You would undo %d entry.\n", run.would_undo);
  std::printf("%d entry left.\n", run.left);
  return run.left > 0 ? 1 : 0;
}

int undo_journal(const char* path) {
  return undo_journals({path});
}
