#include "language/language_model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "recoding/char_traits.h"
#include "recoding/code_pages.h"
#include "recoding/misread_text_for_tests.h"

namespace {

int language_of(const char* code) {
  for (int language = 0; language < language_count(); ++language) {
    if (std::strcmp(language_code(language), code) == 0)
      return language;
  }
  ADD_FAILURE() << "no language " << code;
  return 0;
}

Reading read(const std::u16string& text) {
  Reading reading;
  read_text(text.c_str(), &reading);
  return reading;
}

struct LanguageCase {
  std::u16string text;
  // The languages the text may read cheapest in: its own and the closest.
  std::vector<const char*> languages;
};

// Names of files as people write them, one of each script of the tables.
const std::vector<LanguageCase> named_files = {
    {u"Zpráva o čištění střechy.docx", {"cs", "sk"}},
    {u"Kışlık çiçek düğünü.pdf", {"tr", "az"}},
    {u"Pārskats par ķēžu līgumiem.xlsx", {"lv", "lt"}},
    // Both write Cyrillic; "ё" is Russian, a "ъ" within a word Bulgarian.
    {u"Отчёт за сентябрь.doc", {"ru"}},
    {u"Щъркели в гората.jpg", {"bg"}},
    {u"Συνάντηση Παρασκευής.pptx", {"el"}},
    {u"תמונות מהטיול.zip", {"he"}},
    {u"صور الرحلة الصيفية.png", {"ar", "fa", "ur"}},
    {u"รูปถ่ายงานเลี้ยง.jpg", {"th"}},
    {u"Báo cáo tháng mười.docx", {"vi"}},
    {u"Ålesund fjordtur 2019", {"no", "da", "sv"}},
};

TEST(LanguageModel, ATextReadsCheapestInItsLanguage) {
  for (const LanguageCase& c : named_files) {
    const Reading reading = read(c.text);
    bool expected = false;
    for (const char* code : c.languages)
      expected = expected || reading.best == language_of(code);
    EXPECT_TRUE(expected) << fake_utf8(c.text) << " reads as " << language_code(reading.best);
    EXPECT_EQ(reading.foreign, 0) << fake_utf8(c.text);
  }
}

struct MisreadCase {
  std::u16string text;
  std::u16string misread;
};

TEST(LanguageModel, AMisreadNameCostsClearlyMoreThanTheRightOne) {
  const std::vector<MisreadCase> cases = {
      {u"Zpráva o čištění střechy.docx", utf8_read_in(u"Zpráva o čištění střechy.docx", 1252)},
      {u"Zpráva o čištění střechy.docx",
       written_and_read(u"Zpráva o čištění střechy.docx", 1250, 1252)},
      {u"Kışlık çiçek düğünü.pdf", utf8_read_in(u"Kışlık çiçek düğünü.pdf", 1254)},
      {u"Kışlık çiçek düğünü.pdf", written_and_read(u"Kışlık çiçek düğünü.pdf", 1254, 1252)},
      {u"Pārskats par ķēžu līgumiem.xlsx", utf8_read_in(u"Pārskats par ķēžu līgumiem.xlsx", 1257)},
      {u"Pārskats par ķēžu līgumiem.xlsx",
       written_and_read(u"Pārskats par ķēžu līgumiem.xlsx", 1257, 1252)},
      {u"Отчёт за сентябрь.doc", utf8_read_in(u"Отчёт за сентябрь.doc", 1251)},
      {u"Отчёт за сентябрь.doc", utf8_read_in(u"Отчёт за сентябрь.doc", 866)},
      {u"Отчёт за сентябрь.doc", written_and_read(u"Отчёт за сентябрь.doc", 1251, 20866)},
      {u"Отчёт за сентябрь.doc", written_and_read(u"Отчёт за сентябрь.doc", 866, 1251)},
      {u"Щъркели в гората.jpg", utf8_read_in(u"Щъркели в гората.jpg", 1251)},
      {u"Συνάντηση Παρασκευής.pptx", utf8_read_in(u"Συνάντηση Παρασκευής.pptx", 1253)},
      {u"Συνάντηση Παρασκευής.pptx", written_and_read(u"Συνάντηση Παρασκευής.pptx", 1253, 1252)},
      {u"תמונות מהטיול.zip", utf8_read_in(u"תמונות מהטיול.zip", 1255)},
      {u"صور الرحلة الصيفية.png", utf8_read_in(u"صور الرحلة الصيفية.png", 1256)},
      {u"รูปถ่ายงานเลี้ยง.jpg", utf8_read_in(u"รูปถ่ายงานเลี้ยง.jpg", 874)},
      {u"Báo cáo tháng mười.docx", utf8_read_in(u"Báo cáo tháng mười.docx", 1252)},
      {u"Ålesund fjordtur 2019", utf8_read_in(u"Ålesund fjordtur 2019", 1252)},
  };
  for (const MisreadCase& c : cases) {
    ASSERT_NE(c.misread, c.text);
    EXPECT_GE(best_cost(read(c.misread)), best_cost(read(c.text)) + 20 * cost_steps_per_bit)
        << fake_utf8(c.text) << " misread as " << fake_utf8(c.misread);
  }
}

TEST(LanguageModel, ASignOrAWordOfAnotherScriptCostsMoreThanTheLetterItStandsFor) {
  // Misreadings turn a letter into a sign ("Citt…") or a letter of another
  // script ("і" for "è"), each of which the tables would read as cheap as
  // a word of one letter; a capital after a small letter ("cafÉ"), or one
  // beyond ASCII between a capital and a small letter ("WÜrterbuch"), or
  // one standing alone after a word of small letters ("non c'Š nessuna"),
  // reads like the small one.
  const std::vector<MisreadCase> cases = {
      {u"Città", u"Citt…"},
      {u"Marco è qui", u"Marco і qui"},
      {u"Un café noir", u"Un cafÉ noir"},
      {u"Wörterbuch", u"WÜrterbuch"},
      {u"Töötlemine", u"TÜÜtlemine"},
      {u"non c'è nessuna", u"non c'È nessuna"},
      {u"recuperato è", u"recuperato È"},
      // A no-break space where a letter was.
      {u"Unit Inválida", u"Unit Inv\u00a0lida"},
      {u"quizá violan", u"quiz\u00a0 violan"},
  };
  for (const MisreadCase& c : cases) {
    EXPECT_GT(best_cost(read(c.misread)), best_cost(read(c.text)))
        << fake_utf8(c.text) << " misread as " << fake_utf8(c.misread);
  }
}

// An apostrophe or a middle dot between two letters costs, in a language,
// what its text makes it: little where the language writes it within words,
// much where it does not, so that a misreading that puts one where a letter
// was ("mem’ria") does not read cheap in a language that has none.
TEST(LanguageModel, AnInnerApostropheOrMiddleDotCostsWhatTheLanguageMakesIt) {
  struct Case {
    std::u16string with_sign;
    std::u16string apart;
    const char* writes_it;
    const char* lacks_it;
  };
  const std::vector<Case> cases = {
      {u"porte d\u2019entr\u00e9e", u"porte d entr\u00e9e", "fr", "pt"},
      {u"porte d\u2019entr\u00e9e", u"porte d entr\u00e9e", "fr", "lv"},
      {u"m\u2019ajuda", u"m ajuda", "ca", "es"},
      {u"col\u00b7lecci\u00f3", u"col lecci\u00f3", "ca", "eu"},
      {u"col\u00b7lecci\u00f3", u"col lecci\u00f3", "ca", "fr"},
  };
  for (const Case& c : cases) {
    const Reading with_sign = read(c.with_sign);
    const Reading apart = read(c.apart);
    const auto sign_cost = [&](const char* code) {
      const int language = language_of(code);
      return with_sign.cost[language] - apart.cost[language];
    };
    EXPECT_GE(sign_cost(c.lacks_it) - sign_cost(c.writes_it), 3 * cost_steps_per_bit)
        << fake_utf8(c.with_sign) << " in " << c.writes_it << " and " << c.lacks_it;
  }
}

TEST(LanguageModel, SignsAndWordsThatNamesHoldStayCheap) {
  // A unit after a figure, a capital within an ASCII word ("McKay"), and a
  // Latin word in a Cyrillic name cost little.
  EXPECT_LT(best_cost(read(u"Lauf 25°C")) - best_cost(read(u"Lauf 25C")), 7 * cost_steps_per_bit);
  EXPECT_EQ(best_cost(read(u"McKay Hütte")), best_cost(read(u"Mckay Hütte")));
  EXPECT_LT(best_cost(read(u"ÖBB Zug")), best_cost(read(u"Öbb Zug")) + 4 * cost_steps_per_bit);
  EXPECT_LT(best_cost(read(u"5 МВт")), best_cost(read(u"5 Мвт")) + 4 * cost_steps_per_bit);
  EXPECT_EQ(best_cost(read(u"Prix\u00a0: 5\u00a0km")), best_cost(read(u"Prix : 5 km")));
  // A one-letter capital starts a name or a word of a title.
  EXPECT_EQ(best_cost(read(u"À la carte")), best_cost(read(u"à la carte")));
  EXPECT_EQ(best_cost(read(u"Voyage À Paris")), best_cost(read(u"Voyage à Paris")));
  const Reading mixed = read(u"Отчёт за March.docx");
  EXPECT_EQ(mixed.best, language_of("ru"));
  EXPECT_LT(best_cost(mixed) - best_cost(read(u"Отчёт за.docx")) - best_cost(read(u"March.docx")),
            9 * cost_steps_per_bit);
}

TEST(LanguageModel, LettersOfScriptsBeyondTheTablesAreForeign) {
  struct Case {
    std::u16string text;
    int letters;
    int foreign;
  };
  const Case cases[] = {
      {u"Բարեւ ձեզ.txt", 0, 8},   // Armenian
      {u"გამარჯობა", 0, 9},       // Georgian
      {u"नमस्ते", 0, 4},            // Devanagari: letters and vowel signs
      {u"Report Բարեւ", 6, 5},    // Latin beside Armenian
      {u"東京の写真", 5, 0},      // Han and kana, which the tables hold
      {u"서울 여행 사진", 6, 0},  // Hangul
      {u"Ålesund fjordtur", 15, 0},
  };
  for (const Case& c : cases) {
    const Reading reading = read(c.text);
    EXPECT_EQ(reading.letters, c.letters) << fake_utf8(c.text);
    EXPECT_EQ(reading.foreign, c.foreign) << fake_utf8(c.text);
  }
}

TEST(LanguageModel, ATextOfForeignLettersAloneReadsAlikeInEveryLanguage) {
  for (const char16_t* text : {u"Բարեւ ձեզ.txt", u"გამარჯობა"}) {
    const Reading reading = read(text);
    for (int language = 0; language < language_count(); ++language)
      EXPECT_EQ(reading.cost[language], best_cost(reading))
          << fake_utf8(text) << " in " << language_code(language);
  }
}

TEST(LanguageModel, ForeignLettersCostTheSameInEveryLanguage) {
  // A foreign word beside a Latin one adds its cost to every language alike:
  // the Latin word alone tells the languages apart.
  const Reading mixed = read(u"Zpráva Բարեւ");
  const Reading latin = read(u"Zpráva");
  EXPECT_EQ(mixed.best, latin.best);
  const std::int32_t added = mixed.cost[0] - latin.cost[0];
  EXPECT_GT(added, 0);
  for (int language = 0; language < language_count(); ++language)
    EXPECT_EQ(mixed.cost[language] - latin.cost[language], added) << language_code(language);
}

TEST(LanguageModel, EachLanguageHasTheScriptItIsWrittenIn) {
  struct Case {
    const char* code;
    std::uint16_t script;
  };
  const Case cases[] = {
      {"cs", script_latin},      {"tr", script_latin},         {"vi", script_latin},
      {"sr_Latn", script_latin}, {"sr", script_cyrillic},      {"ru", script_cyrillic},
      {"bg", script_cyrillic},   {"el", script_greek},         {"he", script_hebrew},
      {"ar", script_arabic},     {"fa", script_arabic},        {"th", script_thai},
      {"ja", script_han_kana},   {"zh_Hant", script_han_kana}, {"ko", script_han_kana},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_script(language_of(c.code)), c.script) << c.code;
}

}  // namespace

// The cover keeps texts' readings by their text with every digit taken as
// "0": a text must read as the same text with other digits does, wherever
// the digits stand (alone, before a unit, inside a word, in an extension).
TEST(LanguageModel, TextsThatDifferOnlyInTheirDigitsReadAlike) {
  const std::u16string texts[] = {
      u"Kraków 2019.jpg", u"50°C ±2",
      u"x2y3z",           u"Track 07 – «Ёлки».mp3",
      u"9€ 10‰",          u"IMG_0042.mp4",
      u"Ærø 12145.7z",    u"שלום 1",
      u"東京2020",        u"0",
      u"a1'b 2’",         u"Zoë\u00A0№5",
  };
  for (const std::u16string& text : texts) {
    std::u16string other = text;
    for (char16_t& unit : other) {
      if (unit >= u'0' && unit <= u'9')
        unit = char16_t(u'0' + (unit - u'0' + 7) % 10);
    }
    const Reading a = read(text);
    const Reading b = read(other);
    EXPECT_EQ(std::vector<std::int32_t>(a.cost, a.cost + language_capacity),
              std::vector<std::int32_t>(b.cost, b.cost + language_capacity))
        << fake_utf8(text);
    EXPECT_EQ(a.best, b.best) << fake_utf8(text);
    EXPECT_EQ(a.letters, b.letters) << fake_utf8(text);
    EXPECT_EQ(a.foreign, b.foreign) << fake_utf8(text);
  }
}
