// Rewriting by a plain scan of the rule lists, the reference that the index
// is checked against in tests, fuzzing and the benchmark.
#pragma once

#include <cstdint>

bool rewrite_name_by_lists(char16_t* name, std::int32_t length);
