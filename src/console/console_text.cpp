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

// Appends text to path from position at, within path_capacity units with the
// terminator; returns the new end, or -1 when the text does not fit.
int append(char16_t* path, int at, const char16_t* text) {
  for (; *text != 0; ++text) {
    if (at >= path_capacity - 1)
      return -1;
    path[at++] = *text;
  }
  path[at] = 0;
  return at;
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

bool make_search_pattern(const char16_t* directory, char16_t* pattern) {
  int end = append(pattern, 0, directory);
  if (end >= 0)
    end = append(pattern, end, u"/*");
  if (end >= 0)
    return true;
  pattern[0] = 0;
  return false;
}

bool join_path(const char16_t* directory, const char16_t* name, char16_t* path) {
  int end = append(path, 0, directory);
  if (end >= 0)
    end = append(path, end, u"/");
  if (end >= 0)
    end = append(path, end, name);
  if (end >= 0)
    return true;
  path[0] = 0;
  return false;
}

void join_path_for_display(const char16_t* directory, const char16_t* name, char16_t* path) {
  int end = 0;
  for (const char16_t* part : {directory, u"/", name}) {
    for (; *part != 0 && end < path_capacity - 1; ++part)
      path[end++] = *part;
  }
  path[end] = 0;
}
