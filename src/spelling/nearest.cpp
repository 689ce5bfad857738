#include "spelling/nearest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

char folded(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Far enough for a typing slip or two in a long word, never for a short one.
constexpr int largest_suggested_distance = 3;

}  // namespace

int spelling_distance(const char* a, const char* b, int limit) {
  const int n = int(std::strlen(a));
  const int m = int(std::strlen(b));
  // Three rows of the table: the one before the previous, for swaps.
  std::vector<int> before(size_t(m + 1)), previous(size_t(m + 1)), current(size_t(m + 1));
  for (int j = 0; j <= m; ++j)
    previous[size_t(j)] = j;
  int previous_least = 0;
  for (int i = 1; i <= n; ++i) {
    current[0] = i;
    int least = i;
    for (int j = 1; j <= m; ++j) {
      const bool same = folded(a[i - 1]) == folded(b[j - 1]);
      int best = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1,
                           previous[size_t(j - 1)] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
          folded(a[i - 2]) == folded(b[j - 1]))
        best = std::min(best, before[size_t(j - 2)] + 1);
      current[size_t(j)] = best;
      least = std::min(least, best);
    }
    // Every way through the table crosses one of two rows in a row (a swap
    // steps over one), so neither row holding a value within the limit
    // means that the end cannot.
    if (least > limit && previous_least > limit)
      return limit + 1;
    previous_least = least;
    before.swap(previous);
    previous.swap(current);
  }
  return std::min(previous[size_t(m)], limit + 1);
}

NearestSpellings start_nearest(const char* text) {
  NearestSpellings nearest;
  nearest.text = text;
  return nearest;
}

void consider_spelling(NearestSpellings* nearest, const char* candidate) {
  // A candidate whose length differs by more could never be offered.
  const int length_difference = int(std::strlen(candidate)) - int(nearest->text.size());
  if (std::abs(length_difference) > largest_suggested_distance)
    return;
  const int limit = nearest->distance >= 0 ? std::min(nearest->distance, largest_suggested_distance)
                                           : largest_suggested_distance;
  const int distance = spelling_distance(nearest->text.c_str(), candidate, limit);
  if (distance > limit)
    return;
  if (distance != nearest->distance) {
    nearest->distance = distance;
    nearest->count = 0;
  }
  if (nearest->count < nearest_capacity)
    nearest->spellings[nearest->count] = candidate;
  ++nearest->count;
}

bool worth_suggesting(const NearestSpellings& nearest) {
  if (nearest.distance < 0 || nearest.count > nearest_capacity)
    return false;
  const int length = int(nearest.text.size());
  return nearest.distance <= std::min(largest_suggested_distance, std::max(1, length / 4));
}

std::string join_suggestions(const NearestSpellings& nearest, const char* prefix) {
  std::string joined;
  const int shown = std::min(nearest.count, nearest_capacity);
  for (int i = 0; i < shown; ++i) {
    if (i > 0)
      joined += i + 1 == shown ? " or " : ", ";
    joined += prefix;
    joined += nearest.spellings[i];
  }
  return joined;
}
