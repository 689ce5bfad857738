#include "recoding/recode_name.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/fake_platform.h"
#include "recoding/code_pages.h"
#include "recoding/nfc.h"
#include "recoding/plausibility.h"

namespace {

RecodeKind kind_of(const char* spelling) {
  RecodeKind kind;
  EXPECT_TRUE(parse_recode_kind(spelling, &kind)) << spelling;
  return kind;
}

// The repaired name, or the name itself when the kind leaves it alone.
std::u16string recoded(const char* spelling, const std::u16string& name) {
  char16_t out[512];
  if (!recode_name(kind_of(spelling), name.c_str(), out, 512))
    return name;
  return out;
}

struct Case {
  const char* kind;
  std::u16string name;
  std::u16string expected;
};

void expect_recoded(std::span<const Case> cases) {
  for (const Case& test : cases) {
    EXPECT_EQ(recoded(test.kind, test.name), test.expected)
        << test.kind << " " << fake_utf8(test.name);
  }
}

TEST(RecodeName, RepairsWholeNamesAndLeavesCorrectOnesAlone) {
  const Case cases[] = {
      {"utf8-as-cp1252", u"cafÃ©", u"café"},
      {"utf8-as-cp1252", u"â‚¬ 100", u"€ 100"},
      {"utf8-as-cp1252", u"æ—¥æœ¬èªž", u"日本語"},
      {"utf8-as-cp1252", u"ðŸ˜€ smile", u"😀 smile"},
      // A byte that CP1252 leaves undefined reads as the unit of its value.
      {"utf8-as-cp1252", u"\u00c5\u0081\u00c3\u00b3d\u00c5\u00ba", u"Łódź"},
      {"utf8-as-cp1251", u"РџСЂРёРІРµС‚", u"Привет"},
      {"utf8-as-cp437", u"caf├⌐", u"café"},
      {"utf8-as-iso-8859-1", u"Ã\u0089cole", u"École"},
      {"utf8-as-cp932", u"譌･譛ｬ", u"日本"},
      {"cp1250-read-as-cp1252", u"£ódŸ", u"Łódź"},
      {"cp866-read-as-cp437", u"Åα¿óÑΓ", u"Привет"},
      {"koi8-r-read-as-cp1251", u"нПУЛЧБ", u"Москва"},
      {"cp932-read-as-cp1252", u"“ú–{Œê", u"日本語"},
      // The ideographic comma and full stop end words as "…" does.
      {"cp932-read-as-cp1252", u"“Œ‹ž‚ÌŽÊ\u0090^\u0081A—·\u008ds\u0081B", u"東京の写真、旅行。"},
      // Correct names that a unit-by-unit repair would spoil.
      {"utf8-as-cp1252", u"NESTLÉ®", u"NESTLÉ®"},
      {"utf8-as-cp1252", u"MARQUÉ…", u"MARQUÉ…"},
      {"utf8-as-cp1251", u"Сі", u"Сі"},
      {"utf8-as-cp1251", u"Рівне", u"Рівне"},
      {"utf8-as-cp1251", u"Рі", u"Рі"},
      {"utf8-as-cp1252", u"café", u"café"},
      {"utf8-as-cp1252", u"plain.txt", u"plain.txt"},
      {"cp1250-read-as-cp1252", u"Señor", u"Señor"},
      {"cp1250-read-as-cp1252", u"Crème brûlée", u"Crème brûlée"},
      {"cp936-read-as-cp1252", u"Öl", u"Öl"},
      // Not the whole name undoes: é alone is no UTF-8.
      {"utf8-as-cp1252", u"café cafÃ©", u"café cafÃ©"},
  };
  expect_recoded(cases);
}

// Western words of one or two letters ("à", "på", "és") misread in a
// Central European or DOS page are letters of other languages; the words
// around them tell which language the name is in. A short word alone, or
// with too few letters around it, says too little.
TEST(RecodeName, AShortWordIsRepairedWhereTheWordsAroundItTellTheLanguage) {
  const Case cases[] = {
      {"cp1252-read-as-cp1250", u"Voyage ŕ Paris", u"Voyage à Paris"},
      {"cp1252-read-as-cp1250", u"Huset pĺ bakken", u"Huset på bakken"},
      {"cp865-read-as-cp1252", u"Huset p† bakken", u"Huset på bakken"},
      {"cp861-read-as-cp1252", u"Caf‚ ‚s bo", u"Café és bo"},
      {"cp1252-read-as-cp1250", u"ŕ.txt", u"ŕ.txt"},
      {"cp1252-read-as-cp1250", u"Ĺ ty", u"Ĺ ty"},
      // Every word changed: none of them tells the language, unless the
      // repair reads far better.
      {"cp1252-read-as-cp1250", u"Dĺ", u"Dĺ"},
      {"cp1252-read-as-cp1250", u"Tř 2", u"Tř 2"},
      {"cp1252-read-as-cp1250", u"Dĺ pĺ", u"Då på"},
      // A correct name whose short word reads better as it stands.
      {"cp1252-read-as-cp1250", u"Koń i pies", u"Koń i pies"},
      {"cp1252-read-as-cp1250", u"Pan ő", u"Pan ő"},
  };
  expect_recoded(cases);
}

// A byte that the page read leaves undefined shows as the unit of its value
// (which may be another byte's own), as Windows' private-use character, as
// the escape of the raw byte, or as U+FFFD where one reading alone is clear.
TEST(RecodeName, UndoesTheDisplaysOfUndefinedBytes) {
  const Case cases[] = {
      // "שלום": every Hebrew letter starts with D7, which ISO-8859-8 leaves
      // undefined; "×" is its byte AA too.
      {"utf8-as-iso-8859-8", u"\u00d7\u00a9\u00d7\u009c\u00d7\u0095\u00d7\u009d", u"שלום"},
      {"utf8-as-iso-8859-8", u"\uf7b5\u00a9\uf7b5\u009c\uf7b5\u0095\uf7b5\u009d", u"שלום"},
      {"utf8-as-iso-8859-8", u"\xdcd7\u00a9\xdcd7\u009c\xdcd7\u0095\xdcd7\u009d", u"שלום"},
      {"utf8-as-cp1253", u"For\u0393\uf8f9t", u"Forêt"},
      {"utf8-as-cp1257", u"M\u0106\uf8fclaga", u"Málaga"},
      {"utf8-as-iso-8859-7", u"\u039e\u0091\u039e\u0388\u039e\uf7c5\u039e\u00bd\u039e\u00b1",
       u"Αθήνα"},
      // CP857 leaves E7 undefined, and "ç" is its byte 87.
      {"utf8-as-cp857", u"\u00e7\u00a5\u00e8", u"羊"},
      {"utf8-as-cp857", u"\uf8bc\u00a5\u00e8", u"羊"},
      // MacRoman's C6 is U+2206 on Windows and Python, U+0394 in glibc.
      {"utf8-as-mac-roman", u"\u0192\u00ea\u2206\u221e\u00b7\u00aa\u00f9ng", u"Đường"},
      // CP1257's A1 and CP1253's AA (CP737's final sigma) are undefined.
      {"cp775-read-as-cp1257", u"\uf8fcrija", u"Īrija"},
      {"cp737-read-as-cp1253", u"\u0090\u03b6\u203a\u00a6\uf8f9", u"Ρόδος"},
      {"cp737-read-as-cp1253", u"\u0090\u03b6\u203a\u00a6\u00aa", u"Ρόδος"},
      // A U+FFFD where a single byte reads plausibly: CP1251 leaves 98 alone
      // undefined.
      {"utf8-as-cp1251", u"\u0420\ufffd\u0420\u0406\u0420\u00b0\u0420\u0405", u"Иван"},
      // Names that hold the same units and are right.
      {"utf8-as-iso-8859-8", u"12 × 12 cm", u"12 × 12 cm"},
      {"utf8-as-cp857", u"Çağ", u"Çağ"},
      // U+FFFD where several bytes read as well: the Hebrew, Greek and
      // Cyrillic capitals of "שלום", "ΩΜΕΝ", "ЩМЕН"; "Łódź", "Őódź", ...;
      // "žluťoučký", "žluŤoučký"; a name that looks right but for it.
      {"utf8-as-iso-8859-8", u"\ufffd\u00a9\ufffd\u009c\ufffd\u0095\ufffd\u009d",
       u"\ufffd\u00a9\ufffd\u009c\ufffd\u0095\ufffd\u009d"},
      {"utf8-as-cp1252", u"\u00c5\ufffd\u00c3\u00b3d\u00c5\u00ba",
       u"\u00c5\ufffd\u00c3\u00b3d\u00c5\u00ba"},
      {"cp1250-read-as-cp1252", u"žlu\ufffdouèký", u"žlu\ufffdouèký"},
      {"cp1250-read-as-cp1252", u"caf\ufffd", u"caf\ufffd"},
      {"utf8-as-cp1252", u"caf?", u"caf?"},
  };
  expect_recoded(cases);
}

// The written page reads strictly: no name written in ISO-8859-8 holds D7.
TEST(RecodeName, AByteThatTheWrittenPageLeavesUndefinedIsNoCharacter) {
  EXPECT_EQ(recoded("raw-iso-8859-8", u"\xdcd7\xdcf9"), u"\xdcd7\xdcf9");
  EXPECT_EQ(recoded("raw-iso-8859-8", u"\xdcf9\xdcec\xdce5\xdced"), u"שלום");
  EXPECT_EQ(recoded("cp1253-read-as-cp1252", u"\u00aa\u00e8\u00dc"), u"\u00aa\u00e8\u00dc");
}

// CP1258 writes Vietnamese tone marks as combining marks; a repair comes out
// composed.
TEST(RecodeName, RepairsFromCp1258ComposeToNfc) {
  const Case cases[] = {
      {"raw-cp1258", u"Vi\xdcea\xdcf2t", u"Vi\u1ec7t"},
      {"cp1258-read-as-cp1252", u"Nguy\u00ea\u00den", u"Nguy\u1ec5n"},
      {"raw-cp1258", u"H\xdce0 N\xdcf4\xdcf2i", u"H\u00e0 N\u1ed9i"},
  };
  expect_recoded(cases);
}

TEST(Nfc, ComposesAsUnicodeDoes) {
  // The expected texts are Python's unicodedata.normalize("NFC", ...).
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Vi\u00ea\u0323t", u"Vi\u1ec7t"},
      {u"e\u0323\u0302", u"\u1ec7"},
      {u"e\u0302\u0323", u"\u1ec7"},
      {u"a\u0301\u0323", u"\u1ea1\u0301"},
      {u"\u00e0\u0323", u"\u1ea1\u0300"},
      {u"\u0109\u0323", u"\u0109\u0323"},
      {u"\u0301a", u"\u0301a"},
      {u"A\u030a\u0301", u"\u01fa"},
      {u"o\u031b\u0300", u"\u1edd"},
      {u"x\u0323\u0323", u"x\u0323\u0323"},
      {u"Hà", u"Hà"},
  };
  for (const auto& [text, composed] : cases) {
    std::u16string units = text;
    const int length = compose_to_nfc(units.data(), int(units.size()), int(units.size()));
    ASSERT_GE(length, 0) << fake_utf8(text);
    EXPECT_EQ(units.substr(0, size_t(length)), composed) << fake_utf8(text);
  }
}

TEST(RecodeName, TakesOneLayerOfANameMisreadTwice) {
  const std::u16string twice = u"cafÃƒÂ©";
  const std::u16string once = recoded("utf8-as-cp1252", twice);
  EXPECT_EQ(once, u"cafÃ©");
  EXPECT_EQ(recoded("utf8-as-cp1252", once), u"café");
  // The C1 control of the middle layer is no obstacle.
  EXPECT_EQ(recoded("utf8-as-iso-8859-1", u"Ã\u0083Â\u0089cole"), u"Ã\u0089cole");
}

TEST(RecodeName, ARepairedNameIsNeverRecodedAgain) {
  const char* kinds[] = {"cp1250-read-as-cp1252", "cp866-read-as-cp437", "koi8-r-read-as-cp1251",
                         "cp932-read-as-cp1252",  "utf8-as-cp1252",      "cp1252-read-as-cp437"};
  // "─A─" by cp1252-read-as-cp437 reads as "ÄAÄ", which reads again as "ŽAŽ".
  const std::u16string names[] = {u"£ódŸ", u"Åα¿óÑΓ", u"нПУЛЧБ", u"“ú–{Œê", u"cafÃ©", u"─A─"};
  for (const char* kind : kinds) {
    for (const std::u16string& name : names) {
      const std::u16string once = recoded(kind, name);
      EXPECT_EQ(recoded(kind, once), once) << kind << " " << fake_utf8(name);
    }
  }
}

TEST(RecodeName, RawKindsReadTheBytesOfNamesThatAreNoUtf8) {
  // "café" in CP1252 on Linux: the byte 0xE9 is no UTF-8 and arrives as an escape.
  EXPECT_EQ(recoded("raw-cp1252", u"caf\xdce9"), u"café");
  EXPECT_EQ(recoded("raw-cp1251", u"\xdccf\xdcf0\xdce8\xdce2\xdce5\xdcf2"), u"Привет");
  // Raw CP866 "Привет" holds bytes that form UTF-8 by chance ("Пਢет" as
  // UTF-8); all of them count.
  EXPECT_EQ(recoded("raw-cp866", u"\xdc8f\u0a22\xdca5\xdce2"), u"Привет");
  // The same bytes in the wrong page give an odd name, which is refused.
  EXPECT_EQ(recoded("raw-cp1252", u"\xdccf\xdcf0\xdce8\xdce2\xdce5\xdcf2"),
            u"\xdccf\xdcf0\xdce8\xdce2\xdce5\xdcf2");
  // A name without escapes is valid UTF-8 and is left alone.
  EXPECT_EQ(recoded("raw-cp1252", u"café"), u"café");
}

TEST(RecodeName, ARepairThatDoesNotFitIsNoRepair) {
  // 200 characters of three UTF-8 bytes each read as CP1252 grow to 600 units.
  std::u16string name(200, u'日');
  name += u"\xdce9";
  char16_t out[512];
  EXPECT_FALSE(recode_name(kind_of("raw-cp1252"), name.c_str(), out, 512));
  char16_t large[1024];
  EXPECT_TRUE(undo_misreading(kind_of("raw-cp1252"), name.c_str(), large, 1024));
}

TEST(CodePageTables, UndefinedBytesReadAsTheirValueAndPairsGoBothWays) {
  const CodePageTable& western = code_page_table(1252);
  EXPECT_EQ(western.single[0x81], u'\u0081');
  EXPECT_EQ(western.single[0x80], u'€');
  unsigned char bytes[8];
  const char16_t units[] = {u'\u0081', u'€', u'é'};
  ASSERT_EQ(encode_with_table(western, units, 3, bytes, 8), 3);
  EXPECT_EQ(bytes[0], 0x81);
  EXPECT_EQ(bytes[1], 0x80);
  EXPECT_EQ(bytes[2], 0xE9);
  const CodePageTable& japanese = code_page_table(932);
  const unsigned char nihon[] = {0x93, 0xFA, 0x96, 0x7B, 0xB1};
  char16_t decoded[8];
  ASSERT_EQ(decode_with_table(japanese, nihon, 5, decoded, 8), 3);
  EXPECT_EQ(std::u16string(decoded, 3), u"日本ｱ");
  ASSERT_EQ(encode_with_table(japanese, decoded, 3, bytes, 8), 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 5), std::string("\x93\xFA\x96\x7B\xB1"));
  // A lead byte at the end, or one with a trail that it does not take.
  EXPECT_EQ(decode_with_table(japanese, nihon, 1, decoded, 8), -1);
  const unsigned char bad_trail[] = {0x93, 0x20};
  EXPECT_EQ(decode_with_table(japanese, bad_trail, 2, decoded, 8), -1);
  const char16_t greek[] = {u'α'};
  EXPECT_EQ(encode_with_table(western, greek, 1, bytes, 8), -1);
}

TEST(Plausibility, RepairedNamesMustBeCleanAndLessOdd) {
  struct Verdict {
    std::u16string before;
    std::u16string after;
    bool plausible;
  };
  const Verdict verdicts[] = {
      {u"cafÃ©", u"café", true},
      {u"NESTLÃ‰Â®", u"NESTLÉ®", true},
      {u"NESTLÉ®", u"NESTLɮ", false},       // IPA extensions
      {u"MARQUÉ…", u"MARQUɅ", false},       // Latin Extended-B
      {u"Сі", u"ѳ", false},                 // archaic Cyrillic
      {u"Рі", u"г", false},                 // as plain as before
      {u"cafÃ©", u"caf\u0001", false},      // a control
      {u"cafÃ©", u"caf\ue000", false},      // private use
      {u"cafÃ©", u"caf\ufffe", false},      // a noncharacter
      {u"cafÃ©", u"\u0301cafe", false},     // a mark after no letter
      {u"cafÃ©", u"cafe\u0301", true},      // a decomposed name is fine
      {u"cafÃ©", u"caf╬", false},           // box drawing
      {u"Gy\xdcf5r", u"Gy\u064fr", false},  // an Arabic vowel sign on a Latin letter
  };
  for (const Verdict& verdict : verdicts) {
    EXPECT_EQ(is_plausible_repair(verdict.before.c_str(), verdict.after.c_str(), false),
              verdict.plausible)
        << fake_utf8(verdict.before) << " -> " << fake_utf8(verdict.after);
  }
}

TEST(Plausibility, OddityCountsWhatMisreadingsLeave) {
  const std::u16string odd[] = {u"cafÃ©", u"MÃ¼nchen",    u"Ãœber",  u"РџСЂРёРІРµС‚", u"K√∂ln",
                                u"â‚¬",   u"Åα¿óÑΓ",      u"Â©2020", u"ÂµTorrent",    u"¦więto",
                                u"Virt—", u"Niccol•.txt", u"Pap† 2"};
  const std::u16string plain[] = {u"café",
                                  u"München",
                                  u"Über",
                                  u"Привет",
                                  u"Tom’s Diner",
                                  u"Temp 25°C",
                                  u"«Ёлки»",
                                  u"Brand™",
                                  u"Family 👨‍👩‍👧",
                                  u"Thumbs 👍🏽",
                                  u"Hà Nội",
                                  u"日本語.txt",
                                  u"東京の写真、旅行。",
                                  u"iPhone 12",
                                  u"Intro — draft",
                                  u"Smith – Jones 5‰"};
  for (const std::u16string& name : odd)
    EXPECT_GT(oddity_of(name.c_str()), 0) << fake_utf8(name);
  for (const std::u16string& name : plain) {
    EXPECT_EQ(oddity_of(name.c_str()), 0) << fake_utf8(name);
    EXPECT_TRUE(is_clean(name.c_str())) << fake_utf8(name);
  }
}

TEST(RecodeKinds, SpellingsReadAndWriteBack) {
  const char* spellings[] = {"utf8-as-cp1252",
                             "utf8-as-iso-8859-1",
                             "cp1250-read-as-cp1252",
                             "raw-cp866",
                             "utf8-as-koi8-r",
                             "koi8-u-read-as-cp1251",
                             "utf8-as-mac-roman",
                             "cp932-read-as-cp437",
                             "raw-iso-8859-15",
                             "utf8-as-cp737",
                             "cp775-read-as-cp1257",
                             "raw-cp861",
                             "cp865-read-as-cp1252",
                             "iso-8859-16-read-as-cp1250",
                             "utf8-as-iso-8859-11",
                             "mac-cyrillic-read-as-cp1251",
                             "cp1251-read-as-mac-cyrillic"};
  for (const char* spelling : spellings) {
    char written[64];
    spell_recode_kind(kind_of(spelling), written, sizeof written);
    EXPECT_STREQ(written, spelling);
  }
  RecodeKind kind;
  EXPECT_TRUE(parse_recode_kind("utf8-as-cp10000", &kind));
  EXPECT_EQ(kind.read, 10000);
  EXPECT_TRUE(parse_recode_kind("cp10007-read-as-cp28606", &kind));
  EXPECT_EQ(kind.written, 10007);
  EXPECT_EQ(kind.read, 28606);
  const char* unknown[] = {"",
                           "utf8-as-",
                           "utf8-as-cp125",
                           "utf8-as-cp12520",
                           "raw-cp65001",
                           "cp1252-read-as-cp1252",
                           "cp1250-as-cp1252",
                           "UTF8-AS-CP1252",
                           "utf8-as-cp1252 "};
  for (const char* text : unknown)
    EXPECT_FALSE(parse_recode_kind(text, &kind)) << text;
}

TEST(RecodeKinds, SentencesNameTheCodePages) {
  const std::pair<const char*, const char*> sentences[] = {
      {"utf8-as-cp1252", "Recoding names written in UTF-8 and read as CP1252."},
      {"cp1250-read-as-cp1252", "Recoding names written in CP1250 and read as CP1252."},
      {"raw-koi8-r", "Recoding names whose bytes are in KOI8-R."},
  };
  for (const auto& [spelling, sentence] : sentences) {
    char text[128];
    describe_recode_kind(kind_of(spelling), text, sizeof text);
    EXPECT_STREQ(text, sentence);
  }
}

TEST(RecodeKinds, DetectTriesRawKindsOnlyWhereNamesAreBytes) {
  RecodeKind kinds[detect_kind_capacity];
  fake.names_are_bytes = true;
  const int with_raw = detect_kinds(kinds, detect_kind_capacity);
  fake.names_are_bytes = false;
  const int without = detect_kinds(kinds, detect_kind_capacity);
  fake.names_are_bytes = true;
  EXPECT_GT(with_raw, without);
  for (int i = 0; i < without; ++i)
    EXPECT_NE(kinds[i].form, recode_raw);
  EXPECT_EQ(kinds[0].form, recode_utf8_as);
  EXPECT_EQ(kinds[0].read, 1252);
  EXPECT_LT(with_raw, detect_kind_capacity);
}

}  // namespace
