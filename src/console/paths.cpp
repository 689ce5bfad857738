#include "console/paths.h"

#include <algorithm>
#include <initializer_list>

#include "console/wide_text.h"

namespace {

// Writes the parts one after another into path, cut to fit path_capacity
// units with the terminator; false when they did not fit.
bool concatenate(char16_t* path, std::initializer_list<const char16_t*> parts) {
  int end = 0;
  for (const char16_t* part : parts) {
    const int length = text_length(part);
    const bool fits = length <= path_capacity - 1 - end;
    const int taken = fits ? length : path_capacity - 1 - end;
    std::copy_n(part, taken, path + end);
    end += taken;
    if (!fits) {
      path[end] = 0;
      return false;
    }
  }
  path[end] = 0;
  return true;
}

}  // namespace

// A cut path must never reach the file system, so it is cleared.
bool make_search_pattern(const char16_t* directory, char16_t* pattern) {
  if (concatenate(pattern, {directory, u"/*"}))
    return true;
  pattern[0] = 0;
  return false;
}

bool join_path(const char16_t* directory, const char16_t* name, char16_t* path) {
  if (concatenate(path, {directory, u"/", name}))
    return true;
  path[0] = 0;
  return false;
}

void join_path_for_display(const char16_t* directory, const char16_t* name, char16_t* path) {
  concatenate(path, {directory, u"/", name});
}
