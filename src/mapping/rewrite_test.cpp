/*
 * Checks the indexed rewriting against expected results and against the plain scan of the lists.
 * Rules go in as text through load, which fills the global lists and then builds the index from
 * them; rewrite_with runs either rewriter on its own copy of the name. The table covers chosen
 * cases and the random test covers combinations of rules. The index is a copy of the rules, so it
 * has to be rebuilt after the lists change and before the next name is rewritten.
 */
#include "mapping/rewrite.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mapping/mappings.h"
#include "mapping/rewrite_reference.h"
#include "mapping/rule_index.h"

namespace {

void load(const std::vector<std::string>& lines) {
  clear_mappings();
  for (const std::string& line : lines)
    ASSERT_TRUE(read_map_line(line.c_str())) << line;
  // The index is built even for an empty list of rules, which removes what the previous case left
  // in it.
  build_rule_index(unit_mappings, pair_mappings);
}

struct Rewritten {
  std::u16string name;
  bool changed;
};

// The name must be shorter than the 512 units of the buffer, whose zeros terminate it. The result
// is taken up to the first 0, so a rule that writes 0 ends it there: ABC with B replaced by 0
// gives A.
template <typename Rewrite>
Rewritten rewrite_with(Rewrite rewrite, const std::u16string& name) {
  char16_t buffer[512] = {};
  name.copy(buffer, name.size());
  const bool changed = rewrite(buffer, std::int32_t(name.size()));
  return {buffer, changed};
}

struct RewriteCase {
  const char* what;
  std::vector<std::string> rules;
  std::u16string name;
  std::u16string result;
  bool changed;
};

// A = 0x41, B = 0x42, C = 0x43; X = 0x58, Y = 0x59.
const RewriteCase rewrite_cases[] = {
    {"worked example",
     {"0,65=>0,97;", "0,195,0,169=>0,233;"},
     u"A\u00C3\u00A9B",
     u"a\u00E9B",
     true},
    {"no rules", {}, u"ABC", u"ABC", false},
    {"no rule matches", {"0,88=>0,89;"}, u"ABC", u"ABC", false},
    {"one-unit name takes unit rules only", {"0,65,0,66=>0,88;", "0,65=>0,89;"}, u"A", u"Y", true},
    {"pair at the end", {"0,66,0,67=>0,88;"}, u"ABC", u"AX", true},
    {"adjacent pairs", {"0,65,0,66=>0,88;"}, u"ABAB", u"XX", true},
    {"pairs do not overlap", {"0,65,0,66=>0,88;", "0,66,0,67=>0,89;"}, u"ABC", u"XC", true},
    {"the pair consumes its second unit", {"0,65,0,66=>0,88;", "0,66=>0,89;"}, u"AB", u"X", true},
    {"unit rules do not act where a pair was replaced",
     {"0,65,0,66=>0,88;", "0,65=>0,89;"},
     u"AB",
     u"X",
     true},
    {"unit rules never chain", {"0,65=>0,66;", "0,66=>0,67;"}, u"AB", u"BC", true},
    {"last unit rule decides", {"0,65=>0,88;", "0,65=>0,89;"}, u"A", u"Y", true},
    {"last pair rule decides and removes one unit",
     {"0,65,0,66=>0,88;", "0,65,0,66=>0,89;"},
     u"ABCD",
     u"YCD",
     true},
    {"identity rule", {"0,65=>0,65;"}, u"AB", u"AB", true},
    {"source above 255", {"0,321=>0,88;"}, u"\u0141", u"\u0141", false},
    {"negative source", {"-1,65=>0,88;"}, u"A\uFF41", u"A\uFF41", false},
    {"negative pair source", {"0,65,0,-190=>0,88;"}, u"AB", u"AB", false},
    {"replacement 0 at position 0", {"0,65=>0,0;"}, u"ABC", u"", true},
    {"replacement 0 in the middle", {"0,66=>0,0;"}, u"ABC", u"A", true},
    {"low value spills into the high byte", {"0,65=>1,300;"}, u"A", u"\u012C", true},
    {"negative low value gives 0xFFFF", {"0,65=>7,-1;"}, u"A", u"\uFFFF", true},
    {"high value keeps its low 16 bits", {"0,65=>65792,66;"}, u"A", u"\u0042", true},
    {"high byte units", {"1,65=>0,65;"}, u"\u0141\u0041", u"AA", true},
    {"surrogate pair to one unit", {"216,61,222,0=>0,63;"}, u"x\U0001F600", u"x?", true},
};

TEST(RewriteName, RewritesInOnePassFromLeftToRight) {
  for (const RewriteCase& test : rewrite_cases) {
    load(test.rules);
    const Rewritten indexed = rewrite_with(rewrite_name, test.name);
    EXPECT_EQ(indexed.name, test.result) << test.what;
    EXPECT_EQ(indexed.changed, test.changed) << test.what;
    // The list scan starts from the original name again, not from the indexed result.
    const Rewritten listed = rewrite_with(rewrite_name_by_lists, test.name);
    EXPECT_EQ(listed.name, test.result) << test.what << " (list scan)";
    EXPECT_EQ(listed.changed, test.changed) << test.what << " (list scan)";
  }
  clear_mappings();
}

TEST(RewriteName, WritesNothingPastTheName) {
  // At A no pair matches and the unit rule writes B. That B is not paired with C; the pair rule
  // takes the original B and C and writes D, which gives BD. The z units behind the terminator
  // show a write that goes too far.
  load({"0,65=>0,66;", "0,66,0,67=>0,68;"});
  char16_t buffer[8] = {u'A', u'B', u'C', 0, u'z', u'z', u'z', u'z'};
  EXPECT_TRUE(rewrite_name(buffer, 3));
  EXPECT_EQ(std::u16string(buffer), u"BD");
  EXPECT_EQ(std::u16string(buffer + 4, 4), u"zzzz");
  clear_mappings();
}

// The index must give what the plain scan of the lists gives, for any map:
// few distinct values make repeated sources and identity rules common, and
// values just outside the byte range test the source test.
TEST(RewriteName, IndexAgreesWithTheListScanOnRandomMaps) {
  // The fixed seed repeats the same sequence of numbers on each run, so a failure can be
  // reproduced.
  std::mt19937 random(20261222);
  // Of 20 rolls, one gives -1 to -3, one gives 256 to 258 and the other 18 give 0 to 3. A source
  // of 0,256 must match nothing, though combining its numbers without a range test would give
  // 0x100, the unit of 1,0.
  auto value = [&random]() {
    const int roll = int(random() % 20);
    if (roll == 0)
      return -1 - int(random() % 3);
    if (roll == 1)
      return 256 + int(random() % 3);
    return int(random() % 4);
  };
  for (int map = 0; map < 300; ++map) {
    clear_mappings();
    const int rules = int(random() % 12);
    for (int r = 0; r < rules; ++r) {
      char line[128];
      if (random() % 2 == 0) {
        // The order in which the arguments are evaluated is up to the compiler, so the same seed
        // can give other maps with another compiler. The comparison holds for any map.
        std::snprintf(line, sizeof line, "%d,%d=>%d,%d;", value(), value(), value(), value());
      } else {
        std::snprintf(line, sizeof line, "%d,%d,%d,%d=>%d,%d;", value(), value(), value(), value(),
                      value(), value());
      }
      read_map_line(line);
    }
    build_rule_index(unit_mappings, pair_mappings);
    for (int n = 0; n < 30; ++n) {
      std::u16string name;
      const int length = 1 + int(random() % 12);
      for (int i = 0; i < length; ++i) {
        // Both bytes are 0 to 3, the range of most rule numbers, so the 16 possible units match
        // rules often.
        const char16_t unit = char16_t((random() % 4) << 8 | (random() % 4));
        name += unit == 0 ? char16_t(1) : unit;  // names hold no 0 unit
      }
      const Rewritten indexed = rewrite_with(rewrite_name, name);
      const Rewritten listed = rewrite_with(rewrite_name_by_lists, name);
      ASSERT_EQ(indexed.name, listed.name) << "map " << map << " name " << n;
      ASSERT_EQ(indexed.changed, listed.changed) << "map " << map << " name " << n;
    }
  }
  clear_mappings();
}

}  // namespace
