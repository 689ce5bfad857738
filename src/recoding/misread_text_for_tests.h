// Misreadings made by the tests of the recoding and the language evidence:
// a name as a program shows it after reading its bytes in the wrong page.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/fake_platform.h"
#include "recoding/code_pages.h"

// The text as a program shows its UTF-8 bytes when it reads them in the page,
// as many times over as asked; a byte that a single-byte page leaves
// undefined shows as the unit of its value, as Windows shows most.
inline std::u16string utf8_read_in(std::u16string text, std::int32_t page, int times = 1) {
  const CodePageTable& table = code_page_table(page);
  for (int time = 0; time < times; ++time) {
    const std::string bytes = fake_utf8(text);
    std::u16string shown;
    if (is_double_byte(page)) {
      char16_t units[512];
      const int count =
          decode_with_table(table, reinterpret_cast<const unsigned char*>(bytes.data()),
                            int(bytes.size()), units, 512);
      EXPECT_GT(count, 0) << bytes << " in " << page;
      shown.assign(units, std::size_t(std::max(count, 0)));
    } else {
      for (const char byte : bytes)
        shown += table.single[static_cast<unsigned char>(byte)];
    }
    text = shown;
  }
  return text;
}

// The text written in one single-byte page and read in another.
inline std::u16string written_and_read(const std::u16string& text, std::int32_t written,
                                       std::int32_t read_in) {
  unsigned char bytes[512];
  const int length = encode_with_table(code_page_table(written), text.c_str(), int(text.size()),
                                       bytes, int(sizeof bytes));
  EXPECT_GT(length, 0) << fake_utf8(text) << " in " << written;
  std::u16string shown;
  for (int i = 0; i < length; ++i)
    shown += code_page_table(read_in).single[bytes[i]];
  return shown;
}
