/*
 * Looks names up in the table of built-in maps by linear scans. An exact lookup yields an entry,
 * and for a name that fails, the other two searches gather near spellings or a shared beginning
 * for a message.
 */
#include "mapping/builtin_maps.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The length of the name without ".map" at its end.
std::size_t stem_length(const char* name) {
  const std::size_t length = std::strlen(name);
  const char suffix[] = ".map";
  const std::size_t suffix_length = sizeof suffix - 1;
  // The length must exceed the suffix, so ".map" alone stays whole, and a single suffix is cut.
  if (length > suffix_length && std::strcmp(name + length - suffix_length, suffix) == 0)
    return length - suffix_length;
  return length;
}

}  // namespace

const BuiltinMap* find_builtin_map(const char* name) {
  const std::size_t length = stem_length(name);
  for (std::size_t i = 0; i < builtin_map_count; ++i) {
    const char* candidate = builtin_maps[i].name;
    // Equal lengths are required because strncmp alone would let "utf8-as" match "utf8-as-cp1252".
    if (std::strlen(candidate) == length && std::strncmp(candidate, name, length) == 0)
      return &builtin_maps[i];
  }
  return nullptr;
}

NearestSpellings nearest_builtin_maps(const char* name) {
  NearestSpellings nearest = start_nearest(std::string(name, stem_length(name)).c_str());
  for (std::size_t i = 0; i < builtin_map_count; ++i)
    consider_spelling(&nearest, builtin_maps[i].name);
  return nearest;
}

std::string shared_map_start(const char* name) {
  std::size_t longest = 0;
  for (std::size_t i = 0; i < builtin_map_count; ++i) {
    const char* candidate = builtin_maps[i].name;
    std::size_t shared = 0;
    for (std::size_t at = 0; name[at] != 0 && name[at] == candidate[at]; ++at) {
      // Against "utf8-as-cp1252", "utf8-as-latin1" moves this to 5, then 8.
      if (name[at] == '-')
        shared = at + 1;
    }
    longest = std::max(longest, shared);
  }
  return std::string(name, longest);
}
