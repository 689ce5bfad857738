/*
 * Runs the walk over a fake platform while a journal is open, and checks what the journal holds at
 * each rename, at the end, and when a write, a creation or the sync fails. The fixture maps A to
 * a, so an entry with an A in its name is the one to be renamed. A test adds entries and planned
 * failures to the shared fake, opens the journal, walks and closes it, then compares the files,
 * writes, log and names that the fake has kept.
 */
#include "journal/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "journal/journal_format.h"
#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/fake_platform.h"
#include "run/settings.h"
#include "walk/fix_walker.h"

namespace {

using Lines = std::vector<std::string>;

// The line of a rename of the entry of that name in top, with its identity
// when the platform gives one.
std::string rename_line(const char16_t* old_path, const char16_t* new_path) {
  // Drops "top/", so old_path must begin with those four units. The entry is looked up by its old
  // name, which is why the tests build their expected lines before the walk renames it.
  const std::u16string name = std::u16string(old_path).substr(4);
  const FakeEntry* entry = fake_entry(u"top", name);
  // The fake's entries are expected on device 1. An entry that is not found, or whose identity is
  // 0, gives node 0, and then no identity is passed and the line has no "id".
  const EntryIdentity identity{1, entry == nullptr ? 0 : entry->identity, 0};
  char line[journal_line_capacity];
  return std::string(
      line, size_t(format_rename_line(old_path, new_path, identity.node == 0 ? nullptr : &identity,
                                      line)));
}

std::string plan_line(const char16_t* old_path, const char16_t* new_path) {
  char line[journal_line_capacity];
  return std::string(line, size_t(format_rename_line(old_path, new_path, nullptr, line)));
}

std::string failure_line(const char16_t* old_path, const char16_t* new_path, int error) {
  char line[journal_line_capacity];
  return std::string(line, size_t(format_failure_line(old_path, new_path, error, line)));
}

// Each line keeps its line end, so lines put together again equal the file byte for byte. The text
// must end with a line end; an empty text gives no lines.
Lines lines_of(const std::string& text) {
  Lines lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at + 1));
    at = end + 1;
  }
  return lines;
}

class JournalOfAWalk : public testing::Test {
 protected:
  // The order matters: the old mappings are cleared before the one rule is read, and the index is
  // built from the tables which that rule has filled. The fake is reset before top is added, or
  // top would be lost.
  void SetUp() override {
    reset_run_state();
    settings.console_code_page = 65001;
    clear_mappings();
    ASSERT_TRUE(read_map_line("0,65=>0,97;"));  // A -> a
    build_rule_index(unit_mappings, pair_mappings);
    fake_reset();
    fake_add_directory(u"top");
  }
  // Closes the journal again for tests that an assertion ended early. Closing when none is open
  // does no harm and reports success. Every search that the walk opened must be closed by now,
  // after failed walks too.
  void TearDown() override {
    close_journal();
    EXPECT_EQ(fake.open_searches, 0);
    clear_mappings();
  }

  // Calls fix_directory again for as long as it returns a positive number, and returns the first
  // result that is not: 0, or walk_failed. What it prints is kept in output and stays out of the
  // test's own.
  std::int32_t walk() {
    testing::internal::CaptureStdout();
    std::int32_t result = 0;
    do {
      result = fix_directory(u"top");
    } while (result > 0);
    output = testing::internal::GetCapturedStdout();
    return result;
  }

  // The header first, then the lines of the renames.
  static Lines records(const std::string& path) {
    Lines lines = lines_of(fake.files[path]);
    EXPECT_FALSE(lines.empty());
    if (!lines.empty())
      lines.erase(lines.begin());
    return lines;
  }

  static std::string header_line(const std::string& path) {
    const Lines lines = lines_of(fake.files[path]);
    return lines.empty() ? "" : lines[0];
  }

  std::string output;
};

TEST_F(JournalOfAWalk, EachLineIsInTheFileBeforeItsRenameInOneWrite) {
  fake_add_file(u"top", u"A1");
  fake_add_file(u"top", u"B");
  fake_add_file(u"top", u"A2");
  // With an identity of 0 the line of A2 must have no "id", while A1 keeps its own, so one journal
  // can hold both sorts.
  fake_entry(u"top", u"A2")->identity = 0;  // the platform cannot tell
  const std::string first = rename_line(u"top/A1", u"top/a1");
  const std::string second = rename_line(u"top/A2", u"top/a2");
  EXPECT_NE(first.find(",\"id\":\"1:"), std::string::npos) << first;
  EXPECT_EQ(second.find("\"id\""), std::string::npos) << second;
  Lines seen_at_rename;
  // Copies the journal just before each rename. If a line were written after its rename, or held
  // back in a buffer, it would be missing from the copy.
  fake.before_rename = [&] { seen_at_rename.push_back(fake.files["j"]); };
  ASSERT_TRUE(open_journal("j", false, u"top"));
  EXPECT_EQ(walk(), 0);
  ASSERT_TRUE(close_journal());
  EXPECT_EQ(records("j"), (Lines{first, second}));
  const std::string header = header_line("j");
  ASSERT_EQ(seen_at_rename, (Lines{header + first, header + first + second}));
  // Three writes for three lines: each line goes out whole, in a write of its own.
  EXPECT_EQ(fake.writes, (Lines{header, first, second}));
  EXPECT_EQ(header.rfind(R"({"journal":"glyphmend","version":1,"kind":"renames",)"
                         R"("directory":"/fake/work","started":")",
                         0),
            0u)
      << header;
  EXPECT_TRUE(header.ends_with(R"(Z","top":"top","tree":"/fake/work/top"})"
                               "\n"))
      << header;
  JournalHeader parsed;
  EXPECT_TRUE(parse_header_line(header.substr(0, header.size() - 1), &parsed));
  // Synced once, at the end.
  EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "sync"), 1);
  EXPECT_EQ(fake.log.back(), "sync");
}

TEST_F(JournalOfAWalk, ADryRunWritesThePlanAndRenamesNothing) {
  settings.apply_changes = 0;
  settings.recursive = 1;
  fake_add_directory(u"top/Asub");
  fake_add_file(u"top/Asub", u"A");
  ASSERT_TRUE(open_journal("plan", true, u"top"));
  EXPECT_EQ(walk(), 0);
  ASSERT_TRUE(close_journal());
  EXPECT_NE(header_line("plan").find(R"("kind":"plan")"), std::string::npos);
  // The plan enters a directory under its present name, as the dry run does.
  // A plan is never undone: its lines hold no identity.
  EXPECT_EQ(records("plan"),
            (Lines{plan_line(u"top/Asub", u"top/asub"), plan_line(u"top/Asub/A", u"top/Asub/a")}));
  EXPECT_EQ(std::count_if(fake.log.begin(), fake.log.end(),
                          [](const std::string& entry) { return entry.rfind("rename", 0) == 0; }),
            0);
}

TEST_F(JournalOfAWalk, ARefusedRenameIsFollowedByWordOfIt) {
  // a has no rule and stays, so the rename of A to a meets an existing name and fails with EEXIST.
  // The line was already in the journal by then, so a failure line has to take it back.
  fake_add_file(u"top", u"A");
  fake_add_file(u"top", u"a");
  const std::string line = rename_line(u"top/A", u"top/a");
  ASSERT_TRUE(open_journal("j", false, u"top"));
  EXPECT_EQ(walk(), walk_failed);
  close_journal();
  EXPECT_EQ(records("j"), (Lines{line, failure_line(u"top/A", u"top/a", EEXIST)}));
}

TEST_F(JournalOfAWalk, ALineThatCannotBeWrittenStopsTheRunBeforeItsRename) {
  fake_add_file(u"top", u"A");
  fake.failures.push_back({FakeOperation::write, 2, ENOSPC});  // the first after the header
  ASSERT_TRUE(open_journal("j", false, u"top"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(walk(), walk_failed);
  const bool kept = close_journal();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, cannot write journal: j (No space left on device)\n");
  EXPECT_FALSE(kept);
  EXPECT_EQ(records("j"), Lines{});
  // No rename in the log, and the search was closed again: the walk gave up before it touched A.
  EXPECT_EQ(fake.log, (Lines{"open top", "close top"}));
  EXPECT_EQ(fake_names(u"top"), (std::vector<std::u16string>{u"A"}));
}

TEST_F(JournalOfAWalk, AJournalCutByAnotherProcessStopsTheRunWithAnError) {
  struct Case {
    const char* what;
    int failing_write;  // 0: none, the cut is found at the end
    std::int32_t result;
    std::vector<std::u16string> names;
  };
  // Write 1 is the header, 2 the line of A1 and 3 that of A2. The hook empties the file before A1
  // is renamed, so in the first case A1 is already a1 when write 3 fails, and A2 keeps its name.
  // In the second no write fails and the walk returns 0, so only close_journal can report the cut.
  const Case cases[] = {
      {"found by the write after it", 3, walk_failed, {u"a1", u"A2"}},
      {"found at the end", 0, 0, {u"a1", u"a2"}},
  };
  for (const Case& test : cases) {
    // SetUp runs once for the test and not for each case, so the fake is emptied here. Otherwise
    // the files, names and failures of the first case would carry over.
    fake_reset();
    fake_add_directory(u"top");
    fake_add_file(u"top", u"A1");
    fake_add_file(u"top", u"A2");
    fake.before_rename = [] { fake.files["j"].clear(); };
    if (test.failing_write != 0)
      fake.failures.push_back({FakeOperation::write, test.failing_write, EIO});
    ASSERT_TRUE(open_journal("j", false, u"top"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(walk(), test.result) << test.what;
    EXPECT_FALSE(close_journal()) << test.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error, cannot write journal: j (cut short by another process)\n")
        << test.what;
    EXPECT_EQ(fake_names(u"top"), test.names) << test.what;
  }
}

TEST_F(JournalOfAWalk, AJournalThatCannotBeCreatedIsAnError) {
  struct Case {
    const char* what;
    int create_error;
    const char* message;
  };
  const Case cases[] = {
      {"a file of that name", 0, "Error, cannot create journal: j (File exists)\n"},
      {"a refused creation", EACCES, "Error, cannot create journal: j (Permission denied)\n"},
  };
  for (const Case& test : cases) {
    fake_reset();
    if (test.create_error == 0) {
      fake.files["j"] = "kept";
    } else {
      fake.failures.push_back({FakeOperation::create, 1, test.create_error});
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(open_journal("j", false, u"top")) << test.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), test.message) << test.what;
    // A journal that was never opened has nothing to report at the end, so the error is printed
    // only once, by open_journal.
    EXPECT_TRUE(close_journal()) << test.what;
    if (test.create_error == 0) {
      // A file that is already there must keep its content: creation refuses it and does not empty
      // it.
      EXPECT_EQ(fake.files["j"], "kept");
    }
  }
}

TEST_F(JournalOfAWalk, ASyncThatFailsIsReported) {
  // The header is written without trouble, so open_journal succeeds and the failure shows only at
  // the sync in close_journal, whose result must not be ignored.
  fake.failures.push_back({FakeOperation::sync, 1, EIO});
  ASSERT_TRUE(open_journal("j", false, u"top"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(close_journal());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, cannot write journal: j (Input/output error)\n");
}

}  // namespace
