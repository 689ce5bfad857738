/*
 * Counts what a directory walk passes and shows the counts on standard error as one line that is
 * redrawn in place. The note functions add to walk_tally and, on a terminal, count down to a clock
 * check that may redraw the line. start_progress sets up the shared status and finish_progress
 * clears it; outside that span notes still count but draw nothing. Other output has to hide the
 * line first, or the two would mix on the screen.
 */
#include "run/progress.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "run/settings.h"

WalkTally walk_tally;

namespace {

using Clock = std::chrono::steady_clock;

// Reading the clock at every entry would cost more than noting the entry.
constexpr int notes_per_clock_read = 256;
constexpr Clock::duration refresh_period = std::chrono::milliseconds(100);
constexpr int line_capacity = 160;

struct StatusLine {
  bool started = false;
  bool counts_renames = false;
  bool on_terminal = false;
  bool shares_screen = false;
  bool every_note = false;
  bool visible = false;
  // Counts down to the next clock check, which must set it above zero again, because the note
  // functions test for exactly zero.
  int notes_left = notes_per_clock_read;
  int drawn_length = 0;
  Clock::time_point start_time;
  Clock::time_point drawn_time;
};

StatusLine status;
bool refresh_at_every_note = false;

std::int64_t elapsed_milliseconds(Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - status.start_time).count();
}

// Spaces over the longest text drawn, since a terminal keeps what a shorter
// line does not cover.
void draw(Clock::time_point now) {
  char text[line_capacity];
  const int length =
      format_progress_line(text, line_capacity, status.counts_renames, elapsed_milliseconds(now));
  // After a text of 40 characters, one of 35 gets 5 spaces and drawn_length stays 40, so a later
  // erase still covers everything.
  const int padding = status.drawn_length > length ? status.drawn_length - length : 0;
  std::fprintf(stderr, "\r%s%*s\r", text, padding, "");
  status.drawn_length = length + padding;
  status.drawn_time = now;
  status.visible = true;
}

void erase() {
  std::fprintf(stderr, "\r%*s\r", status.drawn_length, "");
  status.drawn_length = 0;
  status.visible = false;
}

void refresh_if_due() {
  // With every_note the count restarts at 1, so the very next note brings it to zero and draws.
  status.notes_left = status.every_note ? 1 : notes_per_clock_read;
  const Clock::time_point now = Clock::now();
  if (status.every_note || now - status.drawn_time >= refresh_period)
    draw(now);
}

}  // namespace

void note_entry_looked_at() {
  ++walk_tally.entries;
  if (status.on_terminal && --status.notes_left == 0)
    refresh_if_due();
}

void note_directory_walked() {
  ++walk_tally.directories;
  if (status.on_terminal && --status.notes_left == 0)
    refresh_if_due();
}

void note_walk_going_on() {
  if (status.on_terminal && --status.notes_left == 0)
    refresh_if_due();
}

int format_progress_line(char* text, int capacity, bool counts_renames,
                         std::int64_t elapsed_milliseconds) {
  // Whole tenths, cut rather than rounded: 12345 ms gives 123, shown as 12.3 s.
  const std::int64_t tenths = elapsed_milliseconds / 100;
  int length = 0;
  if (counts_renames) {
    const bool dry = settings.apply_changes == 0;
    length = std::snprintf(
        text, size_t(capacity),
        "%" PRId64 " entries, %" PRId64 " directories, %d %s, %d failed, %" PRId64 ".%" PRId64 " s",
        walk_tally.entries, walk_tally.directories, dry ? would_fix_count : fixed_count,
        dry ? "to rename" : "renamed", failed_count, tenths / 10, tenths % 10);
  } else {
    length =
        std::snprintf(text, size_t(capacity),
                      "%" PRId64 " entries, %" PRId64 " directories, %" PRId64 ".%" PRId64 " s",
                      walk_tally.entries, walk_tally.directories, tenths / 10, tenths % 10);
  }
  if (length < 0) {
    text[0] = 0;
    return 0;
  }
  // snprintf returns the length that the full text would have had, so a cut text counts as
  // capacity - 1, what the buffer really holds.
  return length < capacity ? length : capacity - 1;
}

void refresh_progress_at_every_note(bool every_note) {
  refresh_at_every_note = every_note;
}

// Unasked for, the line is drawn only where someone watches it.
void start_progress(bool counts_renames) {
  if (settings.progress_line == progress_off)
    return;
  if (settings.progress_line == progress_on_terminal && !standard_error_is_terminal())
    return;
  status = StatusLine{};
  status.started = true;
  status.counts_renames = counts_renames;
  status.every_note = refresh_at_every_note || std::getenv("GLYPHMEND_TEST_PROGRESS") != nullptr;
  status.on_terminal = status.every_note || standard_error_is_terminal();
  status.shares_screen = status.on_terminal && standard_output_is_terminal();
  status.notes_left = status.every_note ? 1 : notes_per_clock_read;
  status.start_time = Clock::now();
  // Counting from the start means that a run shorter than refresh_period draws no line, unless
  // every note draws.
  status.drawn_time = status.start_time;
}

// For standard output: the line is in its way only when both streams are terminals.
void hide_progress_line() {
  if (status.visible && status.shares_screen)
    erase();
}

void hide_progress_line_before_error() {
  if (status.visible)
    erase();
}

void finish_progress() {
  if (!status.started)
    return;
  if (status.on_terminal) {
    if (status.visible)
      erase();
  } else {
    // Without a terminal nothing was drawn during the run, so the final counts are written once,
    // as an ordinary line.
    char text[line_capacity];
    format_progress_line(text, line_capacity, status.counts_renames,
                         elapsed_milliseconds(Clock::now()));
    std::fprintf(stderr, "%s\n", text);
  }
  status = StatusLine{};
}
