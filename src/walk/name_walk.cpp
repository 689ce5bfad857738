#include "walk/name_walk.h"

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "platform/platform.h"

namespace {

bool is_walked_into(const DirectoryEntry& entry, const NameVisitor& visitor) {
  return visitor.recursive && (entry.attributes & attribute_directory) != 0 &&
         (entry.attributes & attribute_reparse_point) == 0 && !is_dot_name(entry.name);
}

int descend(const char16_t* directory, const char16_t* name, const NameVisitor& visitor) {
  char16_t path[path_capacity];
  // The subdirectory's own search pattern needs two units more.
  if (!join_path(directory, name, path) || text_length(path) + 2 >= path_capacity) {
    if (visitor.report_problems) {
      char16_t shown[path_capacity];
      join_path_for_display(directory, name, shown);
      print_console("Error, path too long: %s\n", shown);
    }
    return 0;
  }
  return walk_names(path, visitor);
}

}  // namespace

int walk_names(const char16_t* directory, const NameVisitor& visitor) {
  char16_t pattern[path_capacity];
  DirectoryEntry entry;
  DirectorySearch* search = nullptr;
  if (make_search_pattern(directory, pattern))
    search = open_directory_search(pattern, &entry);
  if (search == nullptr) {
    if (visitor.report_problems)
      print_console("Error, reading directory: %s\n", directory);
    return 0;
  }
  int directories = 1;
  do {
    if ((entry.attributes & attribute_device) != 0 || is_dot_name(entry.name))
      continue;
    visitor.visit(directory, entry.name, visitor.context);
    if (is_walked_into(entry, visitor))
      directories += descend(directory, entry.name, visitor);
  } while (next_directory_entry(search, &entry));
  close_directory_search(search);
  return directories;
}
