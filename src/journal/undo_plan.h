// What undo takes from its journals before it looks at the tree: each
// journal read, and refused or taken; its paths placed in the run's tree;
// the journals put in order, and each of their renames made a step.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "journal/journal_reader.h"
#include "platform/platform.h"

// A journal to undo and what its paths are resolved against: the run's tree
// (the directory given on the command line, with every link resolved when
// the run started), or for a journal that does not record it, the run's
// working directory.
struct UndoJournal {
  const char* file = nullptr;
  Journal journal;
  std::u16string base;
  HeldDirectory* held = nullptr;
};

// One rename of a journal to take back. The keys are the absolute places
// of its old and new name, which tell one place from every other across
// journals.
struct UndoStep {
  std::size_t journal = 0;
  const JournalRename* rename = nullptr;
  // The directory of the entry, relative to its journal's base.
  std::u16string directory;
  std::u16string old_name;
  std::u16string new_name;
  std::u16string old_key;
  std::u16string new_key;
};

// Reads the journals and makes their steps, the oldest rename first. False,
// with a message on standard error, when one cannot be undone (it cannot be
// read, is malformed or a plan, is given twice, or has a path that leaves
// its run's tree) or their headers and renames disagree on their order.
bool plan_undo(const std::vector<const char*>& paths, std::vector<UndoJournal>* journals,
               std::vector<UndoStep>* steps);

// directory "/" name, where neither is empty.
std::u16string joined_path(const std::u16string& directory, const std::u16string& name);

// The rest of path after prefix and a "/"; false when path is neither
// prefix nor below it.
bool path_below(const std::u16string& path, const std::u16string& prefix, std::u16string* rest);

// The key and every directory above it, up to the base of its journal.
std::vector<std::u16string> key_and_above(const std::u16string& key, const std::u16string& base);
