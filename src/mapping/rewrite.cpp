#include "mapping/rewrite.h"

#include "mapping/rule_index.h"

bool rewrite_name(char16_t* name, std::int32_t length) {
  bool changed = false;
  // A pair replacement shortens the name; reading ahead of writing does the
  // shift in the same pass.
  std::int32_t write = 0;
  std::int32_t read = 0;
  while (read < length) {
    char16_t replacement = 0;
    if (read + 1 < length && find_pair_rule(name[read], name[read + 1], &replacement)) {
      name[write++] = replacement;
      read += 2;
      changed = true;
      continue;
    }
    if (find_unit_rule(name[read], &replacement)) {
      name[write++] = replacement;
      changed = true;
    } else {
      name[write++] = name[read];
    }
    ++read;
  }
  name[write] = 0;
  return changed;
}
