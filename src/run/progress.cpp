#include "run/progress.h"

WalkTally walk_tally;

void note_entry_looked_at() {
  ++walk_tally.entries;
}

void note_directory_walked() {
  ++walk_tally.directories;
}

void finish_progress() {}
