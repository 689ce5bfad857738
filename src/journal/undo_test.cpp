/*
 * Runs undo on a fake tree while the journal is a real file in the temporary directory, and checks
 * the exit status, the console text, the renames made and the names left. A test adds entries as
 * they stand after a run, writes a journal from header and rename_line, then calls undo, which
 * fills output and errors. Journals list the oldest rename first, so the expected logs and reports
 * run the other way. The fake and the settings are globals, which is why loops over several cases
 * reset the fake themselves.
 */
#include "journal/undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "platform/fake_platform.h"
#include "run/settings.h"

namespace {

using Log = std::vector<std::string>;
using Names = std::vector<std::u16string>;

// Records no directory, top or tree, so choose_base falls back to the present working directory
// and a path such as top/a is resolved against that.
const std::string header = "{\"journal\":\"glyphmend\",\"version\":1,\"kind\":\"renames\"}\n";

// An identity of 0 writes none, and undo_step then has only the names to go by.
std::string rename_line(const char16_t* old_path, const char16_t* new_path,
                        std::uint64_t identity = 0) {
  const EntryIdentity recorded{1, identity, 0};
  char line[journal_line_capacity];
  // The returned length includes the line break, so lines can be joined directly after header.
  return std::string(line, size_t(format_rename_line(old_path, new_path,
                                                     identity == 0 ? nullptr : &recorded, line)));
}

// The entry must still stand, so a test that removes it has to ask for its identity first.
std::uint64_t identity_of(const std::u16string& directory, const std::u16string& name) {
  return fake_entry(directory, name)->identity;
}

// Edits the fake directly, so no operation is logged. The entry must exist, since erase needs a
// real position and not end().
void remove_entry(const std::u16string& directory, const std::u16string& name) {
  std::vector<FakeEntry>& entries = fake.directories[directory].entries;
  entries.erase(std::find_if(entries.begin(), entries.end(),
                             [&](const FakeEntry& entry) { return entry.name == name; }));
}

// What report_rename_back prints for one step, in a dry run too. A rename that then fails has
// already printed it.
std::string report(const std::string& directory, const std::string& from, const std::string& to) {
  return "Rename in \"" + directory + "\"\n \"" + from + "\" -> \"" + to + "\"\n";
}

Log renames_in_log() {
  Log renames;
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  for (const std::string& entry : fake.log) {
    if (entry.rfind("rename ", 0) == 0)
      renames.push_back(entry);
  }
  return renames;
}

class Undo : public testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    // Makes the console text UTF-8, the encoding in which the tests spell names beyond ASCII.
    settings.console_code_page = 65001;
    fake_reset();
    fake_add_directory(u"top");
    std::random_device random;
    path = (std::filesystem::temp_directory_path() /
            ("glyphmend-undo-test-" + std::to_string(random()) + ".jsonl"))
               .string();
  }
  // Removing a file that is not there is no error, which the case without a journal file relies
  // on.
  void TearDown() override { std::filesystem::remove(path); }

  // Replaces any earlier journal. Binary mode keeps each line break a single byte, and the
  // temporary stream closes at the end of the statement, so the text is on disk before undo reads
  // it.
  void journal(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

  // Each call replaces output and errors. Messages about a single entry land in output, because
  // leave prints to standard output; errors gets those that stop the whole undo.
  int undo() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = undo_journal(path.c_str());
    output = testing::internal::GetCapturedStdout();
    errors = testing::internal::GetCapturedStderr();
    return status;
  }

  // A fix of top that renamed the directory D to d, then in it X to x, and a
  // file broken in two layers, aÃƒÂ© to aÃ© to aé, standing as after the fix.
  void fixed_tree() {
    fake_add_directory(u"top/d");
    fake_add_file(u"top/d", u"x");
    fake_add_file(u"top", u"a\u00E9");
    // X is recorded under top/d because its directory was renamed first. It must therefore go back
    // before d does, or its recorded path would lead nowhere.
    journal(header + rename_line(u"top/D", u"top/d") + rename_line(u"top/d/X", u"top/d/x") +
            rename_line(u"top/a\u00C3\u0192\u00C2\u00A9", u"top/a\u00C3\u00A9") +
            rename_line(u"top/a\u00C3\u00A9", u"top/a\u00E9"));
  }

  std::string path;
  std::string output;
  std::string errors;
};

TEST_F(Undo, RenamesBackTheLastRenameFirst) {
  fixed_tree();
  EXPECT_EQ(undo(), 0);
  EXPECT_EQ(renames_in_log(), (Log{"rename top/a\xC3\xA9 -> top/a\xC3\x83\xC2\xA9",
                                   "rename top/a\xC3\x83\xC2\xA9 -> "
                                   "top/a\xC3\x83\xC6\x92\xC3\x82\xC2\xA9",
                                   "rename top/d/x -> top/d/X", "rename top/d -> top/D"}));
  EXPECT_EQ(output, report("top", "a\xC3\xA9", "a\xC3\x83\xC2\xA9") +
                        report("top", "a\xC3\x83\xC2\xA9", "a\xC3\x83\xC6\x92\xC3\x82\xC2\xA9") +
                        report("top/d", "x", "X") + report("top", "d", "D") +
                        "4 entry undone.\n0 entry left.\n");
  EXPECT_EQ(errors, "");
  // The fake lists names in the order they were added, and a renamed entry keeps its position.
  EXPECT_EQ(fake_names(u"top"), (Names{u"D", u"a\u00C3\u0192\u00C2\u00A9"}));
  EXPECT_EQ(fake_names(u"top/D"), (Names{u"X"}));
}

// Two steps find neither of their names: the last layer of the file, and x, whose directory is D
// again. put_back_already follows each to the earlier rename that gave its old name or directory,
// sees that one taken back, and passes the step over.
TEST_F(Undo, ASecondUndoChangesNothing) {
  fixed_tree();
  ASSERT_EQ(undo(), 0);
  fake.log.clear();
  EXPECT_EQ(undo(), 0);
  EXPECT_EQ(renames_in_log(), Log{});
  EXPECT_EQ(output, "0 entry undone.\n0 entry left.\n");
}

// With apply_changes 0 rename_back only notes in imagined what would stand where, and look
// consults that before the tree. Such steps add to would_undo and not to undone, hence 4 and 0.
TEST_F(Undo, ADryRunChangesNothingAndFollowsItsOwnSteps) {
  fixed_tree();
  settings.apply_changes = 0;
  EXPECT_EQ(undo(), 0);
  EXPECT_EQ(renames_in_log(), Log{});
  // The second layer of the file is found where the first step would put it.
  EXPECT_EQ(output, report("top", "a\xC3\xA9", "a\xC3\x83\xC2\xA9") +
                        report("top", "a\xC3\x83\xC2\xA9", "a\xC3\x83\xC6\x92\xC3\x82\xC2\xA9") +
                        report("top/d", "x", "X") + report("top", "d", "D") +
                        "0 entry undone.\nYou would undo 4 entry.\n0 entry left.\n");
}

TEST_F(Undo, AMissingEntryOrATakenNameIsLeftAndTheRestGoesOn) {
  fake_add_file(u"top", u"B");
  fake_add_file(u"top", u"b");  // made after the fix
  fake_add_file(u"top", u"C");
  journal(header + rename_line(u"top/a", u"top/A") + rename_line(u"top/b", u"top/B") +
          rename_line(u"top/c", u"top/C"));
  // In order: C goes back as c is free; B and b both stand, so the old name is reported as taken;
  // neither A nor a stands and no earlier step gave a, so the new name is reported as missing.
  EXPECT_EQ(undo(), 1);
  EXPECT_EQ(renames_in_log(), (Log{"rename top/C -> top/c"}));
  EXPECT_EQ(output, report("top", "C", "c") +
                        "Error, name to rename back to is taken: \"top/b\"\n"
                        "Error, entry to rename back is missing: \"top/A\"\n"
                        "1 entry undone.\n2 entry left.\n");
  EXPECT_EQ(fake_names(u"top"), (Names{u"B", u"b", u"c"}));
}

TEST_F(Undo, ARenameNeverMadeIsPassedOverQuietly) {
  fake_add_file(u"top", u"A");
  fake_add_file(u"top", u"b");
  // The run was killed after it wrote the line of b and before its rename.
  journal(header + rename_line(u"top/a", u"top/A") + rename_line(u"top/b", u"top/B"));
  // Only b stands of the second pair, so its step is passed over, which counts as neither undone
  // nor left and keeps the status 0.
  EXPECT_EQ(undo(), 0);
  EXPECT_EQ(renames_in_log(), (Log{"rename top/A -> top/a"}));
  EXPECT_EQ(output, report("top", "A", "a") + "1 entry undone.\n0 entry left.\n");
}

TEST_F(Undo, ARenameThatTheJournalSaysFailedIsPassedOver) {
  // The clash that stopped the run: both names stand, neither was renamed.
  fake_add_file(u"top", u"a");
  fake_add_file(u"top", u"A");
  journal(header + rename_line(u"top/a", u"top/A") +
          "{\"old\":\"top/a\",\"new\":\"top/A\",\"failed\":17}\n");
  // A step made from this rename would find both names standing and be left as taken, with status
  // 1. The failed line must thus cancel the rename before steps are made.
  EXPECT_EQ(undo(), 0);
  EXPECT_EQ(renames_in_log(), Log{});
  EXPECT_EQ(output, "0 entry undone.\n0 entry left.\n");
}

TEST_F(Undo, ARenameThatFailsIsReportedAndTheRestGoesOn) {
  fake_add_file(u"top", u"A");
  fake_add_file(u"top", u"B");
  journal(header + rename_line(u"top/a", u"top/A") + rename_line(u"top/b", u"top/B"));
  // Hits the first rename attempted, B to b. The step of A still runs because next_taking links
  // only steps of the same entry.
  fake.failures.push_back({FakeOperation::rename, 1, EACCES});
  EXPECT_EQ(undo(), 1);
  EXPECT_EQ(output, report("top", "B", "b") + "Error on rename! ErrNo:13 Permission denied\n" +
                        report("top", "A", "a") + "1 entry undone.\n1 entry left.\n");
  EXPECT_EQ(fake_names(u"top"), (Names{u"a", u"B"}));
}

TEST_F(Undo, AStepThatCannotBeUndoneStopsTheEarlierStepsOfItsEntry) {
  // A to B to C, and a new B since; with the entry's identity recorded and
  // without, as in a journal of a file system that has none.
  for (const bool identified : {true, false}) {
    fake_reset();
    fake_add_directory(u"top");
    fake_add_file(u"top", u"C");
    fake_add_file(u"top", u"B");
    const std::uint64_t entry = identified ? identity_of(u"top", u"C") : 0;
    journal(header + rename_line(u"top/A", u"top/B", entry) +
            rename_line(u"top/B", u"top/C", entry));
    // B to C is left since B is taken, and next_taking then stops A to B. Without that check and
    // without an identity, the new B would be renamed to A, though the run never touched it.
    EXPECT_EQ(undo(), 1) << identified;
    EXPECT_EQ(renames_in_log(), Log{}) << identified;
    EXPECT_EQ(output,
              "Error, name to rename back to is taken: \"top/B\"\n"
              "Error, entry left, its later rename is not undone: \"top/B\"\n"
              "0 entry undone.\n2 entry left.\n")
        << identified;
    EXPECT_EQ(fake_names(u"top"), (Names{u"C", u"B"})) << identified;
  }
}

TEST_F(Undo, TheIdentityTellsAnEntryReplacedFromARenameNeverMade) {
  struct Case {
    const char* what;
    const char16_t* recorded_at;  // the name whose entry's identity the journal holds
    int status;
    std::string output;
    Names names;
  };
  const Case cases[] = {
      // Another entry at the new name, the old one free: renamed back by
      // its name alone, it would take the name of the one the run renamed.
      {"replaced",
       u"gone",
       1,
       "Error, entry to rename back was replaced: \"top/B\"\n0 entry undone.\n1 entry left.\n",
       {u"B"}},
      // The entry still at its old name, and another at the new one: a run
      // killed before the word that its rename failed.
      {"never made", u"A", 0, "0 entry undone.\n0 entry left.\n", {u"B", u"A"}},
      {"the one renamed",
       u"B",
       0,
       report("top", "B", "A") + "1 entry undone.\n0 entry left.\n",
       {u"A"}},
  };
  for (const Case& test : cases) {
    fake_reset();
    fake_add_directory(u"top");
    fake_add_file(u"top", u"B");
    // Lends its identity to the replaced case and is removed before undo, so that the recorded
    // identity then belongs to no standing entry.
    fake_add_file(u"top", u"gone");
    // A stands only in the never made case. Both names are then occupied, which by names alone
    // would be reported as taken; the identity found at A makes it a step to pass over.
    if (std::u16string(test.recorded_at) == u"A")
      fake_add_file(u"top", u"A");
    const std::uint64_t recorded = identity_of(u"top", test.recorded_at);
    remove_entry(u"top", u"gone");
    journal(header + rename_line(u"top/A", u"top/B", recorded));
    EXPECT_EQ(undo(), test.status) << test.what;
    EXPECT_EQ(output, test.output) << test.what;
    EXPECT_EQ(fake_names(u"top"), test.names) << test.what;
  }
}

TEST_F(Undo, APathThroughALinkIsNeverFollowed) {
  fake_add_directory(u"top/d");
  fake_add_file(u"top/d", u"x");
  fake_add_file(u"top", u"y");
  // Marks the entry d itself, so only a step whose directory leads through d is refused; y lies
  // directly in top and is still renamed.
  fake_entry(u"top", u"d")->attributes |= attribute_reparse_point;
  journal(header + rename_line(u"top/d/X", u"top/d/x") + rename_line(u"top/Y", u"top/y"));
  EXPECT_EQ(undo(), 1);
  EXPECT_EQ(renames_in_log(), (Log{"rename top/y -> top/Y"}));
  EXPECT_EQ(output, report("top", "y", "Y") +
                        "Error, path goes through a link, not followed: \"top/d/x\"\n"
                        "1 entry undone.\n1 entry left.\n");
  EXPECT_EQ(fake_names(u"top/d"), Names{u"x"});
}

TEST_F(Undo, PathsLeadFromTheTreeOfTheRunWhereverUndoIsRun) {
  // The run was given "../w/top" from another folder: its paths begin so,
  // and the tree is where they lead.
  fake_add_directory(u"top/D");
  fake_add_file(u"top/D", u"x");
  // With top and tree given, choose_base takes the tree and ignores the directory.
  // relative_directory cuts top off each path, so ../work/top/D becomes D below /fake/work/top.
  journal(
      "{\"journal\":\"glyphmend\",\"version\":1,\"kind\":\"renames\",\"directory\":\"/fake/o\","
      "\"started\":\"2026-01-01T00:00:00Z\",\"top\":\"../work/top\",\"tree\":\"/fake/work/"
      "top\"}\n" +
      rename_line(u"../work/top/d", u"../work/top/D") +
      rename_line(u"../work/top/D/X", u"../work/top/D/x"));
  EXPECT_EQ(undo(), 0);
  // The log shows where the renames took place, while the report repeats the paths as the journal
  // spells them.
  EXPECT_EQ(renames_in_log(), (Log{"rename top/D/x -> top/D/X", "rename top/D -> top/d"}));
  EXPECT_EQ(output, report("../work/top/D", "x", "X") + report("../work/top", "D", "d") +
                        "2 entry undone.\n0 entry left.\n");
}

TEST_F(Undo, AJournalThatCannotBeUndoneRenamesNothing) {
  struct Case {
    const char* what;
    std::string text;  // none: no file at all
    std::string message;
  };
  // Stands ready to be renamed back, so an empty log shows that the journal was refused and not
  // that there was nothing to do.
  fake_add_file(u"top", u"A");
  const std::string line = rename_line(u"top/a", u"top/A");
  const Case cases[] = {
      {"a plan", "{\"journal\":\"glyphmend\",\"version\":1,\"kind\":\"plan\"}\n" + line,
       "Error, journal is the plan of a dry run, nothing to undo: PATH\n"},
      {"a malformed line", header + line + "{\"old\":\n" + line,
       "Error, malformed journal: PATH, line 3\n"},
      {"not a journal", "0,65=>0,97;\n", "Error, malformed journal: PATH, line 1\n"},
      {"no file", "", "Error, cannot read journal: PATH (No such file or directory)\n"},
  };
  for (const Case& test : cases) {
    // Clears the journal of the case before, without which the last case would find a file.
    std::filesystem::remove(path);
    if (!test.text.empty())
      journal(test.text);
    EXPECT_EQ(undo(), 1) << test.what;
    // The path is random for each test, so the expected messages carry PATH in its place.
    std::string message = test.message;
    message.replace(message.find("PATH"), 4, path);
    EXPECT_EQ(errors, message) << test.what;
    // Even the closing counts are absent, because undo_journals returns before any step when
    // plan_undo fails. The valid line ahead of the malformed one is not undone either.
    EXPECT_EQ(output, "") << test.what;
    EXPECT_EQ(renames_in_log(), Log{}) << test.what;
  }
}

}  // namespace
