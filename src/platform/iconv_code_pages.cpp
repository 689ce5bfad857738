// Strict conversions between code pages and UTF-16 through glibc's iconv,
// for the Linux platform and the in-memory fake of the unit tests.
#include <iconv.h>

#include <bit>
#include <cstdio>

#include "platform/platform.h"

namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// iconv's name of a Windows code page number.
void iconv_name_of(std::int32_t code_page, char* name, int capacity) {
  if (code_page >= 28591 && code_page <= 28599) {
    std::snprintf(name, size_t(capacity), "ISO-8859-%d", int(code_page - 28590));
  } else if (code_page == 28601 || code_page == 28603 || code_page == 28605 || code_page == 28606) {
    std::snprintf(name, size_t(capacity), "ISO-8859-%d", int(code_page - 28590));
  } else if (code_page == 20866) {
    std::snprintf(name, size_t(capacity), "KOI8-R");
  } else if (code_page == 21866) {
    std::snprintf(name, size_t(capacity), "KOI8-U");
  } else if (code_page == 10000) {
    std::snprintf(name, size_t(capacity), "MACINTOSH");
  } else if (code_page == 10007) {
    std::snprintf(name, size_t(capacity), "MAC-CYRILLIC");
  } else {
    std::snprintf(name, size_t(capacity), "CP%d", int(code_page));
  }
}

const char* native_utf16() {
  return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// One descriptor per code page and direction, opened on first use and kept
// for the run, as the tables are built from many small conversions.
struct Converters {
  std::int32_t code_page;
  iconv_t decoder;
  iconv_t encoder;
};

Converters* converters_for(std::int32_t code_page) {
  static Converters opened[64];
  static int count = 0;
  for (int i = 0; i < count; ++i) {
    if (opened[i].code_page == code_page)
      return &opened[i];
  }
  if (count == int(sizeof opened / sizeof opened[0]) || code_page <= 0)
    return nullptr;
  char name[32];
  iconv_name_of(code_page, name, int(sizeof name));
  opened[count] = {code_page, iconv_open(native_utf16(), name), iconv_open(name, native_utf16())};
  return &opened[count++];
}

// Converts all of the input or nothing; an irreversible conversion counts as
// a failure, so that nothing is ever approximated.
int convert_all(iconv_t converter, const char* in, size_t in_bytes, char* out, size_t room) {
  if (converter == no_converter)
    return -1;
  char* in_cursor = const_cast<char*>(in);
  char* out_cursor = out;
  const size_t result = iconv(converter, &in_cursor, &in_bytes, &out_cursor, &room);
  const bool complete = result != size_t(-1) && in_bytes == 0 &&
                        iconv(converter, nullptr, nullptr, &out_cursor, &room) == 0;
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (!complete || result != 0)
    return -1;
  return int(out_cursor - out);
}

}  // namespace

int decode_in_code_page(std::int32_t code_page, const char* bytes, int length, char16_t* out,
                        int capacity) {
  const Converters* converters = converters_for(code_page);
  if (converters == nullptr || length < 0 || capacity < 0)
    return -1;
  const int written = convert_all(converters->decoder, bytes, size_t(length),
                                  reinterpret_cast<char*>(out), size_t(capacity) * 2);
  return written < 0 ? -1 : written / 2;
}

int encode_in_code_page(std::int32_t code_page, const char16_t* text, int length, char* out,
                        int capacity) {
  const Converters* converters = converters_for(code_page);
  if (converters == nullptr || length < 0 || capacity < 0)
    return -1;
  return convert_all(converters->encoder, reinterpret_cast<const char*>(text), size_t(length) * 2,
                     out, size_t(capacity));
}
