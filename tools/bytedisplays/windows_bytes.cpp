// Prints what Windows reads each byte from 0x80 to 0xFF as, in every code
// page that whole-name recoding knows: MultiByteToWideChar strictly
// (MB_ERR_INVALID_CHARS) and as applications call it (flags 0). bytedisplays.py
// reads the output (tools/bytedisplays/windows_bytes.txt).
//
//   wine build/windows/windows_bytes.exe > tools/bytedisplays/windows_bytes.txt
#include <windows.h>

#include <cstdio>

#include "recoding/code_pages.h"

namespace {

void print_units(const wchar_t* units, int count) {
  if (count <= 0) {
    std::printf(" -");
    return;
  }
  std::printf(" ");
  for (int i = 0; i < count; ++i)
    std::printf("%s%04X", i == 0 ? "" : "+", unsigned(units[i]));
}

void print_page(std::int32_t code_page) {
  const UINT page = UINT(code_page);
  std::printf("page %d %s\n", int(code_page), IsValidCodePage(page) ? "known" : "unknown");
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char single = char(byte);
    wchar_t strict[4];
    wchar_t loose[4];
    const int strict_count = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &single, 1, strict, 4);
    const int loose_count = MultiByteToWideChar(page, 0, &single, 1, loose, 4);
    std::printf("%02X", byte);
    print_units(strict, strict_count);
    print_units(loose, loose_count);
    std::printf("\n");
  }
}

}  // namespace

int main() {
  for (std::int32_t code_page : recoding_code_pages)
    print_page(code_page);
  return 0;
}
