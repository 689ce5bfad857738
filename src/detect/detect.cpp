#include "detect/detect.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "platform/platform.h"
#include "recoding/char_classes.h"
#include "recoding/plausibility.h"
#include "recoding/recode_name.h"
#include "run/settings.h"
#include "walk/name_walk.h"
#include "walk/new_name.h"

namespace {

constexpr int examples_per_kind = 3;
constexpr int paths_listed = 10;

struct KindTally {
  RecodeKind kind;
  int repaired = 0;
  // How much less odd its repairs are than the names were, in all.
  long improvement = 0;
  // For each language, how many repairs its alphabet can write.
  int written_by[64] = {};
  // Of every repair in walk order, so that kinds with the same repairs match.
  std::uint64_t fingerprint = 0xCBF29CE484222325ull;
  std::vector<std::u16string> old_names;
  std::vector<std::u16string> new_names;
};

struct PathList {
  int count = 0;
  std::vector<std::u16string> paths;
};

struct Detection {
  std::vector<KindTally> kinds;
  int names = 0;
  int directories = 0;
  int beyond_ascii = 0;
  PathList unrepaired;
  PathList decomposed;
};

std::uint64_t fold(std::uint64_t hash, const char16_t* text) {
  for (; *text != 0; ++text)
    hash = (hash ^ *text) * 0x100000001B3ull;
  return (hash ^ 0xFFFF) * 0x100000001B3ull;
}

bool is_ascii(const char16_t* name) {
  for (; *name != 0; ++name) {
    if (*name >= 0x80)
      return false;
  }
  return true;
}

// U+FFFD stands where a converter lost a character; an escape unit is a byte
// that is not UTF-8.
bool looks_broken(const char16_t* name) {
  for (; *name != 0; ++name) {
    if (*name == 0xFFFD || (*name >= 0xDC80 && *name <= 0xDCFF))
      return true;
  }
  return false;
}

bool is_decomposed(const char16_t* name) {
  for (int i = 0; name[i] != 0 && name[i + 1] != 0; ++i) {
    if (composes(name[i], name[i + 1]))
      return true;
  }
  return false;
}

void remember(PathList* list, const char16_t* directory, const char16_t* name) {
  ++list->count;
  if (int(list->paths.size()) >= paths_listed)
    return;
  char16_t path[path_capacity];
  join_path_for_display(directory, name, path);
  list->paths.push_back(path);
}

void tally_repair(KindTally* tally, const char16_t* directory, const char16_t* name,
                  const char16_t* repaired) {
  ++tally->repaired;
  tally->improvement += oddity_of(name) - oddity_of(repaired);
  const std::uint64_t languages = alphabets_of_text(repaired);
  for (int i = 0; i < 64; ++i)
    tally->written_by[i] += int(languages >> i & 1);
  tally->fingerprint = fold(fold(fold(tally->fingerprint, directory), name), repaired);
  if (int(tally->old_names.size()) < examples_per_kind) {
    tally->old_names.push_back(name);
    tally->new_names.push_back(repaired);
  }
}

void look_at_name(const char16_t* directory, const char16_t* name, Detection* found) {
  ++found->names;
  if (is_ascii(name))
    return;
  ++found->beyond_ascii;
  bool repaired_by_any = false;
  char16_t repaired[new_name_capacity];
  for (KindTally& tally : found->kinds) {
    if (recode_name(tally.kind, name, repaired, new_name_capacity)) {
      tally_repair(&tally, directory, name, repaired);
      repaired_by_any = true;
    }
  }
  if (!repaired_by_any && looks_broken(name))
    remember(&found->unrepaired, directory, name);
  if (is_decomposed(name))
    remember(&found->decomposed, directory, name);
}

void visit_name(const char16_t* directory, const char16_t* name, void* context) {
  look_at_name(directory, name, static_cast<Detection*>(context));
}

void print_spelling(const RecodeKind& kind, const char* format) {
  char spelling[64];
  spell_recode_kind(kind, spelling, sizeof spelling);
  std::printf(format, spelling);
}

// Windows paths take "\\" too, and may begin with a drive.
bool windows_paths() {
  return !names_are_bytes();
}

bool is_separator(char16_t unit) {
  return unit == u'/' || (windows_paths() && unit == u'\\');
}

bool same_component(const std::u16string& a, const std::u16string& b) {
  if (!windows_paths())
    return a == b;
  char16_t folded_a[path_capacity];
  char16_t folded_b[path_capacity];
  fold_name_case(a.c_str(), folded_a, path_capacity);
  fold_name_case(b.c_str(), folded_b, path_capacity);
  return std::u16string_view(folded_a) == folded_b;
}

// The root and the components of an absolute path: "" and its names on
// Linux, the drive and its names on Windows. False for a relative path, and
// for one with "." or "..", which a symbolic link could make mean anything
// but what the text says.
bool absolute_parts(const std::u16string& path, std::u16string* root,
                    std::vector<std::u16string>* parts) {
  std::size_t at = 0;
  if (windows_paths()) {
    if (path.size() < 3 || path[1] != u':' || !is_separator(path[2]))
      return false;
    *root = path.substr(0, 2);
    at = 3;
  } else {
    if (path.empty() || path[0] != u'/')
      return false;
    root->clear();
    at = 1;
  }
  parts->clear();
  while (at < path.size()) {
    std::size_t end = at;
    while (end < path.size() && !is_separator(path[end]))
      ++end;
    const std::u16string part = path.substr(at, end - at);
    if (part == u"." || part == u"..")
      return false;
    if (!part.empty())
      parts->push_back(part);
    at = end + 1;
  }
  return true;
}

// The directory relative to the working directory, which the system gives
// with every link resolved, so that each ".." of the result climbs where
// the text says; false when there is none.
bool relative_to_working_directory(const char16_t* directory, std::u16string* relative) {
  char16_t working[path_capacity];
  current_directory(working, path_capacity);
  std::u16string root;
  std::u16string working_root;
  std::vector<std::u16string> parts;
  std::vector<std::u16string> working_parts;
  if (!absolute_parts(directory, &root, &parts) ||
      !absolute_parts(working, &working_root, &working_parts) ||
      !same_component(root, working_root)) {
    return false;
  }
  std::size_t common = 0;
  while (common < parts.size() && common < working_parts.size() &&
         same_component(parts[common], working_parts[common])) {
    ++common;
  }
  const char16_t separator = windows_paths() ? u'\\' : u'/';
  relative->clear();
  for (std::size_t up = common; up < working_parts.size(); ++up) {
    relative->append(u"..");
    relative->push_back(separator);
  }
  for (std::size_t down = common; down < parts.size(); ++down)
    *relative += parts[down] + separator;
  if (relative->empty())
    relative->push_back(u'.');
  else
    relative->pop_back();
  return true;
}

bool is_single_quote(char16_t unit, PastingShell shell) {
  return unit == u'\'' ||
         (shell == PastingShell::powershell && unit >= u'\u2018' && unit <= u'\u201B');
}

// The directory as the console shows it in the command, given the directory
// that detect was given, or says that its name cannot be typed: a name that
// the console shows otherwise than it is would name another path (U+FFFD
// for a raw byte) or a glob ("?" for a control). Every path printed for the
// shell goes through here.
void print_directory_argument(const char16_t* path, const char16_t* given) {
  std::u16string relative;
  std::u16string word;
  for (const char16_t* candidate : {path, given}) {
    word = quote_for_shell(candidate, platform_shell);
    if (shows_faithfully(word.c_str())) {
      print_console("%s\n", word.c_str());
      return;
    }
  }
  if (relative_to_working_directory(given, &relative)) {
    word = quote_for_shell(relative.c_str(), platform_shell);
    if (shows_faithfully(word.c_str())) {
      print_console("%s\n", word.c_str());
      return;
    }
  }
  std::printf(
      "DIRECTORY (the directory given, whose name cannot be typed as the console shows it)\n");
}

// How many of its repairs one language could have written: the names of one
// folder mostly come from one language, and a wrong code page of the same
// script scatters them over several.
int coherence(const KindTally& tally) {
  return *std::max_element(std::begin(tally.written_by), std::end(tally.written_by));
}

// Rows of kinds with the same repairs. The best kind takes the most oddity
// out of the names: a wrong kind that repairs as many names leaves odder
// ones. Then the most coherent, then the most repairs; ties keep the order
// of detect_kinds, which puts the commoner misreading first.
std::vector<std::vector<const KindTally*>> rows_of(const Detection& found) {
  std::vector<const KindTally*> order;
  for (const KindTally& tally : found.kinds) {
    if (tally.repaired > 0)
      order.push_back(&tally);
  }
  std::stable_sort(order.begin(), order.end(), [](const KindTally* a, const KindTally* b) {
    if (a->improvement != b->improvement)
      return a->improvement > b->improvement;
    if (coherence(*a) != coherence(*b))
      return coherence(*a) > coherence(*b);
    return a->repaired > b->repaired;
  });
  std::vector<std::vector<const KindTally*>> rows;
  for (const KindTally* tally : order) {
    bool joined = false;
    for (auto& row : rows) {
      if (row[0]->repaired == tally->repaired && row[0]->fingerprint == tally->fingerprint) {
        row.push_back(tally);
        joined = true;
        break;
      }
    }
    if (!joined)
      rows.push_back({tally});
  }
  return rows;
}

void print_row(const std::vector<const KindTally*>& row) {
  for (size_t i = 0; i < row.size(); ++i)
    print_spelling(row[i]->kind, i == 0 ? " %s" : ", %s");
  std::printf(": %d %s\n", row[0]->repaired, row[0]->repaired == 1 ? "name" : "names");
  for (size_t i = 0; i < row[0]->old_names.size(); ++i) {
    print_console("   \"%s\" -> ", row[0]->old_names[i].c_str());
    print_console("\"%s\"\n", row[0]->new_names[i].c_str());
  }
}

void print_suggestion(const RecodeKind& best, const char16_t* directory) {
  std::printf("\nTo repair them with the best kind, check a dry run, then run it without -d:\n");
  print_spelling(best, settings.recursive != 0 ? " glyphmend fix -r -d -recode=%s "
                                               : " glyphmend fix -d -recode=%s ");
  print_directory_argument(directory, directory);
}

void print_paths(const PathList& list) {
  for (const std::u16string& path : list.paths)
    print_console(" \"%s\"\n", path.c_str());
  if (list.count > int(list.paths.size()))
    std::printf(" and %d more\n", list.count - int(list.paths.size()));
}

void print_report(const Detection& found, const char16_t* directory) {
  std::printf("Looked at %d names in %d %s; %d hold characters beyond ASCII.\n", found.names,
              found.directories, found.directories == 1 ? "directory" : "directories",
              found.beyond_ascii);
  const auto rows = rows_of(found);
  if (rows.empty()) {
    std::printf("\nNo kind repairs any name.\n");
  } else {
    std::printf("\nKinds that repair names, best first:\n");
    for (const auto& row : rows)
      print_row(row);
    print_suggestion(rows[0][0]->kind, directory);
  }
  if (found.unrepaired.count > 0) {
    std::printf("\nNames that look broken but that no kind repairs: %d\n", found.unrepaired.count);
    print_paths(found.unrepaired);
  }
  if (found.decomposed.count > 0) {
    std::printf("\nDecomposed (NFD) names: %d. To compose them, check a dry run of:\n",
                found.decomposed.count);
    std::printf(settings.recursive != 0 ? " glyphmend fix -r -d -map=nfd-to-nfc "
                                        : " glyphmend fix -d -map=nfd-to-nfc ");
    print_directory_argument(directory, directory);
    print_paths(found.decomposed);
  }
}

}  // namespace

std::u16string quote_for_shell(const char16_t* path, PastingShell shell) {
  std::u16string word(1, u'\'');
  if (path[0] == u'-')
    word += windows_paths() ? u".\\" : u"./";
  for (const char16_t* unit = path; *unit != 0; ++unit) {
    if (!is_single_quote(*unit, shell)) {
      word += *unit;
    } else if (shell == PastingShell::posix) {
      word += u"'\\''";
    } else {
      word += *unit;
      word += *unit;
    }
  }
  word += u'\'';
  return word;
}

void detect_directory(const char16_t* directory) {
  Detection found;
  RecodeKind kinds[detect_kind_capacity];
  const int count = detect_kinds(kinds, detect_kind_capacity);
  for (int i = 0; i < count; ++i) {
    found.kinds.emplace_back();
    found.kinds.back().kind = kinds[i];
  }
  found.directories = walk_names(directory, {visit_name, &found, settings.recursive != 0, true});
  print_report(found, directory);
}
