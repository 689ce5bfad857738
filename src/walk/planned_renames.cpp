/*
 * Plays planned renames through on a set of the directory's names instead of on the disk.
 * plan_renames fills the set, and find_taken_name then moves one entry at a time from name to
 * name, asking is_taken before each move. The moves stay in the set, so the order of the calls
 * must be the order of the renames.
 */
#include "walk/planned_renames.h"

#include "console/wide_text.h"
#include "platform/platform.h"
#include "walk/new_name.h"

namespace {

// Longer chains of new names than this are not followed.
constexpr int layer_limit = 64;

std::u16string folded(const char16_t* name) {
  char16_t out[new_name_capacity];
  fold_name_case(name, out, new_name_capacity);
  return out;
}

bool has_ascii_letter(const char16_t* name) {
  for (; *name != 0; ++name) {
    if ((*name >= u'a' && *name <= u'z') || (*name >= u'A' && *name <= u'Z'))
      return true;
  }
  return false;
}

// A rename that changes only the case of a name does not take it from
// another entry.
bool is_taken(const PlannedRenames& planned, const char16_t* from, const char16_t* to) {
  if (planned.names.count(to) != 0)
    return true;
  if (!planned.ignores_case)
    return false;
  const std::u16string key = folded(to);
  const auto found = planned.folded.find(key);
  const int count = found == planned.folded.end() ? 0 : found->second;
  // With "a" and "b" in a directory that ignores case, a to A counts 1 - 1 = 0 and is free, while
  // a to B counts 1 - 0 = 1 and is taken.
  return count - (folded(from) == key ? 1 : 0) > 0;
}

void move_name(PlannedRenames& planned, const char16_t* from, const char16_t* to) {
  planned.names.erase(from);
  // The set holds views, so the text must outlive this call; a deque does not move its strings
  // when it grows at the end.
  if (planned.names.count(to) == 0)
    planned.names.insert(planned.new_names.emplace_back(to));
  if (!planned.ignores_case)
    return;
  const auto found = planned.folded.find(folded(from));
  if (found != planned.folded.end() && --found->second == 0)
    planned.folded.erase(found);
  ++planned.folded[folded(to)];
}

}  // namespace

void plan_renames(const char16_t* directory, const std::vector<const char16_t*>& names,
                  PlannedRenames* planned, const bool* ignores_case) {
  planned->names.reserve(names.size());
  const char16_t* probe = nullptr;
  for (const char16_t* name : names) {
    planned->names.insert(name);
    if (probe == nullptr && has_ascii_letter(name))
      probe = name;
  }
  planned->ignores_case =
      ignores_case != nullptr ? *ignores_case : directory_ignores_case(directory, probe);
  if (planned->ignores_case) {
    for (const char16_t* name : names)
      ++planned->folded[folded(name)];
  }
}

bool find_taken_name(PlannedRenames& planned, const char16_t* name, const char16_t* new_name,
                     char16_t* taken) {
  char16_t from[new_name_capacity];
  char16_t to[new_name_capacity];
  copy_text(name, from);
  copy_text(new_name, to);
  // Two names that turn into each other would go round without end, as each move frees the name
  // before it; the limit stops that.
  for (int layer = 0; layer < layer_limit && !same_text(from, to); ++layer) {
    if (!is_valid_entry_name(to))
      break;
    if (is_taken(planned, from, to)) {
      // Earlier layers may have moved the entry on already, so it goes back to its first name.
      move_name(planned, from, name);
      copy_text(to, taken);
      return true;
    }
    move_name(planned, from, to);
    copy_text(to, from);
    make_new_name(from, to);
  }
  return false;
}
