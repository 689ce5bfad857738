#include "recoding/folder_evidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/fake_platform.h"
#include "run/settings.h"
#include "walk/fix_walker.h"

namespace {

RecodeKind kind_of(const char* spelling) {
  RecodeKind kind;
  EXPECT_TRUE(parse_recode_kind(spelling, &kind)) << spelling;
  return kind;
}

FolderDecisions weigh(const char* kind, const std::vector<std::u16string>& names) {
  std::vector<const char16_t*> texts;
  for (const std::u16string& name : names)
    texts.push_back(name.c_str());
  return weigh_folder(kind_of(kind), texts);
}

const std::vector<std::u16string> latvian = {u"Rîga",    u"lâses",   u"Jûrmala",
                                             u"Liepâja", u"Kuldîga", u"pirms treðdienâm"};

TEST(FolderEvidence, ClearRepairsSettleTheNamesOfTheirLanguage) {
  // Latvian names written in CP1257 and read as CP1252: "Rîga" and "lâses"
  // read nearly as well as "Rīga" and "lāses" on their own, but their
  // folder reads as Latvian once repaired; a Spanish name among them stays.
  std::vector<std::u16string> names = latvian;
  names.push_back(u"Señor");
  const FolderDecisions folder = weigh("cp1257-read-as-cp1252", names);
  EXPECT_TRUE(is_settled(folder, u"Rîga"));
  EXPECT_TRUE(is_settled(folder, u"lâses"));
  EXPECT_FALSE(is_settled(folder, u"Señor"));
  EXPECT_FALSE(is_settled(folder, u"Jûrmala"));  // repaired on its own
}

TEST(FolderEvidence, CorrectNamesAmongFewOddOnesStayAlone) {
  const FolderDecisions folder =
      weigh("cp1250-read-as-cp1252", {u"£ódŸ", u"Señor", u"Crème", u"Forêt", u"Niño", u"Málaga"});
  for (const char16_t* name : {u"Señor", u"Crème", u"Forêt", u"Niño"})
    EXPECT_FALSE(is_settled(folder, name)) << fake_utf8(name);
}

TEST(FolderEvidence, RomanianNamesTakeBackTheCommaBelow) {
  // ISO-8859-16's "ș" and "ț" read in CP1250 are the letters with a cedilla,
  // the same letters to the language tables. A Romanian name takes the comma
  // forms back, alone, among others, and beside names that hold the comma
  // forms already (names copied in beside misread ones); a Turkish one,
  // which writes the cedilla, stays.
  const char* kind = "iso-8859-16-read-as-cp1250";
  EXPECT_TRUE(is_settled(weigh(kind, {u"Bucureşti"}), u"Bucureşti"));
  const FolderDecisions folder = weigh(kind, {u"Fişier nou", u"Şcoala", u"Beşiktaş", u"Lună"});
  EXPECT_TRUE(is_settled(folder, u"Fişier nou"));
  EXPECT_TRUE(is_settled(folder, u"Şcoala"));
  EXPECT_FALSE(is_settled(folder, u"Beşiktaş"));
  EXPECT_TRUE(is_settled(weigh(kind, {u"Fişier nou", u"Școala"}), u"Fişier nou"));
}

TEST(FolderEvidence, AShortWordIsSettledWhereItReadsClearlyBetterInTheFolderLanguage) {
  // Welsh "â" written in Mac OS Roman and read as CP1252 is "‰", a sign that
  // stands alone as the word did: the folder settles "bara ‰ menyn".
  const FolderDecisions welsh =
      weigh("mac-roman-read-as-cp1252", {u"bara ‰ menyn", u"te ‰ llaeth", u"cwrw ‰ chaws",
                                         u"afon ‰ llyn", u"ci ‰ chath", u"Ysgol Gymraeg"});
  for (const char16_t* name : {u"bara ‰ menyn", u"te ‰ llaeth", u"afon ‰ llyn"})
    EXPECT_TRUE(is_settled(welsh, name)) << fake_utf8(name);
  // Italian names among Croatian ones misread from CP1250 read nearly as
  // well with "č" for "è", not clearly better: they stay.
  const FolderDecisions croatian =
      weigh("cp1250-read-as-cp1252",
            {u"Kuæa na moru", u"Peèenje", u"Ðurðevac", u"Vrtiæ", u"Kolaèi od oraha",
             u"Ðakovo ljeto", u"Crveni cvijeæe", u"Noæni izlet", u"dove è 0", u"lui è vero"});
  for (const char16_t* name : {u"dove è 0", u"lui è vero"})
    EXPECT_FALSE(is_settled(croatian, name)) << fake_utf8(name);
}

TEST(FolderEvidence, UndoingIntoUtf8DecidesByTheClearRepairsAlone) {
  // "Smile 😀" read as CP866 looks like any Cyrillic word; among correct
  // Cyrillic names it stays, among names clearly misread that way it does not.
  EXPECT_FALSE(
      is_settled(weigh("utf8-as-cp866", {u"Привет", u"Москва", u"Smile ЁЯША"}), u"Smile ЁЯША"));
  EXPECT_TRUE(is_settled(weigh("utf8-as-cp866", {u"тАЬQuotedтАЭ", u"тВм 100", u"Smile ЁЯША"}),
                         u"Smile ЁЯША"));
}

TEST(FolderEvidence, RawKindsSettleNothing) {
  EXPECT_TRUE(weigh("raw-cp1252", {u"caf\xdce9", u"Gda\xdcf1sk", u"£ódŸ"}).settled.empty());
}

// The walk weighs each folder by its own names, as it reads them, and reads
// each folder once for it.
TEST(FolderEvidence, EachFolderOfAWalkDecidesForItsOwnNames) {
  reset_run_state();
  clear_mappings();
  build_rule_index(unit_mappings, pair_mappings);
  fake_reset();
  const RecodeKind kind = kind_of("cp1257-read-as-cp1252");
  settings.console_code_page = 65001;
  settings.recursive = 1;
  settings.recode_form = kind.form;
  settings.recode_written = kind.written;
  settings.recode_read = kind.read;
  fake_add_directory(u"top");
  fake_add_directory(u"top/latvian");
  fake_add_directory(u"top/spanish");
  for (const std::u16string& name : latvian)
    fake_add_file(u"top/latvian", name.c_str());
  for (const char16_t* name : {u"Señor", u"Niño", u"Rîga"})
    fake_add_file(u"top/spanish", name);
  testing::internal::CaptureStdout();
  EXPECT_EQ(fix_directory(u"top"), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(fake_names(u"top/latvian"),
            (std::vector<std::u16string>{u"Rīga", u"lāses", u"Jūrmala", u"Liepāja", u"Kuldīga",
                                         u"pirms trešdienām"}));
  EXPECT_EQ(fake_names(u"top/spanish"), (std::vector<std::u16string>{u"Señor", u"Niño", u"Rîga"}));
  EXPECT_EQ(std::count(fake.log.begin(), fake.log.end(), "open top/latvian"), 1);
  EXPECT_EQ(fake.open_searches, 0);
  reset_run_state();
}

}  // namespace
