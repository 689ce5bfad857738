#include "recoding/char_classes.h"

#include <algorithm>
#include <iterator>

namespace {

#include "recoding/char_tables.inc"

}  // namespace

std::uint16_t traits_of(char32_t c) {
  const auto after =
      std::upper_bound(std::begin(char_ranges), std::end(char_ranges), c,
                       [](char32_t value, const CharRange& range) { return value < range.first; });
  if (after == std::begin(char_ranges))
    return kind_bad;
  const CharRange& range = *std::prev(after);
  return c <= range.last ? range.traits : kind_bad;
}

std::uint64_t alphabets_of(char32_t letter) {
  const auto found = std::lower_bound(
      std::begin(letter_languages), std::end(letter_languages), letter,
      [](const LetterLanguages& entry, char32_t value) { return entry.letter < value; });
  return found != std::end(letter_languages) && found->letter == letter ? found->languages : 0;
}

bool composes(char32_t base, char32_t mark) {
  const auto found = std::lower_bound(
      std::begin(composing_pairs), std::end(composing_pairs), ComposingPair{base, mark},
      [](const ComposingPair& a, const ComposingPair& b) {
        return a.base < b.base || (a.base == b.base && a.mark < b.mark);
      });
  return found != std::end(composing_pairs) && found->base == base && found->mark == mark;
}

const CanonicalSingleton* canonical_singleton_list(int* count) {
  *count = int(std::size(canonical_singletons));
  return canonical_singletons;
}
