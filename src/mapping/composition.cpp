/*
 * Loads the composing rules into the shared rule lists and index, then rewrites names in place
 * with them, pass after pass, until no neighbouring units compose.
 */
#include "mapping/composition.h"

#include "mapping/builtin_maps.h"
#include "mapping/mappings.h"
#include "mapping/rewrite.h"
#include "mapping/rule_index.h"
#include "recoding/char_classes.h"

namespace {

// A letter with more marks than this stays as the rules leave it.
constexpr int passes = 8;

bool loaded = false;

int length_of(const char16_t* text) {
  int length = 0;
  while (text[length] != 0)
    ++length;
  return length;
}

}  // namespace

bool load_composition() {
  const BuiltinMap* map = find_builtin_map("nfd-to-nfc");
  if (map == nullptr)
    return false;
  // Reading appends, so rules loaded earlier are dropped first; the index is built once the lists
  // are complete.
  clear_mappings();
  read_map_text(map->text, map->size);
  build_rule_index(unit_mappings, pair_mappings);
  loaded = true;
  return true;
}

bool is_decomposed(const char16_t* name) {
  for (int i = 0; name[i] != 0 && name[i + 1] != 0; ++i) {
    if (composes(name[i], name[i + 1]))
      return true;
  }
  return false;
}

bool compose_name(char16_t* name) {
  bool changed = false;
  if (!loaded)
    return false;
  // A composed letter may itself compose with the mark after it, which takes another pass.
  for (int pass = 0; pass < passes && is_decomposed(name); ++pass) {
    const int length = length_of(name);
    if (length == 0 || !rewrite_name(name, length))
      break;
    changed = true;
  }
  return changed;
}
