// The Linux name codec: any bytes decode and encode back to the same bytes;
// any UTF-16 text that has a byte form encodes and decodes back to the same
// units, and the others are refused.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "platform/utf8_names.h"

namespace {

// The byte form by the plain rule: an escape unit is its byte, a surrogate
// pair or any other unit its UTF-8; empty when a lone surrogate has none.
bool naive_bytes(const char16_t* text, std::string* bytes) {
  for (const char16_t* unit = text; *unit != 0; ++unit) {
    char32_t c = *unit;
    if (c >= 0xD800 && c <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit[1] - 0xDC00);
      ++unit;
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      bytes->push_back(char(c & 0xFF));
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      bytes->push_back(char(c));
    } else if (c < 0x800) {
      bytes->push_back(char(0xC0 | c >> 6));
      bytes->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      bytes->push_back(char(0xE0 | c >> 12));
      bytes->push_back(char(0x80 | (c >> 6 & 0x3F)));
      bytes->push_back(char(0x80 | (c & 0x3F)));
    } else {
      bytes->push_back(char(0xF0 | c >> 18));
      bytes->push_back(char(0x80 | (c >> 12 & 0x3F)));
      bytes->push_back(char(0x80 | (c >> 6 & 0x3F)));
      bytes->push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

void bytes_round_trip(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size < 1000 ? size : 1000);
  bytes = bytes.substr(0, std::strlen(bytes.c_str()));  // names hold no 0 byte
  char16_t units[1024];
  decode_name_bytes(bytes.data(), int(bytes.size()), units, 1024);
  char back[4096];
  if (!encode_name_units(units, back, sizeof back) || bytes != back)
    std::abort();
}

void units_round_trip(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{data, size};
  char16_t text[600] = {};
  for (int i = 0; i < 599 && !input.empty(); ++i) {
    const std::uint16_t unit = input.unit();
    text[i] = unit == 0 ? u'0' : unit;
  }
  std::string naive;
  const bool has_form = naive_bytes(text, &naive);
  char16_t decoded[1024] = {};
  if (has_form)
    decode_name_bytes(naive.data(), int(naive.size()), decoded, 1024);
  const bool encodable = has_form && std::u16string(decoded) == std::u16string(text);
  char bytes[4096];
  if (encode_name_units(text, bytes, sizeof bytes) != encodable)
    std::abort();
  if (encodable && naive != bytes)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bytes_round_trip(data, size);
  units_round_trip(data, size);
  return 0;
}
