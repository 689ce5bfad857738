/*
 * Runs fix_directory on directories held in memory and checks the printed text, the log of
 * platform calls, the names left behind and the counters. Settings, counters, rules and the fake
 * platform are globals; the fixture resets them, a test then adds rules, switches and entries, and
 * walk() makes the run. Many tests compare text and log as a whole, so their order is part of what
 * is checked. Tests of the walker with a table of cases call SetUp again for each case. The last
 * two tests ask name_settles directly and need only the rules.
 */
#include "walk/fix_walker.h"

#include <gtest/gtest.h>
#include <stdio_ext.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/console_text.h"
#include "console/paths.h"
#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/fake_platform.h"
#include "platform/platform.h"
#include "run/progress.h"
#include "run/settings.h"

namespace {

using Log = std::vector<std::string>;
using Names = std::vector<std::u16string>;

// Starts a test with no rules and one empty directory, top. Whatever else the test needs has to be
// set before walk(), which makes all passes in one call.
class FixWalker : public testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    settings.console_code_page = 65001;
    clear_mappings();
    build_rule_index(unit_mappings, pair_mappings);
    fake_reset();
    fake_add_directory(u"top");
  }
  void TearDown() override {
    // Checked here so that it holds for runs that stop early as well.
    EXPECT_EQ(fake.open_searches, 0) << "a search was left open";
    clear_mappings();
  }

  // A rule gives the high and low byte of each unit in decimal: 0,65=>0,97 maps unit 65 to 97. A
  // failed ASSERT leaves only this function, not the test that calls it, and needs it to return
  // void.
  static void rules(const std::vector<const char*>& lines) {
    for (const char* line : lines)
      ASSERT_TRUE(read_map_line(line)) << line;
    build_rule_index(unit_mappings, pair_mappings);
  }

  // Runs the walker on the top directory as the run driver does.
  std::int32_t walk() {
    testing::internal::CaptureStdout();
    const std::int32_t result = fix_directory(u"top");
    output = testing::internal::GetCapturedStdout();
    // A search has to be closed before the next one is opened, so the walk must not read a
    // subdirectory while its parent is still being read.
    EXPECT_LE(fake.most_open_searches, 1);
    return result;
  }

  static std::string rename_report(const std::string& directory, const std::string& from,
                                   const std::string& to) {
    return "Rename in \"" + directory + "\"\n \"" + from + "\" -> \"" + to + "\"\n";
  }

  // Standard output of the last walk(); standard error is not in it.
  std::string output;
};

// Each rename ends its pass, so two renames take three passes and print "top ..." three times; the
// last pass finds nothing to do and gives 0. The log holds one open, so later passes work from the
// entries read at first.
TEST_F(FixWalker, ReadsTheDirectoryOnceAndRenamesOneEntryPerPass) {
  rules({"0,65=>0,97;"});  // A -> a
  settings.verbosity = 1;
  fake_add_file(u"top", u"A1");
  fake_add_file(u"top", u"B");
  fake_add_file(u"top", u"A2");
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(fake.log,
            (Log{"open top", "close top", "rename top/A1 -> top/a1", "rename top/A2 -> top/a2"}));
  EXPECT_EQ(output, "top ...\n" + rename_report("top", "A1", "a1") + "top ...\n" +
                        rename_report("top", "A2", "a2") + "top ...\n");
  EXPECT_EQ(fake_names(u"top"), (Names{u"a1", u"B", u"a2"}));
  EXPECT_EQ(fixed_count, 2);
  EXPECT_EQ(would_fix_count, 0);
}

// Without renames nothing ends a pass early, so both candidates come up in the first and only one.
TEST_F(FixWalker, ADryRunPassesOnceAndCountsEveryCandidate) {
  rules({"0,65=>0,97;"});
  settings.apply_changes = 0;
  fake_add_file(u"top", u"A1");
  fake_add_file(u"top", u"A2");
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(fake.log, (Log{"open top", "close top"}));
  EXPECT_EQ(output, rename_report("top", "A1", "a1") + rename_report("top", "A2", "a2"));
  EXPECT_EQ(fixed_count, 0);
  EXPECT_EQ(would_fix_count, 2);
}

// sub holds deeper before its A, so the first pass over sub goes through deeper before the rename
// ends it.
TEST_F(FixWalker, EachPassPrintsAgainWhatTheSubdirectoriesBeforeTheRenamePrinted) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  settings.verbosity = 1;
  fake_add_directory(u"top/sub");
  fake_add_directory(u"top/sub/deeper");
  fake_add_file(u"top/sub", u"A");
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  // The second pass of top prints the lines for sub and deeper again without a new search: each
  // directory is opened once.
  EXPECT_EQ(fake.log, (Log{"open top", "close top", "open top/sub", "close top/sub",
                           "open top/sub/deeper", "close top/sub/deeper",
                           "rename top/sub/A -> top/sub/a", "rename top/A -> top/a"}));
  // The first walk of sub holds its own two passes; the replay, one.
  const std::string sub_done = "top/sub ...\ntop/sub/deeper ...\n";
  EXPECT_EQ(output, "top ...\n" + std::string("top/sub ...\ntop/sub/deeper ...\n") +
                        rename_report("top/sub", "A", "a") + sub_done +
                        rename_report("top", "A", "a") + "top ...\n" + sub_done);
}

// The rename ends the pass before Asub is entered; the next pass meets it as asub and opens it
// under that path.
TEST_F(FixWalker, ARealRunEntersADirectoryUnderItsNewName) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  fake_add_directory(u"top/Asub");
  fake_add_file(u"top/Asub", u"A");
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(fake.log, (Log{"open top", "close top", "rename top/Asub -> top/asub", "open top/asub",
                           "close top/asub", "rename top/asub/A -> top/asub/a"}));
  EXPECT_EQ(fake_names(u"top/asub"), (Names{u"a"}));
}

// In a dry run the new name does not exist in the tree, so both the open and the report on the
// inner A have to use top/Asub.
TEST_F(FixWalker, ADryRunEntersADirectoryUnderItsPresentName) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  settings.apply_changes = 0;
  fake_add_directory(u"top/Asub");
  fake_add_file(u"top/Asub", u"A");
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(fake.log, (Log{"open top", "close top", "open top/Asub", "close top/Asub"}));
  EXPECT_EQ(output, rename_report("top", "Asub", "asub") + rename_report("top/Asub", "A", "a"));
  EXPECT_EQ(would_fix_count, 2);
}

// top takes two passes, one that renames A and one that finds nothing left. The entry gone comes
// before A, so both reach it.
TEST_F(FixWalker, AnUnreadableSubdirectoryIsReportedByEveryPassThatReachesIt) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  fake_add_file(u"top", u"gone", attribute_directory);  // no such directory
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  const std::string error = "Error, reading directory: top/gone\n";
  EXPECT_EQ(output, error + rename_report("top", "A", "a") + error);
}

// Calls fix_directory itself because walk() runs on top, which the fixture has added.
TEST_F(FixWalker, AnUnreadableTopDirectoryGivesMinusOne) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_directory(u"missing"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error, reading directory: missing\n");
  EXPECT_EQ(problem_count, 1);
}

// The report goes out before the attempt, so it stands even though the rename fails with 17,
// EEXIST on Linux.
TEST_F(FixWalker, ATakenNameStopsTheRunAndReplacesNothing) {
  rules({"0,65=>0,97;"});
  fake_add_file(u"top", u"A");
  fake_add_file(u"top", u"a");
  EXPECT_EQ(walk(), walk_failed);
  EXPECT_EQ(output,
            rename_report("top", "A", "a") + "Error on rename! ErrNo:17 (Target file exists)");
  EXPECT_EQ(fake_names(u"top"), (Names{u"A", u"a"}));
}

TEST_F(FixWalker, ARefusedRenameDeepInTheTreeClosesEverySearch) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  fake_add_directory(u"top/s");
  fake_add_directory(u"top/s/t");
  fake_add_file(u"top/s/t", u"A");
  // Makes the first rename fail with EACCES.
  fake.failures.push_back({FakeOperation::rename, 1, EACCES});
  EXPECT_EQ(walk(), walk_failed);
  EXPECT_EQ(output, rename_report("top/s/t", "A", "a") + "Error on rename! ErrNo:13 ");
  // A refused attempt is logged too. That it is the last line shows that the walk asks nothing
  // more of the platform on its way out of three levels.
  EXPECT_EQ(fake.log.back(), "rename top/s/t/A -> top/s/t/a");
  EXPECT_EQ(fixed_count, 0);
}

// xA becomes xB and then xA again. The walker finds this out after the report but before the first
// rename, so the log has none.
TEST_F(FixWalker, RulesThatNeverSettleStopTheRunBeforeAnyRename) {
  rules({"0,65=>0,66;", "0,66=>0,65;"});  // A -> B, B -> A
  fake_add_file(u"top", u"xA");
  EXPECT_EQ(walk(), walk_failed);
  EXPECT_EQ(output, rename_report("top", "xA", "xB") + "Error, rules never settle: \"xA\"\n");
  EXPECT_EQ(fake.log, (Log{"open top", "close top"}));
}

TEST_F(FixWalker, AChainThatSettlesIsRenamedOneStepPerPass) {
  rules({"0,65=>0,66;", "0,66=>0,67;", "0,67=>0,68;"});  // A -> B -> C -> D
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  // One file, but three renames: fixed_count counts renames, not entries.
  EXPECT_EQ(fixed_count, 3);
  EXPECT_EQ(fake_names(u"top"), (Names{u"D"}));
}

TEST_F(FixWalker, ANewNameMustBeOneEntryOfTheSameDirectory) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"0,65=>0,47;", u"xA"},  // x/
      {"0,65=>0,0;", u"A"},    // empty
      {"0,65=>0,46;", u"A"},   // .
      {"0,65=>0,46;", u"AA"},  // ..
  };
  for (const auto& [rule, name] : cases) {
    // The walk before has left its entry and counters behind, so each case starts from a fresh
    // fixture.
    SetUp();
    rules({rule});
    fake_add_file(u"top", name);
    EXPECT_EQ(walk(), walk_failed) << rule;
    // The quote and the line break end the rename report, whose new name differs from case to
    // case; 22 is EINVAL.
    EXPECT_TRUE(output.ends_with("\"\nError on rename! ErrNo:22 ")) << output;
    EXPECT_EQ(fake_names(u"top"), Names{name});
    clear_mappings();
  }
}

// The check that refuses x/ belongs to the real rename; a dry run reports and counts the candidate
// all the same.
TEST_F(FixWalker, ADryRunCountsEveryCandidateWhateverItsNewName) {
  rules({"0,65=>0,47;"});
  settings.apply_changes = 0;
  fake_add_file(u"top", u"xA");
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(output, rename_report("top", "xA", "x/"));
  EXPECT_EQ(would_fix_count, 1);
}

// The device is passed over although A has a rule, and B -> B changes nothing, so B is no
// candidate. Both units of ".." are mapped, which gives ",,".
TEST_F(FixWalker, DevicesIdentityRulesAndDotNamesAreHandledApart) {
  rules({"0,65=>0,97;", "0,66=>0,66;", "0,46=>0,44;"});  // A -> a, B -> B, . -> ,
  settings.apply_changes = 0;
  settings.recursive = 1;
  fake_add_file(u"top", u"A", attribute_device);
  fake_add_file(u"top", u"B");
  EXPECT_EQ(walk(), 0);
  // "." and ".." are candidates but are never entered.
  EXPECT_EQ(output, rename_report("top", ".", ",") + rename_report("top", "..", ",,"));
  EXPECT_EQ(would_fix_count, 2);
  EXPECT_EQ(fake.log, (Log{"open top", "close top"}));
}

TEST_F(FixWalker, AReparsePointIsRenamedButNeverEntered) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  fake_add_directory(u"top/Alink");
  // back() is the entry of Alink, just added to top. The attribute still holds after the rename,
  // so the second pass does not open top/alink either.
  fake.directories[u"top"].entries.back().attributes |= attribute_reparse_point;
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(fake.log, (Log{"open top", "close top", "rename top/Alink -> top/alink"}));
}

TEST_F(FixWalker, PathsThatDoNotFitAreNeverCutAndTheWalkGoesOn) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  const std::u16string long_name(250, u'd');
  std::u16string path = u"top";
  for (int level = 0; level < 4; ++level) {
    path += u"/" + long_name;
    fake_add_directory(path);
  }
  // top + 4 levels is 1007 units: its own pattern fits, a fifth level does not.
  fake_add_directory(path + u"/" + long_name);
  // With its separator this makes 1007 + 1 + 21 = 1029 units, so the file cannot be renamed though
  // its directory can be read.
  const std::u16string long_file = std::u16string(u"A").append(20, u'f');
  fake_add_file(path, long_file);
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  // The fifth level and the file's rename, once for each of the two passes of top.
  size_t reports = 0;
  for (size_t at = output.find("Error, path too long: top/"); at != std::string::npos;
       at = output.find("Error, path too long: top/", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 4u) << output;
  // The 20 leaves room for the name of the call in front of the path.
  for (const std::string& entry : fake.log) {
    EXPECT_LE(entry.size(), size_t(1024 + 20)) << "a path that does not fit reached the platform";
  }
  // Both entries whose paths do not fit are as they were, and A, which comes later in top, was
  // still renamed.
  EXPECT_EQ(fake_names(path), (Names{long_name, long_file}));
  EXPECT_EQ(fake_names(u"top"), (Names{long_name, u"a"}));
}

TEST_F(FixWalker, APathTooLongEndsTheLineOfDots) {
  settings.recursive = 1;
  settings.progress_dots = 1;
  // With "/sub" the path has exactly path_capacity units, which is already too many; the top
  // directory alone still fits.
  const std::u16string top(path_capacity - 4, u'd');
  fake_add_directory(top);
  fake_add_file(top, u"sub", attribute_directory);
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_directory(top.c_str()), 0);
  output = testing::internal::GetCapturedStdout();
  // The first 24 characters end just before the path; the line break after the dot is what counts
  // here.
  EXPECT_EQ(output.substr(0, 24), ".\nError, path too long: ");
  EXPECT_EQ(fake.log, (Log{"open " + fake_utf8(top), "close " + fake_utf8(top)}));
}

TEST_F(FixWalker, DotsMarkEachPassAndGiveWayToReports) {
  rules({"0,65=>0,97;"});
  settings.progress_dots = 1;
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  // One dot for each of two passes. The break before the report ends the line of dots, and the
  // last dot is left without one.
  EXPECT_EQ(output, ".\n" + rename_report("top", "A", "a") + ".");
}

TEST_F(FixWalker, VerboseRunsPrintALinePerPass) {
  rules({"0,65=>0,97;"});
  // With verbosity on, the line per pass takes the place of the dot, although dots are asked for.
  settings.verbosity = 2;
  settings.progress_dots = 1;
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(output, "top ...\n" + rename_report("top", "A", "a") + "top ...\n");
}

TEST_F(FixWalker, ARealRunOverALibraryOpensEachDirectoryOnce) {
  rules({"0,65=>0,97;", "0,66=>0,65;"});  // B -> A -> a: two renames for a B
  settings.recursive = 1;
  int directories = 1;
  for (const char16_t* top : {u"B1", u"x2", u"A3"}) {
    const std::u16string artist = u"top/" + std::u16string(top);
    fake_add_directory(artist);
    ++directories;
    for (const char16_t* album : {u"Ba", u"y", u"Ab"}) {
      fake_add_directory(artist + u"/" + album);
      ++directories;
      for (const char16_t* track : {u"B1.mp3", u"z.mp3", u"A2.mp3"})
        fake_add_file(artist + u"/" + album, track);
    }
  }
  EXPECT_EQ(walk(), 0);
  // Keyed by the whole log line, so a directory opened under its old and its new name would give
  // two keys and exceed the expected 1 + 3 + 9 = 13.
  std::map<std::string, int> opens;
  for (const std::string& line : fake.log) {
    if (line.starts_with("open"))
      ++opens[line];
  }
  EXPECT_EQ(int(opens.size()), directories);
  for (const auto& [line, count] : opens)
    EXPECT_EQ(count, 1) << line;
  EXPECT_TRUE(opens.count("open top/a3/ab") == 1 && opens.count("open top/x2/y") == 1);
  // A name with B takes 2 renames, one with A takes 1, and x2, y and z.mp3 take none. Artists need
  // 2 + 1 = 3, albums 3 x 3 = 9 and tracks 9 x 3 = 27, together 39.
  EXPECT_EQ(fixed_count, 2 + 1 + 3 * (2 + 1) + 9 * (2 + 1));
}

TEST_F(FixWalker, ADirectoryThatFailsPartWayIsWalkedAsFarAsItReadAndReported) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  fake_add_directory(u"top/sub");
  for (const char16_t* name : {u"A1", u"A2", u"A3"})
    fake_add_file(u"top/sub", name);
  fake.directories[u"top/sub"].readable_entries = 4;  // ".", "..", A1, A2
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  const std::string error = "Error, reading directory: top/sub\n";
  // Only the last pass over sub reaches the failure; each pass of top that
  // walks the finished sub meets it again.
  EXPECT_EQ(output, rename_report("top/sub", "A1", "a1") + rename_report("top/sub", "A2", "a2") +
                        error + rename_report("top", "A", "a") + error);
  // A3 lies beyond the point of failure, so the walk does not know of it and it keeps its name.
  EXPECT_EQ(fake_names(u"top/sub"), (Names{u"a1", u"a2", u"A3"}));
  // The message appears twice, but the same problem counts once.
  EXPECT_EQ(problem_count, 1);
}

TEST_F(FixWalker, ADirectoryAlreadyOnThePathIsNotEnteredAgain) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  settings.progress_dots = 1;
  fake_add_directory(u"top/sub");
  fake_add_directory(u"top/sub/back");  // the way back to top, as a bind mount makes it
  // The path top/sub/back is a new one, so only the identity can show that it leads back to top.
  fake.directories[u"top/sub/back"].identity = fake.directories[u"top"].identity;
  fake_add_file(u"top/sub/back", u"A");
  fake_add_file(u"top", u"A");
  EXPECT_EQ(walk(), 0);
  const std::string loop = "\nError, directory loop: top/sub/back\n";
  // Each pass of top prints a dot for top and one for sub, but none for back, which is not walked.
  EXPECT_EQ(output, ".." + loop + "\n" + rename_report("top", "A", "a") + "." + "." + loop);
  EXPECT_EQ(fake_names(u"top/sub/back"), Names{u"A"});
  EXPECT_EQ(problem_count, 1);
}

TEST_F(FixWalker, KeepingGoingLeavesAFailedEntryAloneAndReportsItOnce) {
  struct Case {
    int error;
    std::string line;
  };
  const Case cases[] = {
      {EEXIST, "Error on rename! ErrNo:17 (Target file exists)\n"},
      {EACCES, "Error on rename! ErrNo:13 " + std::string(std::strerror(EACCES)) + "\n"},
      {ENAMETOOLONG,
       "Error on rename! ErrNo:36 " + std::string(std::strerror(ENAMETOOLONG)) + "\n"},
  };
  for (const Case& test : cases) {
    SetUp();
    rules({"0,65=>0,97;"});
    settings.keep_going = 1;
    settings.progress_dots = 1;
    fake_add_file(u"top", u"A1");
    // The error sits on the entry, so another attempt would fail as well. The single report in the
    // output shows that the second pass leaves A1 alone.
    fake.directories[u"top"].entries.back().rename_error = test.error;
    fake_add_file(u"top", u"A2");
    EXPECT_EQ(walk(), 0);
    const std::string failed =
        std::string("\n").append(rename_report("top", "A1", "a1")) + test.line;
    // A failed rename does not end the pass: A2 follows without a dot in between, and the second
    // dot belongs to the pass after the rename of A2.
    EXPECT_EQ(output, "." + failed + "\n" + rename_report("top", "A2", "a2") + ".") << test.error;
    EXPECT_EQ(fake_names(u"top"), (Names{u"A1", u"a2"}));
    EXPECT_EQ(failed_count, 1);
    EXPECT_EQ(fixed_count, 1);
    clear_mappings();
  }
}

// The entries of a directory that cannot take its new name still get
// theirs, and every later pass walks it again as it is, without its report.
TEST_F(FixWalker, KeepingGoingWalksADirectoryWhoseRenameFailedUnderItsPresentName) {
  rules({"0,65=>0,97;"});
  settings.keep_going = 1;
  settings.recursive = 1;
  settings.verbosity = 1;
  fake_add_directory(u"top/Asub");
  fake_add_file(u"top/Asub", u"A");
  // Holds the name that Asub should get, so that rename fails with 17.
  fake_add_directory(u"top/asub");
  fake_add_file(u"top", u"B1");
  fake_add_file(u"top", u"A2");
  EXPECT_EQ(walk(), 0);
  const std::string refused =
      rename_report("top", "Asub", "asub") + "Error on rename! ErrNo:17 (Target file exists)\n";
  // top/Asub is entered right after the refusal and takes two passes, as its A is renamed. The
  // second pass of top walks it once.
  EXPECT_EQ(output, "top ...\n" + refused + "top/Asub ...\n" + rename_report("top/Asub", "A", "a") +
                        "top/Asub ...\n" + "top/asub ...\n" + rename_report("top", "A2", "a2") +
                        "top ...\n" + "top/Asub ...\n" + "top/asub ...\n");
  EXPECT_EQ(fake_names(u"top"), (Names{u"Asub", u"asub", u"B1", u"a2"}));
  EXPECT_EQ(fake_names(u"top/Asub"), (Names{u"a"}));
  EXPECT_EQ(failed_count, 1);
  EXPECT_EQ(fixed_count, 2);
}

// A refused name lets the walk go on to the next entry: 16 for the dot names, 22 for x/. The cycle
// B -> C -> B ends the run even so, and is not among the 3 failures counted.
TEST_F(FixWalker, KeepingGoingCoversRefusedNamesButNotRulesThatNeverSettle) {
  rules({"0,65=>0,47;", "0,46=>0,44;", "0,66=>0,67;", "0,67=>0,66;"});  // A -> /, . -> ,, B <-> C
  settings.keep_going = 1;
  fake_add_file(u"top", u"xA");
  fake_add_file(u"top", u"B");
  EXPECT_EQ(walk(), walk_failed);
  const std::string busy = "Error on rename! ErrNo:16 " + std::string(std::strerror(EBUSY)) + "\n";
  EXPECT_EQ(output, rename_report("top", ".", ",") + busy + rename_report("top", "..", ",,") +
                        busy + rename_report("top", "xA", "x/") + "Error on rename! ErrNo:22 " +
                        std::strerror(EINVAL) + "\n" + rename_report("top", "B", "C") +
                        "Error, rules never settle: \"B\"\n");
  EXPECT_EQ(failed_count, 3);
}

TEST_F(FixWalker, ACandidateLeftAloneIsReportedAgainAfterTheLineOfDots) {
  rules({"0,65=>0,97;"});
  settings.progress_dots = 1;
  // Top, a separator and A234567 come to exactly path_capacity units, which does not fit; the path
  // of A is 6 units shorter and does.
  const std::u16string top(path_capacity - 8, u'd');
  fake_add_directory(top);
  fake_add_file(top, u"A234567");  // its path does not fit
  fake_add_file(top, u"A");
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_directory(top.c_str()), 0);
  output = testing::internal::GetCapturedStdout();
  // The console shows at most 511 bytes of a text.
  const std::string shown = fake_utf8(top).substr(0, console_buffer_size - 1);
  const std::string too_long =
      std::string("\n").append(rename_report(shown, "A234567", "a234567")) +
      "\nError, path too long: " + shown + "\n";
  // Unlike a refused rename, this candidate is reported again in the second pass, yet
  // problem_count counts it once.
  EXPECT_EQ(output, "." + too_long + "\n" + rename_report(shown, "A", "a") + "." + too_long);
  EXPECT_EQ(problem_count, 1);
}

TEST_F(FixWalker, EveryReportAndErrorIsOutBeforeTheNextRename) {
  rules({"0,65=>0,97;"});
  settings.recursive = 1;
  settings.keep_going = 1;
  settings.progress_dots = 1;
  fake_add_file(u"top", u"A1");
  fake.directories[u"top"].entries.back().rename_error = EACCES;
  fake_add_directory(u"top/A2");
  fake_add_file(u"top/A2", u"A3");
  // Takes the number of bytes that stdout still buffers at each rename; such text would be lost if
  // the process died there. The hook runs for A1, which is refused, and for A2 and A3, hence three
  // zeros.
  std::vector<std::size_t> pending;
  fake.before_rename = [&] { pending.push_back(__fpending(stdout)); };
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(pending, (std::vector<std::size_t>{0, 0, 0}));
}

// A dry run tells on standard error which planned rename the real run
// would find taken, following the names as the renames before it leave
// them; its standard output stays as it was.
TEST_F(FixWalker, ADryRunWarnsOfEveryPlannedRenameWhoseNewNameIsTaken) {
  // A planned name is followed to its end before it is compared: xC goes through xD to xE, so the
  // warning names xE and not xD.
  struct Case {
    const char* what;
    Names names;
    bool ignores_case;
    // The middle of each expected warning with its inner quotes; the loop below adds the outer
    // ones, which gives "top/xA" -> "xa".
    std::vector<std::string> taken;
  };
  // A -> a, B -> a, C -> D -> E, G -> g.
  const Case cases[] = {
      {"by an entry", {u"xA", u"xa", u"yA"}, false, {"top/xA\" -> \"xa"}},
      {"by an earlier planned rename", {u"xA", u"xB"}, false, {"top/xB\" -> \"xa"}},
      {"not by a name that an earlier rename frees", {u"xC", u"xA"}, false, {}},
      {"by a name that a later rename frees", {u"xA", u"xa", u"xaC"}, false, {"top/xA\" -> \"xa"}},
      {"by a later layer", {u"xC", u"xE"}, false, {"top/xC\" -> \"xE"}},
      {"by a name that differs in case", {u"Xg", u"xG"}, true, {"top/xG\" -> \"xg"}},
      {"where case counts", {u"Xg", u"xG"}, false, {}},
      {"not by the entry itself", {u"xG"}, true, {}},
  };
  for (const Case& test : cases) {
    SetUp();
    rules({"0,65=>0,97;", "0,66=>0,97;", "0,67=>0,68;", "0,68=>0,69;", "0,71=>0,103;"});
    settings.apply_changes = 0;
    // With case ignored, xG -> xg clashes with Xg. When xG is the only entry it does not, since
    // the name it would take is its own.
    fake.names_ignore_case = test.ignores_case;
    for (const std::u16string& name : test.names)
      fake_add_file(u"top", name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(walk(), 0) << test.what;
    const std::string warned = testing::internal::GetCapturedStderr();
    std::string expected;
    for (const std::string& taken : test.taken)
      expected += "Warning, the new name is taken: \"" + taken + "\"\n";
    EXPECT_EQ(warned, expected) << test.what;
    EXPECT_EQ(clash_count, std::int32_t(test.taken.size())) << test.what;
    EXPECT_EQ(output.find("Warning"), std::string::npos) << test.what;
    // The directory is asked once how it treats case, however many candidates it has, and also
    // when no name turns out to be taken.
    EXPECT_EQ(fake.case_probes.size(), 1u) << test.what;
    clear_mappings();
  }
}

// The rename xA -> xa fails here, but a real run leaves it to the rename itself to find that out:
// no warning and no question about case.
TEST_F(FixWalker, ARealRunAsksNothingOfTheDirectoryBeforeItsRenames) {
  rules({"0,65=>0,97;"});
  fake_add_file(u"top", u"xA");
  fake_add_file(u"top", u"xa");
  settings.keep_going = 1;
  testing::internal::CaptureStderr();
  EXPECT_EQ(walk(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(fake.case_probes.empty());
  EXPECT_EQ(clash_count, 0);
}

// A name repaired one layer per rename whose last layer cannot be made goes
// back to its name before the first with -k; it counts as failed, not fixed.
// Without -k the run stops where the failure stands, as for any rename.
TEST_F(FixWalker, ALayeredRepairThatCannotFinishIsTakenBack) {
  // The first rename, dA -> dB, succeeds; the second, dB -> dC, meets the dC that is already
  // there; the third goes back to dA. The failure numbered 3 in the table therefore hits the way
  // back.
  struct Case {
    const char* what;
    bool keep_going;
    std::vector<FakeFailure> failures;
    std::string end;
    Names names;
    // With -k the 2 are xA -> yB -> yC: dA -> dB no longer counts, even when the way back is
    // refused. Without -k it is the 1 that counts.
    std::int32_t fixed;
  };
  const std::string clash = "Error on rename! ErrNo:17 (Target file exists)";
  const std::string back = "Rename back: \"dB\" -> \"dA\"\n";
  // The run goes on after the directory with -k: xA becomes yB, then yC.
  const Case cases[] = {
      {"taken back", true, {}, clash + "\n" + back + "top/dA ...\n", {u"dA", u"dC", u"yC"}, 2},
      {"way back refused",
       true,
       {{FakeOperation::rename, 3, EACCES}},
       clash + "\n" + back + "Error on rename! ErrNo:13 " + std::strerror(EACCES) + "\n" +
           "top/dB ...\n",
       {u"dB", u"dC", u"yC"},
       2},
      {"stopped", false, {}, clash, {u"dB", u"dC", u"xA"}, 1},
  };
  for (const Case& test : cases) {
    SetUp();
    rules({"0,65=>0,66;", "0,66=>0,67;", "0,120=>0,121;"});  // A -> B -> C, x -> y
    settings.keep_going = test.keep_going ? 1 : 0;
    settings.recursive = 1;
    settings.verbosity = 1;
    fake_add_directory(u"top/dA");
    fake_add_directory(u"top/dC");
    fake_add_file(u"top", u"xA");
    fake.failures = test.failures;
    EXPECT_EQ(walk(), test.keep_going ? 0 : walk_failed) << test.what;
    const std::string start = "top ...\n" + rename_report("top", "dA", "dB") + "top ...\n" +
                              rename_report("top", "dB", "dC");
    // Compares only the beginning, up to the line of the directory entered after the failure,
    // which shows the name under which the walk goes on.
    EXPECT_EQ(output.substr(0, start.size() + test.end.size()), start + test.end) << test.what;
    // Later passes must not try the way back again.
    EXPECT_EQ(output.find("Rename back", start.size() + test.end.size()), std::string::npos);
    EXPECT_EQ(fixed_count, test.fixed) << test.what;
    EXPECT_EQ(failed_count, test.keep_going ? 1 : 0) << test.what;
    EXPECT_EQ(fake_names(u"top"), test.names) << test.what;
    clear_mappings();
  }
}

// A folder's renames come after its last entry was looked at; the status
// line must still move with them.
TEST_F(FixWalker, TheStatusLineIsRedrawnWhileRenamesGoOn) {
  rules({"0,65=>0,97;"});
  for (const char16_t* name : {u"A1", u"A2", u"A3"})
    fake_add_file(u"top", name);
  settings.progress_line = 1;
  walk_tally = WalkTally{};
  fake.error_is_terminal = true;
  // Draws at every step, so that each count passed on the way has to show up even in so short a
  // run.
  refresh_progress_at_every_note(true);
  testing::internal::CaptureStderr();
  start_progress(true);
  EXPECT_EQ(walk(), 0);
  // Finished before the capture ends, so that what it still draws is part of the text.
  finish_progress();
  refresh_progress_at_every_note(false);
  const std::string drawn = testing::internal::GetCapturedStderr();
  // The entries stand at 3 from the first rename on, because the directory is read in full before
  // it; "." and ".." are not counted.
  for (const char* figures : {"3 entries, 1 directories, 1 renamed, 0 failed",
                              "3 entries, 1 directories, 2 renamed, 0 failed",
                              "3 entries, 1 directories, 3 renamed, 0 failed"})
    EXPECT_NE(drawn.find(figures), std::string::npos) << figures << "\n" << drawn;
}

// A name settles when applying the rules again and again reaches a form they no longer change. One
// unit in a cycle prevents it: in DA the D stops at E while the A goes round. AB settles by way of
// BC and CD at DD, AA -> A shortens its name down to one A, and the unit 0 cuts BA to B.
TEST(NameSettles, FindsFixedPointsAndCycles) {
  struct Case {
    std::vector<const char*> rules;
    std::u16string name;
    bool settles;
  };
  const Case cases[] = {
      {{"0,65=>0,66;"}, u"B", true},
      {{"0,65=>0,66;", "0,66=>0,65;"}, u"B", false},
      {{"0,65=>0,66;", "0,66=>0,67;", "0,67=>0,65;", "0,68=>0,69;"}, u"DA", false},
      {{"0,65=>0,66;", "0,66=>0,67;", "0,67=>0,68;"}, u"AB", true},
      {{"0,65,0,65=>0,65;"}, u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", true},
      {{"0,65=>0,0;"}, u"BA", true},
  };
  for (const Case& test : cases) {
    // There is no fixture here, so each case has to remove the rules of the one before, and the
    // test those of its last case.
    clear_mappings();
    for (const char* line : test.rules)
      read_map_line(line);
    build_rule_index(unit_mappings, pair_mappings);
    EXPECT_EQ(name_settles(test.name.c_str()), test.settles) << test.rules.size();
  }
  clear_mappings();
}

TEST(NameSettles, GivesUpOnCyclesWhoseLengthsMultiplyBeyondReach) {
  // One cycle of unit rules for each of the first fifteen primes, and a name
  // with one unit in each: the name comes back only after their product,
  // some 6 x 10^17 steps.
  clear_mappings();
  const int primes[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47};
  std::u16string name;
  // The cycles take consecutive units from here on, so that no two share a unit and each turns
  // independently of the others.
  int unit = 0x100;
  for (int prime : primes) {
    name += char16_t(unit);
    for (int step = 0; step < prime; ++step) {
      // The last unit of a cycle leads back to its first: for the prime 2, 0x100 goes to 0x101,
      // and 0x101 goes to 0x101 - 1 = 0x100.
      const int to = step + 1 == prime ? unit - step : unit + 1;
      // Splits both units into high and low byte, so the first rule reads 1,0=>1,1; in decimal.
      const std::string rule = std::to_string(unit >> 8) + "," + std::to_string(unit & 0xFF) +
                               "=>" + std::to_string(to >> 8) + "," + std::to_string(to & 0xFF) +
                               ";";
      ASSERT_TRUE(read_map_line(rule.c_str()));
      ++unit;
    }
  }
  // 328 is the sum of the fifteen primes, one rule for each unit; fewer would mean that a cycle is
  // broken.
  ASSERT_EQ(unit_mappings.size(), 328u);
  build_rule_index(unit_mappings, pair_mappings);
  // Giving up counts as not settling, the answer on which the walker stops before any rename.
  EXPECT_FALSE(name_settles(name.c_str()));
  // A long chain that does settle is followed to its end.
  clear_mappings();
  // 3000 links lead from 0x100 to 0xCB8, which has no rule and so ends the chain.
  for (int from = 0x100; from < 0x100 + 3000; ++from) {
    const std::string rule = std::to_string(from >> 8) + "," + std::to_string(from & 0xFF) + "=>" +
                             std::to_string((from + 1) >> 8) + "," +
                             std::to_string((from + 1) & 0xFF) + ";";
    ASSERT_TRUE(read_map_line(rule.c_str()));
  }
  build_rule_index(unit_mappings, pair_mappings);
  EXPECT_TRUE(name_settles(u"\u0100"));
  clear_mappings();
}

}  // namespace
