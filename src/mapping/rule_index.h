// A lookup index over the rule lists, so that rewriting a name costs one
// lookup per position whatever the number of rules.
#pragma once

#include <cstdint>
#include <list>

#include "mapping/rule_records.h"

// Rebuilds the index from the rules, each list in file order. Where several
// rules have the same source, the last one in file order decides.
void build_rule_index(const std::list<UnitMapping>& units, const std::list<PairMapping>& pairs);

// The replacement of a unit rule for the unit; false when none has it.
bool find_unit_rule(char16_t unit, char16_t* replacement);

// The replacement of a pair rule for the adjacent units; false when none.
bool find_pair_rule(char16_t first, char16_t second, char16_t* replacement);
