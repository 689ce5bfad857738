// rewrite_name on arbitrary rules and names: it never writes past the name,
// never makes it longer, and agrees with the plain scan of the lists.
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "mapping/mappings.h"
#include "mapping/rewrite.h"
#include "mapping/rewrite_reference.h"
#include "mapping/rule_index.h"

namespace {

// Mostly a few byte values, so that rules meet names; now and then a value
// outside the byte range.
std::int32_t rule_value(FuzzInput& input) {
  const std::uint8_t kind = input.byte();
  if (kind < 8)
    return std::int32_t(kind) - 8;
  if (kind < 16)
    return 256 + kind;
  return kind % 4;
}

int text_length(const char16_t* text) {
  int length = 0;
  while (text[length] != 0)
    ++length;
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{data, size};
  clear_mappings();
  const int rules = input.byte() % 16;
  for (int r = 0; r < rules; ++r) {
    std::int32_t v[6];
    for (std::int32_t& value : v)
      value = rule_value(input);
    if (input.byte() % 2 == 0) {
      unit_mappings.push_back({v[0], v[1], v[2], v[3]});
    } else {
      pair_mappings.push_back({v[0], v[1], v[2], v[3], v[4], v[5]});
    }
  }
  build_rule_index(unit_mappings, pair_mappings);
  const int length = 1 + input.byte() % 259;
  // The name, its terminator, then units that must stay as they are.
  char16_t indexed[512];
  char16_t listed[512];
  for (int i = 0; i < 512; ++i)
    indexed[i] = listed[i] = u'#';
  for (int i = 0; i < length; ++i) {
    const char16_t unit = char16_t((input.byte() % 4) << 8 | (input.byte() % 4));
    indexed[i] = listed[i] = unit == 0 ? u'x' : unit;
  }
  indexed[length] = listed[length] = 0;
  const bool changed = rewrite_name(indexed, length);
  const bool reference_changed = rewrite_name_by_lists(listed, length);
  for (int i = length + 1; i < 512; ++i) {
    if (indexed[i] != u'#')
      std::abort();
  }
  if (text_length(indexed) > length || changed != reference_changed ||
      std::memcmp(indexed, listed, size_t(text_length(indexed) + 1) * sizeof(char16_t)) != 0) {
    std::abort();
  }
  return 0;
}
