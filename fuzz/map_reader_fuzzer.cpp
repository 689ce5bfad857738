// The map reader on arbitrary bytes: it must never crash, and the rule index
// built from what it read must rewrite like the plain scan of the lists.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "mapping/mappings.h"
#include "mapping/rewrite.h"
#include "mapping/rewrite_reference.h"
#include "mapping/rule_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  clear_mappings();
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
  if (file == nullptr)
    return 0;
  read_map_stream(file);
  std::fclose(file);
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
