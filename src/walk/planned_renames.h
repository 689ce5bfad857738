// What a dry run foresees of the renames that it plans in one directory: the
// directory's names as the planned renames before would leave them, so that
// a rename that the real run would find taken is told before it is tried.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct PlannedRenames {
  // Views of the names that plan_renames was given and of the new names
  // kept below.
  std::unordered_set<std::u16string_view> names;
  std::deque<std::u16string> new_names;
  // Where the directory ignores case: how many names fold to each folded one.
  bool ignores_case = false;
  std::unordered_map<std::u16string, int> folded;
};

// Starts from the directory's names, which must stay where they are while
// the plan is used. Whether the directory ignores case is asked of the
// directory itself, through one of its names that has a letter to turn.
// Where the caller already knows the answer (a thread reading ahead asked
// it), ignores_case gives it.
void plan_renames(const char16_t* directory, const std::vector<const char16_t*>& names,
                  PlannedRenames* planned, const bool* ignores_case = nullptr);

// Follows the planned rename of name to new_name through the further
// renames that the real run would make of it in turn, one per layer, each of
// the last new name. When one of them would find its new name taken (by a
// name of the directory, by an earlier planned rename, or by a name that
// differs only in case where the directory ignores case), writes that new
// name into taken (new_name_capacity units) and returns true: the entry
// keeps its name, as -k leaves it. Else the entry takes its last new name.
bool find_taken_name(PlannedRenames& planned, const char16_t* name, const char16_t* new_name,
                     char16_t* taken);
