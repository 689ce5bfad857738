#include "cli/driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mapping/mappings.h"
#include "platform/fake_platform.h"
#include "run/settings.h"

namespace {

TEST(DeriveShowLayout, FitsWholeCellsAndNeverOverflows) {
  struct Case {
    std::int32_t width;
    std::int32_t columns;
    std::int32_t separator;
  };
  const Case cases[] = {
      {80, 9, 79},
      {90, 10, 87},
      {31, 3, 31},
      {0, 0, 7},
      {14, 0, 7},
      {15, 1, 15},
      {-1, -1, -1},
      {-8, -1, -1},
      {-9, -2, -9},
      {INT_MAX, 268435455, INT_MAX},
      {INT_MIN, -268435456, -2147483641},
  };
  for (const Case& test : cases) {
    Settings layout;
    layout.console_width = test.width;
    derive_show_layout(&layout);
    EXPECT_EQ(layout.columns, test.columns) << test.width;
    EXPECT_EQ(layout.separator_width, test.separator) << test.width;
  }
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Whole runs, from the argument vector to the exit status, over the fake
// file system; the map file and a journal to undo are real files.
class Run : public testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    clear_mappings();
    fake_reset();
    fake_add_directory(u"top");
    std::random_device random;
    directory = std::filesystem::temp_directory_path() /
                ("glyphmend-driver-test-" + std::to_string(random()));
    std::filesystem::create_directory(directory);
    map = (directory / "map.txt").string();
    std::ofstream(map) << "0,65=>0,97;\n";  // A -> a
  }
  void TearDown() override {
    std::filesystem::remove_all(directory);
    clear_mappings();
  }

  static Outcome run_with(std::vector<std::string> arguments) {
    std::vector<const char*> argv = {"glyphmend"};
    for (const std::string& argument : arguments)
      argv.push_back(argument.c_str());
    reset_run_state();
    clear_mappings();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = run(int(argv.size()), argv.data());
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
  }

  std::filesystem::path directory;
  std::string map;
};

TEST_F(Run, TheExitStatusTellsAFailedRunFromAGoodOne) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<FakeFailure> failures;
    int status;
    std::string out;
  };
  const std::string missing = (directory / "missing.map").string();
  const Case cases[] = {
      {{"fix", "-map=" + map, "top"}, {}, 0, "1 entry fixed.\n"},
      {{"fix", "-map=" + missing, "top"}, {}, 1, "0 entry fixed.\n"},
      {{"fix", "-map=" + map, "none"}, {}, 1, "Error, reading directory: none\n0 entry fixed.\n"},
      {{"fix", "-d", "-map=" + map, "none"}, {}, 1, "You would fix 0 entry.\n"},
      {{"show", "top"}, {}, 0, "CHAR-1:___,A  |\n"},
      {{"show", "none"}, {}, 1, "Error, reading directory: none\n"},
      {{"show", "top"}, {{FakeOperation::next, 2, EIO}}, 1, "Error, reading directory: top\n"},
  };
  for (const Case& test : cases) {
    fake_reset();
    fake_add_directory(u"top");
    fake_add_file(u"top", u"A");
    fake.failures = test.failures;
    const Outcome outcome = run_with(test.arguments);
    EXPECT_EQ(outcome.status, test.status) << test.arguments[1];
    EXPECT_TRUE(outcome.out.ends_with(test.out)) << outcome.out;
    EXPECT_EQ(outcome.err,
              test.arguments[1] == "-map=" + missing ? "Cannot open file: " + missing + "\n" : "");
  }
}

TEST_F(Run, KeepGoingAlwaysEndsWithTheFailedCount) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"fix", "-k", "-map=" + map, "top"}, "1 entry fixed.\n0 entry failed.\n"},
      {{"fix", "-k", "-d", "-map=" + map, "top"},
       "0 entry fixed.\nYou would fix 1 entry.\n0 entry failed.\n"},
      {{"fix", "-map=" + map, "top"},
       "===\n" + std::string("Rename in \"top\"\n \"A\" -> \"a\"\n") + "1 entry fixed.\n"},
  };
  for (const auto& [arguments, end] : cases) {
    fake_reset();
    fake_add_directory(u"top");
    fake_add_file(u"top", u"A");
    const Outcome outcome = run_with(arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.out.ends_with(end)) << outcome.out;
  }
}

TEST_F(Run, AJournalThatCannotBeCreatedStopsTheRunBeforeAnything) {
  fake_add_file(u"top", u"A");
  fake.files["j"] = "an earlier journal";
  const Outcome outcome = run_with({"fix", "-log=j", "-map=" + map, "top"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Error, cannot create journal: j (File exists)\n");
  EXPECT_EQ(fake.log, std::vector<std::string>{});
  EXPECT_EQ(fake.files["j"], "an earlier journal");
}

TEST_F(Run, TheJournalOfARunUndoesIt) {
  fake_add_directory(u"top/Asub");
  fake_add_file(u"top/Asub", u"A");
  fake_add_file(u"top", u"B");
  ASSERT_EQ(run_with({"fix", "-r", "-log=j", "-map=" + map, "top"}).status, 0);
  ASSERT_EQ(fake_names(u"top"), (std::vector<std::u16string>{u"asub", u"B"}));
  const std::string journal = (directory / "j").string();
  std::ofstream(journal, std::ios::binary) << fake.files["j"];
  const Outcome undone = run_with({"undo", journal});
  EXPECT_EQ(undone.status, 0);
  EXPECT_TRUE(undone.out.ends_with("2 entry undone.\n0 entry left.\n")) << undone.out;
  EXPECT_EQ(fake_names(u"top"), (std::vector<std::u16string>{u"Asub", u"B"}));
  EXPECT_EQ(fake_names(u"top/Asub"), (std::vector<std::u16string>{u"A"}));
}

}  // namespace
