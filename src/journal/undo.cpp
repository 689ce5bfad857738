#include "journal/undo.h"

#include <algorithm>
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

// A journal to undo and what its paths are resolved against: the run's tree
// (the directory given on the command line, with every link resolved when
// the run started), or for a journal that does not record it, the run's
// working directory.
struct UndoJournal {
  const char* file = nullptr;
  Journal journal;
  std::u16string base;
  HeldDirectory* held = nullptr;
};

// One rename of a journal to take back. The keys are the absolute places
// of its old and new name, which tell one place from every other across
// journals.
struct UndoStep {
  std::size_t journal = 0;
  const JournalRename* rename = nullptr;
  // The directory of the entry, relative to its journal's base.
  std::u16string directory;
  std::u16string old_name;
  std::u16string new_name;
  std::u16string old_key;
  std::u16string new_key;
};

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

std::u16string joined(const std::u16string& directory, const std::u16string& name) {
  if (directory.empty())
    return name;
  if (name.empty())
    return directory;
  return directory.back() == u'/' ? directory + name : directory + u"/" + name;
}

// Reading the journals.

void print_console_error(const char* format, const char16_t* text) {
  char buffer[console_buffer_size];
  encode_for_console(text, buffer);
  std::fflush(stdout);
  std::fprintf(stderr, format, buffer);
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
  if (journal.header.kind == JournalKind::plan) {
    std::fprintf(stderr, "Error, journal is the plan of a dry run, nothing to undo: %s\n", path);
    return false;
  }
  return true;
}

bool is_absolute(const std::u16string& path) {
  if (!path.empty() && path[0] == u'/')
    return true;
  return backslash_separates() && path.size() >= 2 && path[1] == u':';
}

// The rest of path after the directory prefix and a "/"; false when path
// is not prefix or below it.
bool below(const std::u16string& path, const std::u16string& prefix, std::u16string* rest) {
  if (path == prefix) {
    rest->clear();
    return true;
  }
  const std::size_t length =
      !prefix.empty() && prefix.back() == u'/' ? prefix.size() : prefix.size() + 1;
  if (path.size() <= length || path.compare(0, prefix.size(), prefix) != 0 ||
      path[length - 1] != u'/') {
    return false;
  }
  *rest = path.substr(length);
  return true;
}

// Drops the empty and "." components of a relative path; false when one is
// "..", which would lead out of the tree.
bool tidy_relative(std::u16string* path) {
  std::u16string tidy;
  for (std::size_t at = 0; at <= path->size();) {
    std::size_t end = path->find(u'/', at);
    if (end == std::u16string::npos)
      end = path->size();
    const std::u16string component = path->substr(at, end - at);
    at = end + 1;
    if (component == u"..")
      return false;
    if (!component.empty() && component != u".")
      tidy = joined(tidy, component);
  }
  *path = tidy;
  return true;
}

// Where the paths of a journal lead from: the run's tree when the journal
// has it, else the working directory that the run had, or for a journal
// without one, the present one.
void choose_base(UndoJournal* undo) {
  const JournalHeader& header = undo->journal.header;
  if (header.has_top && !header.tree.empty()) {
    undo->base = header.tree;
    return;
  }
  undo->base = header.directory;
  if (undo->base.empty()) {
    char16_t directory[1024];
    current_directory(directory, 1024);
    undo->base = directory;
  }
}

// The directory of a journal path relative to the base; false when it is
// not within the run's tree.
bool relative_directory(const UndoJournal& undo, const std::u16string& path,
                        std::u16string* relative) {
  const JournalHeader& header = undo.journal.header;
  const std::u16string directory = path.substr(0, last_separator(path));
  bool within = false;
  if (header.has_top && !header.tree.empty()) {
    within = below(directory, header.top, relative);
  } else if (is_absolute(directory)) {
    within = below(directory, undo.base, relative);
  } else {
    *relative = directory;
    within = true;
  }
  return within && tidy_relative(relative);
}

bool make_steps(std::vector<UndoJournal>& journals, std::size_t index, UndoRun* run) {
  const UndoJournal& undo = journals[index];
  for (const JournalRename& rename : undo.journal.renames) {
    UndoStep step;
    step.journal = index;
    step.rename = &rename;
    if (!relative_directory(undo, rename.new_path, &step.directory)) {
      std::fflush(stdout);
      std::fprintf(stderr, "Error, journal path leaves the run's directory: %s, line %d\n",
                   undo.file, rename.line);
      return false;
    }
    step.old_name = rename.old_path.substr(last_separator(rename.old_path) + 1);
    step.new_name = rename.new_path.substr(last_separator(rename.new_path) + 1);
    const std::u16string place = joined(undo.base, step.directory);
    step.old_key = joined(place, step.old_name);
    step.new_key = joined(place, step.new_name);
    run->steps.push_back(step);
  }
  return true;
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

// The order of the journals.

// The same file given twice, or a copy of it.
bool same_journal(const Journal& a, const Journal& b) {
  if (a.header.started != b.header.started || a.header.directory != b.header.directory ||
      a.header.top != b.header.top || a.header.tree != b.header.tree ||
      a.renames.size() != b.renames.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.renames.size(); ++i) {
    if (a.renames[i].old_path != b.renames[i].old_path ||
        a.renames[i].new_path != b.renames[i].new_path) {
      return false;
    }
  }
  return true;
}

// The key and every directory above it, up to the base of its journal.
std::vector<std::u16string> key_and_above(const std::u16string& key, const std::u16string& base) {
  std::vector<std::u16string> keys{key};
  std::u16string path = key;
  for (;;) {
    const std::size_t separator = path.rfind(u'/');
    if (separator == std::u16string::npos || path.size() <= base.size())
      break;
    path.resize(separator);
    if (path.size() < base.size())
      break;
    keys.push_back(path);
  }
  return keys;
}

// feeds[x][y]: a rename of journal y takes an entry from a name that a
// rename of journal x gave (the same entry, where both know it), or from
// within a directory that x renamed: y ran after x.
std::vector<std::vector<bool>> feeding(const std::vector<UndoJournal>& journals,
                                       const UndoRun& run) {
  const std::size_t count = journals.size();
  std::vector<std::vector<bool>> feeds(count, std::vector<bool>(count, false));
  std::unordered_map<std::u16string, std::vector<const UndoStep*>> given;
  for (const UndoStep& step : run.steps)
    given[step.new_key].push_back(&step);
  for (const UndoStep& step : run.steps) {
    const std::vector<std::u16string> keys =
        key_and_above(step.old_key, journals[step.journal].base);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto found = given.find(keys[k]);
      if (found == given.end())
        continue;
      for (const UndoStep* giver : found->second) {
        const bool both_known = k == 0 && giver->rename->identified && step.rename->identified;
        if (giver->journal != step.journal &&
            (!both_known || same_entry_identity(giver->rename->identity, step.rename->identity))) {
          feeds[giver->journal][step.journal] = true;
        }
      }
    }
  }
  return feeds;
}

// The journals oldest first: by their start, and those that started in the
// same second by their renames, else in the order given.
std::vector<std::size_t> chronological(const std::vector<UndoJournal>& journals,
                                       const std::vector<std::vector<bool>>& feeds) {
  std::vector<std::size_t> order(journals.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return journals[a].journal.header.started < journals[b].journal.header.started;
  });
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    const std::string& started = journals[order[start]].journal.header.started;
    while (end < order.size() && journals[order[end]].journal.header.started == started)
      ++end;
    // Each time, the first of the group that no other of it feeds.
    for (std::size_t at = start; at < end; ++at) {
      for (std::size_t candidate = at; candidate < end; ++candidate) {
        bool fed = false;
        for (std::size_t other = at; other < end; ++other)
          fed = fed || (other != candidate && feeds[order[other]][order[candidate]]);
        if (!fed) {
          std::rotate(order.begin() + long(at), order.begin() + long(candidate),
                      order.begin() + long(candidate) + 1);
          break;
        }
      }
    }
    start = end;
  }
  return order;
}

// A journal that started before another but takes what only the other gave
// ran after it: the set does not chain in the order of its starts.
bool chains(const std::vector<UndoJournal>& journals, const std::vector<std::size_t>& order,
            const std::vector<std::vector<bool>>& feeds) {
  for (std::size_t a = 0; a < order.size(); ++a) {
    for (std::size_t b = a + 1; b < order.size(); ++b) {
      const std::size_t older = order[a];
      const std::size_t newer = order[b];
      if (journals[older].journal.header.started < journals[newer].journal.header.started &&
          feeds[newer][older] && !feeds[older][newer]) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error, journals do not chain: undo %s before %s\n",
                     journals[older].file, journals[newer].file);
        return false;
      }
    }
  }
  return true;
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
    run->held_key = joined(undo.base, step.directory);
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
  if (run->held_valid && below(run->held_key, key, &rest))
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

bool read_journals(const std::vector<const char*>& paths, std::vector<UndoJournal>* journals) {
  for (const char* path : paths) {
    UndoJournal undo;
    undo.file = path;
    const JournalReadResult read = read_journal(path, &undo.journal);
    if (!can_be_undone(path, read, undo.journal))
      return false;
    for (const UndoJournal& earlier : *journals) {
      if (same_journal(earlier.journal, undo.journal)) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error, journal given twice: %s\n", path);
        return false;
      }
    }
    choose_base(&undo);
    journals->push_back(std::move(undo));
  }
  return true;
}

// Everything that can refuse the journals, before anything is renamed.
bool prepare(std::vector<UndoJournal>* journals, UndoRun* run) {
  run->journals = journals;
  for (std::size_t i = 0; i < journals->size(); ++i) {
    if (!make_steps(*journals, i, run))
      return false;
  }
  const std::vector<std::vector<bool>> feeds = feeding(*journals, *run);
  const std::vector<std::size_t> order = chronological(*journals, feeds);
  if (!chains(*journals, order, feeds))
    return false;
  std::vector<UndoStep> steps;
  for (const std::size_t journal : order) {
    for (const UndoStep& step : run->steps) {
      if (step.journal == journal)
        steps.push_back(step);
    }
  }
  run->steps = std::move(steps);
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
  if (!read_journals(paths, &journals) || !prepare(&journals, &run)) {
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
