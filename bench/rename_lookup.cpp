// What renaming by the path from the directory above the top one costs
// against renaming through the directory's own descriptor: both renames
// are renameat2 with RENAME_NOREPLACE, the first looks up every component
// of both paths. Makes WORK/top and LEVELS - 1 directories below it, FILES
// files in the deepest one, then renames every file forth and back, the
// two ways taking turns, ROUNDS times each, and prints the time per rename.
//
//   rename_lookup WORK LEVELS [FILES] [ROUNDS]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string file_name(bool repaired, int index) {
  char name[64];
  std::snprintf(name, sizeof name, "%s %05d.txt", repaired ? "Besançon" : "BesanÃ§on", index);
  return name;
}

// The names of the files before and after their repair, as the rename
// through the descriptor gives them or with the path from the base.
struct Names {
  std::vector<std::string> broken;
  std::vector<std::string> repaired;
};

Names names_of(int files, const std::string& prefix) {
  Names names;
  for (int i = 0; i < files; ++i) {
    names.broken.push_back(prefix + file_name(false, i));
    names.repaired.push_back(prefix + file_name(true, i));
  }
  return names;
}

// Renames every file once, from one list of names to the other, and gives
// the seconds it took.
double rename_all(int directory, const std::vector<std::string>& from,
                  const std::vector<std::string>& to) {
  const double start = seconds_now();
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (renameat2(directory, from[i].c_str(), directory, to[i].c_str(), RENAME_NOREPLACE) != 0) {
      std::perror("renameat2");
      std::exit(1);
    }
  }
  return seconds_now() - start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rename_lookup WORK LEVELS [FILES] [ROUNDS]\n");
    return 2;
  }
  const std::string work = argv[1];
  const int levels = std::atoi(argv[2]);
  const int files = argc > 3 ? std::atoi(argv[3]) : 3000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 20;
  std::string from_base = "top/";
  mkdir(work.c_str(), 0755);
  mkdir((work + "/top").c_str(), 0755);
  for (int level = 1; level < levels; ++level) {
    from_base += "rÃ©sumÃ© 2149" + std::to_string(level) + "/";
    mkdir((work + "/" + from_base).c_str(), 0755);
  }
  const int base = open(work.c_str(), O_RDONLY | O_DIRECTORY);
  const int directory = open((work + "/" + from_base).c_str(), O_RDONLY | O_DIRECTORY);
  if (base < 0 || directory < 0) {
    std::perror("open");
    return 1;
  }
  for (int i = 0; i < files; ++i)
    close(openat(directory, file_name(false, i).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600));
  const Names in_directory = names_of(files, "");
  const Names from_the_base = names_of(files, from_base);
  double through_descriptor = 0;
  double by_path = 0;
  for (int round = 0; round < rounds; ++round) {
    through_descriptor += rename_all(directory, in_directory.broken, in_directory.repaired);
    by_path += rename_all(base, from_the_base.repaired, from_the_base.broken);
  }
  const double renames = double(rounds) * files;
  std::printf(
      "%d levels below the base, %d files: through the descriptor %.3f us, by the path "
      "%.3f us, %.3f us more per rename\n",
      levels, files, through_descriptor / renames * 1e6, by_path / renames * 1e6,
      (by_path - through_descriptor) / renames * 1e6);
  return 0;
}
