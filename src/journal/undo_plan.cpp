#include "journal/undo_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

bool can_be_undone(const char* path, const JournalReadResult& read, const Journal& journal) {
  std::fflush(stdout);
  switch (read.outcome) {
    case JournalReadOutcome::cannot_read:
      std::fprintf(stderr, "Error, cannot read journal: %s (%s)\n", path,
                   std::strerror(read.error));
      return false;
    case JournalReadOutcome::malformed:
      std::fprintf(stderr, "Error, malformed journal: %s, line %d\n", path, read.line);
      return false;
    case JournalReadOutcome::read:
      break;
  }
  if (journal.header.kind == JournalKind::plan) {
    std::fprintf(stderr, "Error, journal is the plan of a dry run, nothing to undo: %s\n", path);
    return false;
  }
  return true;
}

bool is_absolute(const std::u16string& path) {
  if (!path.empty() && path[0] == u'/')
    return true;
  return backslash_separates() && path.size() >= 2 && path[1] == u':';
}

// Drops the empty and "." components of a relative path; false when one is
// "..", which would lead out of the tree.
bool tidy_relative(std::u16string* path) {
  std::u16string tidy;
  for (std::size_t at = 0; at <= path->size();) {
    std::size_t end = path->find(u'/', at);
    if (end == std::u16string::npos)
      end = path->size();
    const std::u16string component = path->substr(at, end - at);
    at = end + 1;
    if (component == u"..")
      return false;
    if (!component.empty() && component != u".")
      tidy = joined_path(tidy, component);
  }
  *path = tidy;
  return true;
}

// Where the paths of a journal lead from: the run's tree when the journal
// has it, else the working directory that the run had, or for a journal
// without one, the present one.
void choose_base(UndoJournal* undo) {
  const JournalHeader& header = undo->journal.header;
  if (header.has_top && !header.tree.empty()) {
    undo->base = header.tree;
    return;
  }
  undo->base = header.directory;
  if (undo->base.empty()) {
    char16_t directory[1024];
    current_directory(directory, 1024);
    undo->base = directory;
  }
}

// The directory of a journal path relative to the base; false when it is
// not within the run's tree.
bool relative_directory(const UndoJournal& undo, const std::u16string& path,
                        std::u16string* relative) {
  const JournalHeader& header = undo.journal.header;
  const std::u16string directory = path.substr(0, last_separator(path));
  bool within = false;
  if (header.has_top && !header.tree.empty()) {
    within = path_below(directory, header.top, relative);
  } else if (is_absolute(directory)) {
    within = path_below(directory, undo.base, relative);
  } else {
    *relative = directory;
    within = true;
  }
  return within && tidy_relative(relative);
}

bool make_steps(const std::vector<UndoJournal>& journals, std::size_t index,
                std::vector<UndoStep>* steps) {
  const UndoJournal& undo = journals[index];
  for (const JournalRename& rename : undo.journal.renames) {
    UndoStep step;
    step.journal = index;
    step.rename = &rename;
    if (!relative_directory(undo, rename.new_path, &step.directory)) {
      std::fflush(stdout);
      std::fprintf(stderr, "Error, journal path leaves the run's directory: %s, line %d\n",
                   undo.file, rename.line);
      return false;
    }
    step.old_name = rename.old_path.substr(last_separator(rename.old_path) + 1);
    step.new_name = rename.new_path.substr(last_separator(rename.new_path) + 1);
    const std::u16string place = joined_path(undo.base, step.directory);
    step.old_key = joined_path(place, step.old_name);
    step.new_key = joined_path(place, step.new_name);
    steps->push_back(step);
  }
  return true;
}

// The order of the journals.

// The same file given twice, or a copy of it.
bool same_journal(const Journal& a, const Journal& b) {
  if (a.header.started != b.header.started || a.header.directory != b.header.directory ||
      a.header.top != b.header.top || a.header.tree != b.header.tree ||
      a.renames.size() != b.renames.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.renames.size(); ++i) {
    if (a.renames[i].old_path != b.renames[i].old_path ||
        a.renames[i].new_path != b.renames[i].new_path) {
      return false;
    }
  }
  return true;
}

// feeds[x][y]: a rename of journal y takes an entry from a name that a
// rename of journal x gave (the same entry, where both know it), or from
// within a directory that x renamed: y ran after x.
std::vector<std::vector<bool>> feeding(const std::vector<UndoJournal>& journals,
                                       const std::vector<UndoStep>& steps) {
  const std::size_t count = journals.size();
  std::vector<std::vector<bool>> feeds(count, std::vector<bool>(count, false));
  std::unordered_map<std::u16string, std::vector<const UndoStep*>> given;
  for (const UndoStep& step : steps)
    given[step.new_key].push_back(&step);
  for (const UndoStep& step : steps) {
    const std::vector<std::u16string> keys =
        key_and_above(step.old_key, journals[step.journal].base);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const auto found = given.find(keys[k]);
      if (found == given.end())
        continue;
      for (const UndoStep* giver : found->second) {
        const bool both_known = k == 0 && giver->rename->identified && step.rename->identified;
        if (giver->journal != step.journal &&
            (!both_known || same_entry_identity(giver->rename->identity, step.rename->identity))) {
          feeds[giver->journal][step.journal] = true;
        }
      }
    }
  }
  return feeds;
}

// The journals oldest first: by their start, and those that started in the
// same second by their renames, else in the order given.
std::vector<std::size_t> chronological(const std::vector<UndoJournal>& journals,
                                       const std::vector<std::vector<bool>>& feeds) {
  std::vector<std::size_t> order(journals.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return journals[a].journal.header.started < journals[b].journal.header.started;
  });
  for (std::size_t start = 0; start < order.size();) {
    std::size_t end = start + 1;
    const std::string& started = journals[order[start]].journal.header.started;
    while (end < order.size() && journals[order[end]].journal.header.started == started)
      ++end;
    // Each time, the first of the group that no other of it feeds.
    for (std::size_t at = start; at < end; ++at) {
      for (std::size_t candidate = at; candidate < end; ++candidate) {
        bool fed = false;
        for (std::size_t other = at; other < end; ++other)
          fed = fed || (other != candidate && feeds[order[other]][order[candidate]]);
        if (!fed) {
          std::rotate(order.begin() + long(at), order.begin() + long(candidate),
                      order.begin() + long(candidate) + 1);
          break;
        }
      }
    }
    start = end;
  }
  return order;
}

// A journal that started before another but takes what only the other gave
// ran after it: the set does not chain in the order of its starts.
bool chains(const std::vector<UndoJournal>& journals, const std::vector<std::size_t>& order,
            const std::vector<std::vector<bool>>& feeds) {
  for (std::size_t a = 0; a < order.size(); ++a) {
    for (std::size_t b = a + 1; b < order.size(); ++b) {
      const std::size_t older = order[a];
      const std::size_t newer = order[b];
      if (journals[older].journal.header.started < journals[newer].journal.header.started &&
          feeds[newer][older] && !feeds[older][newer]) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error, journals do not chain: undo %s before %s\n",
                     journals[older].file, journals[newer].file);
        return false;
      }
    }
  }
  return true;
}

bool read_journals(const std::vector<const char*>& paths, std::vector<UndoJournal>* journals) {
  for (const char* path : paths) {
    UndoJournal undo;
    undo.file = path;
    const JournalReadResult read = read_journal(path, &undo.journal);
    if (!can_be_undone(path, read, undo.journal))
      return false;
    for (const UndoJournal& earlier : *journals) {
      if (same_journal(earlier.journal, undo.journal)) {
        std::fflush(stdout);
        std::fprintf(stderr, "Error, journal given twice: %s\n", path);
        return false;
      }
    }
    choose_base(&undo);
    journals->push_back(std::move(undo));
  }
  return true;
}

}  // namespace

std::u16string joined_path(const std::u16string& directory, const std::u16string& name) {
  if (directory.empty())
    return name;
  if (name.empty())
    return directory;
  return directory.back() == u'/' ? directory + name : directory + u"/" + name;
}

bool path_below(const std::u16string& path, const std::u16string& prefix, std::u16string* rest) {
  if (path == prefix) {
    rest->clear();
    return true;
  }
  const std::size_t length =
      !prefix.empty() && prefix.back() == u'/' ? prefix.size() : prefix.size() + 1;
  if (path.size() <= length || path.compare(0, prefix.size(), prefix) != 0 ||
      path[length - 1] != u'/') {
    return false;
  }
  *rest = path.substr(length);
  return true;
}

std::vector<std::u16string> key_and_above(const std::u16string& key, const std::u16string& base) {
  std::vector<std::u16string> keys{key};
  std::u16string path = key;
  for (;;) {
    const std::size_t separator = path.rfind(u'/');
    if (separator == std::u16string::npos || path.size() <= base.size())
      break;
    path.resize(separator);
    if (path.size() < base.size())
      break;
    keys.push_back(path);
  }
  return keys;
}

bool plan_undo(const std::vector<const char*>& paths, std::vector<UndoJournal>* journals,
               std::vector<UndoStep>* steps) {
  if (!read_journals(paths, journals))
    return false;
  std::vector<UndoStep> made;
  for (std::size_t i = 0; i < journals->size(); ++i) {
    if (!make_steps(*journals, i, &made))
      return false;
  }
  const std::vector<std::vector<bool>> feeds = feeding(*journals, made);
  const std::vector<std::size_t> order = chronological(*journals, feeds);
  if (!chains(*journals, order, feeds))
    return false;
  for (const std::size_t journal : order) {
    for (const UndoStep& step : made) {
      if (step.journal == journal)
        steps->push_back(step);
    }
  }
  return true;
}
