#include "detect/detect.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "mapping/composition.h"
#include "platform/platform.h"
#include "recoding/folder_cover.h"
#include "recoding/folder_evidence.h"
#include "run/settings.h"
#include "walk/name_walk.h"

namespace {

constexpr int examples_per_kind = 3;
constexpr int paths_listed = 10;

// The names that one kind repairs, over every folder whose cover chose it.
struct KindGroup {
  int kind = -1;
  int names = 0;
  double support = 0;
  // The kinds that repair every one of its names as well, in every folder.
  std::vector<int> alternatives;
  std::vector<std::u16string> old_names;
  std::vector<std::u16string> new_names;
};

struct PathList {
  int count = 0;
  std::vector<std::u16string> paths;
};

struct AmbiguousPath {
  std::u16string path;
  std::vector<int> kinds;
  std::vector<std::u16string> repairs;
};

struct Detection {
  std::vector<KindGroup> groups;
  int names = 0;
  int directories = 0;
  int beyond_ascii = 0;
  int ambiguous_count = 0;
  std::vector<AmbiguousPath> ambiguous;
  PathList unrepaired;
  PathList decomposed;
  // Each repair by a kind of recoding that the folders' covers make, as the
  // hash of its folder's path and name, and the hash of its new name; kept,
  // sorted once the walk is done, while the tree needs no more than one kind.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> covered;
};

constexpr std::uint64_t hash_start = 14695981039346656037u;
// What covered holds for a name that the cover leaves alone as ambiguous, in
// place of the hash of a new name (which is 1 once in 2^64 names).
constexpr std::uint64_t left_alone = 1;

std::uint64_t hash_text(std::uint64_t hash, const char16_t* text) {
  for (; *text != 0; ++text)
    hash = (hash ^ *text) * 1099511628211u;
  return (hash ^ 0xFFFF) * 1099511628211u;
}

std::uint64_t name_hash(const char16_t* directory, const char16_t* name) {
  return hash_text(hash_text(hash_start, directory), name);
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

std::u16string path_of(const char16_t* directory, const char16_t* name) {
  char16_t path[path_capacity];
  join_path_for_display(directory, name, path);
  return path;
}

void remember(PathList* list, const char16_t* directory, const char16_t* name) {
  ++list->count;
  if (int(list->paths.size()) < paths_listed)
    list->paths.push_back(path_of(directory, name));
}

bool is_composition(int kind) {
  return cover_kinds()[std::size_t(kind)].form == recode_compose;
}

KindGroup& group_of(Detection* found, int kind) {
  for (KindGroup& group : found->groups) {
    if (group.kind == kind)
      return group;
  }
  found->groups.emplace_back();
  found->groups.back().kind = kind;
  found->groups.back().alternatives = {-1};  // not known yet
  return found->groups.back();
}

void add_choice(Detection* found, const std::vector<const char16_t*>& names,
                const FolderCover& cover, const CoverChoice& choice) {
  KindGroup& group = group_of(found, choice.kind);
  group.names += choice.names;
  group.support += choice.support;
  if (group.alternatives == std::vector<int>{-1}) {
    group.alternatives = choice.alternatives;
  } else {
    std::vector<int> kept;
    for (const int kind : group.alternatives) {
      if (std::find(choice.alternatives.begin(), choice.alternatives.end(), kind) !=
          choice.alternatives.end())
        kept.push_back(kind);
    }
    group.alternatives = kept;
  }
  for (const char16_t* name : names) {
    const CoverRepair* repair = find_cover_repair(cover, name);
    if (repair != nullptr && repair->kind == choice.kind &&
        int(group.old_names.size()) < examples_per_kind) {
      group.old_names.push_back(repair->name);
      group.new_names.push_back(repair->new_name);
    }
  }
}

bool is_ambiguous(const FolderCover& cover, const char16_t* name) {
  for (const CoverAmbiguity& ambiguity : cover.ambiguous) {
    if (ambiguity.name == name)
      return true;
  }
  return false;
}

void remember_repairs(Detection* found, const char16_t* directory, const FolderCover& cover) {
  if (found->groups.size() > 1) {
    found->covered.clear();
    return;
  }
  for (const CoverRepair& repair : cover.repairs) {
    if (!is_composition(repair.kind))
      found->covered.push_back({name_hash(directory, repair.name.c_str()),
                                hash_text(hash_start, repair.new_name.c_str())});
  }
  for (const CoverAmbiguity& ambiguity : cover.ambiguous)
    found->covered.push_back({name_hash(directory, ambiguity.name.c_str()), left_alone});
}

void look_at_folder(const char16_t* directory, const char16_t* const* names, int count,
                    void* context) {
  Detection* found = static_cast<Detection*>(context);
  const std::vector<const char16_t*> listed(names, names + count);
  const FolderCover cover = cover_folder(listed);
  for (const CoverChoice& choice : cover.chosen) {
    if (!is_composition(choice.kind))
      add_choice(found, listed, cover, choice);
  }
  remember_repairs(found, directory, cover);
  for (const CoverAmbiguity& ambiguity : cover.ambiguous) {
    ++found->ambiguous_count;
    if (int(found->ambiguous.size()) < paths_listed)
      found->ambiguous.push_back(
          {path_of(directory, ambiguity.name.c_str()), ambiguity.kinds, ambiguity.repairs});
  }
  for (const char16_t* name : listed) {
    const CoverRepair* repair = find_cover_repair(cover, name);
    if (looks_broken(name) && repair == nullptr && !is_ambiguous(cover, name))
      remember(&found->unrepaired, directory, name);
    if (is_decomposed(name))
      remember(&found->decomposed, directory, name);
  }
}

void look_at_name(const char16_t*, const char16_t* name, void* context) {
  Detection* found = static_cast<Detection*>(context);
  ++found->names;
  if (!is_ascii(name))
    ++found->beyond_ascii;
}

// Whether a run of the one kind gives each name that the folders' covers
// repair by it the same new name, and leaves the names that they list as
// ambiguous alone: it does not where it undoes one layer of a name broken
// twice that the cover undoes wholly, repairs a name that the cover repairs
// in part, or picks one of a name's repairs that read as well. (A name that
// the covers leave alone otherwise and the kind repairs, or one that only
// the covers repair, does not count.) Asked
// once the tree needs one kind only, with a second walk that undoes that
// kind alone.
struct KindCheck {
  const Detection* found;
  RecodeKind kind;
  bool as_covered = true;
};

// The hash of the new name that the covers give the name, or 0 for none.
std::uint64_t covered_new_name(const Detection& found, std::uint64_t name) {
  const auto at = std::lower_bound(found.covered.begin(), found.covered.end(), name,
                                   [](const std::pair<std::uint64_t, std::uint64_t>& entry,
                                      std::uint64_t value) { return entry.first < value; });
  return at != found.covered.end() && at->first == name ? at->second : 0;
}

void check_folder(const char16_t* directory, const char16_t* const* names, int count,
                  void* context) {
  KindCheck* check = static_cast<KindCheck*>(context);
  if (!check->as_covered)
    return;
  const std::vector<const char16_t*> listed(names, names + count);
  const FolderDecisions decisions = weigh_folder(check->kind, listed);
  char16_t repair[path_capacity];
  for (const char16_t* name : listed) {
    const std::uint64_t covered = covered_new_name(*check->found, name_hash(directory, name));
    if (covered != 0 && repair_by_kind(check->kind, &decisions, name, repair, path_capacity) &&
        std::u16string_view(repair) != name && hash_text(hash_start, repair) != covered) {
      check->as_covered = false;
      return;
    }
  }
}

void skip_name(const char16_t*, const char16_t*, void*) {}

bool kind_repairs_as_covered(Detection* found, int kind, const char16_t* directory) {
  std::sort(found->covered.begin(), found->covered.end());
  KindCheck check{found, cover_kinds()[std::size_t(kind)]};
  walk_names(directory, {skip_name, check_folder, &check, settings.recursive != 0, false});
  return check.as_covered;
}

void print_spelling(int kind, const char* format) {
  char spelling[64];
  spell_recode_kind(cover_kinds()[std::size_t(kind)], spelling, sizeof spelling);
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

// " glyphmend fix -r -d -recode=KIND DIR" or the same with -map=MAP.
void print_command(const char* option, const char16_t* directory) {
  std::printf(settings.recursive != 0 ? " glyphmend fix -r -d %s " : " glyphmend fix -d %s ",
              option);
  print_directory_argument(directory, directory);
}

void print_kind_command(int kind, const char16_t* directory) {
  char spelling[64];
  spell_recode_kind(cover_kinds()[std::size_t(kind)], spelling, sizeof spelling);
  char option[80];
  std::snprintf(option, sizeof option, "-recode=%s", spelling);
  print_command(option, directory);
}

void print_group(const KindGroup& group) {
  print_spelling(group.kind, " %s");
  for (std::size_t i = 0; i < group.alternatives.size(); ++i)
    print_spelling(group.alternatives[i], i == 0 ? " (or %s" : ", %s");
  std::printf("%s: %d %s\n", group.alternatives.empty() ? "" : ")", group.names,
              group.names == 1 ? "name" : "names");
  for (std::size_t i = 0; i < group.old_names.size(); ++i) {
    print_console("   \"%s\" -> ", group.old_names[i].c_str());
    print_console("\"%s\"\n", group.new_names[i].c_str());
  }
}

void print_paths(const PathList& list) {
  for (const std::u16string& path : list.paths)
    print_console(" \"%s\"\n", path.c_str());
  if (list.count > int(list.paths.size()))
    std::printf(" and %d more\n", list.count - int(list.paths.size()));
}

// One kind for the whole tree is run as that kind; several take
// -recode=auto, which repairs each folder by its own kinds (and composes
// decomposed names too).
void print_groups(Detection& found, const char16_t* directory) {
  std::printf("\nNames to repair, by the kind that repairs them:\n");
  for (const KindGroup& group : found.groups)
    print_group(group);
  if (found.groups.size() == 1 &&
      kind_repairs_as_covered(&found, found.groups[0].kind, directory)) {
    std::printf("\nTo repair them with that kind, check a dry run, then run it without -d:\n");
    print_kind_command(found.groups[0].kind, directory);
    return;
  }
  if (found.groups.size() == 1) {
    std::printf(
        "\nThat kind alone would rename some names otherwise than shown; to repair them as "
        "shown, check a dry run, then run it without -d:\n");
    print_command("-recode=auto", directory);
    return;
  }
  std::printf(
      "\nTo repair them all, each folder by its own kinds, check a dry run, then run it "
      "without -d:\n");
  print_command("-recode=auto", directory);
}

void print_ambiguous(const Detection& found, const char16_t* directory) {
  std::printf("\nNames that two kinds or more repair equally well, left alone: %d\n",
              found.ambiguous_count);
  for (const AmbiguousPath& ambiguous : found.ambiguous) {
    print_console(" \"%s\":", ambiguous.path.c_str());
    for (std::size_t i = 0; i < ambiguous.kinds.size(); ++i) {
      print_spelling(ambiguous.kinds[i], i == 0 ? " %s" : ", %s");
      print_console(" \"%s\"", ambiguous.repairs[i].c_str());
    }
    std::printf("\n");
  }
  if (found.ambiguous_count > int(found.ambiguous.size()))
    std::printf(" and %d more\n", found.ambiguous_count - int(found.ambiguous.size()));
  std::printf("To repair them by one of the kinds, check a dry run of it, such as:\n");
  print_kind_command(found.ambiguous[0].kinds[0], directory);
}

void print_report(Detection* found, const char16_t* directory) {
  std::printf("Looked at %d names in %d %s; %d hold characters beyond ASCII.\n", found->names,
              found->directories, found->directories == 1 ? "directory" : "directories",
              found->beyond_ascii);
  // The kind whose repairs read best as a language, over all the names it
  // repairs, comes first.
  std::stable_sort(found->groups.begin(), found->groups.end(),
                   [](const KindGroup& a, const KindGroup& b) { return a.support > b.support; });
  if (found->groups.empty())
    std::printf("\nNo kind repairs any name.\n");
  else
    print_groups(*found, directory);
  if (found->ambiguous_count > 0)
    print_ambiguous(*found, directory);
  if (found->unrepaired.count > 0) {
    std::printf("\nNames that look broken but that no kind repairs: %d\n", found->unrepaired.count);
    print_paths(found->unrepaired);
  }
  if (found->decomposed.count > 0) {
    if (found->groups.size() < 2) {
      std::printf("\nDecomposed (NFD) names: %d. To compose them, check a dry run of:\n",
                  found->decomposed.count);
    } else {
      std::printf(
          "\nDecomposed (NFD) names: %d. -recode=auto composes them; to compose them alone, "
          "check a dry run of:\n",
          found->decomposed.count);
    }
    print_command("-map=nfd-to-nfc", directory);
    print_paths(found->decomposed);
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
  load_composition();
  Detection found;
  found.directories =
      walk_names(directory, {look_at_name, look_at_folder, &found, settings.recursive != 0, true});
  print_report(&found, directory);
}
