#include "console/console_text.h"

#include <cstdio>
#include <initializer_list>

#include "cli/settings.h"
#include "platform/platform.h"

namespace {

bool is_control(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x061C || unit == 0x200E ||
         unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

// Writes the parts one after another into path, cut to fit path_capacity
// units with the terminator; false when they did not fit.
bool concatenate(char16_t* path, std::initializer_list<const char16_t*> parts) {
  int end = 0;
  for (const char16_t* part : parts) {
    for (; *part != 0; ++part) {
      if (end == path_capacity - 1) {
        path[end] = 0;
        return false;
      }
      path[end++] = *part;
    }
  }
  path[end] = 0;
  return true;
}

}  // namespace

void encode_for_console(const char16_t* text, char* buffer) {
  // Every unit takes at least one byte, so units past the buffer's size could
  // never be printed and need no copy.
  char16_t safe[console_buffer_size + 1];
  int length = 0;
  for (; length < console_buffer_size && text[length] != 0; ++length) {
    safe[length] = is_control(text[length]) ? u'?' : text[length];
  }
  safe[length] = 0;
  utf16_to_code_page(settings.console_code_page, safe, buffer, console_buffer_size);
}

void print_console(const char* format, const char16_t* text) {
  char buffer[console_buffer_size];
  encode_for_console(text, buffer);
  std::printf(format, buffer);
}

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
