#include "console/console_text.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "run/progress.h"
#include "run/settings.h"

namespace {

bool is_control(char32_t character) {
  if (character >= 0x20 && character < 0x7F)  // most names are mostly ASCII
    return false;
  return character < 0x20 || (character >= 0x7F && character <= 0x9F) || character == 0x061C ||
         character == 0x200E || character == 0x200F ||
         (character >= 0x202A && character <= 0x202E) ||
         (character >= 0x2066 && character <= 0x2069);
}

// A byte that starts no character in the text's encoding comes as an escape
// unit; one from 0x80 to 0x9F is a C1 control wherever the text is read one
// byte per character.
bool is_control_or_c1_byte(char32_t character) {
  return is_control(character) || (character >= 0xDC80 && character <= 0xDC9F);
}

// The OEM code pages draw glyphs at the control positions, so a printable
// character can convert to a control byte. Trail bytes of the double-byte
// code pages are 0x40 or more and are never touched.
void replace_control_bytes(char* buffer) {
  for (char* byte = buffer; *byte != 0; ++byte) {
    if (static_cast<unsigned char>(*byte) < 0x20 || *byte == 0x7F)
      *byte = '?';
  }
}

void write_argument_text(std::FILE* stream, const char* text) {
  while (*text != 0) {
    char32_t character = 0;
    const int length = argument_character(text, &character);
    if (is_control_or_c1_byte(character)) {
      std::fputc('?', stream);
    } else {
      std::fwrite(text, 1, size_t(length), stream);
    }
    text += length;
  }
}

void write_with_argument(std::FILE* stream, const char* format, const char* text) {
  const char* slot = std::strstr(format, "%s");
  std::fwrite(format, 1, size_t(slot - format), stream);
  write_argument_text(stream, text);
  std::fputs(slot + 2, stream);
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
  replace_control_bytes(buffer);
}

bool shows_faithfully(const char16_t* text) {
  int length = 0;
  int utf8_bytes = 0;
  for (; text[length] != 0; ++length) {
    const char16_t unit = text[length];
    if (is_control(unit) || unit == 0xFFFD || (unit >= 0xDC00 && unit <= 0xDFFF))
      return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (text[length + 1] < 0xDC00 || text[length + 1] > 0xDFFF)
        return false;
      ++length;
      utf8_bytes += 4;
      continue;
    }
    utf8_bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
  }
  if (settings.console_code_page == 65001)
    return utf8_bytes < console_buffer_size;
  char bytes[console_buffer_size];
  const int written =
      encode_in_code_page(settings.console_code_page, text, length, bytes, console_buffer_size - 1);
  if (written < 0)
    return false;
  for (int i = 0; i < written; ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x20 || bytes[i] == 0x7F)
      return false;
  }
  return true;
}

void print_console(const char* format, const char16_t* text) {
  char buffer[console_buffer_size];
  encode_for_console(text, buffer);
  hide_progress_line();
  std::printf(format, buffer);
}

void print_argument(const char* format, const char* text) {
  write_with_argument(stdout, format, text);
}

void print_argument_error(const char* format, const char* text) {
  std::fflush(stdout);
  write_with_argument(stderr, format, text);
  // The Windows runtime buffers standard error when it is not a console.
  std::fflush(stderr);
}
