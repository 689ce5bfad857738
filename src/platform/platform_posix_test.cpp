#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/utf8_names.h"

namespace {

std::u16string units(const std::string& bytes) {
  char16_t out[4096];
  decode_name_bytes(bytes.data(), int(bytes.size()), out, 4096);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

class PosixPlatform : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/glyphmend-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    force_rename_way(RenameWay::no_replace_flag);
    set_rename_window_hook(nullptr);
    std::string command = "rm -rf '" + root + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string make_file(const std::string& name, const std::string& content) {
    std::ofstream(root + "/" + name) << content;
    return root + "/" + name;
  }

  int rename(const std::string& from, const std::string& to) {
    return rename_entry(units(root + "/" + from).c_str(), units(root + "/" + to).c_str());
  }

  // Every entry of a directory with its attribute bits.
  std::map<std::string, std::uint32_t> list(const std::string& directory) {
    std::map<std::string, std::uint32_t> entries;
    DirectoryEntry entry;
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
  for (RenameWay way :
       {RenameWay::no_replace_flag, RenameWay::link_or_reservation, RenameWay::reservation}) {
    force_rename_way(way);
    const std::string label = "way " + std::to_string(int(way));
    make_file("a", "content of a");
    make_file("b", "content of b");
    ASSERT_EQ(mkdir((root + "/d").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/empty").c_str(), 0700), 0);
    EXPECT_EQ(rename("a", "b"), EEXIST) << label;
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
    EXPECT_NE(access((root + "/m").c_str(), F_OK), 0) << "reservation left behind, " << label;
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
  EXPECT_EQ(rename("a", "b"), EEXIST);
  EXPECT_EQ(read_file(root + "/a"), "put there meanwhile");
  EXPECT_EQ(read_file(root + "/a.moved"), "content of a");
  EXPECT_NE(access((root + "/b").c_str(), F_OK), 0) << "the new link must go";
}

TEST_F(PosixPlatform, RenameToANameWithoutByteFormIsRefused) {
  make_file("a", "x");
  EXPECT_EQ(rename_entry(units(root + "/a").c_str(), (units(root + "/") + u"\xDCC3\xDCA9").c_str()),
            EILSEQ);
  EXPECT_EQ(rename_entry(units(root + "/a").c_str(), (units(root + "/") + u"\xD800").c_str()),
            EILSEQ);
  EXPECT_EQ(rename_entry(units(root + "/a").c_str(), (units(root + "/") + u"\xDCE9").c_str()), 0);
  EXPECT_EQ(access((root + "/\xE9").c_str(), F_OK), 0);
}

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

TEST(CodePageConversion, ATextThatDoesNotFitKeepsItsWholeCharacters) {
  EXPECT_EQ(converted(932, u"a\u65E5", 3), "a");
  EXPECT_EQ(converted(932, u"a\u65E5", 4), "a\x93\xFA");
  EXPECT_EQ(converted(1250, u"abc\u20AC", 4), "abc");
  EXPECT_EQ(converted(437, u"ab\u20AC", 3), "ab");
}

TEST(ArgumentConversion, DecodesTheBytesAsNames) {
  char16_t out[512];
  argument_to_utf16("caf\xC3\xA9/\xE9", out, 512);
  EXPECT_EQ(std::u16string(out), u"caf\u00E9/\xDCE9");
}

}  // namespace
