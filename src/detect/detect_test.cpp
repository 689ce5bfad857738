/*
 * Runs the detect command on an in-memory directory tree and compares the report it prints with
 * expected text. The tests share one fixture, which sets up the run state, the fake platform and
 * an empty "top", and whose helper returns what a scan of "top" wrote to standard output. A test
 * first sets its options and adds its entries, then runs the scan, since the report reflects the
 * tree as it stands at the call. Table-driven tests set the fixture up again for each case. The
 * last test checks shell quoting by itself, with no directory tree.
 */
#include "detect/detect.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake_platform.h"
#include "platform/platform.h"
#include "run/settings.h"

namespace {

class Detect : public testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    // Code page 65001 is UTF-8, so names beyond ASCII can be expected in the output as they are.
    // It is set after the reset, and a test that needs another code page must set it after SetUp.
    settings.console_code_page = 65001;
    fake_reset();
    fake_add_directory(u"top");
  }
  void TearDown() override { EXPECT_EQ(fake.open_searches, 0) << "a search was left open"; }

  std::string detect() {
    testing::internal::CaptureStdout();
    detect_directory(u"top");
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Detect, ReportsKindsBestFirstThenTheCommandAndTheNamesLeft) {
  settings.recursive = 1;
  // A UTF-8 "é" is the bytes C3 A9, which cp1252 reads as "Ã" and "©".
  fake_add_file(u"top", u"cafÃ©");
  fake_add_file(u"top", u"MÃ¼nchen");
  fake_add_file(u"top", u"plain.txt");
  fake_add_file(u"top", u"caf\ufffd");
  fake_add_file(u"top", u"Cafe\u0301");
  fake_add_directory(u"top/sub");
  fake_add_file(u"top/sub", u"Ã…ngstrÃ¶m");
  const std::string out = detect();
  // The seven names include "sub" itself; all but "plain.txt" and "sub" go beyond ASCII. Searching
  // backwards from position 0 matches only at the very start, so nothing may be printed before
  // this line.
  EXPECT_EQ(out.rfind("Looked at 7 names in 2 directories; 5 hold characters beyond ASCII.\n", 0),
            0u)
      << out;
  // The kind leads, with the kinds that repair its names as well; the
  // commoner misreading of the two is the one named.
  EXPECT_NE(out.find("\nNames to repair, by the kind that repairs them:\n utf8-as-cp1252 (or "
                     "utf8-as-cp1254): 3 names\n   \"cafÃ©\" -> \"café\"\n   \"MÃ¼nchen\" -> "
                     "\"München\"\n   \"Ã…ngstrÃ¶m\" -> \"Ångström\"\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nTo repair them with that kind, check a dry run, then run it without -d:\n"
                     " glyphmend fix -r -d -recode=utf8-as-cp1252 'top'\n"),
            std::string::npos)
      << out;
  // EF BF BD is U+FFFD in UTF-8. Names left over are listed with their directory, unlike the
  // repaired names above, which stand alone.
  EXPECT_NE(
      out.find("\nNames that look broken but that no kind repairs: 1\n \"top/caf\xEF\xBF\xBD\"\n"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("\nDecomposed (NFD) names: 1. To compose them, check a dry run of:\n"
                     " glyphmend fix -r -d -map=nfd-to-nfc 'top'\n \"top/Cafe\xCC\x81\"\n"),
            std::string::npos)
      << out;
  // The fake logs the calls made on it; no line may start with "rename", as detect must only look.
  for (const std::string& line : fake.log)
    EXPECT_EQ(line.rfind("rename", 0), std::string::npos) << line;
}

TEST_F(Detect, WithoutRecursionLooksAtTheTopDirectoryOnly) {
  fake_add_file(u"top", u"cafÃ©");
  fake_add_directory(u"top/sub");
  fake_add_file(u"top/sub", u"MÃ¼nchen");
  const std::string out = detect();
  // The two names are the broken file and "sub", which counts as an entry of "top" although
  // nothing inside it is read.
  EXPECT_NE(out.find("Looked at 2 names in 1 directory;"), std::string::npos) << out;
  EXPECT_NE(out.find(" glyphmend fix -d -recode=utf8-as-cp1252 'top'\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("München"), std::string::npos) << out;
}

// One kind is suggested only where a run of it repairs the names that the
// folders' covers repair as they do: a name broken twice, whose second layer
// reads as letters ("Ĺľ"), keeps that layer under the kind alone, and takes
// -recode=auto, in any folder that the run walks; so does a name that the
// cover leaves alone as ambiguous ("WĂśrterbuch", "WÜrterbuch" by the kind
// and "Wörterbuch" by utf8-as-iso-8859-2), which the kind alone would
// rename.
TEST_F(Detect, SuggestsTheKindOnlyWhereItRepairsTheNamesAsTheCoverDoes) {
  // Broken twice through cp1250: C4 B9 C4 BE reads back as "Ĺľ", whose own bytes C5 BE read back
  // as "ž". One pass therefore stops at "Ĺľena hoda", and only a second gives "žena hoda".
  const std::u16string twice = u"\u00c4\u0105\u00c4\u013eena hoda";
  struct Case {
    std::u16string top_name;
    std::u16string sub_name;
    bool recursive;
    std::string option;
  };
  // Cases that differ only in the recursive flag show that a name in "sub" sways the suggestion
  // only when the run would walk there. "Ăś" is ambiguous because "ś" is 9C in cp1250 but B6 in
  // iso-8859-2: C3 9C is "Ü", C3 B6 is "ö".
  const Case cases[] = {
      {u"poslovna", u"\u0139\u02c7kola", true, "-recode=utf8-as-cp1250"},
      {twice, u"\u0139\u02c7kola", true, "-recode=auto"},
      {u"poslovna", twice, true, "-recode=auto"},
      {u"poslovna", twice, false, "-recode=utf8-as-cp1250"},
      {u"W\u0102\u015brterbuch", u"\u0139\u02c7kola", true, "-recode=auto"},
      {u"poslovna", u"W\u0102\u015brterbuch", true, "-recode=auto"},
      {u"poslovna", u"W\u0102\u015brterbuch", false, "-recode=utf8-as-cp1250"},
  };
  for (const Case& test : cases) {
    // The framework calls SetUp once per test, so the loop calls it again to start each case from
    // a new tree. Settings must follow it, because it resets them.
    SetUp();
    settings.recursive = test.recursive ? 1 : 0;
    fake_add_file(u"top", test.top_name);
    // Repairs to "Košice 2019.jpg", so "top" has a name for the kind to repair even where the
    // case's own name there is plain ASCII.
    fake_add_file(u"top", u"Ko\u0139\u02c7ice 2019.jpg");
    fake_add_directory(u"top/sub");
    fake_add_file(u"top/sub", test.sub_name);
    const std::string out = detect();
    const std::string command =
        std::string(test.recursive ? " glyphmend fix -r -d " : " glyphmend fix -d ") + test.option +
        " 'top'\n";
    EXPECT_NE(out.find(command), std::string::npos) << command << out;
  }
}

TEST_F(Detect, SaysSoWhenNoKindRepairsAndWhenTheDirectoryCannotBeRead) {
  fake_add_file(u"top", u"café");
  fake_add_file(u"top", u"Привет");
  EXPECT_NE(detect().find("\nNo kind repairs any name.\n"), std::string::npos);
  // The directory vanishes between the two scans. The error is expected in the captured standard
  // output, ahead of a summary that counts nothing.
  fake.directories.erase(u"top");
  const std::string out = detect();
  EXPECT_EQ(out.rfind("Error, reading directory: top\nLooked at 0 names in 0 directories;", 0), 0u)
      << out;
}

TEST_F(Detect, NamesPrintWithTheirControlsFiltered) {
  // The escape character turns into "?", which leaves "[2J" as harmless text instead of a
  // clear-screen sequence. U+FFFD gets the name into the broken list.
  fake_add_file(u"top", u"x\u001b[2Jcaf\ufffd");
  EXPECT_NE(detect().find(" \"top/x?[2Jcaf\xEF\xBF\xBD\"\n"), std::string::npos);
}

// The directory of the suggested command is pasted into a shell: in single
// quotes, and only where the console shows it as it is; else the directory
// given, relative to the working directory, or a line that says that its
// name cannot be typed.
TEST_F(Detect, TheCommandNamesTheDirectorySoThatItCanBePasted) {
  const std::string untypable =
      "DIRECTORY (the directory given, whose name cannot be typed as the console shows it)\n";
  struct Case {
    std::u16string directory;
    std::u16string working_directory;
    std::int32_t code_page;
    std::string argument;
  };
  const Case cases[] = {
      {u"top", u"/fake/work", 65001, "'top'\n"},
      {u"it's $(x) `y` *", u"/fake/work", 65001, "'it'\\''s $(x) `y` *'\n"},
      {u"caf\u00e9", u"/fake/work", 65001, "'caf\u00e9'\n"},
      {u"caf\u00e9", u"/fake/work", 1252, "'caf\u00e9'\n"},
      {u"\u041f\u0440\u0438", u"/fake/work", 1252, untypable},
      {u"x\u001by", u"/fake/work", 65001, untypable},
      {u"x\u202ey", u"/fake/work", 65001, untypable},
      {std::u16string(u"caf") + char16_t(0xDCE9), u"/fake/work", 65001, untypable},
      {u"caf\ufffd", u"/fake/work", 65001, untypable},
      {u"\u2190", u"/fake/work", 437, untypable},
      {u"/w\u0001rk/top", u"/w\u0001rk", 65001, "'top'\n"},
      {u"/w\u0001rk", u"/w\u0001rk", 65001, "'.'\n"},
      {u"/w\u0001rk/top", u"/w\u0001rk/a/b", 65001, "'../../top'\n"},
      {u"/w\u0001rk//top/", u"/w\u0001rk", 65001, "'top'\n"},
      {u"/w\u0001rk/../w\u0001rk/top", u"/w\u0001rk", 65001, untypable},
      {u"/w\u0001rk/t\u0001p", u"/w\u0001rk", 65001, untypable},
      {u"/w\u0001rk/top", u"/other", 65001, untypable},
      {std::u16string(600, u'd'), u"/fake/work", 65001, untypable},
  };
  for (const Case& test : cases) {
    SetUp();
    settings.console_code_page = test.code_page;
    fake.working_directory = test.working_directory;
    fake_add_directory(test.directory);
    // One misread name and one decomposed name make the report print both suggested commands, so
    // both are checked for the same argument.
    fake_add_file(test.directory, u"caf\u00c3\u00a9");
    fake_add_file(test.directory, u"Cafe\u0301");
    testing::internal::CaptureStdout();
    detect_directory(test.directory.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" glyphmend fix -d -recode=utf8-as-cp1252 " + test.argument),
              std::string::npos)
        << test.argument << out;
    EXPECT_NE(out.find(" glyphmend fix -d -map=nfd-to-nfc " + test.argument), std::string::npos)
        << test.argument << out;
  }
}

TEST(QuoteForShell, NothingInTheQuotesIsTakenForAnythingButItself) {
  struct Case {
    std::u16string path;
    PastingShell shell;
    std::u16string word;
  };
  // In a POSIX shell "it's" closes the quotes, adds an escaped quote and opens them again. The
  // curly quote is doubled for PowerShell but left single for POSIX, where it is an ordinary
  // character.
  const Case cases[] = {
      {u"my photos", PastingShell::posix, u"'my photos'"},
      {u"it's", PastingShell::posix, u"'it'\\''s'"},
      {u"-d", PastingShell::posix, u"'./-d'"},
      {u"%WINDIR%", PastingShell::powershell, u"'%WINDIR%'"},
      {u"$(x) `y` ^! \"", PastingShell::powershell, u"'$(x) `y` ^! \"'"},
      {u"it's \u2018a\u2019 \u201ab\u201b", PastingShell::powershell,
       u"'it''s \u2018\u2018a\u2019\u2019 \u201a\u201ab\u201b\u201b'"},
      {u"\u2018x", PastingShell::posix, u"'\u2018x'"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(quote_for_shell(test.path.c_str(), test.shell), test.word);
}

}  // namespace
