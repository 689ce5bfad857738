/*
 * Checks which outcome a command line ends with, what it leaves in the settings and texts, and
 * what the error messages say. Most tests go through scan(), which runs scan_arguments on fresh
 * settings and returns copies that outlive the arguments. Tests of messages build a ScanResult by
 * hand and compare the captured standard error. The fake platform decides which code pages can be
 * converted to, so a test that changes it has to reset it.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "platform/fake_platform.h"

#include <string>
#include <vector>

namespace {

// Keeps the operands as strings of its own, because the pointers in texts lead into arguments that
// are gone once scan() returns.
struct Scan {
  ScanResult result;
  Settings settings;
  ArgumentTexts texts;
  std::vector<std::string> operands;
};

// Puts a program name in front, since scan_arguments starts at argv[1]. The result's argument is
// lost on the way: it becomes "kept" for an unknown switch and null otherwise, so a test that
// needs the real text has to call scan_arguments itself.
Scan scan(std::vector<std::string> arguments) {
  std::vector<const char*> argv = {"glyphmend"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  Scan out{};
  out.settings = Settings{};
  out.texts = ArgumentTexts{};
  out.result = scan_arguments(int(argv.size()), argv.data(), &out.settings, &out.texts);
  if (out.result.argument != nullptr) {
    // The arguments die with this call; keep the test from pointing into them.
    out.result.argument = out.result.outcome == ScanOutcome::unknown_switch ? "kept" : nullptr;
  }
  // Copied while the arguments are still alive, then cleared so that no dangling pointer leaves
  // with the result.
  out.operands.assign(out.texts.operands.begin(), out.texts.operands.end());
  out.texts.operands.clear();
  return out;
}

struct OutcomeCase {
  std::vector<std::string> arguments;
  ScanOutcome outcome;
};

// The first argument that ends the scan decides: "-help -X" is help, "-X -h" is an unknown switch.
// The near misses fix the spelling rules: case counts, "-ccpx=1" is a -ccp without its sign, and
// empty arguments are positional and count towards the limit of two.
TEST(ScanArguments, EndsWithTheOutcomeOfTheFirstDecisiveArgument) {
  const OutcomeCase cases[] = {
      {{"show", "."}, ScanOutcome::run},
      {{"-h"}, ScanOutcome::help},
      {{"-help", "-X"}, ScanOutcome::help},
      {{"-X", "-h"}, ScanOutcome::unknown_switch},
      {{"fix", "-version"}, ScanOutcome::version},
      {{"--help", "-X"}, ScanOutcome::full_help},
      {{"show", "--list"}, ScanOutcome::list},
      {{"--list", "-X"}, ScanOutcome::list},
      {{"--List"}, ScanOutcome::unknown_switch},
      {{"--list=kinds"}, ScanOutcome::unknown_switch},
      {{"-list"}, ScanOutcome::unknown_switch},
      {{"show", "--version"}, ScanOutcome::version},
      {{"-V"}, ScanOutcome::unknown_switch},
      {{"--h"}, ScanOutcome::unknown_switch},
      {{"--Help"}, ScanOutcome::unknown_switch},
      {{"---help"}, ScanOutcome::unknown_switch},
      {{"--version=1"}, ScanOutcome::unknown_switch},
      {{"-Progress"}, ScanOutcome::unknown_switch},
      {{"-"}, ScanOutcome::unknown_switch},
      {{"-ccp"}, ScanOutcome::code_page_without_sign},
      {{"-ccpx=1"}, ScanOutcome::code_page_without_sign},
      {{"-map"}, ScanOutcome::map_without_sign},
      {{"-mapfile=x"}, ScanOutcome::map_without_sign},
      {{"-width"}, ScanOutcome::width_without_sign},
      {{"-widthy"}, ScanOutcome::width_without_sign},
      {{"-wid=3"}, ScanOutcome::unknown_switch},
      {{"a", "b", "c"}, ScanOutcome::too_many_parameters},
      {{"help", "b", "c"}, ScanOutcome::too_many_parameters},
      {{"help", "b"}, ScanOutcome::run},
      {{"", ""}, ScanOutcome::run},
      {{"", "", ""}, ScanOutcome::too_many_parameters},
  };
  for (const OutcomeCase& test : cases) {
    // The brackets keep empty arguments visible in a failure message: two of them show as [][].
    std::string shown;
    for (const std::string& argument : test.arguments)
      shown += "[" + argument + "]";
    EXPECT_EQ(scan(test.arguments).result.outcome, test.outcome) << shown;
  }
}

TEST(ScanArguments, SwitchesSetTheirFieldsAndTheLastOneWins) {
  // -vv stands before -v, so the expected verbosity of 1 shows that the later flag replaces the
  // earlier one rather than the higher one winning.
  Scan result = scan({"-vv", "-v", "-i", "-d", "-r", "-dots", "-progress", "fix", "dir"});
  EXPECT_EQ(result.settings.verbosity, 1);
  EXPECT_EQ(result.settings.show_indexes, 1);
  EXPECT_EQ(result.settings.apply_changes, 0);
  EXPECT_EQ(result.settings.recursive, 1);
  EXPECT_EQ(result.settings.progress_dots, 1);
  EXPECT_EQ(result.settings.progress_line, progress_on);
  // Without a switch the progress line has a third state, which neither -progress nor
  // -progress=off sets.
  EXPECT_EQ(scan({"fix"}).settings.progress_line, progress_on_terminal);
  EXPECT_EQ(scan({"-progress", "-progress=off"}).settings.progress_line, progress_off);
  EXPECT_EQ(scan({"-progress=off", "-progress"}).settings.progress_line, progress_on);
  EXPECT_EQ(scan({"-progress=on"}).result.outcome, ScanOutcome::unknown_switch);
  EXPECT_STREQ(result.texts.command_word, "fix");
  EXPECT_STREQ(result.texts.directory_text, "dir");
  EXPECT_EQ(scan({"-v", "-vv"}).settings.verbosity, 2);
  EXPECT_STREQ(scan({"show"}).texts.directory_text, ".");
}

// width is the setting after the scan, so a refused number shows as the default.
struct NumberCase {
  std::string argument;
  std::int32_t width;
};

TEST(ScanArguments, WidthTakesTheLeadingNumberOrNothing) {
  // 80 is the width that fresh settings hold, so it marks the values that were ignored. "0x40"
  // reads as 0 and stops at the "x", while "- 5" has no digit right after its sign. Both ends of
  // the 32-bit range are tried with their neighbours outside it; the lowest is written as a
  // subtraction because 2147483648 does not fit an int.
  const NumberCase cases[] = {
      {"-width=90", 90},
      {"-width=90cols", 90},
      {"-width= 42", 42},
      {"-width=0x40", 0},
      {"-width=-9", -9},
      {"-width=+12", 12},
      {"-width=", 80},
      {"-width=abc", 80},
      {"-width=2147483647", 2147483647},
      {"-width=2147483648", 80},
      {"-width=-2147483648", -2147483647 - 1},
      {"-width=-2147483649", 80},
      {"-width=99999999999999999999", 80},
      {"-width=- 5", 80},
  };
  for (const NumberCase& test : cases) {
    EXPECT_EQ(scan({test.argument}).settings.console_width, test.width) << test.argument;
  }
}

TEST(ScanArguments, CodePageIsGivenOnlyByANumber) {
  Scan given = scan({"-ccp=852"});
  EXPECT_EQ(given.settings.console_code_page, 852);
  EXPECT_EQ(given.settings.code_page_given, 1);
  // Neither the empty value nor "x" is a number, so the 852 given before them stays.
  Scan empty = scan({"-ccp=852", "-ccp=", "-ccp=x"});
  EXPECT_EQ(empty.settings.console_code_page, 852);
  Scan none = scan({"-ccp=x"});
  EXPECT_EQ(none.settings.code_page_given, 0);
  EXPECT_EQ(none.settings.console_code_page, 0);
}

TEST(ScanArguments, ACodePageThatCannotBeConvertedToEndsTheScanWhereItStands) {
  fake_reset();
  // can_convert_to_code_page refuses these pages from here on, until the reset at the end of the
  // test.
  fake.unconvertible_code_pages = {99999, 0, -5};
  struct Case {
    std::vector<std::string> arguments;
    ScanOutcome outcome;
    std::int32_t code_page;
  };
  // code_page means two things: for an unsupported page the one in the result, for a run the one
  // left in the settings. In the other cases it is not compared. "-5x" shows that the number is
  // read up to the "x" and then refused as -5.
  const Case cases[] = {
      {{"-ccp=99999"}, ScanOutcome::code_page_unsupported, 99999},
      {{"-ccp=0"}, ScanOutcome::code_page_unsupported, 0},
      {{"show", "-ccp=-5x", "-h"}, ScanOutcome::code_page_unsupported, -5},
      {{"-ccp=99999", "-ccp=852"}, ScanOutcome::code_page_unsupported, 99999},
      {{"-h", "-ccp=99999"}, ScanOutcome::help, 0},
      {{"-X", "-ccp=99999"}, ScanOutcome::unknown_switch, 0},
      {{"-ccp=852", "-ccp=", "-ccp=x"}, ScanOutcome::run, 852},
  };
  for (const Case& test : cases) {
    const Scan result = scan(test.arguments);
    EXPECT_EQ(result.result.outcome, test.outcome) << test.arguments[0];
    if (test.outcome == ScanOutcome::code_page_unsupported) {
      EXPECT_EQ(result.result.code_page, test.code_page) << test.arguments[0];
    }
    if (test.outcome == ScanOutcome::run) {
      EXPECT_EQ(result.settings.console_code_page, test.code_page) << test.arguments[0];
    }
  }
  // The fake is shared, so without this the refused pages would carry over into later tests.
  fake_reset();
}

TEST(ScanArguments, AnUnsupportedCodePageHasAMessageOfItsOwn) {
  testing::internal::CaptureStderr();
  // The number in the message comes from the third field, not from the text of the argument.
  print_scan_error({ScanOutcome::code_page_unsupported, "-ccp=20127", 20127});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, Console codepage not supported: 20127\n");
}

TEST(ScanArguments, LongTextsAreCutAndTerminated) {
  // 600 is over both limits: the two positional texts keep 510 bytes, the map path 511, not
  // counting "-map=" itself.
  const std::string long_text(600, 'a');
  Scan result = scan({long_text, long_text, "-map=" + long_text});
  EXPECT_EQ(std::string(result.texts.command_word), std::string(510, 'a'));
  EXPECT_EQ(std::string(result.texts.directory_text), std::string(510, 'a'));
  EXPECT_EQ(std::string(result.texts.map_path), std::string(511, 'a'));
  EXPECT_STREQ(scan({"-map="}).texts.map_path, "");
  EXPECT_STREQ(scan({"-map=a=b"}).texts.map_path, "a=b");
}

TEST(ScanArguments, KeepGoingAndTheJournal) {
  Scan result = scan({"fix", "-k", "-log=run.jsonl"});
  EXPECT_EQ(result.result.outcome, ScanOutcome::run);
  EXPECT_EQ(result.settings.keep_going, 1);
  EXPECT_TRUE(result.texts.log_given);
  EXPECT_STREQ(result.texts.log_path, "run.jsonl");
  Scan none = scan({"fix"});
  EXPECT_EQ(none.settings.keep_going, 0);
  EXPECT_FALSE(none.texts.log_given);
  // An empty name is still a journal asked for, which cannot be created.
  Scan empty = scan({"-log="});
  EXPECT_TRUE(empty.texts.log_given);
  EXPECT_STREQ(empty.texts.log_path, "");
  // A path that does not fit is refused, never cut into another name.
  EXPECT_EQ(std::string(scan({"-log=" + std::string(511, 'j')}).texts.log_path),
            std::string(511, 'j'));
  // 512 is the first length that is refused. The unknown "-X" behind it is not reached, so the
  // outcome is still that of the path.
  for (size_t length : {512, 600}) {
    const Scan long_path = scan({"fix", "-log=" + std::string(length, 'j'), "-X"});
    EXPECT_EQ(long_path.result.outcome, ScanOutcome::log_path_too_long) << length;
    EXPECT_FALSE(long_path.texts.log_given);
  }
  // Anything else that begins with -log or -k is unknown, as it always was.
  for (const char* argument : {"-log", "-logfile=x", "-login", "-kk", "-K"})
    EXPECT_EQ(scan({argument}).result.outcome, ScanOutcome::unknown_switch) << argument;
}

TEST(ScanArguments, UndoRefusesAJournalPathThatWouldBeCut) {
  // These two lengths lie on either side of the 510 bytes that a positional text keeps.
  const std::string fits(510, 'j');
  const std::string too_long(511, 'j');
  EXPECT_EQ(scan({"undo", fits}).result.outcome, ScanOutcome::run);
  // The long text comes first and so is the command word, cut to 510 bytes; "undo" is then the
  // directory and the journal rule does not apply.
  EXPECT_EQ(scan({too_long, "undo"}).result.outcome, ScanOutcome::run);
  EXPECT_EQ(scan({"undo", too_long}).result.outcome, ScanOutcome::journal_path_too_long);
  EXPECT_EQ(scan({too_long, "undo"}).texts.directory_text, std::string("undo"));
  // The directory of the other commands is cut, as it always was.
  for (const char* command : {"show", "fix", "detect"})
    EXPECT_EQ(scan({command, too_long}).result.outcome, ScanOutcome::run) << command;
  // One capture takes both messages in order. A null argument will do, because these two outcomes
  // print nothing but their limit.
  testing::internal::CaptureStderr();
  print_scan_error({ScanOutcome::journal_path_too_long, nullptr});
  print_scan_error({ScanOutcome::log_path_too_long, nullptr});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error, journal path too long: more than 510 bytes\n"
            "Error, journal path too long: more than 511 bytes after -log=\n");
}

// refused is compared with the whole argument as it was given, value included, not with the name
// in the table.
struct UseCase {
  std::vector<std::string> arguments;
  // The switch that the command does not use; empty when it takes them all.
  std::string refused;
};

TEST(ScanArguments, ACommandRefusesTheSwitchesThatItDoesNotUse) {
  // -map= and -recode= stand in separate fix rows, because together they would end as
  // recode_with_map before switches are checked against the command.
  const UseCase cases[] = {
      // show and fix take every switch that they always took...
      {{"show", "-d", "-r", "-dots", "-map=m", "-i", "-width=9", "-v", "-ccp=852"}, ""},
      {{"fix", "-i", "-width=9", "-d", "-r", "-dots", "-map=m", "-vv"}, ""},
      // ...but none added since that they do not use.
      {{"show", "-log=x"}, "-log=x"},
      {{"-recode=utf8-as-cp1252", "show"}, "-recode=utf8-as-cp1252"},
      {{"show", "-k"}, "-k"},
      {{"show", "-progress", "-v"}, ""},
      {{"show", "-progress=off"}, ""},
      {{"fix", "-k", "-log=x", "-progress", "-recode=utf8-as-cp1252"}, ""},
      // detect and undo take only what they use.
      {{"detect", "-r", "-v", "-ccp=852", "-progress"}, ""},
      {{"detect", "-log=x.jsonl"}, "-log=x.jsonl"},
      {{"detect", "-r", "-d"}, "-d"},
      {{"detect", "-map=m"}, "-map=m"},
      {{"detect", "-k"}, "-k"},
      {{"undo", "-d", "-vv", "j"}, ""},
      {{"undo", "-log=x", "j"}, "-log=x"},
      {{"undo", "j", "-progress"}, "-progress"},
      {{"undo", "j", "-progress=off"}, "-progress=off"},
      {{"undo", "j", "-r"}, "-r"},
      {{"undo", "j", "-k"}, "-k"},
      // The first one is named.
      {{"undo", "-i", "-k", "j"}, "-i"},
      // The others take anything, an unknown command word included.
      {{"help", "-log=x", "-k"}, ""},
      {{"version", "-recode=utf8-as-cp1252"}, ""},
      {{"Show", "-k"}, ""},
      {{"-k"}, ""},
  };
  for (const UseCase& test : cases) {
    std::string shown;
    for (const std::string& argument : test.arguments)
      shown += "[" + argument + "]";
    // Calls scan_arguments directly instead of scan(), which would drop the argument that this
    // test compares. The pointers stay valid because the strings belong to cases.
    std::vector<const char*> argv = {"glyphmend"};
    for (const std::string& argument : test.arguments)
      argv.push_back(argument.c_str());
    Settings settings;
    ArgumentTexts texts;
    const ScanResult result = scan_arguments(int(argv.size()), argv.data(), &settings, &texts);
    if (test.refused.empty()) {
      EXPECT_EQ(result.outcome, ScanOutcome::run) << shown;
    } else {
      EXPECT_EQ(result.outcome, ScanOutcome::switch_not_used) << shown;
      EXPECT_EQ(std::string(result.argument), test.refused) << shown;
    }
  }
}

TEST(ScanArguments, ARefusedSwitchNamesTheCommandsThatUseIt) {
  // The fields are outcome, argument, code page and command. The cases cover one, two and three
  // commands in the list, with "does" or "do" to match. show accepts -d without using it and so is
  // not named. In the last case the escape byte must come out as "?".
  const std::pair<ScanResult, std::string> cases[] = {
      {{ScanOutcome::switch_not_used, "-log=x.jsonl", 0, for_detect},
       "Error, detect does not use the switch \"-log=x.jsonl\" (fix does)\n"},
      {{ScanOutcome::switch_not_used, "-progress", 0, for_undo},
       "Error, undo does not use the switch \"-progress\" (show, fix and detect do)\n"},
      {{ScanOutcome::switch_not_used, "-d", 0, for_detect},
       "Error, detect does not use the switch \"-d\" (fix and undo do)\n"},
      {{ScanOutcome::switch_not_used, "-log=\x1b]0;x", 0, for_show},
       "Error, show does not use the switch \"-log=?]0;x\" (fix does)\n"},
  };
  for (const auto& [result, message] : cases) {
    testing::internal::CaptureStderr();
    print_scan_error(result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
  }
}

// Keeps the table and the scan in step: a row whose switch scan_switch does not know fails here.
// The command is fix, which uses or accepts each switch in the table; a row that fix does not take
// would end as switch_not_used.
TEST(ScanArguments, EverySwitchOfTheUseTableIsOneThatTheScanTakes) {
  const SwitchUse* uses = nullptr;
  const int count = switch_uses(&uses);
  for (int i = 0; i < count; ++i) {
    // A name that ends in "=" needs a value to be complete. "1" will do for a code page, a path or
    // a width, but -recode= needs a kind that parses.
    std::string argument = uses[i].name;
    if (argument.back() == '=')
      argument += argument == "-recode=" ? "utf8-as-cp1252" : "1";
    // -j takes its number as the next argument.
    const Scan result = argument == "-j" ? scan({"fix", argument, "2"}) : scan({"fix", argument});
    EXPECT_EQ(result.result.outcome, ScanOutcome::run) << argument;
    // A row without users would have no command to name in the error message.
    EXPECT_NE(uses[i].uses, 0u) << argument;
  }
}

TEST(ScanArguments, UndoTakesEveryJournalGivenWhole) {
  const std::string long_path(510, 'j');
  // 510 bytes is the longest journal path that undo takes, and the -d in between is a switch, not
  // an operand.
  Scan result = scan({"undo", "a.jsonl", "-d", "b.jsonl", long_path});
  EXPECT_EQ(result.result.outcome, ScanOutcome::run);
  EXPECT_EQ(result.settings.apply_changes, 0);
  EXPECT_EQ(result.operands, (std::vector<std::string>{"a.jsonl", "b.jsonl", long_path}));
  // undo without a journal passes the scan with an empty list.
  EXPECT_EQ(scan({"undo"}).operands, std::vector<std::string>{});
  EXPECT_EQ(scan({"undo", "a.jsonl", long_path + "j"}).result.outcome,
            ScanOutcome::journal_path_too_long);
  // Every other command still takes one operand.
  EXPECT_EQ(scan({"fix", "a", "b"}).result.outcome, ScanOutcome::too_many_parameters);
  // undo lifts the limit on operands only as the command word, which is the first positional
  // argument.
  EXPECT_EQ(scan({"a.jsonl", "undo", "b"}).result.outcome, ScanOutcome::too_many_parameters);
}

TEST(TrimTrailingSlashes, RemovesEverySlashButALoneOne) {
  // Mixed slashes are trimmed together, and the last character left is kept even when it is a
  // slash.
  const std::pair<std::string, std::string> cases[] = {
      {"D:\\data\\", "D:\\data"},
      {"a//\\/", "a"},
      {"/", "/"},
      {"\\", "\\"},
      {"C:\\", "C:"},
      {"//", "/"},
      {".", "."},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) {
    // The trimming works in place, so each input is copied into a writable buffer; 32 bytes hold
    // the longest one with room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%s", input.c_str());
    trim_trailing_slashes(text);
    EXPECT_EQ(std::string(text), expected) << input;
  }
}

}  // namespace
