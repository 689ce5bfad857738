#include "console/console_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "run/settings.h"

namespace {

std::string encoded(const std::u16string& text) {
  char buffer[console_buffer_size];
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
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(encoded(text), expected);
}

TEST(EncodeForConsole, ATextThatDoesNotFitKeepsItsWholeCharacters) {
  settings.console_code_page = 65001;
  EXPECT_EQ(encoded(std::u16string(600, u'a')), std::string(511, 'a'));
  std::string euros;
  for (int i = 0; i < 170; ++i)
    euros += "\xE2\x82\xAC";
  EXPECT_EQ(encoded(std::u16string(171, u'\u20AC')), euros);
}

TEST(PrintConsole, PrintsTheFormatWithTheConvertedText) {
  settings.console_code_page = 65001;
  testing::internal::CaptureStdout();
  print_console(" \"%s\" -> ", u"\u00C3\u00A9");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " \"\xC3\x83\xC2\xA9\" -> ");
}

}  // namespace
