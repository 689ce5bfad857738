// The run settings and counters, one process-wide instance each.
#pragma once

#include <cstdint>

// What -progress asks for: off (-progress=off), on (-progress), or, when
// neither is given, on when standard error is a terminal.
inline constexpr std::int32_t progress_off = 0;
inline constexpr std::int32_t progress_on = 1;
inline constexpr std::int32_t progress_on_terminal = 2;

struct Settings {
  std::int32_t apply_changes = 1;
  std::int32_t console_width = 80;
  std::int32_t columns = 0;
  std::int32_t separator_width = 0;
  std::int32_t verbosity = 0;
  std::int32_t recursive = 0;
  std::int32_t show_indexes = 0;
  std::int32_t progress_dots = 0;
  std::int32_t code_page_given = 0;
  std::int32_t console_code_page = 0;
  // -k: a rename that fails is reported and the run goes on.
  std::int32_t keep_going = 0;
  // -progress: a status line of the walk on standard error.
  std::int32_t progress_line = progress_on_terminal;
  // -recode=KIND: the form of the misreading (recoding/recode_kind.h, 0 for
  // none) and the code pages it was written in and read in.
  std::int32_t recode_form = 0;
  std::int32_t recode_written = 0;
  std::int32_t recode_read = 0;
  // -j N: how many threads read directories ahead of a walk, 1 for none;
  // 0 when not given: then the walkers read ahead only on network and FUSE
  // file systems, with default_read_ahead_threads (readahead/read_ahead.h).
  std::int32_t read_ahead_threads = 0;
};

extern Settings settings;
extern std::int32_t fixed_count;
extern std::int32_t would_fix_count;
// Entries whose rename failed or was refused in a run that keeps going.
extern std::int32_t failed_count;
// Renames of a dry run that the real run would find taken: by an entry, by
// an earlier planned rename, or by a name that differs only in case where
// the directory ignores case.
extern std::int32_t clash_count;
// Directories that could not be read, paths that did not fit and the like:
// whatever the walkers reported and passed over.
extern std::int32_t problem_count;

// Puts settings and counters back to their start-up values.
void reset_run_state();
