// Console conversion and the show rows on arbitrary names, widths and code
// pages: the converted text always ends within the 512-byte buffer, and no
// raw control character reaches the output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/driver.h"
#include "console/console_text.h"
#include "fuzz_input.h"
#include "run/settings.h"
#include "walk/show_lister.h"

namespace {

const std::int32_t code_pages[] = {65001, 1252, 1250, 852, 866, 932, 437, 28591, 1, 0};

// A control byte, or under UTF-8 a C1 control or a bidirectional control; in
// other code pages the bytes of a UTF-8 control are ordinary characters.
bool has_control(const char* text, std::size_t length, bool utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < length; ++i) {
    if ((bytes[i] < 0x20 && bytes[i] != '\n') || bytes[i] == 0x7F)
      return true;
    if (!utf8 || i + 1 >= length)
      continue;
    if (bytes[i] == 0xC2 && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9F)
      return true;
    if (bytes[i] == 0xD8 && bytes[i + 1] == 0x9C)
      return true;  // U+061C
    if (i + 2 < length && bytes[i] == 0xE2) {
      const unsigned code = (bytes[i + 1] & 0x3Fu) << 6 | (bytes[i + 2] & 0x3Fu);
      const unsigned point = 0x2000 | code;
      if (point == 0x200E || point == 0x200F || (point >= 0x202A && point <= 0x202E) ||
          (point >= 0x2066 && point <= 0x2069))
        return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{data, size};
  settings = Settings{};
  settings.console_code_page = code_pages[input.byte() % 10];
  settings.console_width = std::int32_t(input.unit()) - 32768;
  settings.verbosity = input.byte() % 3;
  settings.show_indexes = input.byte() % 2;
  derive_show_layout(&settings);
  char16_t name[600] = {};
  int length = 0;
  while (length < 599 && !input.empty()) {
    const char16_t unit = input.unit();
    name[length++] = unit == 0 ? u'0' : unit;
  }
  char buffer[console_buffer_size + 16];
  std::memset(buffer, 'z', sizeof buffer);
  encode_for_console(name, buffer);
  const char* end = static_cast<const char*>(std::memchr(buffer, 0, console_buffer_size));
  const bool utf8 = settings.console_code_page == 65001;
  if (end == nullptr || has_control(buffer, std::size_t(end - buffer), utf8))
    std::abort();
  if (length == 0)
    return 0;
  char* output = nullptr;
  std::size_t output_size = 0;
  std::FILE* saved = stdout;
  stdout = open_memstream(&output, &output_size);
  print_name_rows(name, length);
  std::fclose(stdout);
  stdout = saved;
  const bool bad = has_control(output, output_size, utf8);
  std::free(output);
  if (bad)
    std::abort();
  return 0;
}
