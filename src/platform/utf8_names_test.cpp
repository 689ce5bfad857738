/*
 * Tests the conversions between name bytes and UTF-16 with fixed samples. One table serves both
 * directions, each row being decoded and then encoded back to its bytes; the other tests cover
 * texts that must be refused and the exact capacities at which output is cut.
 */
#include "platform/utf8_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string decoded(const std::string& bytes) {
  char16_t units[600];
  decode_name_bytes(bytes.data(), int(bytes.size()), units, 600);
  return units;
}

struct CodecCase {
  std::string bytes;
  std::u16string units;
};

// Next to plain text stand the edges of strict decoding: overlong forms, an encoded surrogate and
// its neighbour U+D7FF, the last code point and the one after it, and sequences broken off or
// interrupted.
const CodecCase codec_cases[] = {
    {"\x61\x62\x63", u"\u0061\u0062\u0063"},
    {"\xC3\xA9", u"\u00E9"},
    {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"\x63\x61\x66\xE9", u"\u0063\u0061\u0066\xDCE9"},
    {"\xC0\xAF", u"\xDCC0\xDCAF"},
    {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
    {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"\xED\x9F\xBF", u"\uD7FF"},
    {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"\xE2\x82\x41", u"\xDCE2\xDC82\u0041"},
    {"\xF0\x9F\x98", u"\xDCF0\xDC9F\xDC98"},
    {"\xE2\xE2\x82\xAC", u"\xDCE2\u20AC"},
    {"\xFF\xFE", u"\xDCFF\xDCFE"},
    {"\xEF\xBF\xBD", u"\uFFFD"},
};

TEST(NameCodec, DecodesStrictlyAndEveryNameRoundTrips) {
  for (const CodecCase& test : codec_cases) {
    EXPECT_EQ(decoded(test.bytes), test.units) << test.bytes;
    char bytes[64];
    ASSERT_TRUE(encode_name_units(test.units.c_str(), bytes, sizeof bytes)) << test.bytes;
    EXPECT_EQ(std::string(bytes), test.bytes);
  }
}

TEST(NameCodec, RefusesTextsWithoutAByteForm) {
  // 0xDC7F lies just below the escape range; 0xDCC3 0xDCA9 are valid escapes one by one, but their
  // bytes join into U+00E9.
  const std::u16string refused[] = {u"\xD800",       u"a\xDC41", u"\xDC7F",
                                    u"\xDCC3\xDCA9", u"\xDFFF",  u"\xDBFF"};
  char bytes[64];
  for (const std::u16string& text : refused) {
    EXPECT_FALSE(encode_name_units(text.c_str(), bytes, sizeof bytes)) << int(text[0]);
  }
  ASSERT_TRUE(encode_name_units(u"\xDCFF", bytes, sizeof bytes));
  EXPECT_EQ(std::string(bytes), "\xFF");
  EXPECT_FALSE(encode_name_units(u"abcdef", bytes, 4)) << "does not fit";
}

TEST(NameCodec, DecodingStopsAtACharacterThatDoesNotFit) {
  char16_t units[3];
  // The letter takes one unit, and the pair plus the terminator would need three more where two
  // are left.
  EXPECT_EQ(decode_name_bytes("a\xF0\x9F\x98\x80", 5, units, 3), 1);
  EXPECT_EQ(std::u16string(units), u"a");
}

TEST(ConsoleUtf8, WritesLoneSurrogatesAsReplacementAndCutsAtWholeCharacters) {
  char out[16];
  encode_console_utf8(u"\xDCE9x\xD83D\xDE00\xD800", out, sizeof out);
  EXPECT_EQ(std::string(out), "\xEF\xBF\xBDx\xF0\x9F\x98\x80\xEF\xBF\xBD");
  // The text needs six bytes and a terminator: capacity 6 drops the whole last character, 7 is
  // just enough.
  encode_console_utf8(u"ab\xD83D\xDE00", out, 6);
  EXPECT_EQ(std::string(out), "ab");
  encode_console_utf8(u"ab\xD83D\xDE00", out, 7);
  EXPECT_EQ(std::string(out), "ab\xF0\x9F\x98\x80");
}

}  // namespace
