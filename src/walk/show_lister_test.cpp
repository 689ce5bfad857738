/*
 * Compares the lister's captured standard output, byte for byte in most tests, with the expected
 * text, over directories built in a fake platform. SetUp resets the settings and the fake, which
 * are shared between tests, and makes an empty C:/data; a test then adds entries, picks a width
 * and calls show or rows. show also keeps the return value in result for the tests that check it.
 */
#include "walk/show_lister.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "cli/driver.h"
#include "platform/fake_platform.h"
#include "platform/platform.h"
#include "run/settings.h"

namespace {

class ShowLister : public testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    // Code page 65001 is UTF-8, hence the multi-byte sequences in the expected names.
    settings.console_code_page = 65001;
    fake_reset();
    fake_add_directory(u"C:/data");
  }
  // Holds for the failing listings as well: whichever way show_directory returns, it must have
  // closed its search.
  void TearDown() override { EXPECT_EQ(fake.open_searches, 0); }

  static void width(std::int32_t console_width) {
    settings.console_width = console_width;
    derive_show_layout(&settings);
  }

  std::string show(const char16_t* directory = u"C:/data") {
    testing::internal::CaptureStdout();
    result = show_directory(directory);
    return testing::internal::GetCapturedStdout();
  }

  static std::string rows(const std::u16string& name) {
    testing::internal::CaptureStdout();
    print_name_rows(name.c_str(), std::int32_t(name.size()));
    return testing::internal::GetCapturedStdout();
  }

  // Neither 0 nor -1, so a test that reads it without a listing cannot pass by chance.
  std::int32_t result = 99;
};

TEST_F(ShowLister, PrintsTheWorkedExample) {
  fake_add_file(u"C:/data", u"caf\u00C3\u00A9");
  settings.verbosity = 2;
  settings.show_indexes = 1;
  // The row label takes 7 characters and a cell 8, so 31 has room for 7 + 3 * 8, three units per
  // row. The five units of the name therefore need two rows.
  width(31);
  EXPECT_EQ(show(),
            "C:/data ...\n"
            "===============================\n"
            "TYPE: File \n"
            "LEN : 5 \n"
            "NAME: caf\xC3\x83\xC2\xA9 \n"
            "INDX-1:01    c|02    a|03    f|\n"
            "CODE-1:  0, 99|  0, 97|  0,102|\n"
            "HEXA-1:x00,x63|x00,x61|x00,x66|\n"
            "CHAR-1:___,c  |___,a  |___,f  |\n"
            "INDX-2:04    \xC3\x83|05    \xC2\xA9|\n"
            "CODE-2:  0,195|  0,169|\n"
            "HEXA-2:x00,xc3|x00,xa9|\n"
            "CHAR-2:___,___|___,___|\n");
  EXPECT_EQ(result, 0);
}

TEST_F(ShowLister, QuietListingHasOnlyCodeAndCharacterRows) {
  fake_add_file(u"C:/data", u"caf\u00C3\u00A9");
  width(31);
  EXPECT_EQ(show(),
            "===============================\n"
            "TYPE: File \n"
            "NAME: caf\xC3\x83\xC2\xA9 \n"
            "CODE-1:  0, 99|  0, 97|  0,102|\n"
            "CHAR-1:___,c  |___,a  |___,f  |\n"
            "CODE-2:  0,195|  0,169|\n"
            "CHAR-2:___,___|___,___|\n");
}

TEST_F(ShowLister, LeavesOutDotsAndDevicesAndDoesNotDescend) {
  fake_add_directory(u"C:/data/sub");
  fake_add_file(u"C:/data/sub", u"inner");
  fake_add_file(u"C:/data", u"dev", attribute_device);
  width(15);
  EXPECT_EQ(show(),
            "===============\n"
            "TYPE: Directory \n"
            "NAME: sub \n"
            "CODE-1:  0,115|\nCHAR-1:___,s  |\n"
            "CODE-2:  0,117|\nCHAR-2:___,u  |\n"
            "CODE-3:  0, 98|\nCHAR-3:___,b  |\n");
  // A single open and close show that sub was listed but not entered.
  EXPECT_EQ(fake.log, (std::vector<std::string>{"open C:/data", "close C:/data"}));
}

TEST_F(ShowLister, OnlyDotsPrintNothing) {
  EXPECT_EQ(show(), "");
  EXPECT_EQ(result, 0);
}

TEST_F(ShowLister, AnUnreadableDirectoryGivesTheErrorLine) {
  settings.verbosity = 1;
  EXPECT_EQ(show(u"C:/none"), "C:/none ...\nError, reading directory: C:/none\n");
  EXPECT_EQ(result, -1);
}

TEST_F(ShowLister, AReadErrorMidwayEndsTheListingWithTheErrorLine) {
  fake_add_file(u"C:/data", u"A");
  fake_add_file(u"C:/data", u"B");
  // Opening the search yields "." itself, so the third call for a next entry is the one that would
  // have given B.
  fake.failures.push_back({FakeOperation::next, 3, EIO});  // after ".", ".." and A
  width(15);
  EXPECT_EQ(show(),
            "===============\nTYPE: File \nNAME: A \nCODE-1:  0, 65|\nCHAR-1:___,A  |\n"
            "Error, reading directory: C:/data\n");
  EXPECT_EQ(result, -1);
}

TEST_F(ShowLister, NoColumnsMeansOneUnitPerRowAndAnEmptySeparator) {
  fake_add_file(u"C:/data", u"AB");
  // A negative width leaves no columns, and print_name_rows then falls back to one unit per row.
  width(-1);
  EXPECT_EQ(show(),
            "\nTYPE: File \nNAME: AB \n"
            "CODE-1:  0, 65|\nCHAR-1:___,A  |\n"
            "CODE-2:  0, 66|\nCHAR-2:___,B  |\n");
}

TEST_F(ShowLister, CellsShowBothBytesOfEachUnit) {
  settings.columns = 4;
  settings.verbosity = 2;
  settings.show_indexes = 1;
  // U+4142 splits into 65 and 66, the letters A and B. The emoji is the pair D83D DE00, which four
  // columns cut across two rows; its halves cannot be encoded alone and appear as the replacement
  // character. The space counts as printable and stays blank, while the escape character becomes a
  // question mark.
  EXPECT_EQ(rows(u"\u4142 \u001B\U0001F600"),
            "INDX-1:01    \xE4\x85\x82|02     |03    ?|04    \xEF\xBF\xBD|\n"
            "CODE-1: 65, 66|  0, 32|  0, 27|216, 61|\n"
            "HEXA-1:x41,x42|x00,x20|x00,x1b|xd8,x3d|\n"
            "CHAR-1:A  ,B  |___,   |___,___|___,=  |\n"
            "INDX-2:05    \xEF\xBF\xBD|\n"
            "CODE-2:222,  0|\n"
            "HEXA-2:xde,x00|\n"
            "CHAR-2:___,___|\n");
}

TEST_F(ShowLister, IndexesCountAcrossTheWholeName) {
  settings.columns = 60;
  settings.show_indexes = 1;
  // At 60 units per row the second row starts with unit 61; number 101 takes three digits and
  // widens its cell instead of being cut.
  const std::string output = rows(std::u16string(101, u'x'));
  EXPECT_NE(output.find("INDX-2:61    x|"), std::string::npos);
  EXPECT_NE(output.find("|101    x|\n"), std::string::npos);
}

}  // namespace
