// Rewriting one UTF-16 name by the loaded rules.
#pragma once

#include <cstdint>

// Rewrites the terminated name of length units (> 0) in place in one pass
// from left to right and leaves it terminated. At each position a pair rule
// replaces the unit and the next one, or else a unit rule replaces the unit;
// a unit that a rule wrote is never looked at again. Returns whether any rule
// matched, also where the result equals the name.
bool rewrite_name(char16_t* name, std::int32_t length);
