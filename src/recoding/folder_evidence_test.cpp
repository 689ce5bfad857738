#include "recoding/folder_evidence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "run/settings.h"

namespace {

RecodeKind kind_of(const char* spelling) {
  RecodeKind kind;
  EXPECT_TRUE(parse_recode_kind(spelling, &kind)) << spelling;
  return kind;
}

class FolderEvidence : public testing::Test {
 protected:
  void SetUp() override {
    reset_run_state();
    fake_reset();
    fake_add_directory(u"top");
  }
  void TearDown() override {
    forget_folder_evidence();
    EXPECT_EQ(fake.open_searches, 0);
  }
  static void add(const std::u16string& directory, const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names)
      fake_add_file(directory, name);
  }
};

TEST_F(FolderEvidence, ClearRepairsSettleTheNamesOfTheirLanguage) {
  // Polish names written in CP1250 and read as CP1252: "Łódź" and "Wrocław"
  // show it, "Gdañsk" alone would not.
  add(u"top", {u"£ódŸ", u"Wroc³aw", u"Gdañsk", u"Zdjêcia"});
  gather_folder_evidence(kind_of("cp1250-read-as-cp1252"), u"top", false);
  EXPECT_TRUE(settled_by_folder(u"Gdañsk"));
  EXPECT_TRUE(settled_by_folder(u"Zdjêcia"));
  EXPECT_FALSE(settled_by_folder(u"£ódŸ"));  // repaired on its own
}

TEST_F(FolderEvidence, CorrectNamesAmongFewOddOnesStayAlone) {
  add(u"top", {u"£ódŸ", u"Señor", u"Crème", u"Forêt", u"Niño", u"Málaga"});
  gather_folder_evidence(kind_of("cp1250-read-as-cp1252"), u"top", false);
  for (const char16_t* name : {u"Señor", u"Crème", u"Forêt", u"Niño"})
    EXPECT_FALSE(settled_by_folder(name)) << fake_utf8(name);
}

TEST_F(FolderEvidence, EachFolderDecidesForItsOwnNamesAndNeedsRecursion) {
  fake_add_directory(u"top/polish");
  fake_add_directory(u"top/spanish");
  add(u"top/polish", {u"£ódŸ", u"Wroc³aw", u"Gdañsk"});
  add(u"top/spanish", {u"Señor", u"Niño"});
  gather_folder_evidence(kind_of("cp1250-read-as-cp1252"), u"top", false);
  EXPECT_FALSE(settled_by_folder(u"Gdañsk"));
  gather_folder_evidence(kind_of("cp1250-read-as-cp1252"), u"top", true);
  EXPECT_TRUE(settled_by_folder(u"Gdañsk"));
  EXPECT_FALSE(settled_by_folder(u"Señor"));
  // A name that one folder settles and another does not stays alone.
  add(u"top/spanish", {u"Gdañsk"});
  gather_folder_evidence(kind_of("cp1250-read-as-cp1252"), u"top", true);
  EXPECT_FALSE(settled_by_folder(u"Gdañsk"));
}

TEST_F(FolderEvidence, UndoingIntoUtf8DecidesByTheClearRepairsAlone) {
  // "Smile 😀" read as CP866 looks like any Cyrillic word; among correct
  // Cyrillic names it stays, among names clearly misread that way it does not.
  add(u"top", {u"Привет", u"Москва", u"Smile ЁЯША"});
  gather_folder_evidence(kind_of("utf8-as-cp866"), u"top", false);
  EXPECT_FALSE(settled_by_folder(u"Smile ЁЯША"));
  fake_reset();
  fake_add_directory(u"top");
  add(u"top", {u"тАЬQuotedтАЭ", u"тВм 100", u"Smile ЁЯША"});
  gather_folder_evidence(kind_of("utf8-as-cp866"), u"top", false);
  EXPECT_TRUE(settled_by_folder(u"Smile ЁЯША"));
}

TEST_F(FolderEvidence, RawKindsGatherNone) {
  add(u"top", {u"caf\xdce9", u"Gda\xdcf1sk"});
  gather_folder_evidence(kind_of("raw-cp1252"), u"top", false);
  EXPECT_EQ(fake.log.size(), 0u);
}

}  // namespace
