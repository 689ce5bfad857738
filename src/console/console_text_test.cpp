/*
 * Checks that control characters come out as "?" on both ways to the console: UTF-16 text through
 * encode_for_console and command-line bytes through print_argument. The conversion tests set
 * settings.console_code_page and nothing restores it, so each chooses its own page first. The
 * printing tests capture a standard stream and compare the bytes written.
 */
#include "console/console_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run/settings.h"

namespace {

std::string encoded(const std::u16string& text) {
  char buffer[console_buffer_size];
  // The fill holds no zero, so a terminator found afterwards was written by encode_for_console.
  std::memset(buffer, 'z', sizeof buffer);
  encode_for_console(text.c_str(), buffer);
  EXPECT_NE(std::memchr(buffer, 0, sizeof buffer), nullptr) << "not terminated";
  return buffer;
}

TEST(EncodeForConsole, ControlCharactersNeverReachTheTerminal) {
  settings.console_code_page = 65001;
  const std::pair<std::u16string, std::string> cases[] = {
      {u"caf\u00E9", "caf\xC3\xA9"},
      {u"a\u001B]0;title\u0007b", "a?]0;title?b"},
      {u"\u0001\u001F\u007F\u0080\u0085\u009F\u00A0", "??????\xC2\xA0"},
      {u"x\u061Cy\u200Ez\u200F", "x?y?z?"},
      {u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069", "?????????"},
      {u"\u2065\u2070\u202F", "\xE2\x81\xA5\xE2\x81\xB0\xE2\x80\xAF"},
  };
  // U+2065 and U+202F border the replaced ranges U+2066 to U+2069 and U+202A to U+202E, so a range
  // widened by one fails here.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(encoded(text), expected);
}

TEST(EncodeForConsole, ControlBytesThatTheConversionMakesBecomeQuestionMarks) {
  // The fake converts like Windows' code page 437 at its control positions.
  settings.console_code_page = 437;
  // None of these characters is a control itself; U+2190, for one, turns into the escape byte 0x1B
  // only in the conversion, so the scan of the converted bytes has to catch it.
  EXPECT_EQ(encoded(u"a\u263Ab\u2190[2J\u266A\u2302\u00E9"), "a?b?[2J??\xC3\xA9");
  settings.console_code_page = 65001;
  EXPECT_EQ(encoded(u"\u263A\u2190\u266A\u2302"),
            "\xE2\x98\xBA\xE2\x86\x90\xE2\x99\xAA\xE2\x8C\x82");
}

TEST(EncodeForConsole, ATextThatDoesNotFitKeepsItsWholeCharacters) {
  settings.console_code_page = 65001;
  EXPECT_EQ(encoded(std::u16string(600, u'a')), std::string(511, 'a'));
  std::string euros;
  for (int i = 0; i < 170; ++i)
    euros += "\xE2\x82\xAC";
  // 170 euro signs take 510 of the 511 bytes before the terminator; the 171st needs three, so one
  // byte stays unused rather than holding part of a character.
  EXPECT_EQ(encoded(std::u16string(171, u'\u20AC')), euros);
}

TEST(PrintConsole, PrintsTheFormatWithTheConvertedText) {
  settings.console_code_page = 65001;
  testing::internal::CaptureStdout();
  print_console(" \"%s\" -> ", u"\u00C3\u00A9");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " \"\xC3\x83\xC2\xA9\" -> ");
}

std::string printed_argument(const char* format, const std::string& text) {
  testing::internal::CaptureStdout();
  print_argument(format, text.c_str());
  return testing::internal::GetCapturedStdout();
}

TEST(PrintArgument, ControlCharactersBecomeQuestionMarksAndOtherBytesStay) {
  const std::pair<std::string, std::string> cases[] = {
      {"d\x1B]0;T\x07", "d?]0;T?"},
      {"\x01\x1F\x7F ", "??? "},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"\xC2\x80\xC2\x85\xC2\x9F\xC2\xA0", "???\xC2\xA0"},
      {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9",
       "???????"},
      {"\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xB0", "\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xB0"},
      // Bytes outside UTF-8 stay, but for those that are C1 controls when
      // read one byte per character.
      {"raw\xE9\xFF\xA0", "raw\xE9\xFF\xA0"},
      {"\x9B[2J\x85", "?[2J?"},
      {"\xE2\x80", "\xE2?"},
      {"", ""},
  };
  // C2 80 is one character and gives one "?", while in the cut sequence E2 80 each byte stands
  // alone: E2 stays and 80 is replaced.
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(printed_argument("%s", text), expected) << text;
}

TEST(PrintArgument, PrintsTheTextInPlaceOfItsSlot) {
  EXPECT_EQ(printed_argument("Command: %s\n", "a\x1B!"), "Command: a?!\n");
  EXPECT_EQ(printed_argument("\"%s\"", "x"), "\"x\"");
}

TEST(PrintArgumentError, WritesToStandardError) {
  testing::internal::CaptureStderr();
  print_argument_error("Error, unknown command: %s\n", "x\x07");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error, unknown command: x?\n");
}

}  // namespace
