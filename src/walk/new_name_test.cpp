/*
 * Checks that make_new_name goes by shared state, here the mapping rules and the recode settings,
 * by giving it one name under both.
 */
#include "walk/new_name.h"

#include <gtest/gtest.h>

#include <string>

#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "recoding/recode_kind.h"
#include "run/settings.h"

namespace {

std::u16string new_name_of(const std::u16string& name) {
  char16_t out[new_name_capacity];
  make_new_name(name.c_str(), out);
  return out;
}

TEST(NewName, RecodesByTheKindOrElseRewritesByTheRules) {
  reset_run_state();
  clear_mappings();
  ASSERT_TRUE(read_map_line("0,65=>0,97;"));  // A -> a
  build_rule_index(unit_mappings, pair_mappings);
  EXPECT_EQ(new_name_of(u"AcafÃ©"), u"acafÃ©");
  settings.recode_form = recode_utf8_as;
  settings.recode_written = recode_utf8_page;
  settings.recode_read = 1252;
  // The rules play no part in a recoding run.
  EXPECT_EQ(new_name_of(u"AcafÃ©"), u"Acafé");
  // É and ® are C9 and AE in page 1252, which together are well-formed UTF-8, yet the name stays
  // as it is.
  EXPECT_EQ(new_name_of(u"NESTLÉ®"), u"NESTLÉ®");
  EXPECT_EQ(new_name_of(u"Abc"), u"Abc");
  reset_run_state();
  clear_mappings();
  build_rule_index(unit_mappings, pair_mappings);
}

}  // namespace
