/*
 * Answers what kind of character a code point is, which alphabets hold it and what it composes
 * with, from sorted generated tables. Traits and alphabets below U+10000 come from arrays filled
 * on first use, and those above from a binary search, so both ways must give the same answer for
 * the same table. The searches depend on the tables' sort order.
 */
#include "recoding/char_classes.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

#include "recoding/char_tables.inc"

// The range before the first one that starts after c is the only one that can hold it. A code
// point in a gap between ranges is kind_bad.
std::uint16_t traits_by_search(char32_t c) {
  const auto after =
      std::upper_bound(std::begin(char_ranges), std::end(char_ranges), c,
                       [](char32_t value, const CharRange& range) { return value < range.first; });
  if (after == std::begin(char_ranges))
    return kind_bad;
  const CharRange& range = *std::prev(after);
  return c <= range.last ? range.traits : kind_bad;
}

std::uint64_t alphabets_by_search(char32_t letter) {
  const auto found = std::lower_bound(
      std::begin(letter_languages), std::end(letter_languages), letter,
      [](const LetterLanguages& entry, char32_t value) { return entry.letter < value; });
  return found != std::end(letter_languages) && found->letter == letter ? found->languages : 0;
}

// The Basic Multilingual Plane, which nearly every name keeps to, by direct
// lookup: detect asks about every character of a name for each kind that
// undoes it. Built on first use.
struct PlaneTables {
  std::uint16_t traits[0x10000];
  // Index into letter_languages plus one; 0 for none.
  std::uint16_t alphabet[0x10000];
};

const PlaneTables& plane_tables() {
  // A local static is initialised once even when threads call together. The two arrays take 256
  // KiB, so they are built on the heap.
  static const std::unique_ptr<PlaneTables> tables = [] {
    auto built = std::make_unique<PlaneTables>();
    // Gaps between the ranges must read as kind_bad, as the search gives them.
    for (char32_t c = 0; c < 0x10000; ++c)
      built->traits[c] = kind_bad;
    for (const CharRange& range : char_ranges) {
      // The second bound keeps a range that runs past U+FFFF inside the array.
      for (char32_t c = range.first; c <= range.last && c < 0x10000; ++c)
        built->traits[c] = range.traits;
    }
    std::fill(std::begin(built->alphabet), std::end(built->alphabet), std::uint16_t(0));
    // Entry 0 is stored as 1, which leaves 0 free for letters without an entry.
    for (size_t i = 0; i < std::size(letter_languages); ++i) {
      if (letter_languages[i].letter < 0x10000)
        built->alphabet[letter_languages[i].letter] = std::uint16_t(i + 1);
    }
    return built;
  }();
  return *tables;
}

}  // namespace

std::uint16_t traits_of(char32_t c) {
  return c < 0x10000 ? plane_tables().traits[c] : traits_by_search(c);
}

std::uint64_t alphabets_of(char32_t letter) {
  if (letter >= 0x10000)
    return alphabets_by_search(letter);
  const std::uint16_t slot = plane_tables().alphabet[letter];
  return slot == 0 ? 0 : letter_languages[slot - 1].languages;
}

bool composes(char32_t base, char32_t mark) {
  const auto found = std::lower_bound(
      std::begin(composing_pairs), std::end(composing_pairs), ComposingPair{base, mark},
      [](const ComposingPair& a, const ComposingPair& b) {
        // Must match the order of the table: by base, then by mark.
        return a.base < b.base || (a.base == b.base && a.mark < b.mark);
      });
  return found != std::end(composing_pairs) && found->base == base && found->mark == mark;
}

const CanonicalSingleton* canonical_singleton_list(int* count) {
  *count = int(std::size(canonical_singletons));
  return canonical_singletons;
}
