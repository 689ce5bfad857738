#include "console/console_text.h"

#include <cstdio>

#include "platform/platform.h"
#include "run/progress.h"
#include "run/settings.h"

namespace {

bool is_control(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x061C || unit == 0x200E ||
         unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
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
  hide_progress_line();
  std::printf(format, buffer);
}
