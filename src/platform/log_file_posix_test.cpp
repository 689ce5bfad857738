#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "journal/journal.h"
#include "journal/journal_reader.h"
#include "journal/undo.h"
#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/log_file_posix.h"
#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/utf8_names.h"
#include "run/settings.h"
#include "walk/fix_walker.h"

namespace {

std::u16string units(const std::string& bytes) {
  char16_t out[4096];
  decode_name_bytes(bytes.data(), int(bytes.size()), out, 4096);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Each name in the directory by its inode.
std::map<std::string, ino_t> inodes(const std::string& directory) {
  std::map<std::string, ino_t> found;
  DirectoryEntry entry;
  DirectorySearch* search = open_directory_search(units(directory + "/*").c_str(), &entry);
  if (search == nullptr)
    return found;
  do {
    char name[1024];
    encode_name_units(entry.name, name, sizeof name);
    struct stat status;
    if (!is_dot_name(entry.name) && lstat((directory + "/" + name).c_str(), &status) == 0)
      found[name] = status.st_ino;
  } while (next_directory_entry(search, &entry));
  close_directory_search(search);
  return found;
}

// Where a child run stops itself: at the first time it reaches the step
// after its journal has moved on to fresh room the given number of times.
struct KillPoint {
  LogFileStep step;
  int moves;
};

KillPoint kill_point;
int moves_made = 0;

void kill_at_point(LogFileStep reached) {
  if (reached == kill_point.step && moves_made == kill_point.moves)
    raise(SIGKILL);
  if (reached == LogFileStep::moved)
    ++moves_made;
}

class LogFileOfAKilledRun : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/glyphmend-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    top = root + "/top";
    journal = root + "/run.jsonl";
    ASSERT_EQ(mkdir(top.c_str(), 0700), 0);
    // Some 160 bytes a line: the journal moves on to fresh room twice.
    for (int i = 0; i < 1000; ++i)
      std::ofstream(top + "/A" + std::string(30, 'x') + std::to_string(i)) << i;
    reset_run_state();
    settings.console_code_page = 65001;
    clear_mappings();
    ASSERT_TRUE(read_map_line("0,65=>0,97;"));  // A -> a
    build_rule_index(unit_mappings, pair_mappings);
  }
  void TearDown() override {
    set_log_file_step_hook(nullptr);
    clear_mappings();
    std::string command = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Runs the repair with a journal in a child that stops itself at the
  // point; returns its wait status.
  int run_killed_at(KillPoint point) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      kill_point = point;
      moves_made = 0;
      set_log_file_step_hook(kill_at_point);
      const int output = open("/dev/null", O_WRONLY);
      dup2(output, STDOUT_FILENO);
      if (open_journal(journal.c_str(), false, units(top).c_str()))
        fix_directory(units(top).c_str());
      close_journal();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  std::string root;
  std::string top;
  std::string journal;
};

TEST_F(LogFileOfAKilledRun, AJournalKilledAtAnyStepOfItsRoomIsReadAndUndone) {
  const std::map<std::string, ino_t> before = inodes(top);
  const LogFileStep steps[] = {LogFileStep::start,       LogFileStep::reserved, LogFileStep::mapped,
                               LogFileStep::half_filled, LogFileStep::filled,   LogFileStep::moved,
                               LogFileStep::half_copied};
  // The first move comes right after the header, then one each 64 KiB.
  for (const int moves : {0, 1, 2}) {
    for (const LogFileStep step : steps) {
      const std::string what =
          "step " + std::to_string(int(step)) + " of move " + std::to_string(moves + 1);
      // The line copied right after the move.
      const int status =
          run_killed_at({step, step == LogFileStep::half_copied ? moves + 1 : moves});
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << what;
      if (moves > 0) {
        ASSERT_NE(inodes(top), before) << what << ": nothing was renamed";
      }
      Journal read;
      const JournalReadResult result = read_journal(journal.c_str(), &read);
      EXPECT_EQ(result.outcome, JournalReadOutcome::read)
          << what << ": line " << result.line << " of\n"
          << read_file(journal).substr(0, 300);
      testing::internal::CaptureStdout();
      const int undone = undo_journal(journal.c_str());
      const std::string output = testing::internal::GetCapturedStdout();
      EXPECT_EQ(undone, 0) << what << "\n" << output.substr(output.size() - 300);
      ASSERT_EQ(inodes(top), before) << what;
      ASSERT_EQ(unlink(journal.c_str()), 0);
    }
  }
}

TEST_F(LogFileOfAKilledRun, ALogFileGetsItsNameWithItsFirstBytes) {
  const int probe = open(root.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0)
    GTEST_SKIP() << "this file system makes no file without a name";
  close(probe);
  LogFile* file = create_log_file(journal.c_str());
  ASSERT_NE(file, nullptr);
  struct stat status;
  EXPECT_NE(lstat(journal.c_str(), &status), 0) << "named before its first bytes";
  ASSERT_TRUE(append_to_log_file(file, "{\"header\":1}\n", 13));
  EXPECT_EQ(read_file(journal).substr(0, 13), "{\"header\":1}\n");
  // Its name is taken once and for all: no other file can have it now.
  EXPECT_EQ(create_log_file(journal.c_str()), nullptr);
  EXPECT_TRUE(close_log_file(file, false));
  EXPECT_EQ(read_file(journal), "{\"header\":1}\n");
}

// Lines of some hundred bytes, enough of them to need more room than one
// reservation gives.
std::vector<std::string> log_lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i)
    lines.push_back("{\"line\":" + std::to_string(i) + ",\"text\":\"" + std::string(i % 150, 'x') +
                    "\"}\n");
  return lines;
}

TEST_F(LogFileOfAKilledRun, AFileCutByAnotherProcessIsAnErrorNeverAFault) {
  struct Case {
    const char* what;
    bool written;
    off_t cut_to;
    int appended_before;  // lines
  };
  const Case cases[] = {
      {"mapped, cut to nothing", false, 0, 10},
      {"mapped, cut inside its last page", false, 4000, 40},
      {"mapped, cut a chunk back", false, 70000, 1000},
      {"written, cut to nothing", true, 0, 10},
  };
  const std::vector<std::string> lines = log_lines();
  for (const Case& test : cases) {
    force_log_file_writes(test.written);
    unlink(journal.c_str());
    LogFile* file = create_log_file(journal.c_str());
    ASSERT_NE(file, nullptr) << test.what;
    int at = 0;
    off_t appended = 0;
    for (; at < test.appended_before; ++at) {
      ASSERT_TRUE(append_to_log_file(file, lines[size_t(at)].data(), lines[size_t(at)].size()));
      appended += off_t(lines[size_t(at)].size());
    }
    EXPECT_FALSE(log_file_was_cut(file)) << test.what;
    ASSERT_EQ(truncate(journal.c_str(), test.cut_to), 0);
    // The appends after the cut go on to fail once they reach room past the
    // new end; none of them faults.
    bool refused = false;
    for (; at < int(lines.size()) && !refused; ++at) {
      refused = !append_to_log_file(file, lines[size_t(at)].data(), lines[size_t(at)].size());
      appended += refused ? 0 : off_t(lines[size_t(at)].size());
    }
    EXPECT_TRUE(refused || test.written) << test.what;
    EXPECT_TRUE(log_file_was_cut(file)) << test.what;
    EXPECT_FALSE(close_log_file(file, true)) << test.what;
    // Never grown back with zero bytes where its lines were.
    struct stat status;
    ASSERT_EQ(stat(journal.c_str(), &status), 0);
    if (test.written) {
      EXPECT_LT(status.st_size, appended) << test.what;
    } else {
      EXPECT_EQ(status.st_size, test.cut_to) << test.what;
    }
  }
  force_log_file_writes(false);
}

}  // namespace
