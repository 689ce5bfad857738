#include "mapping/rule_index.h"

#include <vector>

namespace {

// A found rule is stored as rule_present | replacement, so 0 means no rule.
constexpr std::uint32_t rule_present = 0x10000;
// Marks, in the unit table, a unit that some pair rule begins with: most
// positions of a name need no hash lookup, and one load answers both steps.
constexpr std::uint32_t pair_start = 0x20000;

struct PairSlot {
  std::uint32_t key;
  std::uint32_t rule;
};

std::uint32_t unit_rules[0x10000];
std::vector<PairSlot> pair_slots;
std::uint32_t pair_mask = 0;
int pair_shift = 28;

bool is_byte(std::int32_t value) {
  return value >= 0 && value <= 255;
}

std::uint32_t unit_of(std::int32_t high, std::int32_t low) {
  return (std::uint32_t(high) << 8) | std::uint32_t(low);
}

// Fibonacci hashing: the top bits of the product spread the keys evenly.
std::uint32_t slot_of(std::uint32_t key) {
  return key * 0x9E3779B1u >> pair_shift;
}

void insert_pair(std::uint32_t key, std::uint32_t rule) {
  std::uint32_t slot = slot_of(key);
  while (pair_slots[slot].rule != 0 && pair_slots[slot].key != key)
    slot = (slot + 1) & pair_mask;
  pair_slots[slot] = {key, rule};
}

void build_pair_table(const std::list<PairMapping>& pairs) {
  std::uint32_t size = 16;
  pair_shift = 28;
  while (size < 2 * pairs.size()) {
    size *= 2;
    --pair_shift;
  }
  pair_slots.assign(size, PairSlot{0, 0});
  pair_mask = size - 1;
  for (const PairMapping& rule : pairs) {
    if (!is_byte(rule.first_high) || !is_byte(rule.first_low) || !is_byte(rule.second_high) ||
        !is_byte(rule.second_low)) {
      continue;
    }
    const std::uint32_t first = unit_of(rule.first_high, rule.first_low);
    const std::uint32_t key = first << 16 | unit_of(rule.second_high, rule.second_low);
    insert_pair(key, rule_present | replacement_unit(rule.to_high, rule.to_low));
    unit_rules[first] |= pair_start;
  }
}

}  // namespace

void build_rule_index(const std::list<UnitMapping>& units, const std::list<PairMapping>& pairs) {
  for (std::uint32_t& rule : unit_rules)
    rule = 0;
  for (const UnitMapping& rule : units) {
    if (!is_byte(rule.from_high) || !is_byte(rule.from_low))
      continue;
    unit_rules[unit_of(rule.from_high, rule.from_low)] =
        rule_present | replacement_unit(rule.to_high, rule.to_low);
  }
  build_pair_table(pairs);
}

bool find_unit_rule(char16_t unit, char16_t* replacement) {
  const std::uint32_t rule = unit_rules[unit];
  *replacement = char16_t(rule);
  return (rule & rule_present) != 0;
}

bool find_pair_rule(char16_t first, char16_t second, char16_t* replacement) {
  if ((unit_rules[first] & pair_start) == 0)
    return false;
  const std::uint32_t key = std::uint32_t(first) << 16 | second;
  for (std::uint32_t slot = slot_of(key); pair_slots[slot].rule != 0;
       slot = (slot + 1) & pair_mask) {
    if (pair_slots[slot].key == key) {
      *replacement = char16_t(pair_slots[slot].rule);
      return true;
    }
  }
  return false;
}
