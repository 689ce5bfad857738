#include "recoding/nfc.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

struct CompositionStep {
  char16_t first;
  char16_t second;
  char16_t composed;
};

struct CombiningClass {
  char16_t character;
  std::uint8_t value;
};

#include "recoding/nfc_table.inc"

int combining_class(char16_t c) {
  const auto found = std::lower_bound(
      std::begin(combining_classes), std::end(combining_classes), c,
      [](const CombiningClass& entry, char16_t value) { return entry.character < value; });
  return found != std::end(combining_classes) && found->character == c ? found->value : 0;
}

// The character that first and second compose into, or 0.
char16_t composed_of(char16_t first, char16_t second) {
  const auto found = std::lower_bound(
      std::begin(composition_by_pair), std::end(composition_by_pair),
      CompositionStep{first, second, 0}, [](const CompositionStep& a, const CompositionStep& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
      });
  return found != std::end(composition_by_pair) && found->first == first && found->second == second
             ? found->composed
             : 0;
}

void decompose_into(char16_t c, std::vector<char16_t>* out) {
  const auto found = std::lower_bound(
      std::begin(composition_by_result), std::end(composition_by_result), c,
      [](const CompositionStep& step, char16_t value) { return step.composed < value; });
  if (found == std::end(composition_by_result) || found->composed != c) {
    out->push_back(c);
    return;
  }
  decompose_into(found->first, out);
  out->push_back(found->second);
}

// Puts each run of marks in the order of their combining classes, keeping
// the order of marks of one class.
void order_marks(std::vector<char16_t>* text) {
  auto run = text->begin();
  while (run != text->end()) {
    if (combining_class(*run) == 0) {
      ++run;
      continue;
    }
    auto end = run;
    while (end != text->end() && combining_class(*end) != 0)
      ++end;
    std::stable_sort(
        run, end, [](char16_t a, char16_t b) { return combining_class(a) < combining_class(b); });
    run = end;
  }
}

}  // namespace

int compose_to_nfc(char16_t* text, int length, int capacity) {
  // Every mark and every second character of a step is U+0300 or above.
  if (std::all_of(text, text + length, [](char16_t c) { return c < 0x300; }))
    return length <= capacity ? length : -1;
  std::vector<char16_t> units;
  for (int i = 0; i < length; ++i)
    decompose_into(text[i], &units);
  order_marks(&units);
  // A mark composes with the last starter unless a mark between them has a
  // class as high as its own or higher; a starter composes only with the
  // starter right before it.
  std::vector<char16_t> composed;
  int starter = -1;
  int last_class = 0;
  for (const char16_t c : units) {
    const int klass = combining_class(c);
    const bool adjacent = starter >= 0 && int(composed.size()) == starter + 1;
    if (starter >= 0 && (klass > last_class || adjacent)) {
      const char16_t both = composed_of(composed[size_t(starter)], c);
      if (both != 0 && (klass != 0 || adjacent)) {
        composed[size_t(starter)] = both;
        continue;
      }
    }
    if (klass == 0) {
      starter = int(composed.size());
      last_class = 0;
    } else {
      last_class = klass;
    }
    composed.push_back(c);
  }
  if (int(composed.size()) > capacity)
    return -1;
  std::copy(composed.begin(), composed.end(), text);
  return int(composed.size());
}
