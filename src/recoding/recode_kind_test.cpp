/*
 * Checks the recode kinds against each other: the spellings that are enumerated, those that the
 * parser takes and those that detection tries must agree, and a mistyped kind must get the right
 * suggestion. A last test compares two ways of building the code page tables. The tests share one
 * fake platform, whose answer on whether names are bytes decides if raw kinds exist, so each
 * resets it first.
 */
#include "recoding/recode_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/fake_platform.h"
#include "recoding/code_pages.h"

namespace {

// The visitor is a plain function pointer and can't capture, so the set travels through the
// context pointer. Inserting copies the spelling, whose buffer lasts only for the visit.
std::set<std::string> every_kind() {
  std::set<std::string> kinds;
  for_each_recode_kind(
      [](const char* spelling, void* set) {
        static_cast<std::set<std::string>*>(set)->insert(spelling);
      },
      &kinds);
  return kinds;
}

TEST(RecodeKinds, EveryKindOfEveryFormIsVisitedOnceAndParses) {
  fake_reset();
  // With three pages this would expect 3 + 3 * 2 + 3 = 12 spellings.
  const size_t pages = sizeof recoding_code_pages / sizeof recoding_code_pages[0];
  std::vector<std::string> visited;
  for_each_recode_kind(
      [](const char* spelling, void* list) {
        static_cast<std::vector<std::string>*>(list)->push_back(spelling);
      },
      &visited);
  // utf8-as and raw for each page, read-as for each two different ones.
  EXPECT_EQ(visited.size(), pages + pages * (pages - 1) + pages);
  // The set drops repeats, so equal sizes prove that no spelling was visited twice.
  EXPECT_EQ(every_kind().size(), visited.size());
  for (const std::string& spelling : visited) {
    RecodeKind kind;
    EXPECT_TRUE(parse_recode_kind(spelling.c_str(), &kind)) << spelling;
  }
  // Every kind that detect tries is among them.
  const std::set<std::string> kinds = every_kind();
  // detect_kinds silently stops at the capacity; its tables now give 42 + 65 + 42 = 149 kinds,
  // within the 192 that fit.
  RecodeKind tried[detect_kind_capacity];
  const int count = detect_kinds(tried, detect_kind_capacity);
  for (int i = 0; i < count; ++i) {
    char spelling[64];
    spell_recode_kind(tried[i], spelling, sizeof spelling);
    EXPECT_EQ(kinds.count(spelling), 1u) << spelling;
  }
}

TEST(RecodeKinds, RawKindsAreOnlyWhereNamesAreBytes) {
  fake_reset();
  // Must follow the reset. recode_forms asks the platform on each call, so the change takes effect
  // at once.
  fake.names_are_bytes = false;
  const std::set<std::string> kinds = every_kind();
  EXPECT_EQ(kinds.count("raw-cp1252"), 0u);
  EXPECT_EQ(kinds.count("utf8-as-cp1252"), 1u);
  const RecodeForm* forms = nullptr;
  const int count = recode_forms(&forms);
  for (int i = 0; i < count; ++i)
    EXPECT_NE(forms[i].form, recode_raw);
  // The text does hold the fixed part "raw-", but a form that the platform doesn't take is never
  // offered.
  EXPECT_EQ(suggest_recode_kind("raw-cp125").form, nullptr);
  // The fake is shared, so the changed answer must not reach later tests.
  fake_reset();
}

TEST(RecodeKinds, AnUnknownKindGetsTheNearestAndItsForm) {
  fake_reset();
  struct Case {
    const char* text;
    std::vector<std::string> nearest;  // empty: none worth naming
    const char* form;                  // null: the fixed parts of no form
  };
  // Matching a form ignores case and whatever stands in the code page's place, so "Raw-Latin2"
  // still gets one. "cp1525" is "cp1255" with two neighbouring digits swapped.
  const Case cases[] = {
      {"UTF8-AS-CP1252", {"utf8-as-cp1252"}, "utf8-as-CP"},
      {"utf8-as-cp1525", {"utf8-as-cp1255"}, "utf8-as-CP"},
      {"utf8-as-latin1", {}, "utf8-as-CP"},
      {"utf8-as-", {}, "utf8-as-CP"},
      {"cp1250-read-as-cp1525", {"cp1250-read-as-cp1255"}, "CPW-read-as-CPR"},
      {"cp1250-read-as-", {}, "CPW-read-as-CPR"},
      {"Raw-Latin2", {}, "raw-CP"},
      {"raw-cp12522", {"raw-cp1252"}, "raw-CP"},
      {"cp1252", {}, nullptr},
      {"latin1", {}, nullptr},
      {"", {}, nullptr},
  };
  for (const Case& test : cases) {
    const KindSuggestion suggestion = suggest_recode_kind(test.text);
    std::vector<std::string> nearest;
    if (worth_suggesting(suggestion.nearest)) {
      nearest.assign(suggestion.nearest.spellings,
                     suggestion.nearest.spellings + suggestion.nearest.count);
    }
    EXPECT_EQ(nearest, test.nearest) << test.text;
    if (test.form == nullptr) {
      EXPECT_EQ(suggestion.form, nullptr) << test.text;
    } else {
      // Asserts rather than expects, because the next line dereferences the form.
      ASSERT_NE(suggestion.form, nullptr) << test.text;
      EXPECT_STREQ(suggestion.form->pattern, test.form) << test.text;
    }
  }
}

}  // namespace

namespace {

// The tables are read in batches of bytes and pairs; each must be the table
// that reading each byte and pair alone builds.
TEST(CodePageTables, BatchedReadingBuildsTheTableOfOneConversionPerByteAndPair) {
  fake_reset();
  for (std::int32_t code_page : recoding_code_pages) {
    const CodePageTable& batched = code_page_table(code_page);
    const CodePageTable alone = code_page_table_read_one_by_one(code_page);
    // Names the code page in each failure below, which the loop would otherwise hide.
    SCOPED_TRACE(code_page);
    EXPECT_TRUE(
        std::equal(std::begin(batched.single), std::end(batched.single), std::begin(alone.single)));
    EXPECT_TRUE(std::equal(std::begin(batched.undefined), std::end(batched.undefined),
                           std::begin(alone.undefined)));
    EXPECT_TRUE(
        std::equal(std::begin(batched.holes), std::end(batched.holes), std::begin(alone.holes)));
    EXPECT_EQ(batched.displays, alone.displays);
    EXPECT_EQ(batched.display_count, alone.display_count);
    EXPECT_EQ(batched.displayed, alone.displayed);
    EXPECT_TRUE(std::equal(std::begin(batched.pair_block), std::end(batched.pair_block),
                           std::begin(alone.pair_block)));
    EXPECT_EQ(batched.pair_blocks, alone.pair_blocks);
    EXPECT_TRUE(std::equal(std::begin(batched.encode_block), std::end(batched.encode_block),
                           std::begin(alone.encode_block)));
    EXPECT_EQ(batched.encode_blocks, alone.encode_blocks);
  }
}

}  // namespace
