// The ready-made maps that the program carries, so that -map= can name one
// without a path.
#pragma once

#include <cstddef>
#include <string>

#include "spelling/nearest.h"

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

// The built-in maps whose names are nearest to the name, which is none of
// them; ".map" at its end is left out.
NearestSpellings nearest_builtin_maps(const char* name);

// The longest start, up to and with a "-", that the name shares with any
// built-in map ("utf8-as-" for "utf8-as-latin1"); empty when it shares none.
std::string shared_map_start(const char* name);
