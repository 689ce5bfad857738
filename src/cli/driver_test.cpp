#include "cli/driver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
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

using Names = std::vector<std::u16string>;

// A rename that fails in the middle of a recursive run over top, which holds
// A1, the directory Bsub with the file A in it, and A3. The failure hits the
// rename of Bsub, the second rename of the run, so that a run that keeps
// going still has a file before it, one inside it and one after it to
// repair.
struct RenameFailure {
  const char* what;
  // The rule for B, and the new name of Bsub that it gives.
  const char* rule_for_b;
  const char* new_bsub;
  std::vector<FakeFailure> failures;
  // A directory already there under Bsub's new name.
  bool clash;
  int error;
  // What follows "ErrNo:" without -k and with it.
  const char* stopped;
  const char* kept_going;
  // Whether the rename reached the platform, and so the journal.
  bool attempted;
};

std::vector<FakeFailure> fail_second_rename(int error) {
  return {{FakeOperation::rename, 2, error}};
}

std::vector<RenameFailure> rename_failures() {
  const char* to_b = "0,66=>0,98;";
  const char* to_slash = "0,66=>0,47;";
  const char* exists = "17 (Target file exists)";
  return {
      {"a taken name", to_b, "bsub", {}, true, EEXIST, exists, "17 (Target file exists)\n", true},
      {"EEXIST", to_b, "bsub", fail_second_rename(EEXIST), false, EEXIST, exists,
       "17 (Target file exists)\n", true},
      {"ENAMETOOLONG", to_b, "bsub", fail_second_rename(ENAMETOOLONG), false, ENAMETOOLONG, "36 ",
       "36 File name too long\n", true},
      {"EACCES", to_b, "bsub", fail_second_rename(EACCES), false, EACCES, "13 ",
       "13 Permission denied\n", true},
      {"a bad new name",
       to_slash,
       "/sub",
       {},
       false,
       EINVAL,
       "22 ",
       "22 Invalid argument\n",
       false},
      {"EIO", to_b, "bsub", fail_second_rename(EIO), false, EIO, "5 ", "5 Input/output error\n",
       true},
      {"EPERM", to_b, "bsub", fail_second_rename(EPERM), false, EPERM, "1 ",
       "1 Operation not permitted\n", true},
  };
}

// The identity of each entry of the tree by its path at the start, which the
// journal records before each rename.
std::map<std::string, std::uint64_t> identities;

void make_failure_tree(const RenameFailure& test) {
  fake_reset();
  fake_add_directory(u"top");
  fake_add_file(u"top", u"A1");
  fake_add_directory(u"top/Bsub");
  fake_add_file(u"top/Bsub", u"A");
  fake_add_file(u"top", u"A3");
  if (test.clash)
    fake_add_directory(u"top/bsub");
  fake.failures = test.failures;
  identities.clear();
  for (const auto& [directory, name] :
       {std::pair{u"top", u"A1"}, {u"top", u"Bsub"}, {u"top/Bsub", u"A"}, {u"top", u"A3"}}) {
    identities[fake_utf8(directory) + "/" + fake_utf8(name)] =
        fake_entry(directory, name)->identity;
  }
}

Names top_names(const RenameFailure& test, const std::u16string& first,
                const std::u16string& last) {
  Names names = {first, u"Bsub", last};
  if (test.clash)
    names.push_back(u"bsub");
  return names;
}

std::string report(const std::string& directory, const std::string& from, const std::string& to) {
  return "Rename in \"" + directory + "\"\n \"" + from + "\" -> \"" + to + "\"\n";
}

std::string journal_line(const std::string& from, const std::string& to) {
  return "{\"old\":\"" + from + "\",\"new\":\"" + to +
         "\",\"id\":\"1:" + std::to_string(identities[from]) + "\"}\n";
}

// The journal's lines after its header.
std::string journal_records(const std::string& text) {
  const size_t header_end = text.find('\n');
  return header_end == std::string::npos ? "" : text.substr(header_end + 1);
}

// What the journal says of Bsub: the line written before its rename and the
// word that it failed; nothing when the rename never reached the platform.
std::string journal_of_bsub(const RenameFailure& test) {
  if (!test.attempted)
    return "";
  const std::string new_path = std::string("top/") + test.new_bsub;
  return journal_line("top/Bsub", new_path) + "{\"old\":\"top/Bsub\",\"new\":\"" + new_path +
         "\",\"failed\":" + std::to_string(test.error) + "}\n";
}

// Without -k: nothing after the error, not even a line end or the counters.
void check_stopped_run(const RenameFailure& test, const Outcome& outcome, bool journal,
                       const std::string& what) {
  const std::string refused =
      report("top", "Bsub", test.new_bsub) + "Error on rename! ErrNo:" + test.stopped;
  EXPECT_EQ(outcome.out, "2 character mappings readed.\n============================\n" +
                             report("top", "A1", "a1") + refused)
      << what;
  EXPECT_EQ(fixed_count, 1) << what;
  EXPECT_EQ(fake_names(u"top"), top_names(test, u"a1", u"A3")) << what;
  EXPECT_EQ(fake_names(u"top/Bsub"), Names{u"A"}) << what;
  if (journal) {
    EXPECT_EQ(journal_records(fake.files["j"]),
              journal_line("top/A1", "top/a1") + journal_of_bsub(test))
        << what;
  }
}

// With -k Bsub is walked under its present name and reported once: the pass
// of top after the rename of A3 does not print its report and error again.
void check_kept_going_run(const RenameFailure& test, const Outcome& outcome, bool journal,
                          const std::string& what) {
  const std::string refused =
      report("top", "Bsub", test.new_bsub) + "Error on rename! ErrNo:" + test.kept_going;
  EXPECT_EQ(outcome.out, "2 character mappings readed.\n============================\n" +
                             report("top", "A1", "a1") + refused + report("top/Bsub", "A", "a") +
                             report("top", "A3", "a3") + "3 entry fixed.\n1 entry failed.\n")
      << what;
  EXPECT_EQ(fixed_count, 3) << what;
  EXPECT_EQ(failed_count, 1) << what;
  EXPECT_EQ(fake_names(u"top"), top_names(test, u"a1", u"a3")) << what;
  EXPECT_EQ(fake_names(u"top/Bsub"), Names{u"a"}) << what;
  if (journal) {
    EXPECT_EQ(journal_records(fake.files["j"]),
              journal_line("top/A1", "top/a1") + journal_of_bsub(test) +
                  journal_line("top/Bsub/A", "top/Bsub/a") + journal_line("top/A3", "top/a3"))
        << what;
  }
}

TEST_F(Run, AFailedRenameStopsTheRunOrIsLeftAloneWithKeepGoing) {
  for (const RenameFailure& test : rename_failures()) {
    for (const bool keep_going : {false, true}) {
      for (const bool journal : {false, true}) {
        const std::string what =
            std::string(test.what) + (keep_going ? " -k" : "") + (journal ? " -log" : "");
        make_failure_tree(test);
        std::ofstream(map) << "0,65=>0,97;\n" << test.rule_for_b << "\n";
        std::vector<std::string> arguments = {"fix", "-r", "-map=" + map, "top"};
        if (keep_going)
          arguments.insert(arguments.begin() + 1, "-k");
        if (journal)
          arguments.insert(arguments.begin() + 1, "-log=j");
        const Outcome outcome = run_with(arguments);
        EXPECT_EQ(outcome.status, 1) << what;
        EXPECT_EQ(outcome.err, "") << what;
        if (keep_going) {
          check_kept_going_run(test, outcome, journal, what);
        } else {
          check_stopped_run(test, outcome, journal, what);
        }
        if (!journal) {
          EXPECT_EQ(fake.files.count("j"), 0u) << what;
          continue;
        }
        // Undo passes over the failed rename and takes back the others.
        const std::string saved = (directory / "j").string();
        std::ofstream(saved, std::ios::binary) << fake.files["j"];
        const Outcome undone = run_with({"undo", saved});
        EXPECT_EQ(undone.status, 0) << what << "\n" << undone.out << undone.err;
        EXPECT_EQ(fake_names(u"top"), top_names(test, u"A1", u"A3")) << what;
        EXPECT_EQ(fake_names(u"top/Bsub"), Names{u"A"}) << what;
      }
    }
  }
}

// A journal written inside the walked tree is passed over by its own run,
// wherever the walk meets it, in a real run and in a dry one; the same name
// elsewhere is an entry like any other.
TEST_F(Run, TheJournalOfTheRunIsNeverRenamedByIt) {
  for (const bool dry : {false, true}) {
    fake_reset();
    fake_add_directory(u"top");
    fake_add_directory(u"top/sub");
    fake_add_file(u"top/sub", u"jA");
    fake_add_file(u"top", u"A1");
    std::vector<std::string> arguments = {"fix", "-r", "-log=top/jA", "-map=" + map, "top"};
    if (dry)
      arguments.insert(arguments.begin() + 1, "-d");
    const Outcome outcome = run_with(arguments);
    const std::string what = dry ? "dry" : "real";
    EXPECT_EQ(outcome.status, 0) << what << outcome.out << outcome.err;
    const std::string reports =
        "Rename in \"top/sub\"\n \"jA\" -> \"ja\"\nRename in \"top\"\n "
        "\"A1\" -> \"a1\"\n";
    EXPECT_TRUE(outcome.out.ends_with(
        reports + (dry ? "0 entry fixed.\nYou would fix 2 entry.\n" : "2 entry fixed.\n")))
        << what << outcome.out;
    EXPECT_EQ(fake_names(u"top"),
              dry ? (Names{u"sub", u"A1", u"jA"}) : (Names{u"sub", u"a1", u"jA"}))
        << what;
    EXPECT_EQ(fake.files.count("top/jA"), 1u) << what;
  }
}

}  // namespace
