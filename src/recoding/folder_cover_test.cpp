#include "recoding/folder_cover.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mapping/composition.h"
#include "platform/fake_platform.h"
#include "recoding/code_pages.h"
#include "recoding/misread_text_for_tests.h"

namespace {

std::string spelling_of(int kind) {
  char spelling[64];
  spell_recode_kind(cover_kinds()[std::size_t(kind)], spelling, int(sizeof spelling));
  return spelling;
}

FolderCover cover_of(const std::vector<std::u16string>& names) {
  std::vector<const char16_t*> texts;
  for (const std::u16string& name : names)
    texts.push_back(name.c_str());
  return cover_folder(texts);
}

// Each repaired name's new name and the spelling of its kind.
using Repairs = std::map<std::u16string, std::pair<std::u16string, std::string>>;

Repairs repairs_of(const FolderCover& cover) {
  Repairs repairs;
  for (const CoverRepair& repair : cover.repairs)
    repairs[repair.name] = {repair.new_name, spelling_of(repair.kind)};
  return repairs;
}

// A folder of names that one misreading broke, and the kind that undoes it.
struct BrokenFolder {
  std::int32_t page;
  int times;
  std::vector<std::u16string> names;
  const char* kind;
};

// Every name of the folder is repaired into what it was, by the kind.
void expect_repaired(const BrokenFolder& folder) {
  std::vector<std::u16string> broken;
  for (const std::u16string& name : folder.names)
    broken.push_back(utf8_read_in(name, folder.page, folder.times));
  const Repairs repairs = repairs_of(cover_of(broken));
  for (std::size_t i = 0; i < broken.size(); ++i) {
    const auto found = repairs.find(broken[i]);
    ASSERT_TRUE(found != repairs.end()) << fake_utf8(broken[i]) << " is not repaired";
    EXPECT_EQ(fake_utf8(found->second.first), fake_utf8(folder.names[i]));
    EXPECT_EQ(found->second.second, folder.kind) << fake_utf8(folder.names[i]);
  }
  EXPECT_TRUE(cover_of(broken).ambiguous.empty());
}

TEST(FolderCover, NamesBrokenTwiceAreUndoneTwiceInTheirOwnPage) {
  // UTF-8 read twice as CP1250 holds the same bytes in CP1252, where it
  // undoes once only, into a half-repaired "ZoĂ« tuin": the cover must take
  // the second layer that CP1250 gives, alone or in a folder.
  const BrokenFolder folders[] = {
      {1250, 2, {u"Zoë tuin", u"Citroën.pdf", u"coördinaat.txt", u"Señora Peña"}, "utf8-as-cp1250"},
      {1250, 2, {u"Noël 2021"}, "utf8-as-cp1250"},
      {1250, 2, {u"Ålesund fjordtur"}, "utf8-as-cp1250"},
      // CP1252 read twice holds the same bytes in CP1254, which undoes both
      // layers alike.
      {1252, 2, {u"Zoë tuin", u"Citroën.pdf", u"Führung"}, "utf8-as-cp1252"},
      // Once undone, "Ă©" reads as a Romanian word and a sign after it, as
      // marked as the first layer: the second layer reads better.
      {1250, 2, {u"Un café"}, "utf8-as-cp1250"},
      // The first layer "Гў" is two Cyrillic letters, no odder than the "â"
      // that their bytes undo into, which reads far better.
      {1251, 2, {u"Pont â rhaff"}, "utf8-as-cp1251"},
      {1251, 2, {u"Tad â mam", u"Nos da ŵyr"}, "utf8-as-cp1251"},
      // Where CP1252 does not undo the first layer at all ("Ă˛" holds the
      // ogonek, "Ă­" a soft hyphen), CP1250 still undoes both.
      {1250, 2, {u"això pot", u"sòcol usable", u"camí"}, "utf8-as-cp1250"},
      {1250, 2, {u"de còpia de"}, "utf8-as-cp1250"},
  };
  for (const BrokenFolder& folder : folders) {
    SCOPED_TRACE(fake_utf8(folder.names[0]));
    expect_repaired(folder);
  }
  // Beside names that CP1252 misread once, which take CP1252 first, the name
  // broken twice in CP1250 keeps its own page.
  const std::u16string twice = utf8_read_in(u"Zoë tuin", 1250, 2);
  const Repairs repairs = repairs_of(
      cover_of({utf8_read_in(u"Führung", 1252), utf8_read_in(u"crêpe rôti", 1252), twice}));
  ASSERT_EQ(repairs.size(), 3u);
  EXPECT_EQ(fake_utf8(repairs.at(twice).first), "Zoë tuin");
  EXPECT_EQ(repairs.at(twice).second, "utf8-as-cp1250");
}

TEST(FolderCover, AsciiBytesWithinADoubleBytePagesCharactersAreUtf8) {
  // A double-byte page reads a lead byte and an ASCII byte after it as one
  // character: the right single quote "’" is E2 80 99, and CP936 shows E2 80
  // as "鈥" and 99 with the "t" of "Don’t" as "檛"; CP932 shows the 83 of
  // "ă" (C4 83) with the "l" after it as "ネ".
  const BrokenFolder folders[] = {
      {936,
       1,
       {u"Don’t stop.mp3", u"Kat’s notes", u"We’re home.jpg", u"Bericht–Entwurf.doc"},
       "utf8-as-cp936"},
      {936, 1, {u"L’été indien", u"Müller’s Garten", u"Gruß’e", u"Ça’va"}, "utf8-as-cp936"},
      {932,
       1,
       {u"Don’t stop.mp3", u"Kat’s notes", u"We’re home.jpg", u"Bericht–Entwurf.doc"},
       "utf8-as-cp932"},
      {932,
       1,
       {u"Ağaç kökü.txt", u"Kışlık çiçek.pdf", u"Ölçü aləti", u"Dəftər qeydləri"},
       "utf8-as-cp932"},
  };
  for (const BrokenFolder& folder : folders) {
    SCOPED_TRACE(fake_utf8(folder.names[0]));
    expect_repaired(folder);
  }
}

TEST(FolderCover, EachKindOfAMixedFolderTakesItsOwnNames) {
  ASSERT_TRUE(load_composition());
  struct Name {
    std::u16string broken;
    std::u16string repaired;
    const char* kind;
  };
  const Name names[] = {
      {utf8_read_in(u"Führung 2020.pdf", 1252), u"Führung 2020.pdf", "utf8-as-cp1252"},
      {utf8_read_in(u"crêpe rôti", 1252), u"crêpe rôti", "utf8-as-cp1252"},
      {utf8_read_in(u"Ñandú azul", 1252), u"Ñandú azul", "utf8-as-cp1252"},
      {written_and_read(u"Фото лето", 1251, 1252), u"Фото лето", "cp1251-read-as-cp1252"},
      {written_and_read(u"Отчёт за май.doc", 1251, 1252), u"Отчёт за май.doc",
       "cp1251-read-as-cp1252"},
      {written_and_read(u"Пирожки бабушки", 1251, 1252), u"Пирожки бабушки",
       "cp1251-read-as-cp1252"},
      {utf8_read_in(u"Свята вечеря.docx", 866), u"Свята вечеря.docx", "utf8-as-cp866"},
      {utf8_read_in(u"Подорож до Львова", 866), u"Подорож до Львова", "utf8-as-cp866"},
      {u"Re\u0301sume\u0301.pdf", u"R\u00e9sum\u00e9.pdf", "nfd-to-nfc"},
  };
  std::vector<std::u16string> folder;
  for (const Name& name : names)
    folder.push_back(name.broken);
  const FolderCover cover = cover_of(folder);
  const Repairs repairs = repairs_of(cover);
  EXPECT_EQ(repairs.size(), std::size(names));
  for (const Name& name : names) {
    const auto found = repairs.find(name.broken);
    ASSERT_TRUE(found != repairs.end()) << fake_utf8(name.broken) << " is not repaired";
    EXPECT_EQ(fake_utf8(found->second.first), fake_utf8(name.repaired));
    EXPECT_EQ(found->second.second, name.kind) << fake_utf8(name.repaired);
  }
  std::map<std::string, int> chosen;
  for (const CoverChoice& choice : cover.chosen)
    chosen[spelling_of(choice.kind)] = choice.names;
  EXPECT_EQ(chosen, (std::map<std::string, int>{{"cp1251-read-as-cp1252", 3},
                                                {"nfd-to-nfc", 1},
                                                {"utf8-as-cp1252", 3},
                                                {"utf8-as-cp866", 2}}));
}

TEST(FolderCover, CorrectNamesOfOtherLanguagesBesideBrokenOnesStay) {
  // Czech names written in CP1250 and read as CP1252 beside correct names
  // whose letters CP1252 holds: the folder points to the misreading, and the
  // correct names read well as they stand.
  const std::vector<std::u16string> czech = {u"Zpráva o čištění střechy.docx",
                                             u"Účty za červen.xlsx", u"Dovolená u moře.jpg",
                                             u"Přihláška.pdf"};
  const std::vector<std::u16string> correct = {u"Señora Peña",       u"Ålesund fjordtur 2019",
                                               u"Crème brûlée",      u"Führung",
                                               u"Þórsmörk kort.png", u"Kraków rynek"};
  std::vector<std::u16string> folder = correct;
  for (const std::u16string& name : czech)
    folder.push_back(written_and_read(name, 1250, 1252));
  const FolderCover cover = cover_of(folder);
  const Repairs repairs = repairs_of(cover);
  for (const std::u16string& name : czech) {
    const auto found = repairs.find(written_and_read(name, 1250, 1252));
    ASSERT_TRUE(found != repairs.end()) << fake_utf8(name) << " is not repaired";
    EXPECT_EQ(fake_utf8(found->second.first), fake_utf8(name));
    EXPECT_EQ(found->second.second, "cp1250-read-as-cp1252");
  }
  for (const std::u16string& name : correct)
    EXPECT_EQ(repairs.count(name), 0u) << fake_utf8(name) << " is repaired";
  EXPECT_TRUE(cover.ambiguous.empty());
}

TEST(FolderCover, ANameThatTwoKindsRepairEquallyWellIsAmbiguousAndStays) {
  // "├й" is "é" by CP866 and "ý" by CP855, and Czech writes "zelené" and
  // "zelený" alike; the repair of another name does not decide it.
  const std::u16string ambiguous = u"zelen├й auto";
  const FolderCover cover = cover_of({ambiguous, utf8_read_in(u"café 2", 1252), u"Señora"});
  ASSERT_EQ(cover.ambiguous.size(), 1u);
  const CoverAmbiguity& found = cover.ambiguous[0];
  EXPECT_EQ(found.name, ambiguous);
  std::map<std::string, std::string> repairs;
  for (std::size_t i = 0; i < found.kinds.size(); ++i)
    repairs[spelling_of(found.kinds[i])] = fake_utf8(found.repairs[i]);
  EXPECT_EQ(repairs, (std::map<std::string, std::string>{{"utf8-as-cp855", "zelený auto"},
                                                         {"utf8-as-cp866", "zelené auto"}}));
  EXPECT_EQ(find_cover_repair(cover, ambiguous.c_str()), nullptr);
  EXPECT_EQ(repairs_of(cover).size(), 1u);
}

TEST(FolderCover, TwoKindsThatRepairTheFolderAlikeLeaveWhatTheyTellApartToTheRepairs) {
  // ISO-8859-16 and CP1250 write Romanian alike but for "ș" and "ț", which
  // CP1250 holds with a cedilla and the tables read alike: the folder
  // supports both kinds as much, so a name that they repair differently is
  // ambiguous, however many names the chosen kind takes.
  // Only ISO-8859-16 writes "â" and "ș" together in a word.
  struct Name {
    std::u16string meant;
    bool ambiguous;
  };
  const Name names[] = {
      {u"Fișier de test", true}, {u"Bună dimineața", true}, {u"Pâine și brânză", true},
      {u"Carte nouă", false},    {u"Casă mică", false},     {u"Sfârșit de lună", false},
      {u"Piața de flori", true},
  };
  std::vector<std::u16string> broken;
  for (const Name& name : names)
    broken.push_back(written_and_read(name.meant, 28606, 1252));
  const FolderCover cover = cover_of(broken);
  const Repairs repairs = repairs_of(cover);
  for (std::size_t i = 0; i < broken.size(); ++i) {
    const auto found = repairs.find(broken[i]);
    if (names[i].ambiguous) {
      EXPECT_TRUE(found == repairs.end()) << fake_utf8(names[i].meant) << " is repaired";
    } else {
      ASSERT_TRUE(found != repairs.end()) << fake_utf8(names[i].meant) << " is not repaired";
      EXPECT_EQ(fake_utf8(found->second.first), fake_utf8(names[i].meant));
    }
  }
  EXPECT_EQ(cover.ambiguous.size(), 4u);
}

// A name broken in part is repaired in part where the rest reads as it
// stands; where the rest looks misread too (by another kind, undone by the
// same kind into a text that reads as well, or mixing scripts within a
// word), a repair of the parts would leave the name half undone, and it stays.
TEST(FolderCover, ANameIsRepairedInPartOnlyWhereTheRestLooksRight) {
  struct Case {
    std::u16string name;
    std::u16string repaired;  // empty: the name stays
  };
  const Case cases[] = {
      {u"M\u00fcller \u2013 caf\u00c3\u00a9 (2).jpg", u"M\u00fcller \u2013 caf\u00e9 (2).jpg"},
      {u"Z\u00fcrich \u2013 \u00cf\u00f0\u00e8\u00e2\u00e5\u00f2.txt",
       u"Z\u00fcrich \u2013 \u041f\u0440\u0438\u0432\u0435\u0442.txt"},
      {u"caf\u00c3\u00a9 \u00cf\u00f0\u00e8\u00e2\u00e5\u00f2", u""},
      {u"\u00cf\u00f0\u00e8\u00e2\u00e5\u00f2 \u00e8\u00e7 Z\u00fcrich", u""},
      {u"\u00c3\u00bcber Str\u03b1\u00dfe", u""},
      // A correct Turkish name whose "´" CP850 would show for a CP1252 "ï",
      // beside a "ğ" that CP850 has not; a Vietnamese word that UTF-8 read
      // as CP852 would show for "Т".
      {u"Dennis Ritchie\u00b4nin bildirdi\u011fine g\u00f6re", u""},
      {u"Phim tr\u00ean m\u00e1y \u0111\u00f3.odt", u""},
      // Persian digits that UTF-8 read as CP1251 shows ("۰٫۰"), which the
      // tables cannot judge, beside words that it undoes clearly.
      {u"\u042b\u00b0\u0429\u00ab\u042b\u00b0 \u0428\u00b1\u0428\u0407\u042b\u040a\u0429\u0403 "
       u"\u0428\u0407\u0428\u00b1 2023",
       u""},
  };
  for (const Case& test : cases) {
    const Repairs repairs = repairs_of(cover_of({test.name}));
    const auto found = repairs.find(test.name);
    if (test.repaired.empty()) {
      EXPECT_TRUE(found == repairs.end())
          << fake_utf8(test.name) << " became " << fake_utf8(found->second.first);
      continue;
    }
    ASSERT_TRUE(found != repairs.end()) << fake_utf8(test.name);
    EXPECT_EQ(fake_utf8(found->second.first), fake_utf8(test.repaired));
  }
}

TEST(FolderCover, FindCoverRepairFindsExactlyTheRepairedNames) {
  const std::u16string broken = utf8_read_in(u"café 2", 1252);
  const std::u16string other = utf8_read_in(u"Mañana.txt", 1252);
  const FolderCover cover = cover_of({u"Señora", other, broken, u"zelen├й auto", u"plain.txt"});
  const CoverRepair* found = find_cover_repair(cover, broken.c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, broken);
  EXPECT_EQ(fake_utf8(found->new_name), "café 2");
  EXPECT_EQ(spelling_of(found->kind), "utf8-as-cp1252");
  ASSERT_NE(find_cover_repair(cover, other.c_str()), nullptr);
  EXPECT_EQ(fake_utf8(find_cover_repair(cover, other.c_str())->new_name), "Mañana.txt");
  // A correct name, an ambiguous one, one of no folder name, a name's start
  // and its repair have no repair.
  for (const std::u16string& name :
       {std::u16string(u"Señora"), std::u16string(u"zelen├й auto"), std::u16string(u"plain.txt"),
        std::u16string(u"absent"), broken.substr(0, broken.size() - 1), std::u16string(u"café 2")})
    EXPECT_EQ(find_cover_repair(cover, name.c_str()), nullptr) << fake_utf8(name);
}

}  // namespace

TEST(FolderCover, NoReadAsKindTakesANameThatUtf8OrRawBytesExplain) {
  // "è" in UTF-8 read as CP1252 is "Ã¨", whose bytes C3 A8 MacRoman reads as
  // "√®": a read-as repair would turn a name misread once into one misread
  // in another page. Alone or in a folder, UTF-8 read as CP1252 repairs it.
  const std::vector<std::vector<std::u16string>> folders = {
      {u"Ã¨ un server"},
      {u"Tor non Ã¨", u"Ã¨ un server"},
      {u"Ã¢ dod", u"Ã© ac Ã¢"},
  };
  for (const std::vector<std::u16string>& folder : folders) {
    const Repairs repairs = repairs_of(cover_of(folder));
    for (const std::u16string& name : folder) {
      SCOPED_TRACE(fake_utf8(name));
      const auto found = repairs.find(name);
      ASSERT_TRUE(found != repairs.end());
      EXPECT_EQ(found->second.second, "utf8-as-cp1252") << fake_utf8(found->second.first);
    }
  }
  // A name whose every unit beyond ASCII is a byte that is not UTF-8 was
  // never read in a page: only a raw kind may take it, not a read-as kind
  // that takes the byte for a display of one that a page leaves undefined
  // (0x8A: "è" in CP437, undefined in CP1253, "Λ" in CP737).
  const std::u16string raw = u"Perch\xDC8A no";
  const Repairs repairs = repairs_of(cover_of({raw}));
  const auto found = repairs.find(raw);
  ASSERT_TRUE(found != repairs.end());
  EXPECT_EQ(found->second.second.rfind("raw-", 0), 0u) << found->second.second;
}
