#include "recoding/evidence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "recoding/char_classes.h"
#include "recoding/plausibility.h"

namespace {

RecodeKind kind_of(const char* spelling) {
  RecodeKind kind;
  EXPECT_TRUE(parse_recode_kind(spelling, &kind)) << spelling;
  return kind;
}

TEST(Evidence, TheShareRepairedWeighsTheFolderAgainstItsPrior) {
  // A prior of half a name repaired and one and a half left: one name counts
  // for even odds at most, thirty that all read far better repaired for
  // about twenty to one, and names that read worse repaired for little.
  struct Case {
    const char* folder;
    std::vector<std::int32_t> evidence;
    int touched;
    double least;
    double most;
  };
  const Case cases[] = {
      {"one clear name", {50 * bits}, 1, 0.45, 0.5},
      {"thirty clear names", std::vector<std::int32_t>(30, 50 * bits), 30, 0.94, 0.97},
      {"thirty names worse repaired", std::vector<std::int32_t>(30, -50 * bits), 30, 0, 0.05},
      {"half of thirty clear", std::vector<std::int32_t>(15, 50 * bits), 30, 0.4, 0.6},
      {"ten names and no candidate", {}, 10, 0, 0.05},
  };
  for (const Case& c : cases) {
    const double share = share_repaired(c.evidence, c.touched);
    EXPECT_GE(share, c.least) << c.folder;
    EXPECT_LE(share, c.most) << c.folder;
  }
  EXPECT_EQ(share_odds(0.5), 0);
  EXPECT_EQ(share_odds(0.8), 2 * bits);
  EXPECT_EQ(share_odds(0.2), -2 * bits);
}

TEST(Evidence, OneNameAloneGivesAFolderNoSupportButSeveralDo) {
  // A name that reads 10 bits better repaired is not enough for a folder;
  // four of them are, and names that read worse repaired support nothing.
  const auto support = [](const std::vector<std::int32_t>& evidence, int touched) {
    return folder_support(evidence, touched, share_repaired(evidence, touched));
  };
  EXPECT_LT(support({10 * bits}, 1), least_folder_support);
  EXPECT_GE(support(std::vector<std::int32_t>(4, 10 * bits), 4), least_folder_support);
  EXPECT_LE(support(std::vector<std::int32_t>(30, -10 * bits), 30), 0);
  EXPECT_LT(support({10 * bits}, 1), support({10 * bits, 10 * bits}, 2));
}

TEST(Evidence, TheLongestChangedWordAndTheWordsLeftAsTheyAreCount) {
  struct Case {
    std::u16string name;
    std::u16string repair;
    int letters;
    int unchanged;
  };
  const Case cases[] = {
      // A read-as repair changes "moře", not "Dovolená" and "u"; the
      // extension is in no language.
      {u"Dovolená u moøe.jpg", u"Dovolená u moře.jpg", 4, 9},
      {u"Zoë tuin", u"Zoë tuin", 0, 7},
      // A changed sign between words is in no word.
      {u"Preis\u00a0netto", u"Preis netto", 0, 10},
      {u"x² y²", u"xı yı", 2, 0},
      {u"ŕ.txt", u"à.txt", 1, 0},
      // Where the lengths differ every word counts: "emporter".
      {u"Ã€ emporter", u"À emporter", 8, 0},
      // A Han character or a Hangul syllable counts as two letters.
      {u"»OÆW", u"臺灣", 4, 0},
      {u"Ãµ Ã¶", u"õ ö", 1, 0},
      {u"¼­¿ï.txt", u"서울.txt", 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changed_word_letters(c.name.c_str(), c.repair.c_str()), c.letters)
        << fake_utf8(c.name);
    EXPECT_EQ(unchanged_word_letters(c.name.c_str(), c.repair.c_str()), c.unchanged)
        << fake_utf8(c.name);
  }
}

TEST(Evidence, AShortChangedWordPassesAloneWithEnoughLettersAroundIt) {
  struct Case {
    std::u16string name;
    bool passes;
  };
  const Case cases[] = {
      {u"Voyage ŕ Paris", true},
      {u"Huset pĺ bakken", true},
      {u"ŕ.txt", false},
      {u"Ĺ ty", false},
      // Every word of it changed: none tells the language, unless the repair
      // reads far better.
      {u"Dĺ", false},
      {u"Tř 2", false},
      {u"Dĺ pĺ", true},
  };
  const RecodeKind kind = kind_of("cp1252-read-as-cp1250");
  for (const Case& c : cases) {
    Reading reading;
    read_text(c.name.c_str(), &reading);
    RepairCandidate candidate;
    candidate.name = 0;
    candidate.kind = 0;
    ASSERT_TRUE(
        make_candidate(kind, c.name.c_str(), reading, oddity_of(c.name.c_str()), &candidate))
        << fake_utf8(c.name);
    EXPECT_EQ(passes_alone(candidate), c.passes) << fake_utf8(c.name);
  }
}

TEST(Evidence, AUtf8NameComesBackLayerByLayerWithMarksOfUpToThreeSequences) {
  struct Case {
    std::u16string name;
    std::u16string first_layer;
    std::u16string repair;
    std::int32_t marks;
  };
  const Case cases[] = {
      {u"ZoÃ« tuin", u"Zoë tuin", u"Zoë tuin", utf8_marks_per_sequence},
      // The marks are those of the first undoing, which the name shows.
      {u"ZoÃƒÆ’Ã‚Â« tuin", u"ZoÃƒÂ« tuin", u"Zoë tuin", 3 * utf8_marks_per_sequence},
      {u"FÃ¼hrung Ã¼ber", u"Führung über", u"Führung über", 2 * utf8_marks_per_sequence},
      {u"Ã„Ã–ÃœÃ¤Ã¶Ã¼", u"ÄÖÜäöü", u"ÄÖÜäöü", 3 * utf8_marks_per_sequence},
  };
  for (const Case& c : cases) {
    RepairCandidate candidate;
    ASSERT_TRUE(undo_for_candidate(kind_of("utf8-as-cp1252"), c.name.c_str(),
                                   oddity_of(c.name.c_str()), &candidate))
        << fake_utf8(c.name);
    EXPECT_EQ(fake_utf8(candidate.first_layer), fake_utf8(c.first_layer));
    EXPECT_EQ(fake_utf8(candidate.repair), fake_utf8(c.repair));
    EXPECT_TRUE(candidate.marked) << fake_utf8(c.name);
    EXPECT_EQ(candidate.marks, c.marks) << fake_utf8(c.name);
  }
}

TEST(Evidence, ALayerOfLettersIsUndoneOnceMoreWhereThatReadsClearlyBetter) {
  // "Гў" reads as Cyrillic as well as "â" does as Latin, by oddities; its
  // bytes are UTF-8 and the undoing reads far better. A correct Cyrillic
  // name whose bytes are UTF-8 ("Рі" is "г") stays a layer where the undoing
  // reads no better, and one whose bytes make no UTF-8 has none.
  struct Case {
    std::u16string layer;
    bool undoes;
    std::u16string next;
  };
  const Case cases[] = {
      {u"Pont Гў rhaff", true, u"Pont â rhaff"},
      {u"Рі та Ді", false, u""},
      {u"Ріг", false, u""},
      {u"Привет", false, u""},
  };
  for (const Case& c : cases) {
    std::u16string next;
    EXPECT_EQ(next_layer(kind_of("utf8-as-cp1251"), c.layer, &next), c.undoes)
        << fake_utf8(c.layer);
    if (c.undoes) {
      EXPECT_EQ(fake_utf8(next), fake_utf8(c.next));
    }
  }
}

TEST(Evidence, ACorrectNameHasNoCandidateOfAMisreadingItDoesNotShow) {
  // "Señora" holds no UTF-8 bytes in CP1252, and Latin letters read as
  // CP1251 give a name that mixes scripts within a word.
  RepairCandidate candidate;
  EXPECT_FALSE(
      undo_for_candidate(kind_of("utf8-as-cp1252"), u"Señora", oddity_of(u"Señora"), &candidate));
  EXPECT_FALSE(undo_for_candidate(kind_of("cp1251-read-as-cp1252"), u"Señora Peña",
                                  oddity_of(u"Señora Peña"), &candidate));
}

TEST(Evidence, ACharacterThatSpoilsBetweenItsNeighboursRefusesEveryReadAsRepairThatHoldsItThere) {
  // The cover leaves out the read-as kinds that turn a name's byte into such
  // a character between its neighbours, without judging their repairs: every
  // text that holds it there must be refused, in words of every script. ASCII
  // letters are Latin, which the rule takes them for.
  for (char16_t letter = u'A'; letter <= u'z'; ++letter) {
    if (letter <= u'Z' || letter >= u'a') {
      ASSERT_EQ(script_in(traits_of(letter)), script_latin) << char(letter);
    }
  }
  // What may stand on each side, for each kind of neighbour: 0 is the start
  // or the end of the text, after which nothing more is added.
  const std::vector<std::u16string> sides[neighbour_kinds] = {
      {std::u16string(1, 0), u" ", u"7", u"(", u"-"},
      {u"k", u"z"},
      {u"K", u"A"},
      {std::u16string(1, 0), u"k", u"Z", u" ", u"\u00E9", u"\u00C9", u"\u0416", u"\u20AC",
       u"\u0301"}};
  const std::u16string before_texts[] = {u"", u"\u00D6l ", u"Привет "};
  const std::u16string after_texts[] = {u"", u" 2019.jpg", u"\u00E9s"};
  int spoiling = 0;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;
    for (int before = 0; before < neighbour_kinds; ++before) {
      for (int after = 0; after < neighbour_kinds; ++after) {
        if (!spoils_between(Neighbour(before), c, Neighbour(after)))
          continue;
        ++spoiling;
        // A few of the texts, a different few for each character.
        for (std::size_t pick = c; pick < c + 2; ++pick) {
          const std::u16string& left = sides[before][pick % sides[before].size()];
          const std::u16string& right = sides[after][pick / 3 % sides[after].size()];
          std::u16string text = left[0] == 0 ? u"" : before_texts[pick % 3] + left;
          text += char16_t(c);
          if (right[0] != 0)
            text += right + after_texts[pick / 2 % 3];
          ASSERT_EQ(judge_read_as_text(text.c_str()), ReadAsText::refused)
              << fake_utf8(text) << " U+" << std::hex << unsigned(c);
        }
      }
    }
  }
  // The rules cover a good part of the plane.
  EXPECT_GT(spoiling, 100000);
}

}  // namespace

// The cover keeps the judging of read-as texts by their text with every
// digit taken as "0": the character tables hold every ASCII digit alike, and
// a text is judged as the same text with other digits is.
TEST(Evidence, TextsThatDifferOnlyInTheirDigitsAreJudgedAlike) {
  for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
    EXPECT_EQ(traits_of(digit), traits_of(u'0'));
    EXPECT_EQ(alphabets_of(digit), alphabets_of(u'0'));
  }
  const std::u16string texts[] = {
      u"Kraków 2019.jpg", u"ÄŤ4Ĺ", u"x2ьy", u"Ã3©", u"50°C ±2", u"µ9m", u"¡3í", u"Ĺ’4s",
  };
  for (const std::u16string& text : texts) {
    std::u16string other = text;
    for (char16_t& unit : other) {
      if (unit >= u'0' && unit <= u'9')
        unit = char16_t(u'0' + (unit - u'0' + 3) % 10);
    }
    EXPECT_EQ(judge_read_as_text(text.c_str()), judge_read_as_text(other.c_str()))
        << fake_utf8(text);
    EXPECT_EQ(oddity_of(text.c_str()), oddity_of(other.c_str())) << fake_utf8(text);
  }
}
