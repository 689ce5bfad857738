// The two kinds of rule that a map file holds.
#pragma once

#include <cstdint>

struct UnitMapping {
  std::int32_t from_low;
  std::int32_t from_high;
  std::int32_t to_low;
  std::int32_t to_high;
};

struct PairMapping {
  std::int32_t first_low;
  std::int32_t first_high;
  std::int32_t second_low;
  std::int32_t second_high;
  std::int32_t to_low;
  std::int32_t to_high;
};

// The unit that a rule writes: the low 16 bits of to_high << 8 | to_low.
inline char16_t replacement_unit(std::int32_t to_high, std::int32_t to_low) {
  return char16_t(((std::uint32_t(to_high) << 8) | std::uint32_t(to_low)) & 0xFFFF);
}
