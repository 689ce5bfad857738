// What the walks of a run have done so far, for a status line on standard
// error. The walkers note each entry they look at and each directory they
// walk; the renames and failures come from the run's counters.
//
// With -progress, a command that walks starts the line before its walk and
// finishes it after. On a terminal the line is redrawn in place, at most ten
// times a second, and cleared at the end; anywhere else (a log file, a pipe)
// nothing is written during the walk and the final figures are written once,
// as one line, when it ends. Without -progress the line is there on a
// terminal all the same, and nowhere else; -progress=off takes it away.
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

// Called by the fix walker for each entry that it handles once the listing
// is read, renames included, which may go on long after the last entry was
// looked at: redraws the line when it is due, counting nothing.
void note_walk_going_on();

// Starts the status line when -progress is set, or, without -progress or
// -progress=off, when standard error is a terminal. With counts_renames the
// line also shows the renames made (or that a dry run would make) and the
// failures.
void start_progress(bool counts_renames);

// Takes the status line off the screen before a report line is printed, when
// standard output goes to the same terminal; it comes back at its next
// refresh.
void hide_progress_line();

// Takes the status line off the screen before a message goes to standard
// error, whatever standard output is.
void hide_progress_line_before_error();

// Ends the status line, if one is shown, at the end of the run.
void finish_progress();

// Writes the status line's text for the figures so far and the elapsed
// milliseconds into text; gives its length.
int format_progress_line(char* text, int capacity, bool counts_renames,
                         std::int64_t elapsed_milliseconds);

// A test aid: the line is drawn as on a terminal and redrawn at every note,
// also when standard error is a pipe. The environment variable
// GLYPHMEND_TEST_PROGRESS does the same for the program.
void refresh_progress_at_every_note(bool every_note);
