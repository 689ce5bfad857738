/*
 * Turns bytes into mapping rules and a fake directory tree, runs the reference and then the walker
 * on them, and returns the first difference. Each run decodes the same bytes from their start, so
 * both begin with equal trees although a run renames entries in its own. Rules, settings, counters
 * and the tree are globals, which is why run_walker copies its results into an Observed before the
 * next run resets them. The builders draw from one Bytes in a fixed order, so an added or moved
 * draw changes what an existing input means.
 */
#include "walk/fix_walker_scenario.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/fake_platform.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "walk/fix_walker.h"
#include "walk/fix_walker_reference.h"

namespace {

// Takes values from the bytes, and zeros once they run out.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position = 0;

  // Running out is no error: zeros make later directories empty (0 % 7 entries), so the recursion
  // in add_tree ends for an input of any length.
  int next() { return position < size ? data[position++] : 0; }
};

// A -> B -> C -> D breaks a name up to three times over; P Q -> R and
// R S -> T make a pair that comes apart in two layers. The rest come on
// request: a cycle that never settles, rules that make "." and ".."
// candidates, a separator in a new name, a rule that changes nothing, and a
// unit 0 that cuts the name.
void add_rules(Bytes& bytes) {
  clear_mappings();
  std::vector<const char*> lines = {"0,65=>0,66;", "0,66=>0,67;", "0,67=>0,68;", "0,80,0,81=>0,82;",
                                    "0,82,0,83=>0,84;"};
  // One byte picks the extra rules bit by bit: 5 = 1 + 4 adds the cycle 69 <-> 70 and the rule
  // from 71 to the separator 47, and 0 adds none.
  const int options = bytes.next();
  if ((options & 1) != 0)
    lines.insert(lines.end(), {"0,69=>0,70;", "0,70=>0,69;"});
  if ((options & 2) != 0)
    lines.push_back("0,46=>0,44;");
  if ((options & 4) != 0)
    lines.push_back("0,71=>0,47;");
  if ((options & 8) != 0)
    lines.push_back("0,88=>0,88;");
  if ((options & 16) != 0)
    lines.push_back("0,68=>0,0;");
  for (const char* line : lines)
    read_map_line(line);
  build_rule_index(unit_mappings, pair_mappings);
}

std::u16string make_name(Bytes& bytes) {
  static const char16_t units[] = u"AABBCDqqPQRSTEFGX.";
  const int unit_count = int(sizeof units / sizeof units[0]) - 1;
  std::u16string name;
  // Now and then a long name, so that paths come near their limit.
  if (bytes.next() % 12 == 0)
    name.assign(std::size_t(200 + bytes.next() % 56), u'q');
  // The 1 to 4 picked units go in front one at a time, so they end up in reverse: picks 4 and then
  // 17 give ".C". With the long tail a name has at most 255 + 4 = 259 units.
  const int length = 1 + bytes.next() % 4;
  for (int i = 0; i < length; ++i)
    name.insert(name.begin(), units[bytes.next() % unit_count]);
  return name;
}

bool has_entry(const std::u16string& directory, const std::u16string& name) {
  for (const FakeEntry& entry : fake.directories[directory].entries) {
    if (entry.name == name)
      return true;
  }
  return false;
}

// Declared ahead because add_special and add_tree call each other.
void add_tree(Bytes& bytes, const std::u16string& path, int depth,
              std::vector<std::u16string>& ancestors);

// The name must still be free in the directory, and ancestors must not be empty, since case 2
// takes a remainder by its size; add_tree sees to both before it calls.
void add_special(Bytes& bytes, const std::u16string& directory, const std::u16string& name,
                 int depth, std::vector<std::u16string>& ancestors) {
  const std::u16string path = directory + u"/" + name;
  switch (bytes.next() % 5) {
    case 0:  // cannot be opened
      fake_add_file(directory, name, attribute_directory);
      return;
    case 1:  // fails part way, every time at the same entry
      fake_add_directory(path);
      add_tree(bytes, path, depth + 1, ancestors);
      // Set once the subtree is complete, because the range follows its size: 5 entries give 0 to
      // 5. The + 1 also keeps the divisor above zero.
      fake.directories[path].readable_entries =
          bytes.next() % int(fake.directories[path].entries.size() + 1);
      return;
    case 2:  // a way back to a directory above
      fake_add_directory(path);
      add_tree(bytes, path, depth + 1, ancestors);
      // add_tree has taken its own path off again, so the choice runs from the top to the parent
      // and cannot fall on the new directory itself. With ancestors t and t/A, byte 3 gives 3 % 2
      // = 1, which is t/A.
      fake.directories[path].identity =
          fake.directories[ancestors[std::size_t(bytes.next()) % ancestors.size()]].identity;
      return;
    case 3:  // a reparse point
      fake_add_directory(path);
      fake.directories[directory].entries.back().attributes |= attribute_reparse_point;
      return;
    default: {  // a file that refuses its rename
      static const int errors[] = {EACCES, ENAMETOOLONG, EPERM};
      fake_add_file(directory, name);
      fake.directories[directory].entries.back().rename_error = errors[bytes.next() % 3];
    }
  }
}

void add_tree(Bytes& bytes, const std::u16string& path, int depth,
              std::vector<std::u16string>& ancestors) {
  ancestors.push_back(path);
  const int count = bytes.next() % 7;
  for (int i = 0; i < count; ++i) {
    const std::u16string name = make_name(bytes);
    if (has_entry(path, name))
      continue;
    // Kinds 0 to 6 give a plain file, 7 to 10 a directory, 11 a device and 12 to 15 a special
    // entry. At depth 4 the directory and special kinds turn into plain files, which bounds the
    // tree.
    const int kind = bytes.next() % 16;
    if (kind >= 7 && kind <= 10 && depth < 4) {
      fake_add_directory(path + u"/" + name);
      add_tree(bytes, path + u"/" + name, depth + 1, ancestors);
    } else if (kind == 11) {
      fake_add_file(path, name, attribute_device);
    } else if (kind >= 12 && depth < 4) {
      add_special(bytes, path, name, depth, ancestors);
    } else {
      fake_add_file(path, name);
    }
  }
  ancestors.pop_back();
}

std::u16string add_top(Bytes& bytes) {
  // Mostly short, now and then near the length limit.
  static const std::u16string tops[] = {
      u"t", u"t", u"t", u"top/x", u"top/x", std::u16string(500, u'w'), std::u16string(1000, u'w')};
  const std::u16string top = tops[bytes.next() % 7];
  fake_add_directory(top);
  std::vector<std::u16string> ancestors;
  add_tree(bytes, top, 0, ancestors);
  // Drawn last, so an input that has run out gives 0 here: the top directory cannot be read, while
  // the directories below it stay in the map.
  const int top_kind = bytes.next() % 16;
  if (top_kind == 0)
    fake.directories.erase(top);
  if (top_kind == 1)
    fake.directories[top].readable_entries = 3;
  return top;
}

// Entries are listed in their stored order, so a change of order counts as a difference too.
std::string describe_tree() {
  std::string tree;
  for (const auto& [path, directory] : fake.directories) {
    tree += fake_utf8(path) + " #" + std::to_string(directory.identity) + ":";
    for (const FakeEntry& entry : directory.entries)
      tree.append(" ")
          .append(fake_utf8(entry.name))
          .append("/")
          .append(std::to_string(entry.attributes));
    tree += "\n";
  }
  return tree;
}

struct Observed {
  std::string output;
  std::int32_t result;
  std::int32_t counters[4];
  std::string tree;
  std::vector<std::string> log;
  int most_open_searches;
  int open_searches;
};

void apply_switches(const WalkerSwitches& switches, bool reference) {
  reset_run_state();
  settings.read_ahead_threads = reference ? 1 : switches.read_ahead_threads;
  settings.console_code_page = 65001;
  settings.apply_changes = switches.dry_run ? 0 : 1;
  settings.recursive = switches.recursive ? 1 : 0;
  settings.verbosity = switches.verbosity;
  settings.progress_dots = switches.dots ? 1 : 0;
  settings.keep_going = switches.keep_going ? 1 : 0;
}

// Both walkers print through the C library's standard output, which is
// swapped for a stream in memory while they run.
Observed run_walker(const std::uint8_t* data, std::size_t size, const WalkerSwitches& switches,
                    bool reference) {
  Bytes bytes{data, size};
  apply_switches(switches, reference);
  fake_reset();
  if (!reference && switches.read_ahead_threads > 1)
    fake.call_delay_us = 20;
  add_rules(bytes);
  const std::u16string top = add_top(bytes);
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* memory = open_memstream(&buffer, &length);
  std::fflush(stdout);
  std::FILE* saved = stdout;
  stdout = memory;
  Observed observed;
  observed.result = reference ? fix_tree_reference(top.c_str()) : fix_directory(top.c_str());
  std::fflush(stdout);
  stdout = saved;
  // Closing brings buffer and length up to date, so they are read only afterwards, and leaves the
  // buffer to this function to free. stdout is restored before, or it would refer to a closed
  // stream.
  std::fclose(memory);
  observed.output.assign(buffer, length);
  std::free(buffer);
  observed.counters[0] = fixed_count;
  observed.counters[1] = would_fix_count;
  observed.counters[2] = failed_count;
  observed.counters[3] = problem_count;
  observed.tree = describe_tree();
  observed.log = fake.log;
  observed.most_open_searches = fake.most_open_searches;
  observed.open_searches = fake.open_searches;
  clear_mappings();
  return observed;
}

std::string differs(const char* what, const std::string& walker, const std::string& reference) {
  return std::string(what) + " differs\n--- walker:\n" + walker + "\n--- reference:\n" + reference;
}

// Keeps the rename attempts in their order, refused ones included. Opens and closes are left out,
// since the reference reads directories again and its log differs there.
std::string renames(const std::vector<std::string>& log) {
  std::string made;
  for (const std::string& line : log) {
    if (line.starts_with("rename "))
      made += line + "\n";
  }
  return made;
}

std::string second_open(const std::vector<std::string>& log) {
  std::map<std::string, int> opens;
  for (const std::string& line : log) {
    if (!line.starts_with("open "))
      continue;
    // 12 and 5 are the lengths of the two prefixes; the rest is the path, so a failed open and a
    // good one of the same path count together.
    const std::size_t path_at = line.starts_with("open failed ") ? 12 : 5;
    if (++opens[line.substr(path_at)] > 1)
      return "opened twice: " + line;
  }
  return "";
}

}  // namespace

std::string compare_walkers(const std::uint8_t* data, std::size_t size,
                            const WalkerSwitches& switches) {
  const Observed reference = run_walker(data, size, switches, true);
  const Observed walker = run_walker(data, size, switches, false);
  if (walker.output != reference.output)
    return differs("output", walker.output, reference.output);
  if (walker.result != reference.result)
    return differs("result", std::to_string(walker.result), std::to_string(reference.result));
  static const char* const counter_names[] = {"fixed_count", "would_fix_count", "failed_count",
                                              "problem_count"};
  for (int i = 0; i < 4; ++i) {
    if (walker.counters[i] != reference.counters[i]) {
      return differs(counter_names[i], std::to_string(walker.counters[i]),
                     std::to_string(reference.counters[i]));
    }
  }
  if (renames(walker.log) != renames(reference.log))
    return differs("renames", renames(walker.log), renames(reference.log));
  if (walker.tree != reference.tree)
    return differs("final tree", walker.tree, reference.tree);
  // With 4 threads up to 5 searches may be open, with 1 thread a single one.
  const int searches_allowed =
      switches.read_ahead_threads > 1 ? switches.read_ahead_threads + 1 : 1;
  if (walker.most_open_searches > searches_allowed || walker.open_searches != 0)
    return "searches open at once: " + std::to_string(walker.most_open_searches);
  // Asked of the walker alone: the reference may open a directory in each pass.
  return second_open(walker.log);
}
