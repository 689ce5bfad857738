// Takes typed values from a fuzzer's input, and zeros once it runs out.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;

  std::uint8_t byte() { return position < size ? data[position++] : 0; }
  std::uint16_t unit() { return std::uint16_t(byte() << 8 | byte()); }
  bool empty() const { return position >= size; }
};
