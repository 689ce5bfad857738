// The nearest spellings to a mistyped word, for the messages that suggest
// what the user may have meant.
#pragma once

#include <climits>
#include <string>

// The number of edits that turn a into b: a byte inserted, removed or
// replaced, or two adjacent bytes swapped. ASCII letters are compared
// without their case, so a word typed in capitals is at distance 0. A
// distance beyond limit is given as limit + 1, found sooner.
int spelling_distance(const char* a, const char* b, int limit = INT_MAX - 1);

inline constexpr int nearest_capacity = 3;

// The candidates nearest to a text, gathered one by one; only those that
// could be worth suggesting (see below) are looked at.
struct NearestSpellings {
  std::string text;
  int distance = -1;  // -1 until a candidate has been seen
  // How many candidates share that distance; only the first
  // nearest_capacity are kept.
  int count = 0;
  std::string spellings[nearest_capacity];
};

NearestSpellings start_nearest(const char* text);
void consider_spelling(NearestSpellings* nearest, const char* candidate);

// Whether the nearest candidates are worth offering: close for the length
// of the text, and few enough to name them all.
bool worth_suggesting(const NearestSpellings& nearest);

// "A", "A or B", "A, B or C", each with the prefix ("-map=") before it.
std::string join_suggestions(const NearestSpellings& nearest, const char* prefix);
