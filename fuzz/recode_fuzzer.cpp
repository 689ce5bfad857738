// Whole-name recoding of arbitrary names by every kind that detect tries: it
// never reads or writes outside its buffers, a repair is terminated within
// its capacity, and a name that a read-as kind repaired is never repaired by
// it again.
#include <cstdlib>
#include <vector>

#include "recoding/recode_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3)
    return 0;
  static RecodeKind kinds[detect_kind_capacity];
  static const int count = detect_kinds(kinds, detect_kind_capacity);
  const RecodeKind& kind = kinds[data[0] % count];
  // A name of up to 511 units, two bytes each, low byte first; 0 ends it.
  std::vector<char16_t> name;
  for (std::size_t i = 1; i + 1 < size && name.size() < 511; i += 2) {
    const char16_t unit = char16_t(data[i] | data[i + 1] << 8);
    if (unit == 0)
      break;
    name.push_back(unit);
  }
  name.push_back(0);
  constexpr int capacity = 512;
  std::vector<char16_t> out(capacity, u'x');
  if (!recode_name(kind, name.data(), out.data(), capacity))
    return 0;
  int length = 0;
  while (length < capacity && out[length] != 0)
    ++length;
  if (length == capacity)
    std::abort();
  std::vector<char16_t> again(capacity);
  if (kind.form == recode_read_as && recode_name(kind, out.data(), again.data(), capacity))
    std::abort();
  return 0;
}
