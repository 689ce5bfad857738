#include "cli/texts.h"

#include <cstdio>

namespace {

const char display_name[] = "Glyphmend";
const char command_name[] = "glyphmend";
const char version[] = "0.9";

}  // namespace

int print_usage() {
  std::printf("%s - NTFS file/directory name encoding corrector utility\n\n", display_name);
  std::printf("  Usage: %s <command> [switches] <directory>...\n", command_name);
  std::puts("    ");
  std::puts("Commands:");
  std::puts("  show - List the emtries in the directory");
  std::printf("    %s show [switches] <DIRECTORY_TO_SHOW>\n", command_name);
  std::printf("    %s show D:\\myprog\n", command_name);
  std::printf("    %s show -vv -i -width=90 \"C:\\My data\\store\"\n", command_name);
  std::puts("  fix - Fix the entries in the directory according to the map file");
  std::printf("    %s fix [switches] -map=<MAPFILE> <DIRECTORY_TO_FIX_CONTENT>\n", command_name);
  std::printf("    %s fix -r -d -map=map.txt \"C:\\My data\\store\"\n", command_name);
  std::printf("    %s fix -r -map=\"D:\\map.txt\" -ccp=852 D:\\myprog \n", command_name);
  std::puts("Switches:");
  std::puts(" -v         - Be verbose");
  std::puts(" -vv        - Be more verbose");
  std::puts(" -i         - Show indexes in show mode.");
  std::puts(
      " -d         - Dry run, doesn't change anything on filesystem, just print the actions.");
  std::puts(" -r         - Recousive work, processing subdirectories too.");
  std::puts(" -ccp=CODE  - Use this CODE code page in the terminal.");
  std::puts(" -map=MAPF  - Set character mapping file MAPF");
  std::puts(" -width=COL - Set console character width in \"show\" mode");
  std::puts(" -h         - Print help");
  std::puts(" -version   - Version and author informations");
  return 0;
}

int print_version() {
  std::printf("%s - NTFS file/directory name encoding corrector utility\n", display_name);
  std::puts("Written by the Glyphmend developers");
  std::printf("Version: %s\n", version);
  std::puts("");
  return 0;
}
