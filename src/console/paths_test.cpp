/*
 * Checks the joining of paths at the limit of path_capacity, where a path one unit too long is
 * refused and the buffer emptied.
 */
#include "console/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PathTexts, JoinWithASlashAndRefuseWhatDoesNotFit) {
  char16_t path[path_capacity];
  ASSERT_TRUE(make_search_pattern(u"C:\\My data", path));
  EXPECT_EQ(std::u16string(path), u"C:\\My data/*");
  ASSERT_TRUE(join_path(u".", u"x", path));
  EXPECT_EQ(std::u16string(path), u"./x");

  const std::u16string longest(path_capacity - 3, u'd');
  EXPECT_TRUE(make_search_pattern(longest.c_str(), path));
  EXPECT_EQ(std::u16string(path).size(), size_t(path_capacity - 1));
  const std::u16string too_long(path_capacity - 2, u'd');
  EXPECT_FALSE(make_search_pattern(too_long.c_str(), path));
  EXPECT_FALSE(join_path(too_long.c_str(), u"x", path));
  EXPECT_EQ(path[0], 0);
  EXPECT_TRUE(join_path(longest.c_str(), u"", path));
}

}  // namespace
