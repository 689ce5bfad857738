#include "cli/driver.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(DeriveShowLayout, FitsWholeCellsAndNeverOverflows) {
  struct Case {
    std::int32_t width;
    std::int32_t columns;
    std::int32_t separator;
  };
  const Case cases[] = {
      {80, 9, 79},
      {90, 10, 87},
      {31, 3, 31},
      {0, 0, 7},
      {14, 0, 7},
      {15, 1, 15},
      {-1, -1, -1},
      {-8, -1, -1},
      {-9, -2, -9},
      {INT_MAX, 268435455, INT_MAX},
      {INT_MIN, -268435456, -2147483641},
  };
  for (const Case& test : cases) {
    Settings layout;
    layout.console_width = test.width;
    derive_show_layout(&layout);
    EXPECT_EQ(layout.columns, test.columns) << test.width;
    EXPECT_EQ(layout.separator_width, test.separator) << test.width;
  }
}

}  // namespace
