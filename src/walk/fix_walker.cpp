// A real run renames one entry per pass over its directory, and the pass
// after a rename starts again from the first entry. Under the delivery order
// that the walker relies on (a renamed entry comes back at the place of its
// old name, and nothing else changes the directories) that next pass is
// known before it starts: its progress, then again what the entries before
// the renamed one printed in the last pass, then the renamed entry under its
// new name, then the entries after it. So each directory is read once into
// a listing, the search is closed, and every later pass is played from what
// was printed: each directory keeps the text that a new pass of it prints up
// to the entry in hand, and a subdirectory that is done hands its parent the
// text that a later walk of it prints, which the parent keeps as it is.
#include "walk/fix_walker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "journal/journal.h"
#include "platform/platform.h"
#include "readahead/read_ahead.h"
#include "recoding/folder_cover.h"
#include "recoding/folder_evidence.h"
#include "recoding/recode_kind.h"
#include "run/progress.h"
#include "run/settings.h"
#include "walk/new_name.h"
#include "walk/planned_renames.h"

namespace {

struct RunJournal {
  bool kept = false;
  std::u16string name;
  DirectoryIdentity identity{0, 0};
};

RunJournal run_journal;

struct Replay;

struct NestedReplay {
  std::size_t at;
  std::unique_ptr<Replay> replay;
};

// What a part of the walk prints when it is played again: the text, with
// the texts of subdirectories standing at their places in it.
struct Replay {
  std::string text;
  std::vector<NestedReplay> nested;
};

struct WalkedDirectory {
  bool known;
  DirectoryIdentity identity;
};

// A subdirectory that the pool reads ahead, by its index in the listing.
struct AheadEntry {
  std::size_t index;
  PendingRead* pending;
};

// A directory on the current path: its listing, the entry in hand, and what
// a new pass of it prints up to that entry (which is, once it is done, what
// a later walk of it prints).
struct Level {
  Listing listing;
  Replay printed;
  // What a recoding run's folder evidence settles among the names, and what
  // -recode=auto makes of them.
  FolderDecisions decisions;
  FolderCover cover;
  // The directory's path as the console shows it, converted once.
  char shown[console_buffer_size];
  std::size_t index = 0;
  int path_length = 0;
  WalkedDirectory walked{false, {0, 0}};
  // Made at a dry run's first candidate in the directory, with whether the
  // directory ignores case where a thread reading ahead asked it.
  std::unique_ptr<PlannedRenames> planned;
  bool case_known = false;
  bool ignores_case = false;
  // The open directory, which its entries are renamed and its
  // subdirectories opened through, and those read ahead, by index.
  DirectoryHandle* handle = nullptr;
  std::vector<AheadEntry> ahead;
};

enum class Step { next, renamed, descend, abandon, stop };

// A candidate whose rename failed or was refused in a run that keeps going
// is walked into under its present name, like one of a dry run; one whose
// path does not fit is left alone.
// A candidate in a directory that another process has moved or replaced is
// not renamed, and the directory is given up.
enum class CandidateOutcome { counted, refused, left_alone, renamed, moved, stop };

// The renames made of the entry in hand, a name broken twice or more
// taking one rename per layer, and its name before the first.
struct Layers {
  int renames = 0;
  char16_t first_name[new_name_capacity];
};

// The state of one walk, on the heap: the levels of the current path are a
// stack of their own, so that the depth of a tree costs the C++ stack
// nothing.
struct Walk {
  char16_t directory[path_capacity];
  char16_t old_path[path_capacity];
  char16_t new_path[path_capacity];
  char16_t new_name[new_name_capacity];
  // The recoding kind that made new_name, for the journal; empty in a run by
  // a map.
  char kind[64];
  DirectoryEntry entry;
  std::vector<std::unique_ptr<Level>> levels;
  Layers layers;
  // Only a real run starts passes again; a dry run keeps nothing.
  bool replays;
  // The threads that read directories ahead; nullptr for none.
  ReadAhead* pool = nullptr;
  // What a real run checks the path of a directory from before each rename
  // in it: the directory above the top one, so that the check covers the
  // top and everything below it in few steps, and the units of the path
  // that name the base (nullptr and 0: the working directory).
  DirectoryHandle* base = nullptr;
  int base_length = 0;
};

// Output goes to standard output and, where a later pass prints it again,
// also into keep.
void put_bytes(std::string* keep, const char* bytes, std::size_t size) {
  hide_progress_line();
  std::fwrite(bytes, 1, size, stdout);
  if (keep != nullptr)
    keep->append(bytes, size);
}

void put(std::string* keep, const char* bytes) {
  put_bytes(keep, bytes, std::strlen(bytes));
}

void put_text(std::string* keep, const char* before, const char16_t* text, const char* after) {
  char converted[console_buffer_size];
  encode_for_console(text, converted);
  put(keep, before);
  put(keep, converted);
  put(keep, after);
}

void end_line_of_dots(std::string* keep) {
  if (settings.verbosity == 0 && settings.progress_dots != 0)
    put(keep, "\n");
}

// An error line of the walk about a path that the console shows so, flushed
// so that an interrupted run shows it whole.
void put_error(std::string* keep, const char* before, const char* shown) {
  end_line_of_dots(keep);
  put(keep, before);
  put(keep, shown);
  put(keep, "\n");
  std::fflush(stdout);
}

void print_progress(const char* shown_directory, std::string* keep) {
  if (settings.verbosity >= 1) {
    put(keep, shown_directory);
    put(keep, " ...\n");
  } else if (settings.progress_dots != 0) {
    put(keep, ".");
  }
}

void print_path_too_long(Walk& walk, const char16_t* name, std::string* keep) {
  join_path_for_display(walk.directory, name, walk.old_path);
  char shown[console_buffer_size];
  encode_for_console(walk.old_path, shown);
  put_error(keep, "Error, path too long: ", shown);
  ++problem_count;
}

void print_rename_error(int error, std::string* keep) {
  const char* text = error == EEXIST ? "(Target file exists)" : "";
  if (settings.keep_going != 0 && error != EEXIST)
    text = std::strerror(error);
  char line[256];
  std::snprintf(line, sizeof line, "Error on rename! ErrNo:%d %s%s", error, text,
                settings.keep_going != 0 ? "\n" : "");
  put(keep, line);
  std::fflush(stdout);
}

void print_replay(const Replay& replay) {
  std::size_t from = 0;
  for (const NestedReplay& nested : replay.nested) {
    std::fwrite(replay.text.data() + from, 1, nested.at - from, stdout);
    from = nested.at;
    print_replay(*nested.replay);
  }
  std::fwrite(replay.text.data() + from, 1, replay.text.size() - from, stdout);
}

// The report goes out in one piece, as it comes once per rename.
void report_candidate(const Walk& walk, const char* shown_directory, const char16_t* name,
                      std::string* keep) {
  end_line_of_dots(keep);
  char shown_name[console_buffer_size];
  char shown_new_name[console_buffer_size];
  encode_for_console(name, shown_name);
  encode_for_console(walk.new_name, shown_new_name);
  char report[3 * console_buffer_size + 32];
  std::size_t length = 0;
  const char* const parts[] = {"Rename in \"", shown_directory, "\"\n \"", shown_name,
                               "\" -> \"",     shown_new_name,  "\"\n"};
  for (const char* part : parts) {
    const std::size_t size = std::strlen(part);
    std::memcpy(report + length, part, size);
    length += size;
  }
  put_bytes(keep, report, length);
  std::fflush(stdout);
}

CandidateOutcome rename_failed(int error, std::string* keep) {
  print_rename_error(error, keep);
  if (settings.keep_going == 0)
    return CandidateOutcome::stop;
  ++failed_count;
  return CandidateOutcome::refused;
}

// The read ahead of the level's subdirectory at the index, if any.
PendingRead** ahead_of(Level& level, std::size_t index) {
  auto found =
      std::lower_bound(level.ahead.begin(), level.ahead.end(), index,
                       [](const AheadEntry& entry, std::size_t at) { return entry.index < at; });
  return found != level.ahead.end() && found->index == index ? &found->pending : nullptr;
}

// Renames go through the directory's handle, which follows the directory
// wherever another process moves it: its path must still lead to it, or the
// rename would happen somewhere else than the report and the journal say.
// Where a pool reads ahead (each call a round trip), one of its threads
// looks the path up while the rename takes its new name.
struct DirectoryCheck {
  ReadAhead* pool;
  const DirectoryHandle* directory;
  const DirectoryHandle* base;
  const char16_t* path;
  PendingCheck* pending;
  bool answered = false;
  bool at = false;
};

bool directory_still_at(void* context) {
  auto* check = static_cast<DirectoryCheck*>(context);
  if (!check->answered) {
    check->at =
        check_result(check->pool, check->pending, check->directory, check->base, check->path);
    check->pending = nullptr;
    check->answered = true;
  }
  return check->at;
}

// A rename that failed before its gate leaves the check to be waited for.
void finish_check(DirectoryCheck& check) {
  if (check.pending != nullptr)
    directory_still_at(&check);
}

// Renames walk.old_path to walk.new_path, the level's entry in hand, in the
// level's directory, where its path still leads there.
int rename_in_level(Walk& walk, Level& level) {
  const bool is_directory =
      (level.listing.entries[level.index].attributes & attribute_directory) != 0;
  const char16_t* from_base = walk.directory + walk.base_length;
  DirectoryCheck check{walk.pool, level.handle, walk.base, from_base,
                       check_ahead(walk.pool, level.handle, walk.base, from_base)};
  const int error = rename_in_directory(level.handle, {walk.base, from_base}, walk.old_path,
                                        walk.new_path, is_directory, {directory_still_at, &check});
  finish_check(check);
  return error;
}

CandidateOutcome directory_moved(Level& level, std::string* keep) {
  put_error(keep, "Error, directory moved: ", level.shown);
  ++problem_count;
  return CandidateOutcome::moved;
}

// The kind is kept apart from the recoding's own record of it, which
// name_settles changes as it applies the rules again.
void keep_kind_of_new_name(Walk& walk) {
  const char* kind = new_name_kind();
  std::size_t length = 0;
  while (kind != nullptr && kind[length] != 0 && length + 1 < sizeof walk.kind) {
    walk.kind[length] = kind[length];
    ++length;
  }
  walk.kind[length] = 0;
}

const char* kind_of_new_name(const Walk& walk) {
  return walk.kind[0] != 0 ? walk.kind : nullptr;
}

// The one place where an entry is renamed: the new name must name one entry
// of the same directory, must not change again and again, and both paths
// must fit.
CandidateOutcome rename_step(Walk& walk, Level& level, const char16_t* name, std::string* keep) {
  if (!is_valid_entry_name(walk.new_name))
    return rename_failed(EINVAL, keep);
  if (!name_settles(walk.new_name)) {
    put_text(nullptr, "Error, rules never settle: \"", name, "\"\n");
    std::fflush(stdout);
    return CandidateOutcome::stop;
  }
  if (!join_path(walk.directory, name, walk.old_path) ||
      !join_path(walk.directory, walk.new_name, walk.new_path)) {
    print_path_too_long(walk, name, keep);
    return CandidateOutcome::left_alone;
  }
  // A subdirectory read ahead under its present name is read before it
  // gets another.
  if (PendingRead** pending = ahead_of(level, level.index))
    *pending = settle_before_rename(walk.pool, *pending);
  if (!journal_before_rename(walk.old_path, walk.new_path, kind_of_new_name(walk), level.handle,
                             name))
    return CandidateOutcome::stop;
  const int error = rename_in_level(walk, level);
  if (error == rename_gate_closed) {
    journal_rename_failed(walk.old_path, walk.new_path, ENOENT);
    return directory_moved(level, keep);
  }
  if (error != 0) {
    journal_rename_failed(walk.old_path, walk.new_path, error);
    return rename_failed(error, keep);
  }
  ++fixed_count;
  return CandidateOutcome::renamed;
}

// Standard output first, so that the two streams keep their order where they
// go to one place.
void print_clash_warning(const Walk& walk, const char16_t* name, const char16_t* taken) {
  char16_t path[path_capacity];
  join_path_for_display(walk.directory, name, path);
  char shown_path[console_buffer_size];
  char shown_name[console_buffer_size];
  encode_for_console(path, shown_path);
  encode_for_console(taken, shown_name);
  std::fflush(stdout);
  hide_progress_line_before_error();
  std::fprintf(stderr, "Warning, the new name is taken: \"%s\" -> \"%s\"\n", shown_path,
               shown_name);
  std::fflush(stderr);
}

// A dry run tells of a planned rename that the real run would find taken.
void warn_if_taken(Walk& walk, Level& level, const char16_t* name) {
  if (level.planned == nullptr) {
    std::vector<const char16_t*> names;
    for (const ListedEntry& entry : level.listing.entries) {
      const char16_t* listed = level.listing.names.data() + entry.name_at;
      if (!is_dot_name(listed))
        names.push_back(listed);
    }
    level.planned = std::make_unique<PlannedRenames>();
    plan_renames(walk.directory, names, level.planned.get(),
                 level.case_known ? &level.ignores_case : nullptr);
  }
  char16_t taken[new_name_capacity];
  if (find_taken_name(*level.planned, name, walk.new_name, taken)) {
    print_clash_warning(walk, name, taken);
    ++clash_count;
  }
}

CandidateOutcome handle_candidate(Walk& walk, Level& level, const char16_t* name,
                                  std::string* keep) {
  report_candidate(walk, level.shown, name, keep);
  if (settings.apply_changes == 0) {
    ++would_fix_count;
    warn_if_taken(walk, level, name);
    return journal_planned_rename(walk.directory, name, walk.new_name, kind_of_new_name(walk))
               ? CandidateOutcome::counted
               : CandidateOutcome::stop;
  }
  return rename_step(walk, level, name, keep);
}

bool is_walked_into(std::uint32_t attributes, const char16_t* name) {
  return settings.recursive != 0 && (attributes & attribute_directory) != 0 &&
         (attributes & attribute_reparse_point) == 0 && !is_dot_name(name);
}

// The name of a renamed entry takes the place of its old one, so that the
// next pass meets it where the search would deliver it.
void rename_listed(Listing& listing, std::size_t index, const char16_t* new_name) {
  ListedEntry& entry = listing.entries[index];
  const std::size_t old_length = std::size_t(text_length(listing.names.data() + entry.name_at));
  const std::size_t new_length = std::size_t(text_length(new_name));
  if (new_length > old_length) {
    entry.name_at = listing.names.size();
    listing.names.resize(listing.names.size() + new_length + 1);
  }
  copy_text(new_name, listing.names.data() + entry.name_at);
}

bool is_on_current_path(const Walk& walk, const WalkedDirectory& directory) {
  for (const std::unique_ptr<Level>& level : walk.levels) {
    const WalkedDirectory& walked = level->walked;
    if (directory.known && walked.known && walked.identity.device == directory.identity.device &&
        walked.identity.node == directory.identity.node) {
      return true;
    }
  }
  return false;
}

std::string* kept_text(const Walk& walk, Level& level) {
  return walk.replays ? &level.printed.text : nullptr;
}

// Puts what reading walk.directory gave into the level. A directory that the
// walk is already in is turned away before any progress output, as its
// search is opened before it.
bool take_listing(Walk& walk, Level& level, DirectoryRead& read) {
  std::string* keep = kept_text(walk, level);
  level.walked.known = read.readable && read.identity_known;
  level.walked.identity = read.identity;
  if (is_on_current_path(walk, level.walked)) {
    close_read(&read);
    put_error(keep, "Error, directory loop: ", level.shown);
    ++problem_count;
    return false;
  }
  print_progress(level.shown, keep);
  if (!read.readable) {
    close_read(&read);
    put_error(keep, "Error, reading directory: ", level.shown);
    ++problem_count;
    return false;
  }
  level.handle = read.handle;
  read.handle = nullptr;
  level.listing = std::move(read.listing);
  level.case_known = read.case_known;
  level.ignores_case = read.ignores_case;
  for (std::size_t i = 0; i < level.listing.entries.size(); ++i) {
    if (!is_dot_name(level.listing.name(i)))
      note_entry_looked_at();
  }
  note_directory_walked();
  return true;
}

// Asks the pool for the subdirectories that the walk will enter, in order.
void read_subdirectories_ahead(Walk& walk, Level& level) {
  if (walk.pool == nullptr)
    return;
  const int depth = int(walk.levels.size());
  for (std::size_t i = 0; i < level.listing.entries.size(); ++i) {
    const char16_t* name = level.listing.name(i);
    if (!is_walked_into(level.listing.entries[i].attributes, name) ||
        !join_path(walk.directory, name, walk.old_path) ||
        text_length(walk.old_path) + 2 >= path_capacity) {
      continue;
    }
    level.ahead.push_back({i, read_ahead(walk.pool, level.handle, name, walk.old_path, depth, i)});
  }
}

// What a directory printed goes to its parent's record, where a later pass
// of the parent prints it again; nothing is kept of a directory that prints
// nothing.
void hand_to_parent(Walk& walk, Replay& printed) {
  if (!walk.replays || walk.levels.empty() || (printed.text.empty() && printed.nested.empty()))
    return;
  printed.text.shrink_to_fit();
  printed.nested.shrink_to_fit();
  Replay& parent = walk.levels.back()->printed;
  parent.nested.push_back({parent.text.size(), std::make_unique<Replay>(std::move(printed))});
}

// A recoding run weighs the names of a directory as they stand when it is
// read, before anything in it is renamed.
void weigh_listing(Level& level) {
  if (settings.recode_form == recode_none)
    return;
  const std::vector<const char16_t*> names = names_of_entries(level.listing);
  if (settings.recode_form == recode_auto) {
    level.cover = cover_folder(names);
    return;
  }
  level.decisions =
      weigh_folder({settings.recode_form, settings.recode_written, settings.recode_read}, names);
}

// With -v, -recode=auto says which kinds it chose for the folder, as "Kinds
// for "photos": utf8-as-cp1252 (3 names), raw-cp1251 (1 name)".
void print_cover_choices(const Walk& walk, Level& level) {
  if (settings.verbosity < 1 || settings.recode_form != recode_auto || level.cover.chosen.empty())
    return;
  std::string* keep = kept_text(walk, level);
  put(keep, "Kinds for \"");
  put(keep, level.shown);
  put(keep, "\": ");
  for (std::size_t i = 0; i < level.cover.chosen.size(); ++i) {
    const CoverChoice& choice = level.cover.chosen[i];
    char spelling[64];
    spell_recode_kind(cover_kinds()[std::size_t(choice.kind)], spelling, sizeof spelling);
    char line[128];
    std::snprintf(line, sizeof line, "%s%s (%d %s)", i == 0 ? "" : ", ", spelling, choice.names,
                  choice.names == 1 ? "name" : "names");
    put(keep, line);
  }
  put(keep, "\n");
}

// Reads walk.directory: the subdirectory name of the innermost level, taken
// from the pool where it was read ahead, or the top directory, whose search
// pattern must fit.
void read_entered(Walk& walk, const char16_t* name, DirectoryRead* read) {
  if (walk.levels.empty()) {
    if (make_search_pattern(walk.directory, walk.new_path))
      read_directory(nullptr, nullptr, walk.directory, read);
    return;
  }
  Level& parent = *walk.levels.back();
  PendingRead* pending = nullptr;
  if (PendingRead** ahead = ahead_of(parent, parent.index - 1)) {
    pending = *ahead;
    *ahead = nullptr;
  }
  take_read(walk.pool, pending, parent.handle, name, walk.directory, read);
}

// Starts the walk of walk.directory, the entry name of the innermost level
// or the top: a new level on the stack, or false when it cannot be walked.
bool enter_directory(Walk& walk, const char16_t* name) {
  auto level = std::make_unique<Level>();
  level->path_length = text_length(walk.directory);
  encode_for_console(walk.directory, level->shown);
  DirectoryRead read;
  read_entered(walk, name, &read);
  if (!take_listing(walk, *level, read)) {
    hand_to_parent(walk, level->printed);
    return false;
  }
  weigh_listing(*level);
  if (walk.pool == nullptr && settings.read_ahead_threads == 0 &&
      directory_is_remote(level->handle))
    walk.pool = start_read_ahead(default_read_ahead_threads, !walk.replays);
  read_subdirectories_ahead(walk, *level);
  print_cover_choices(walk, *level);
  walk.levels.push_back(std::move(level));
  return true;
}

// Lets go of the level's directory and of what was read ahead below it.
void close_level(Walk& walk, Level& level) {
  for (AheadEntry& ahead : level.ahead)
    drop_read(walk.pool, ahead.pending);
  level.ahead.clear();
  close_directory(level.handle);
  level.handle = nullptr;
}

// Ends the walk of the innermost directory, once its last pass is done, or
// once it was given up.
void leave_directory(Walk& walk) {
  std::unique_ptr<Level> level = std::move(walk.levels.back());
  walk.levels.pop_back();
  close_level(walk, *level);
  // A search that failed part way ends every pass that reaches its end.
  if (level->listing.read_failed) {
    put_error(kept_text(walk, *level), "Error, reading directory: ", level->shown);
    ++problem_count;
  }
  hand_to_parent(walk, level->printed);
  if (!walk.levels.empty())
    walk.directory[walk.levels.back()->path_length] = 0;
}

// Takes walk.directory down to the subdirectory, unless its path or its
// search pattern (two units more) would not fit.
bool step_down(Walk& walk, Level& level, const char16_t* name) {
  if (!join_path(walk.directory, name, walk.old_path) ||
      text_length(walk.old_path) + 2 >= path_capacity) {
    print_path_too_long(walk, name, kept_text(walk, level));
    return false;
  }
  copy_text(walk.old_path, walk.directory);
  return true;
}

// A repair of several layers whose later layer failed is taken back to the
// entry's name before the first, so that an entry is left either repaired or
// as it was, and its renames no longer count as fixed, whether the way back
// works or not. False when the journal cannot take the rename.
bool roll_back_layers(Walk& walk, Level& level, const char16_t* name, int renames) {
  fixed_count -= renames;
  const char16_t* first_name = walk.layers.first_name;
  put_text(nullptr, "Rename back: \"", name, "\" -> ");
  put_text(nullptr, "\"", first_name, "\"\n");
  // Both paths were built before, so they fit.
  join_path(walk.directory, name, walk.old_path);
  join_path(walk.directory, first_name, walk.new_path);
  if (!journal_before_rename(walk.old_path, walk.new_path, nullptr, level.handle, name))
    return false;
  int error = rename_in_level(walk, level);
  if (error == rename_gate_closed)
    error = ENOENT;
  if (error == 0) {
    rename_listed(level.listing, level.index, first_name);
  } else {
    journal_rename_failed(walk.old_path, walk.new_path, error);
    print_rename_error(error, nullptr);
  }
  std::fflush(stdout);
  return true;
}

// Handles the level's entry in hand as the pass meets it. What the entry
// prints goes into the level's record when a later pass prints it again: the
// report of a candidate whose path does not fit and its error.
Step handle_entry(Walk& walk, Level& level) {
  note_walk_going_on();
  // Only a rename carries the entry's layers over to the pass after it,
  // which meets the entry again.
  Layers& layers = walk.layers;
  const int earlier_renames = std::exchange(layers.renames, 0);
  const ListedEntry entry = level.listing.entries[level.index];
  const char16_t* name = level.listing.names.data() + entry.name_at;
  if ((entry.attributes & attribute_device) != 0 || is_run_journal(walk.directory, name))
    return Step::next;
  use_folder_decisions(&level.decisions);
  use_folder_cover(&level.cover);
  make_new_name(name, walk.new_name);
  if (!same_text(walk.new_name, name)) {
    keep_kind_of_new_name(walk);
    const std::size_t before = level.printed.text.size();
    const CandidateOutcome outcome = handle_candidate(walk, level, name, kept_text(walk, level));
    if (outcome == CandidateOutcome::renamed) {
      // The next pass prints the entry's report anew, under its new name.
      level.printed.text.resize(before);
      if (earlier_renames == 0)
        copy_text(name, layers.first_name);
      layers.renames = earlier_renames + 1;
      rename_listed(level.listing, level.index, walk.new_name);
      return Step::renamed;
    }
    if (outcome == CandidateOutcome::stop)
      return Step::stop;
    if (outcome == CandidateOutcome::moved)
      return settings.keep_going != 0 ? Step::abandon : Step::stop;
    if (outcome == CandidateOutcome::left_alone)
      return Step::next;
    if (outcome == CandidateOutcome::refused) {
      // A failed entry is reported once: later passes, which do not try it
      // again, print nothing for it.
      level.printed.text.resize(before);
      if (earlier_renames > 0 && !roll_back_layers(walk, level, name, earlier_renames))
        return Step::stop;
      name = level.listing.names.data() + level.listing.entries[level.index].name_at;
    }
  }
  if (!is_walked_into(entry.attributes, name) || !step_down(walk, level, name))
    return Step::next;
  return Step::descend;
}

std::int32_t walk_levels(Walk& walk) {
  while (!walk.levels.empty()) {
    Level& level = *walk.levels.back();
    if (level.index == level.listing.entries.size()) {
      leave_directory(walk);
      continue;
    }
    const Step step = handle_entry(walk, level);
    if (step == Step::stop)
      return walk_failed;
    if (step == Step::abandon) {
      leave_directory(walk);
      continue;
    }
    if (step == Step::renamed) {
      // The next pass, up to the renamed entry, which it meets again.
      hide_progress_line();
      print_replay(level.printed);
      std::fflush(stdout);
      continue;
    }
    ++level.index;
    if (step == Step::descend && !enter_directory(walk, level.listing.name(level.index - 1)))
      walk.directory[level.path_length] = 0;
  }
  return 0;
}

}  // namespace

void keep_journal_in_place(const char16_t* path) {
  run_journal = RunJournal{};
  if (path == nullptr)
    return;
  const char16_t* name = path;
  for (const char16_t* unit = path; *unit != 0; ++unit) {
    if (*unit == u'/' || (!names_are_bytes() && *unit == u'\\'))
      name = unit + 1;
  }
  run_journal.name = name;
  run_journal.kept = entry_identity(path, &run_journal.identity);
}

// The name is compared first, so that only an entry of the journal's name
// costs a look at the file system.
bool is_run_journal(const char16_t* directory, const char16_t* name) {
  if (!run_journal.kept || run_journal.name != name)
    return false;
  char16_t path[path_capacity];
  DirectoryIdentity identity;
  return join_path(directory, name, path) && entry_identity(path, &identity) &&
         identity.device == run_journal.identity.device &&
         identity.node == run_journal.identity.node;
}

bool name_settles(const char16_t* name) {
  // Brent's cycle detection: the hare runs ahead by applying the rules, the
  // tortoise jumps to it at every power of two. They meet once the hare is in
  // the cycle that every such sequence ends in; a cycle of one step is a name
  // that the rules leave unchanged. Cycles of several lengths at once can
  // make that cycle astronomically long, hence the bound.
  const std::int64_t bound = 65536 * std::int64_t(text_length(name) + 1);
  char16_t tortoise[new_name_capacity];
  char16_t hare[new_name_capacity];
  copy_text(name, tortoise);
  copy_text(name, hare);
  std::int64_t power = 1;
  std::int64_t steps = 0;
  char16_t next[new_name_capacity];
  for (std::int64_t taken = 0; taken < bound; ++taken) {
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
  return false;
}

// Opens the directory above the top one, where the top's path ends in a
// plain name; else paths are checked from the working directory.
void open_base(Walk& walk) {
  const int length = text_length(walk.directory);
  int slash = length - 1;
  while (slash >= 0 && walk.directory[slash] != u'/')
    --slash;
  if (slash < 0 || is_dot_name(walk.directory + slash + 1) || slash + 1 == length)
    return;
  char16_t above[path_capacity];
  copy_text(walk.directory, above);
  above[slash == 0 ? 1 : slash] = 0;
  walk.base = open_directory(nullptr, nullptr, above);
  if (walk.base != nullptr)
    walk.base_length = slash + 1;
}

std::int32_t fix_directory(const char16_t* directory) {
  auto walk = std::make_unique<Walk>();
  walk->replays = settings.apply_changes != 0;
  // A top directory too long for its search cannot be read.
  if (text_length(directory) >= path_capacity) {
    char shown[console_buffer_size];
    encode_for_console(directory, shown);
    print_progress(shown, nullptr);
    put_error(nullptr, "Error, reading directory: ", shown);
    ++problem_count;
    return -1;
  }
  copy_text(directory, walk->directory);
  walk->pool = start_read_ahead(settings.read_ahead_threads, !walk->replays);
  if (walk->replays)
    open_base(*walk);
  const std::int32_t result = enter_directory(*walk, nullptr) ? walk_levels(*walk) : -1;
  // A walk that stopped leaves levels behind.
  for (std::unique_ptr<Level>& level : walk->levels)
    close_level(*walk, *level);
  stop_read_ahead(walk->pool);
  close_directory(walk->base);
  use_folder_decisions(nullptr);
  use_folder_cover(nullptr);
  std::fflush(stdout);
  return result;
}
