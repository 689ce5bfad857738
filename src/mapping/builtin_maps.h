// The ready-made maps that the program carries, so that -map= can name one
// without a path.
#pragma once

#include <cstddef>

struct BuiltinMap {
  const char* name;  // the file's name without ".map"
  const unsigned char* text;
  std::size_t size;
};

// Defined by the source that the build generates from the maps folder.
extern const BuiltinMap builtin_maps[];
extern const std::size_t builtin_map_count;

// The map of that name, given with or without ".map"; null when there is none.
const BuiltinMap* find_builtin_map(const char* name);
