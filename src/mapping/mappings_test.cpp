/*
 * Checks how the text of a map becomes rules and how the rules are listed. The readers append to
 * two global lists, pair_mappings and unit_mappings, and loaded_rules turns both into text that a
 * test can compare at once. Because the lists outlive a test, the fixture empties them before and
 * after it, and a test that loops over cases empties them again for each case. Files are written
 * to the temporary directory first and then read back by path.
 */
#include "mapping/mappings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The rules of a map as text, in the order of the lists: pair rules, then
// unit rules, each with its numbers in the order of its line.
std::vector<std::string> loaded_rules() {
  std::vector<std::string> rules;
  // The longest text is six numbers of 11 characters, such as -2147483648, with six separator
  // characters and the terminator: 73 bytes.
  char text[128];
  for (const PairMapping& r : pair_mappings) {
    std::snprintf(text, sizeof text, "%d,%d,%d,%d=>%d,%d", r.first_high, r.first_low, r.second_high,
                  r.second_low, r.to_high, r.to_low);
    rules.push_back(text);
  }
  for (const UnitMapping& r : unit_mappings) {
    std::snprintf(text, sizeof text, "%d,%d=>%d,%d", r.from_high, r.from_low, r.to_high, r.to_low);
    rules.push_back(text);
  }
  return rules;
}

// The name comes from the running test, so tests do not share a file, while a second call in one
// test replaces the first content. Binary mode keeps \r\n and 0 bytes as given. The stream is a
// temporary, so the file is flushed and closed before the path is returned.
std::string write_map(const std::string& content) {
  const std::string path = testing::TempDir() + "map_" +
                           testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

class MapFile : public testing::Test {
 protected:
  void SetUp() override { clear_mappings(); }
  void TearDown() override { clear_mappings(); }
};

struct LineCase {
  const char* line;
  const char* rule;  // null when the line is passed over
};

TEST_F(MapFile, EachLineIsAPairRuleAUnitRuleOrNothing) {
  // Blanks may stand before a number but not before a comma or the arrow, and a sign must touch
  // its digits. Text after the last number is ignored. Numbers have the range of a signed 32-bit
  // integer: 2147483647 is read, 2147483648 makes the whole line pass over.
  const LineCase cases[] = {
      {"0,65=>0,97;\n", "0,65=>0,97"},
      {"0,195,0,169=>0,233;\n", "0,195,0,169=>0,233"},
      {"  0, 65=> 0,\t97;", "0,65=>0,97"},
      {"0,65=>0,97", "0,65=>0,97"},
      {"0,65=>0,97 # comment", "0,65=>0,97"},
      {"0,65=>0,97;1,1=>1,1;", "0,65=>0,97"},
      {"+0,+65=>-1,-2;", "0,65=>-1,-2"},
      {"0,65=>0,97\r\n", "0,65=>0,97"},
      {"\n0,65=>0,97", "0,65=>0,97"},
      {"0 ,65=>0,97;", nullptr},
      {"0,65 =>0,97;", nullptr},
      {"0,65= >0,97;", nullptr},
      {"0,65=0,97;", nullptr},
      {"0,195,0,169=>0;", nullptr},
      {"0,195,0=>0,233;", nullptr},
      {"0,65=>0;", nullptr},
      {"0x0,65=>0,97;", nullptr},
      {"# 0,65=>0,97;", nullptr},
      {"\xEF\xBB\xBF"
       "0,65=>0,97;",
       nullptr},
      {"", nullptr},
      {"   \n", nullptr},
      {"2147483647,0=>0,0;", "2147483647,0=>0,0"},
      {"-2147483648,0=>0,0;", "-2147483648,0=>0,0"},
      {"2147483648,0=>0,0;", nullptr},
      {"0,0,0,0=>99999999999,0;", nullptr},
      {"- 1,0=>0,0;", nullptr},
  };
  for (const LineCase& test : cases) {
    clear_mappings();
    const bool read = read_map_line(test.line);
    EXPECT_EQ(read, test.rule != nullptr) << test.line;
    const std::vector<std::string> expected =
        test.rule == nullptr ? std::vector<std::string>{} : std::vector<std::string>{test.rule};
    EXPECT_EQ(loaded_rules(), expected) << test.line;
  }
}

TEST_F(MapFile, ReadsRulesInFileOrderAndCountsThem) {
  // The junk line is left out of the count, and the repeated source is kept as a second rule,
  // which gives 4.
  const std::string path = write_map(
      "0,65=>0,97;\n"
      "junk\n"
      "0,195,0,169=>0,233;\n"
      "0,66=>0,98;\n"
      "0,195,0,169=>0,234;");  // a last line without a line feed
  EXPECT_EQ(read_map_file(path.c_str()), 4);
  EXPECT_EQ(loaded_rules(), (std::vector<std::string>{"0,195,0,169=>0,233", "0,195,0,169=>0,234",
                                                      "0,65=>0,97", "0,66=>0,98"}));
}

TEST_F(MapFile, ALongLineReachesTheReaderInPiecesOf1023) {
  // The first piece holds a rule; the second piece starts with one; a third
  // rule is cut by the boundary of the second and third piece.
  std::string line = "0,65=>0,97;";
  // The rule has 11 characters, so 1012 spaces fill the first piece to exactly 1023.
  line += std::string(1023 - line.size(), ' ');
  line += "0,66=>0,98;";
  // The text has 1034 characters here; 1007 more bring it to 2041. The five characters "0,67="
  // then end the second piece and ">0,99;" begins the third, so neither holds a whole rule.
  line += std::string(2046 - line.size() - 5, 'x');
  line += "0,67=>0,99;\n";
  const std::string path = write_map(line);
  EXPECT_EQ(read_map_file(path.c_str()), 2);
  EXPECT_EQ(loaded_rules(), (std::vector<std::string>{"0,65=>0,97", "0,66=>0,98"}));
}

TEST_F(MapFile, AMissingFileIsReportedAndGivesNoRules) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_map_file(""), 0);
  EXPECT_EQ(read_map_file("/nonexistent/map.txt"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot open file: \nCannot open file: /nonexistent/map.txt\n");
  EXPECT_TRUE(loaded_rules().empty());
}

TEST_F(MapFile, ADirectoryIsReportedLikeAMissingFile) {
  testing::internal::CaptureStderr();
  // On Linux a directory can be opened for reading and fails only when read, so this takes another
  // way to the message than a missing path.
  std::string directory = testing::TempDir();
  EXPECT_EQ(read_map_file(directory.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open file: " + directory + "\n");
}

TEST_F(MapFile, TheMessageShowsControlsOfThePathAsQuestionMarks) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(
      read_map_file("/nonexistent/\x1b]0;T\x07\x01\x1f\x7f caf\xc3\xa9\tx\xc2\x9b\xe2\x80\xae"), 0);
  // A control character gives one question mark however many bytes encode it: the two bytes of
  // U+009B and the three of U+202E become one each. The two bytes of the accented letter pass
  // unchanged.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot open file: /nonexistent/?]0;T???? caf\xc3\xa9?x??\n");
}

// The same bytes read from a file and from memory give the same rules.
TEST_F(MapFile, TextInMemoryReadsAsTheSameFileDoes) {
  std::string long_line = "0,65=>0,97;";
  long_line += std::string(1023 - long_line.size(), ' ');
  long_line += "0,66=>0,98;";
  long_line += std::string(2046 - long_line.size() - 5, 'x');
  long_line += "0,67=>0,99;\n";
  // A line ends, for the rules, at a 0 byte.
  const char with_nul[] =
      "0,65=>0,97;\0"
      "0,66=>0,98;\n0,67=>0,99;\n";
  // The text with the 0 byte needs its explicit length, since a string made from the bare pointer
  // would end at that byte. The 1022 spaces and their line feed fill one piece exactly, so the
  // next rule starts a new piece.
  const std::string cases[] = {
      long_line,
      "0,65=>0,97;\n0,195,0,169=>0,233;",  // no line feed at the end
      "0,65=>0,97;\r\n\r\n0,66=>0,98;\r\n",
      std::string(with_nul, sizeof with_nul - 1),
      std::string(1022, ' ') + "\n0,65=>0,97;",
      // A rule right at a piece boundary, and one a unit before it.
      std::string(1023, 'x') + "0,65=>0,97;",
      std::string(1022, 'x') + "0,65=>0,97;",
      "",
  };
  for (const std::string& text : cases) {
    clear_mappings();
    const std::string path = write_map(text);
    const std::int32_t from_file = read_map_file(path.c_str());
    const std::vector<std::string> file_rules = loaded_rules();
    // Without this the rules from memory would be added to those from the file.
    clear_mappings();
    const std::int32_t from_memory =
        read_map_text(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EXPECT_EQ(from_memory, from_file) << text.substr(0, 40);
    EXPECT_EQ(loaded_rules(), file_rules) << text.substr(0, 40);
  }
}

TEST_F(MapFile, ListsPairRulesFirstWithHexadecimalInTwosComplement) {
  read_map_line("0,65=>0,97;");
  read_map_line("0,195,0,169=>0,233;");
  // The negative number shows as its 32 bits, ffffffff, and 300 as 12c, wider than a byte.
  read_map_line("-1,256=>1,300;");
  testing::internal::CaptureStdout();
  print_mapping_table();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "1: dec 0,195,0,169 -> 0,233 hex x0,xc3,x0,xa9 -> x0,xe9\n"
            "2: dec 0,65 -> 0,97 hex x0,x41 -> x0,x61\n"
            "3: dec -1,256 -> 1,300 hex xffffffff,x100 -> x1,x12c\n"
            "============================\n");
}

TEST_F(MapFile, EmptyListsListOnlyTheSeparator) {
  testing::internal::CaptureStdout();
  print_mapping_table();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "============================\n");
}

}  // namespace
