// The least that any tool must do to repair a tree: one readdir walk, the
// same rewriting of each name, and one renameat2 for each entry whose name
// changes, without restarts. The floor that the benchmarks measure against.
//
//   limit MAPFILE DIRECTORY
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "mapping/mappings.h"
#include "mapping/rewrite.h"
#include "mapping/rule_index.h"
#include "platform/utf8_names.h"

namespace {

long renamed = 0;

bool is_dot(const char* name) {
  return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Rewrites the name; true, with new_name filled, when it changes.
bool repaired(const char* name, char* new_name) {
  char16_t units[512];
  const int length = decode_name_bytes(name, int(std::strlen(name)), units, 512);
  char16_t original[512];
  std::memcpy(original, units, sizeof units);
  if (length == 0 || !rewrite_name(units, length))
    return false;
  if (std::memcmp(units, original, size_t(length + 1) * sizeof(char16_t)) == 0)
    return false;
  return encode_name_units(units, new_name, 1024);
}

void walk(int directory_fd) {
  DIR* directory = fdopendir(directory_fd);
  if (directory == nullptr)
    return;
  while (const dirent* entry = readdir(directory)) {
    if (is_dot(entry->d_name))
      continue;
    char name[1024];
    std::snprintf(name, sizeof name, "%s", entry->d_name);
    char new_name[1024];
    if (repaired(name, new_name) &&
        renameat2(directory_fd, name, directory_fd, new_name, RENAME_NOREPLACE) == 0) {
      ++renamed;
      std::snprintf(name, sizeof name, "%s", new_name);
    }
    if (entry->d_type != DT_DIR)
      continue;
    const int sub = openat(directory_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (sub >= 0)
      walk(sub);
  }
  closedir(directory);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: limit MAPFILE DIRECTORY\n");
    return 2;
  }
  read_map_file(argv[1]);
  build_rule_index(unit_mappings, pair_mappings);
  const int top = open(argv[2], O_RDONLY | O_DIRECTORY);
  if (top < 0)
    return 1;
  walk(top);
  std::printf("%ld renamed\n", renamed);
  return 0;
}
