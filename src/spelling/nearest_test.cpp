/*
 * Checks the edit distance, its early cut-off, and the choice of candidates built on it. The
 * distance tests run tables of word pairs, first without a limit and then with one. The candidate
 * tests feed words one by one through consider_spelling and then ask what was kept and whether it
 * is worth offering.
 */
#include "spelling/nearest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(SpellingDistance, CountsInsertionsRemovalsReplacementsAndSwaps) {
  struct Case {
    const char* a;
    const char* b;
    int distance;
  };
  // "cp1525" takes a swap to "cp1255" and a replacement to "cp1252", hence 2.
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"abc", "", 3},
      {"cp1252", "cp1252", 0},
      {"UTF8-AS-CP1252", "utf8-as-cp1252", 0},
      {"cp1525", "cp1255", 1},  // a swap
      {"cp1521", "cp1251", 1},
      {"cp125", "cp1252", 1},
      {"cp12522", "cp1252", 1},
      {"cp1352", "cp1252", 1},
      {"cp1525", "cp1252", 2},
      {"ab", "ba", 1},
      {"abc", "ca", 3},  // a swapped pair is not edited again
      {"latin1", "cp1251", 5},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(spelling_distance(test.a, test.b), test.distance) << test.a << " " << test.b;
    // The distance is the same both ways, though the words trade places as rows and columns of the
    // table.
    EXPECT_EQ(spelling_distance(test.b, test.a), test.distance) << test.b << " " << test.a;
  }
}

TEST(SpellingDistance, ADistanceBeyondTheLimitIsTheLimitAndOne) {
  // No x occurs in the other word, so the least value of row i is i. With limit 3, rows 4 and 5
  // are both beyond it, and the search ends there with 4.
  const std::string long_text(4000, 'x');
  struct Case {
    const char* a;
    const char* b;
    int limit;
    int distance;
  };
  const Case cases[] = {
      {"cp1525", "cp1252", 1, 2},
      {"cp1525", "cp1252", 2, 2},
      {"cp1525", "cp1255", 0, 1},
      {"abcdef", "uvwxyz", 2, 3},
      {"utf8-as-cp1252", "raw-cp850", 3, 4},
      {long_text.c_str(), "utf8-as-cp1252", 3, 4},
      {"utf8-as-cp1252", long_text.c_str(), 3, 4},
      {"ab", "ba", 1, 1},
      {"xxab", "xxba", 1, 1},
      {"ab", "ab", 0, 0},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(spelling_distance(test.a, test.b, test.limit), test.distance)
        << test.a << " " << test.b << " " << test.limit;
    // Within the limit it is the distance itself.
    const int whole = spelling_distance(test.a, test.b);
    // Guards the table itself: for "cp1525" and "cp1252" the result 2 means "beyond" at limit 1
    // but the true distance at limit 2.
    EXPECT_EQ(test.distance, std::min(whole, test.limit + 1)) << test.a << " " << test.b;
  }
}

// The order of the candidates matters, since ties are kept in the order they are considered.
NearestSpellings nearest_of(const char* text, std::initializer_list<const char*> candidates) {
  NearestSpellings nearest = start_nearest(text);
  for (const char* candidate : candidates)
    consider_spelling(&nearest, candidate);
  return nearest;
}

TEST(NearestSpellings, KeepsTheNearestInTheirOrderAndCountsTies) {
  // "utf8-as-cp866" is kept first at distance 2, then "utf8-as-cp850" at 1 replaces it and
  // restarts the count. "raw-cp850" is beyond the limit, now 1, and "utf8-as-cp852" ties, making
  // 2.
  const NearestSpellings nearest =
      nearest_of("utf8-as-cp85", {"utf8-as-cp866", "utf8-as-cp850", "raw-cp850", "utf8-as-cp852"});
  EXPECT_EQ(nearest.distance, 1);
  EXPECT_EQ(nearest.count, 2);
  EXPECT_EQ(join_suggestions(nearest, "-map="), "-map=utf8-as-cp850 or -map=utf8-as-cp852");
  EXPECT_TRUE(worth_suggesting(nearest));

  const NearestSpellings three = nearest_of("xa", {"xb", "xc", "xd"});
  EXPECT_EQ(join_suggestions(three, ""), "xb, xc or xd");
  // Four at the same distance are too many to name.
  EXPECT_FALSE(worth_suggesting(nearest_of("xa", {"xb", "xc", "xd", "xe"})));
  // With no candidate considered the distance is still -1, which is not worth suggesting.
  EXPECT_FALSE(worth_suggesting(start_nearest("anything")));
}

TEST(NearestSpellings, ShortTextsGetOnlyNearCandidates) {
  struct Case {
    const char* text;
    const char* candidate;
    bool suggested;
  };
  // The allowance is a quarter of the text's length, at least 1 and at most 3: 14 letters allow 3
  // edits, 6 letters only 1. "utf8-as-cp1251" is further than 3 from its text, so
  // consider_spelling already drops it.
  const Case cases[] = {
      {"x", "y", true},  // one edit is always near
      {"ab", "cd", false},
      {"utf8-as-cp1525", "utf8-as-cp1252", true},  // 2 edits in 14 letters
      {"cp1525", "cp1252", false},                 // 2 edits in 6 letters
      {"utf8-as-latin1", "utf8-as-cp1251", false},
      {"cp1250-read-as-cp1252x", "cp1250-read-as-cp1252", true},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(worth_suggesting(nearest_of(test.text, {test.candidate})), test.suggested)
        << test.text << " " << test.candidate;
  }
}

}  // namespace
