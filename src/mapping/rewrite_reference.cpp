/*
 * Applies the rules by walking the lists at each position of the name, with no index or other
 * prepared state. A pair rule is tried first and closes the gap it leaves at once, by moving the
 * rest of the name down; otherwise a unit rule may replace the unit.
 */
#include "mapping/rewrite_reference.h"

#include "mapping/mappings.h"

namespace {

// A rule number outside 0 to 255 equals neither half of a unit, so such a rule matches nothing.
bool unit_matches(std::int32_t high, std::int32_t low, char16_t unit) {
  return high == (unit >> 8) && low == (unit & 0xFF);
}

bool scan_pair_rules(char16_t first, char16_t second, char16_t* replacement) {
  // The scan goes on after a match, so the last matching rule decides.
  bool found = false;
  for (const PairMapping& rule : pair_mappings) {
    if (unit_matches(rule.first_high, rule.first_low, first) &&
        unit_matches(rule.second_high, rule.second_low, second)) {
      *replacement = replacement_unit(rule.to_high, rule.to_low);
      found = true;
    }
  }
  return found;
}

bool scan_unit_rules(char16_t unit, char16_t* replacement) {
  bool found = false;
  for (const UnitMapping& rule : unit_mappings) {
    if (unit_matches(rule.from_high, rule.from_low, unit)) {
      *replacement = replacement_unit(rule.to_high, rule.to_low);
      found = true;
    }
  }
  return found;
}

// Moves the terminator too, so the name stays terminated.
void remove_unit(char16_t* name, std::int32_t position) {
  for (char16_t* unit = name + position;; ++unit) {
    unit[0] = unit[1];
    if (unit[0] == 0)
      return;
  }
}

}  // namespace

bool rewrite_name_by_lists(char16_t* name, std::int32_t length) {
  bool changed = false;
  for (std::int32_t i = 0; i < length; ++i) {
    const char16_t u = name[i];
    char16_t replacement = 0;
    if (i + 1 < length && scan_pair_rules(u, name[i + 1], &replacement)) {
      remove_unit(name, i + 1);
      --length;
      name[i] = replacement;
      changed = true;
    } else if (scan_unit_rules(u, &replacement)) {
      name[i] = replacement;
      changed = true;
    }
  }
  return changed;
}
