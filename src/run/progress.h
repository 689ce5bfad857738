// What the walks of a run have done so far, for a status line on standard
// error. The walkers note each entry they look at and each directory they
// walk; the renames and failures come from the run's counters.
#pragma once

#include <cstdint>

struct WalkTally {
  std::int64_t entries = 0;
  std::int64_t directories = 0;
};

extern WalkTally walk_tally;

// Called by the walkers after each entry and each directory.
void note_entry_looked_at();
void note_directory_walked();

// Ends the status line, if one is shown, at the end of the run.
void finish_progress();
