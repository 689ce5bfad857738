/*
 * Exercises the directory search, rename, log file and code page functions of the platform layer
 * against a real file system and checks the results through plain system calls. Byte strings go in
 * through one helper that turns them into UTF-16, and listings come back as bytes, so expectations
 * can be written as the names on disk. The fixture gives each of its tests a fresh directory and
 * afterwards resets the process-wide rename overrides. A second fixture builds on it for the
 * functions that take an open directory handle, where the question is whether the handle or the
 * path decides once directories have been moved.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/utf8_names.h"
#include "run/settings.h"
#include "walk/fix_walker.h"

namespace {

// Relies on decode_name_bytes ending its output with a zero unit, since the string is built from
// the bare buffer. Valid UTF-8 becomes its character, while a stray byte becomes one unit in the
// DCxx range: "\xC3\xA9" gives U+00E9, but "\xE9" alone gives U+DCE9.
std::u16string units(const std::string& bytes) {
  char16_t out[4096];
  decode_name_bytes(bytes.data(), int(bytes.size()), out, 4096);
  return out;
}

// A file that cannot be opened reads as an empty string, the same as a file without content.
std::string read_file(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class PosixPlatform : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/glyphmend-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    // Both settings belong to the process and not to the fixture object, so without these two
    // calls the next test would run with the way and the hook of this one.
    force_rename_way(RenameWay::no_replace_flag);
    set_rename_window_hook(nullptr);
    std::string command = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Truncates a file that is already there. The name may contain directories, which must exist.
  // The stream is a temporary that closes at the end of its statement, so the content is written
  // before the path is returned.
  std::string make_file(const std::string& name, const std::string& content) {
    std::ofstream(root + "/" + name) << content;
    return root + "/" + name;
  }

  // Takes names relative to root and returns 0 or an error number. It hides the system call of the
  // same name inside the fixture, which is why tests that move something behind the platform
  // layer's back write ::rename.
  int rename(const std::string& from, const std::string& to) {
    return rename_entry(units(root + "/" + from).c_str(), units(root + "/" + to).c_str());
  }

  // Every entry of a directory with its attribute bits.
  std::map<std::string, std::uint32_t> list(const std::string& directory) {
    std::map<std::string, std::uint32_t> entries;
    DirectoryEntry entry;
    // Opening a search already fills in the first entry, so the loop below uses the entry before
    // it asks for the next one. A directory that cannot be opened gives an empty map, which
    // differs from an empty directory, as that still lists "." and "..".
    DirectorySearch* search = open_directory_search(units(directory + "/*").c_str(), &entry);
    if (search == nullptr)
      return entries;
    do {
      char name[1024];
      EXPECT_TRUE(encode_name_units(entry.name, name, sizeof name));
      entries[name] = entry.attributes;
    } while (next_directory_entry(search, &entry));
    close_directory_search(search);
    return entries;
  }

  std::string root;
};

TEST_F(PosixPlatform, SearchReportsDirectoriesDevicesAndNothingElse) {
  make_file("file", "x");
  ASSERT_EQ(mkdir((root + "/dir").c_str(), 0700), 0);
  ASSERT_EQ(symlink("dir", (root + "/link").c_str()), 0);
  make_file("caf\xE9", "raw byte");
  // A symbolic link gets no directory bit even though it leads to one, and the lone byte E9 has to
  // survive the way to UTF-16 and back unchanged.
  const std::map<std::string, std::uint32_t> expected = {{".", attribute_directory},
                                                         {"..", attribute_directory},
                                                         {"file", 0},
                                                         {"dir", attribute_directory},
                                                         {"link", 0},
                                                         {"caf\xE9", 0}};
  EXPECT_EQ(list(root), expected);
  EXPECT_EQ(list("/dev")["null"], attribute_device);
  EXPECT_EQ(list("/")[".."], attribute_directory) << "\"/\" must stay the root";
}

TEST_F(PosixPlatform, SearchCannotOpenFilesMissingOrEmptyPaths) {
  DirectoryEntry entry;
  const std::string file = make_file("file", "x");
  EXPECT_EQ(open_directory_search(units(file + "/*").c_str(), &entry), nullptr);
  EXPECT_EQ(open_directory_search(units(root + "/none/*").c_str(), &entry), nullptr);
  EXPECT_EQ(open_directory_search(u"/*", &entry), nullptr) << "the empty directory text";
}

TEST_F(PosixPlatform, RenameNeverReplacesInAnyWay) {
  // All three ways have to give the same results, so the whole sequence is repeated in an emptied
  // directory for each of them.
  for (RenameWay way :
       {RenameWay::no_replace_flag, RenameWay::link_or_reservation, RenameWay::reservation}) {
    force_rename_way(way);
    const std::string label = "way " + std::to_string(int(way));
    make_file("a", "content of a");
    make_file("b", "content of b");
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/empty").c_str(), 0700), 0);
    EXPECT_EQ(rename("a", "b"), EEXIST) << label;
    // A plain rename() may replace an empty directory with another directory, so EEXIST here shows
    // that the target was protected on purpose.
    EXPECT_EQ(rename("d", "empty"), EEXIST) << label;
    EXPECT_EQ(rename("a", "empty"), EEXIST) << label;
    EXPECT_EQ(read_file(root + "/b"), "content of b") << label;
    EXPECT_EQ(read_file(root + "/a"), "content of a") << label;

    EXPECT_EQ(rename("a", "c\xC3\xA9"), 0) << label;
    EXPECT_EQ(read_file(root + "/c\xC3\xA9"), "content of a") << label;
    EXPECT_NE(access((root + "/a").c_str(), F_OK), 0) << label;
    EXPECT_EQ(rename("d", "e"), 0) << label;
    struct stat status;
    EXPECT_EQ(stat((root + "/e").c_str(), &status), 0) << label;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << label;
    EXPECT_EQ(rename("missing", "m"), ENOENT) << label;
    // The old name does not exist, so a way that first claims the new name has to take that claim
    // back when the rename fails.
    EXPECT_NE(access((root + "/m").c_str(), F_OK), 0) << "reservation left behind, " << label;
    // The asterisk stands outside the quotes so that the shell expands it; root itself stays for
    // the next round.
    ASSERT_EQ(std::system(("rm -rf '" + root + "'/*").c_str()), 0);
  }
}

// Another process moves the entry away and puts a file of its own at the old
// name while the link fallback holds both names.
void replace_old_name(const char* old_path, const char*) {
  ASSERT_EQ(::rename(old_path, (std::string(old_path) + ".moved").c_str()), 0);
  std::ofstream(old_path) << "put there meanwhile";
}

TEST_F(PosixPlatform, LinkFallbackLeavesAnEntryPutAtTheOldNameMeanwhile) {
  force_rename_way(RenameWay::link_or_reservation);
  set_rename_window_hook(replace_old_name);
  make_file("a", "content of a");
  // At the time of the hook the new name is already a link to the file. Afterwards the old name
  // leads to a different file, so removing it would destroy someone else's data; the link is
  // withdrawn instead and the rename reports EEXIST.
  EXPECT_EQ(rename("a", "b"), EEXIST);
  EXPECT_EQ(read_file(root + "/a"), "put there meanwhile");
  EXPECT_EQ(read_file(root + "/a.moved"), "content of a");
  EXPECT_NE(access((root + "/b").c_str(), F_OK), 0) << "the new link must go";
}

TEST_F(PosixPlatform, RenameToANameWithoutByteFormIsRefused) {
  make_file("a", "x");
  // The two units stand for the raw bytes C3 and A9, but side by side those bytes are valid UTF-8
  // and would be read back as the single unit U+00E9. A name that would not come back the same is
  // refused.
  EXPECT_EQ(rename_entry(units(root + "/a").c_str(), (units(root + "/") + u"\xDCC3\xDCA9").c_str()),
            EILSEQ);
  // D800 is half of a surrogate pair and outside the range that stands for raw bytes, so there are
  // no bytes to write for it.
  EXPECT_EQ(rename_entry(units(root + "/a").c_str(), (units(root + "/") + u"\xD800").c_str()),
            EILSEQ);
  // One unit DCE9 is accepted because the byte E9 on its own is not valid UTF-8 and therefore
  // decodes to the same unit again.
  EXPECT_EQ(rename_entry(units(root + "/a").c_str(), (units(root + "/") + u"\xDCE9").c_str()), 0);
  EXPECT_EQ(access((root + "/\xE9").c_str(), F_OK), 0);
}

TEST_F(PosixPlatform, SearchTellsADirectoryReachedAgainThroughAnotherPath) {
  ASSERT_EQ(mkdir((root + "/d").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/e").c_str(), 0700), 0);
  ASSERT_EQ(symlink("d", (root + "/link").c_str()), 0);
  // Returns the device and node pair of a directory below root. If the search does not open, the
  // test has already failed and the pair stays (0, 0).
  auto identity = [&](const std::string& path) {
    DirectoryEntry entry;
    DirectorySearch* search =
        open_directory_search(units(root + "/" + path + "/*").c_str(), &entry);
    DirectoryIdentity found{0, 0};
    EXPECT_NE(search, nullptr) << path;
    if (search != nullptr) {
      EXPECT_TRUE(directory_search_identity(search, &found));
      close_directory_search(search);
    }
    return std::pair(found.device, found.node);
  };
  // Opening follows the link, although a listing reports the link as no directory. A walk can
  // therefore recognise by identity a directory that it reaches twice.
  EXPECT_EQ(identity("link"), identity("d"));
  EXPECT_EQ(identity("d/."), identity("d"));
  EXPECT_NE(identity("e"), identity("d"));
}

// The count includes ".", ".." and the descriptor that opendir itself uses. These are the same in
// every call, so the difference between two calls is meaningful while the number itself is not.
int open_descriptors() {
  int count = 0;
  DIR* descriptors = opendir("/proc/self/fd");
  while (readdir(descriptors) != nullptr)
    ++count;
  closedir(descriptors);
  return count;
}

TEST_F(PosixPlatform, DirectoriesKeptOpenNeverStandForWhatARenameMoved) {
  ASSERT_EQ(mkdir((root + "/a").c_str(), 0700), 0);
  make_file("a/old", "x");
  ASSERT_EQ(mkdir((root + "/p").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/p/q").c_str(), 0700), 0);
  make_file("p/q/x", "x");
  EXPECT_EQ(list(root + "/a").count("old"), 1u);
  EXPECT_EQ(rename("a/old", "a/older"), 0);  // a is now open for renames too
  EXPECT_EQ(rename("a", "b"), 0);
  // A new directory now stands at the path of the one that was moved to b. If the platform layer
  // still used a descriptor kept for "a", the next rename would look for "new" in b and fail.
  ASSERT_EQ(mkdir((root + "/a").c_str(), 0700), 0);
  make_file("a/new", "x");
  EXPECT_EQ(rename("a/new", "a/newer"), 0) << "the rename went to the moved directory";
  EXPECT_EQ(list(root + "/a").count("newer"), 1u);
  EXPECT_EQ(access((root + "/b/older").c_str(), F_OK), 0);
  EXPECT_EQ(list(root + "/p/q").count("x"), 1u);
  EXPECT_EQ(rename("p/q/x", "p/q/y"), 0);
  // This time the parent moves, not the directory last used for renames. What is kept for p/q must
  // be dropped as well, because its own path changed along with p.
  EXPECT_EQ(rename("p", "r"), 0);
  EXPECT_EQ(rename("p/q/y", "p/q/z"), ENOENT) << "a rename went through the moved directory";
  EXPECT_EQ(rename("r/q/y", "r/q/z"), 0);
}

TEST_F(PosixPlatform, AWalkKeepsAFewDescriptorsWhateverItsLength) {
  const int before = open_descriptors();
  for (int i = 0; i < 50; ++i) {
    const std::string name = std::string("d").append(std::to_string(i));
    ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0700), 0);
    make_file(name + "/f", "x");
    list(root + "/" + name);
    EXPECT_EQ(rename(name + "/f", name + "/g"), 0);
  }
  // If every directory visited left a descriptor open, the difference would be 50 or more; the
  // small allowance leaves room for a few directories that are kept open on purpose.
  EXPECT_LE(open_descriptors() - before, 4);
}

TEST_F(PosixPlatform, ARealRunOpensEachDirectoryOnce) {
  // These are the UTF-8 bytes C3 A9 of one letter, taken as two characters U+00C3 and U+00A9 and
  // encoded a second time.
  const std::string broken = "caf\xC3\x83\xC2\xA9";  // "cafÃ©"
  // Starts at one for root itself; with 3 artists and 3 * 4 albums the count ends at 16.
  int directories = 1;
  for (int artist = 0; artist < 3; ++artist) {
    const std::string artist_path = root + "/" + broken + std::to_string(artist);
    ASSERT_EQ(mkdir(artist_path.c_str(), 0700), 0);
    ++directories;
    for (int album = 0; album < 4; ++album) {
      const std::string album_path =
          artist_path + "/" + (album % 2 == 0 ? broken : "plain") + std::to_string(album);
      ASSERT_EQ(mkdir(album_path.c_str(), 0700), 0);
      ++directories;
      for (int track = 0; track < 3; ++track)
        std::ofstream(album_path + "/" + broken + " " + std::to_string(track) + ".mp3") << track;
    }
  }
  reset_run_state();
  settings.console_code_page = 65001;
  settings.recursive = 1;
  clear_mappings();
  // Each pair of numbers is the high and low byte of one UTF-16 unit: 0,195 is U+00C3 and 0,169 is
  // U+00A9, and the two together are replaced by 0,233, which is U+00E9.
  ASSERT_TRUE(read_map_line("0,195,0,169=>0,233;"));
  // The index is built from the mapping tables, so it has to come after the line is read and
  // before the run that uses it.
  build_rule_index(unit_mappings, pair_mappings);
  const long opens_before = directory_search_opens();
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_directory(units(root).c_str()), 0);
  testing::internal::GetCapturedStdout();
  // Directories get renamed during the run, yet neither their renames nor those of their files may
  // cost another open of a search.
  EXPECT_EQ(directory_search_opens() - opens_before, directories);
  // Counts 3 artists, the 2 albums of each with an even number, and 3 tracks in each of the 12
  // albums: 3 + 6 + 36 = 45. The "plain" albums keep their names, but their tracks are still
  // fixed.
  EXPECT_EQ(fixed_count, 3 + 3 * 2 + 12 * 3);
  const std::string fixed = "caf\xC3\xA9";
  EXPECT_EQ(list(root + "/" + fixed + "2/plain1").count(fixed + " 2.mp3"), 1u);
  EXPECT_EQ(list(root + "/" + fixed + "0/" + fixed + "2").count(fixed + " 0.mp3"), 1u);
  // The mappings are global, so they are emptied again for whatever test runs next in this
  // process.
  clear_mappings();
}

// The buffer is filled with 'z' so that a terminating zero found within the capacity must have
// been written by the conversion. The capacity may not exceed the 512 bytes of the buffer.
std::string converted(std::int32_t code_page, const std::u16string& text, int capacity = 512) {
  char out[512];
  std::memset(out, 'z', sizeof out);
  utf16_to_code_page(code_page, text.c_str(), out, capacity);
  EXPECT_NE(std::memchr(out, 0, size_t(capacity)), nullptr);
  return out;
}

TEST(CodePageConversion, ConvertsToEverySupportedCodePage) {
  struct Case {
    std::int32_t code_page;
    std::u16string text;
    std::string bytes;
  };
  // A character that the code page lacks becomes one '?', and a surrogate pair counts as one
  // character: D83D DE00 gives a single '?' on 1252. With 65001 the lone unit DCE9 becomes EF BF
  // BD, the replacement character. Unsupported code pages give an empty text.
  const Case cases[] = {
      {65001, u"\u0063\u0061\u0066\u00C3\u00A9", "\x63\x61\x66\xC3\x83\xC2\xA9"},
      {65001, u"\xDCE9", "\xEF\xBF\xBD"},
      {1250, u"\u0141\u00F3d\u017A", "\xA3\xF3\x64\x9F"},
      {852, u"\u0141\u00F3d\u017A", "\x9D\xA2\x64\xAB"},
      {866, u"\u041F\u0440\u0438", "\x8F\xE0\xA8"},
      {437, u"\u00E9\u0141", "\x82?"},
      {1252, u"\u20AC\xD83D\xDE00", "\x80?"},
      {932, u"\u65E5", "\x93\xFA"},
      {20866, u"\u0416", "\xF6"},
      {28605, u"\u20AC", "\xA4"},
      {1, u"abc", ""},
      {0, u"abc", ""},
      {54936, u"abc", ""},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(converted(test.code_page, test.text), test.bytes) << test.code_page;
    // The empty texts are the code pages that the command line refuses.
    EXPECT_EQ(can_convert_to_code_page(test.code_page), !test.bytes.empty()) << test.code_page;
  }
  for (const std::int32_t refused : {20127, 99999, -5, 65000, 1200})
    EXPECT_FALSE(can_convert_to_code_page(refused)) << refused;
}

// Lines of some hundred bytes, enough of them to need more room than one
// reservation gives.
std::vector<std::string> log_lines() {
  // The text part runs from 0 to 149 characters and then starts over, so lines end at many
  // different offsets. Together the 2000 lines make 193390 bytes.
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i)
    lines.push_back("{\"line\":" + std::to_string(i) + ",\"text\":\"" + std::string(i % 150, 'x') +
                    "\"}\n");
  return lines;
}

TEST_F(PosixPlatform, ALogFileHoldsWhatWasAppendedWhetherMappedOrWritten) {
  for (const bool written : {false, true}) {
    force_log_file_writes(written);
    // Each round needs its own name, because create_log_file refuses a path that exists.
    const std::string path = root + (written ? "/written.jsonl" : "/mapped.jsonl");
    LogFile* file = create_log_file(path.c_str());
    ASSERT_NE(file, nullptr);
    std::string expected;
    const std::vector<std::string> lines = log_lines();
    for (std::size_t at = 0; at < lines.size(); ++at) {
      ASSERT_TRUE(append_to_log_file(file, lines[at].data(), lines[at].size()));
      expected += lines[at];
      // What another process reads at any moment: every line appended so
      // far, then at most blank lines, as in the file of a killed run.
      if (at % 25 == 0) {
        // Reads through a separate open of the path while the log is still being written, which is
        // how another process would see it.
        const std::string seen = read_file(path);
        ASSERT_EQ(seen.compare(0, expected.size(), expected), 0) << written;
        // Room reserved ahead of the text may show up as newlines. Without any such tail the
        // search starts at the end of the string and also gives npos, so the same check fits both
        // modes.
        EXPECT_EQ(seen.find_first_not_of('\n', expected.size()), std::string::npos) << written;
      }
    }
    // After closing, the comparison is exact: any blank lines behind the last append have to be
    // gone.
    EXPECT_TRUE(close_log_file(file, true));
    EXPECT_EQ(read_file(path), expected) << written;
  }
  // The fixture does not reset this switch, so the test has to do it.
  force_log_file_writes(false);
}

TEST_F(PosixPlatform, ALogFileIsNeverMadeOverAnEntryThatExists) {
  const std::string path = make_file("kept", "what a user keeps");
  // Cleared first, so that an EEXIST left over from an earlier call cannot satisfy the check
  // below.
  errno = 0;
  EXPECT_EQ(create_log_file(path.c_str()), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_file(path), "what a user keeps");
}

TEST_F(PosixPlatform, AnEmptyLogFileStaysEmpty) {
  const std::string path = root + "/empty.jsonl";
  LogFile* file = create_log_file(path.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(close_log_file(file, false));
  EXPECT_EQ(read_file(path), "");
}

TEST(CodePageConversion, ATextThatDoesNotFitKeepsItsWholeCharacters) {
  // The capacity includes the terminating zero. U+65E5 takes two bytes on 932, so "a" plus that
  // character needs 4; with 3 the character is dropped whole instead of leaving its first byte
  // behind.
  EXPECT_EQ(converted(932, u"a\u65E5", 3), "a");
  EXPECT_EQ(converted(932, u"a\u65E5", 4), "a\x93\xFA");
  EXPECT_EQ(converted(1250, u"abc\u20AC", 4), "abc");
  // On 437 the euro sign would turn into '?', and even that substitute is left out when just the
  // two letters and the zero fit.
  EXPECT_EQ(converted(437, u"ab\u20AC", 3), "ab");
}

TEST(ArgumentConversion, DecodesTheBytesAsNames) {
  char16_t out[512];
  argument_to_utf16("caf\xC3\xA9/\xE9", out, 512);
  EXPECT_EQ(std::u16string(out), u"caf\u00E9/\xDCE9");
}

}  // namespace

namespace {

// Gates for rename_in_directory: the rename asks the callback whether it may go ahead, and these
// two give a fixed answer and ignore their argument.
bool always(void*) {
  return true;
}

bool never(void*) {
  return false;
}

class HandlePlatform : public PosixPlatform {
 protected:
  // With neither a parent handle nor a name, the full path alone decides what is opened. The
  // caller has to close the handle.
  DirectoryHandle* open(const std::string& path) {
    return open_directory(nullptr, nullptr, units(path).c_str());
  }

  // Whether the entry is a directory is told by its name: a "from" that starts with "d" is passed
  // on as a directory. Tests that use this helper must name their directories and files
  // accordingly.
  int rename_in(DirectoryHandle* directory, const std::string& in, const std::string& from,
                const std::string& to, bool (*gate)(void*) = always) {
    // Kept in a variable because the location passed below holds just a pointer to the text.
    const std::u16string path = units(in);
    return rename_in_directory(directory, {nullptr, path.c_str()}, units(in + "/" + from).c_str(),
                               units(in + "/" + to).c_str(), from.starts_with("d"),
                               {gate, nullptr});
  }
};

TEST_F(HandlePlatform, RenameThroughAHandleNeverReplacesInAnyWay) {
  for (RenameWay way :
       {RenameWay::no_replace_flag, RenameWay::link_or_reservation, RenameWay::reservation}) {
    force_rename_way(way);
    const std::string label = "way " + std::to_string(int(way));
    make_file("a", "content of a");
    make_file("b", "content of b");
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/dempty").c_str(), 0700), 0);
    DirectoryHandle* directory = open(root);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(rename_in(directory, root, "a", "b"), EEXIST) << label;
    EXPECT_EQ(rename_in(directory, root, "d", "dempty"), EEXIST) << label;
    EXPECT_EQ(read_file(root + "/b"), "content of b") << label;
    EXPECT_EQ(rename_in(directory, root, "a", "c\xC3\xA9"), 0) << label;
    EXPECT_EQ(read_file(root + "/c\xC3\xA9"), "content of a") << label;
    EXPECT_NE(access((root + "/a").c_str(), F_OK), 0) << label;
    EXPECT_EQ(rename_in(directory, root, "d", "de"), 0) << label;
    struct stat status;
    EXPECT_EQ(stat((root + "/de").c_str(), &status), 0) << label;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << label;
    EXPECT_EQ(rename_in(directory, root, "missing", "m"), ENOENT) << label;
    // Does not follow links, so even a link that leads nowhere would be noticed at the new name,
    // where access() would report it as missing.
    EXPECT_NE(faccessat(AT_FDCWD, (root + "/m").c_str(), F_OK, AT_SYMLINK_NOFOLLOW), 0)
        << "reservation left behind, " << label;
    close_directory(directory);
    ASSERT_EQ(std::system(("rm -rf '" + root + "'/*").c_str()), 0);
  }
}

TEST_F(HandlePlatform, AGateThatDoesNotPassLeavesEverythingAsItWas) {
  for (RenameWay way : {RenameWay::link_or_reservation, RenameWay::reservation}) {
    force_rename_way(way);
    make_file("a", "content of a");
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0700), 0);
    DirectoryHandle* directory = open(root);
    // A refusal by the gate has a result of its own, distinct from the error numbers, so a caller
    // can tell it from a failed rename.
    EXPECT_EQ(rename_in(directory, root, "a", "b", never), rename_gate_closed);
    EXPECT_EQ(rename_in(directory, root, "d", "e", never), rename_gate_closed);
    // A link or reservation left at "b" or "e" would raise the number of entries above four.
    EXPECT_EQ(list(root).size(), 4u) << "way " << int(way) << ": only ., .., a and d";
    EXPECT_EQ(read_file(root + "/a"), "content of a");
    close_directory(directory);
    ASSERT_EQ(std::system(("rm -rf '" + root + "'/*").c_str()), 0);
  }
}

TEST_F(HandlePlatform, APathLeadsToAHandleUntilTheDirectoryIsMovedOrReplaced) {
  ASSERT_EQ(mkdir((root + "/p").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/p/d").c_str(), 0700), 0);
  DirectoryHandle* base = open(root);
  DirectoryHandle* directory = open(root + "/p/d");
  ASSERT_NE(directory, nullptr);
  EXPECT_TRUE(directory_is_at(directory, nullptr, units(root + "/p/d").c_str()));
  // With a base handle the path is relative to that directory; with nullptr, as above, it is a
  // full path.
  EXPECT_TRUE(directory_is_at(directory, base, u"p/d"));
  EXPECT_FALSE(directory_is_at(directory, base, u"p"));
  // A directory above it moves: the handle goes with it.
  ASSERT_EQ(::rename((root + "/p").c_str(), (root + "/q").c_str()), 0);
  EXPECT_FALSE(directory_is_at(directory, base, u"p/d"));
  EXPECT_TRUE(directory_is_at(directory, base, u"q/d"));
  // Another directory comes to stand at its path.
  ASSERT_EQ(mkdir((root + "/p").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/p/d").c_str(), 0700), 0);
  // The text of the path is the same as at the start, but it now leads to a newly made directory,
  // so the answer has to come from comparing directories and not paths.
  EXPECT_FALSE(directory_is_at(directory, base, u"p/d"));
  close_directory(directory);
  close_directory(base);
}

TEST_F(HandlePlatform, ASubdirectoryOpensThroughItsParentWhereverThatWent) {
  ASSERT_EQ(mkdir((root + "/p").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/p/c").c_str(), 0700), 0);
  make_file("p/c/inside", "x");
  DirectoryHandle* parent = open(root + "/p");
  ASSERT_EQ(::rename((root + "/p").c_str(), (root + "/q").c_str()), 0);
  // The full path given here no longer exists after the move. The child is found by its name "c"
  // inside the parent handle, which still refers to the directory now called q.
  DirectoryHandle* child = open_directory(parent, u"c", units(root + "/p/c").c_str());
  ASSERT_NE(child, nullptr);
  DirectoryEntry entry;
  DirectorySearch* search = open_handle_search(child, &entry);
  ASSERT_NE(search, nullptr);
  std::vector<std::u16string> names;
  do {
    names.push_back(entry.name);
  } while (next_directory_entry(search, &entry));
  close_directory_search(search);
  // A directory is read in no particular order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u".", u"..", u"inside"}));
  DirectoryIdentity identity;
  struct stat status;
  ASSERT_EQ(stat((root + "/q/c").c_str(), &status), 0);
  ASSERT_TRUE(directory_identity(child, &identity));
  EXPECT_EQ(identity.node, std::uint64_t(status.st_ino));
  close_directory(child);
  close_directory(parent);
}

TEST_F(HandlePlatform, AnEntrysIdentityInAHandleIsTheOneItsPathGives) {
  ASSERT_EQ(mkdir((root + "/p").c_str(), 0700), 0);
  make_file("p/f\xC3\xA9", "x");
  ASSERT_EQ(mkdir((root + "/p/d").c_str(), 0700), 0);
  DirectoryHandle* directory = open(root + "/p");
  ASSERT_NE(directory, nullptr);
  for (const std::string name : {"f\xC3\xA9", "d"}) {
    const std::u16string path = units(root + "/p/" + name);
    EntryIdentity by_path{}, in_handle{};
    ASSERT_TRUE(lasting_entry_identity(path.c_str(), &by_path)) << name;
    ASSERT_TRUE(lasting_entry_identity_in(directory, units(name).c_str(), path.c_str(), &in_handle))
        << name;
    EXPECT_EQ(in_handle.device, by_path.device) << name;
    EXPECT_EQ(in_handle.node, by_path.node) << name;
    EXPECT_EQ(in_handle.birth, by_path.birth) << name;
  }
  // The handle, not the path, tells where the entry is looked up.
  ASSERT_EQ(::rename((root + "/p").c_str(), (root + "/q").c_str()), 0);
  const std::u16string old_path = units(root + "/p/d");
  EntryIdentity identity{};
  EXPECT_FALSE(lasting_entry_identity(old_path.c_str(), &identity));
  EXPECT_TRUE(lasting_entry_identity_in(directory, u"d", old_path.c_str(), &identity));
  // The path still names "d", which the handle contains, yet the lookup fails: the name argument
  // decides which entry is meant.
  EXPECT_FALSE(lasting_entry_identity_in(directory, u"missing", old_path.c_str(), &identity));
  close_directory(directory);
}

TEST_F(HandlePlatform, ARenameByPathInAMovedDirectoryIsRefusedAsMoved) {
  ASSERT_EQ(mkdir((root + "/d").c_str(), 0700), 0);
  make_file("d/a", "x");
  DirectoryHandle* directory = open(root + "/d");
  ASSERT_EQ(::rename((root + "/d").c_str(), (root + "/moved").c_str()), 0);
  // The gate passes here, so the refusal comes from the directory itself: its path no longer leads
  // to the open handle. The result is the same as for a closed gate, and the file keeps its name
  // in the moved directory.
  EXPECT_EQ(rename_in(directory, root + "/d", "a", "b"), rename_gate_closed);
  EXPECT_EQ(read_file(root + "/moved/a"), "x");
  close_directory(directory);
}

}  // namespace
