#include "mapping/builtin_maps.h"

#include <cstring>

const BuiltinMap* find_builtin_map(const char* name) {
  std::size_t length = std::strlen(name);
  const char suffix[] = ".map";
  const std::size_t suffix_length = sizeof suffix - 1;
  if (length > suffix_length && std::strcmp(name + length - suffix_length, suffix) == 0)
    length -= suffix_length;
  for (std::size_t i = 0; i < builtin_map_count; ++i) {
    const char* candidate = builtin_maps[i].name;
    if (std::strlen(candidate) == length && std::strncmp(candidate, name, length) == 0)
      return &builtin_maps[i];
  }
  return nullptr;
}
