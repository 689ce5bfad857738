// The map reader on arbitrary bytes: it must never crash, the same bytes in
// memory (as a built-in map is read) must give the same rules as from a file,
// and the rule index built from what it read must rewrite like the plain scan
// of the lists.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>

#include "fuzz_input.h"
#include "mapping/mappings.h"
#include "mapping/rewrite.h"
#include "mapping/rewrite_reference.h"
#include "mapping/rule_index.h"

namespace {

bool same_rules(const std::list<UnitMapping>& units, const std::list<PairMapping>& pairs) {
  const auto same_unit = [](const UnitMapping& a, const UnitMapping& b) {
    return a.from_low == b.from_low && a.from_high == b.from_high && a.to_low == b.to_low &&
           a.to_high == b.to_high;
  };
  const auto same_pair = [](const PairMapping& a, const PairMapping& b) {
    return a.first_low == b.first_low && a.first_high == b.first_high &&
           a.second_low == b.second_low && a.second_high == b.second_high && a.to_low == b.to_low &&
           a.to_high == b.to_high;
  };
  return std::equal(units.begin(), units.end(), unit_mappings.begin(), unit_mappings.end(),
                    same_unit) &&
         std::equal(pairs.begin(), pairs.end(), pair_mappings.begin(), pair_mappings.end(),
                    same_pair);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clear_mappings();
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (file == nullptr)
    return 0;
  const std::int32_t from_file = read_map_stream(file);
  std::fclose(file);
  const std::list<UnitMapping> file_units = unit_mappings;
  const std::list<PairMapping> file_pairs = pair_mappings;
  clear_mappings();
  if (read_map_text(data, size) != from_file || !same_rules(file_units, file_pairs))
    std::abort();
  build_rule_index(unit_mappings, pair_mappings);
  // Names made of the input's own bytes, read as units, meet its rules.
  FuzzInput input{data, size};
  while (!input.empty()) {
    char16_t indexed[512] = {};
    char16_t listed[512] = {};
    int length = 1 + input.byte() % 40;
    for (int i = 0; i < length; ++i) {
      const std::uint16_t unit = input.unit();
      indexed[i] = listed[i] = unit == 0 ? u'x' : unit;
    }
    const bool indexed_changed = rewrite_name(indexed, length);
    const bool listed_changed = rewrite_name_by_lists(listed, length);
    // The rewritten name ends at its first 0 unit; what stays behind it in
    // the buffer is no part of it.
    if (indexed_changed != listed_changed || std::u16string(indexed) != std::u16string(listed))
      std::abort();
  }
  return 0;
}
