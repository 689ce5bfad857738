/*
 * Drives the status line through start, notes and finish while standard error is captured, then
 * compares what was written. The fake platform decides whether standard error and standard output
 * count as terminals, and most tests force a redraw at every note so that the drawn lines don't
 * depend on the clock. Terminal output is split at its carriage returns, and elapsed times are
 * masked before lines are compared. The settings, counters and walk_tally are process-wide, so the
 * fixture resets them on both sides of a test.
 */
#include "run/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "platform/fake_platform.h"
#include "run/settings.h"

namespace {

class Progress : public testing::Test {
 protected:
  // The resets come first, as reset_run_state would put progress_line back to
  // progress_on_terminal. It leaves walk_tally alone, so that is cleared separately.
  void SetUp() override {
    reset_run_state();
    fake_reset();
    walk_tally = WalkTally{};
    settings.progress_line = 1;
    settings.console_code_page = 65001;
  }
  // Redrawing at every note is not part of the settings, so it has to be switched off by its own
  // call or it would carry over into the next test.
  void TearDown() override {
    refresh_progress_at_every_note(false);
    reset_run_state();
    fake_reset();
    walk_tally = WalkTally{};
  }

  // The elapsed time is the one figure that a test cannot know.
  static std::string without_time(const std::string& text) {
    // The pattern needs a decimal point, so "1.2 s" becomes "T s" while whole counts such as "12
    // entries" stay as they are.
    return std::regex_replace(text, std::regex("[0-9]+\\.[0-9] s"), "T s");
  }

  // What a terminal is sent between carriage returns, the times left out,
  // and the blanking that ends it, which must cover the longest line drawn.
  struct Screen {
    std::vector<std::string> lines;
    bool cleared = false;
  };
  // Given "\rA\rB\r  \r", this skips the empty first piece, keeps A and B, and takes the blanks as
  // the clearing. Blanks shorter than the longest line are kept as an ordinary line, so a partial
  // clearing fails the test. The text must not be empty, since its last character is looked at.
  static Screen screen(const std::string& written) {
    Screen result;
    size_t longest = 0;
    std::string line;
    std::istringstream stream(written);
    while (std::getline(stream, line, '\r')) {
      if (line.empty())
        continue;
      result.cleared = line.find_first_not_of(' ') == std::string::npos && line.size() >= longest;
      if (result.cleared)
        break;
      // Measured before the time is masked, because the blanks have to cover what was really
      // drawn.
      longest = std::max(longest, line.size());
      result.lines.push_back(without_time(line));
    }
    EXPECT_EQ(written.back(), '\r');
    return result;
  }

  // Directories are noted before entries, so with a redraw at every note the first line of walk(2,
  // 1) shows 0 entries and 1 directory.
  static void walk(int entries, int directories) {
    for (int i = 0; i < directories; ++i)
      note_directory_walked();
    for (int i = 0; i < entries; ++i)
      note_entry_looked_at();
  }
};

TEST_F(Progress, TheLineHoldsTheFiguresOfItsKindOfWalk) {
  walk_tally = WalkTally{12345, 67};
  fixed_count = 3;
  would_fix_count = 4;
  failed_count = 2;
  struct Case {
    bool counts_renames;
    std::int32_t apply_changes;
    std::int64_t milliseconds;
    const char* expected;
  };
  // Tenths are cut off, not rounded: 1299 ms gives 1.2 s. An hour stays in seconds. With
  // apply_changes at 0 the line shows would_fix_count (4, "to rename") in place of fixed_count (3,
  // "renamed").
  const Case cases[] = {
      {false, 1, 0, "12345 entries, 67 directories, 0.0 s"},
      {true, 1, 1299, "12345 entries, 67 directories, 3 renamed, 2 failed, 1.2 s"},
      {true, 0, 3600000, "12345 entries, 67 directories, 4 to rename, 2 failed, 3600.0 s"},
  };
  for (const Case& test : cases) {
    settings.apply_changes = test.apply_changes;
    char text[160];
    const int length =
        format_progress_line(text, sizeof text, test.counts_renames, test.milliseconds);
    EXPECT_EQ(std::string(text), test.expected);
    EXPECT_EQ(length, int(std::string(test.expected).size()));
  }
  // Ten bytes hold nine characters and the terminating zero. The length returned is that of the
  // shortened text, not of the whole line.
  char small[10];
  EXPECT_EQ(format_progress_line(small, sizeof small, true, 0), 9);
  EXPECT_EQ(std::string(small), "12345 ent");
}

TEST_F(Progress, OnATerminalTheLineIsRedrawnInPlaceAndClearedAtTheEnd) {
  fake.error_is_terminal = true;
  refresh_progress_at_every_note(true);
  testing::internal::CaptureStderr();
  start_progress(true);
  walk(2, 1);
  // A changed counter draws nothing by itself; the new figure shows at the next note, in the
  // fourth line.
  fixed_count = 1;
  note_entry_looked_at();
  finish_progress();
  const Screen shown = screen(testing::internal::GetCapturedStderr());
  const std::vector<std::string> expected = {
      "0 entries, 1 directories, 0 renamed, 0 failed, T s",
      "1 entries, 1 directories, 0 renamed, 0 failed, T s",
      "2 entries, 1 directories, 0 renamed, 0 failed, T s",
      "3 entries, 1 directories, 1 renamed, 0 failed, T s",
  };
  EXPECT_EQ(shown.lines, expected);
  EXPECT_TRUE(shown.cleared);
}

TEST_F(Progress, ElsewhereOnlyTheFinalFiguresAreWrittenAsOneLine) {
  testing::internal::CaptureStderr();
  start_progress(false);
  walk(1000, 10);
  // Capture ends before the finish, so that silence during the walk is checked apart from the
  // final line.
  const std::string during = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  finish_progress();
  // The second call must add nothing, as the expected text holds the line once.
  finish_progress();
  EXPECT_EQ(during, "");
  EXPECT_EQ(without_time(testing::internal::GetCapturedStderr()),
            "1000 entries, 10 directories, T s\n");
}

TEST_F(Progress, AReportLineOnTheSameTerminalTakesTheLineOffFirst) {
  fake.error_is_terminal = true;
  fake.output_is_terminal = true;
  refresh_progress_at_every_note(true);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  start_progress(false);
  walk(1, 0);
  print_console("%s ...\n", u"dir");
  // Taken before finish_progress, so the clearing seen here can only come from print_console. The
  // finish then finds no line standing and writes nothing.
  const Screen shown = screen(testing::internal::GetCapturedStderr());
  testing::internal::CaptureStderr();
  finish_progress();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "dir ...\n");
  EXPECT_EQ(shown.lines, std::vector<std::string>{"1 entries, 0 directories, T s"});
  EXPECT_TRUE(shown.cleared);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Progress, AReportLineGoingElsewhereLeavesTheLineStanding) {
  fake.error_is_terminal = true;
  refresh_progress_at_every_note(true);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  start_progress(false);
  walk(1, 0);
  print_console("%s ...\n", u"dir");
  const std::string after_report = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  testing::internal::CaptureStderr();
  finish_progress();
  testing::internal::GetCapturedStderr();
  // A drawn line has a carriage return on either side. No blanks follow it, which shows that the
  // report left it alone.
  EXPECT_EQ(without_time(after_report), "\r1 entries, 0 directories, T s\r");
}

// Neither -progress nor -progress=off: a terminal gets the line, anything
// else nothing at all, not even the final figures.
TEST_F(Progress, UnaskedTheLineIsDrawnOnATerminalOnly) {
  settings.progress_line = progress_on_terminal;
  for (const bool terminal : {true, false}) {
    fake.error_is_terminal = terminal;
    // Forcing redraws also makes a pipe count as a terminal, so it must be off in the round that
    // expects silence.
    refresh_progress_at_every_note(terminal);
    testing::internal::CaptureStderr();
    start_progress(false);
    walk(1, 1);
    finish_progress();
    const std::string written = testing::internal::GetCapturedStderr();
    if (terminal) {
      EXPECT_EQ(screen(written).lines.back(), "1 entries, 1 directories, T s");
      EXPECT_TRUE(screen(written).cleared);
    } else {
      EXPECT_EQ(written, "");
    }
  }
}

TEST_F(Progress, WithProgressOffNothingIsWritten) {
  settings.progress_line = progress_off;
  fake.error_is_terminal = true;
  refresh_progress_at_every_note(true);
  testing::internal::CaptureStderr();
  start_progress(true);
  walk(300, 3);
  finish_progress();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Counting goes on even when nothing is shown.
  EXPECT_EQ(walk_tally.entries, 300);
  EXPECT_EQ(walk_tally.directories, 3);
}

}  // namespace
