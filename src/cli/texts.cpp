/*
 * Prints the program's help, lists and version. The usage texts are literals that have to be kept
 * in step with the switches by hand, while the lists are read from the tables of commands,
 * switches, recoding forms, code pages and maps, so a new table entry shows up without a change
 * here. Code pages and map names share one word wrapper, fed by add_word and closed by end_words.
 * The functions that return int give 0, which the driver passes on as the exit status.
 */
#include "cli/texts.h"

#include <cstring>
#include <string>

#include "cli/command_line.h"
#include "mapping/builtin_maps.h"
#include "recoding/code_pages.h"
#include "recoding/recode_kind.h"

namespace {

// Headings use display_name; the command lines that a user types use command_name.
const char display_name[] = "Glyphmend";
const char command_name[] = "glyphmend";
const char version[] = "0.9";

constexpr int list_width = 79;

// Words in lines that each begin with a space, as many as fit the width.
struct WordLines {
  std::FILE* stream;
  // Characters already on the current line; 0 means that the line is empty and no line end is
  // owed.
  int column = 0;
};

// Breaks the line before a word that would pass list_width, never after one, so the last line
// stays open until end_words. At column 70 a word of 8 characters makes 79 and fits; one of 9
// makes 80 and starts a new line. A word too long for an empty line is printed whole.
void add_word(WordLines* lines, const char* word) {
  const int length = int(std::strlen(word));
  if (lines->column > 0 && lines->column + 1 + length > list_width) {
    std::fputc('\n', lines->stream);
    lines->column = 0;
  }
  std::fprintf(lines->stream, " %s", word);
  lines->column += 1 + length;
}

// An empty list prints nothing, not even a blank line. The reset column lets the same WordLines be
// used again.
void end_words(WordLines* lines) {
  if (lines->column > 0)
    std::fputc('\n', lines->stream);
  lines->column = 0;
}

void print_command_switches() {
  std::puts("Commands and the switches they use:");
  const CommandName* commands = nullptr;
  const int command_count = switch_commands(&commands);
  const SwitchUse* uses = nullptr;
  const int use_count = switch_uses(&uses);
  for (int c = 0; c < command_count; ++c) {
    std::string line = std::string(" ") + commands[c].word;
    // Pads the word so that the switches line up. resize also cuts, so after the leading space a
    // command word has room for 7 characters; detect takes 6.
    line.resize(8, ' ');
    for (int u = 0; u < use_count; ++u) {
      // The mask can hold the bits of several commands, so a shared switch appears on the line of
      // each.
      if ((uses[u].uses & commands[c].bit) != 0)
        line.append(" ").append(uses[u].shown);
    }
    std::puts(line.c_str());
  }
  for (const char* word : {"help", "version", "about"})
    std::printf(" %s\n", word);
}

void print_kinds() {
  std::puts("Recoding kinds (-recode=KIND):");
  const RecodeForm* forms = nullptr;
  const int count = recode_forms(&forms);
  for (int i = 0; i < count; ++i)
    std::printf(" %-16s %s\n", forms[i].pattern, forms[i].meaning);
  std::puts("Code pages (CP, CPW, CPR):");
  print_code_page_list(stdout);
}

void print_builtin_maps() {
  std::puts("Built-in maps (-map=NAME):");
  WordLines lines{stdout};
  for (std::size_t i = 0; i < builtin_map_count; ++i)
    add_word(&lines, builtin_maps[i].name);
  end_words(&lines);
}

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

// Starts with the whole short usage, so a line added to print_usage appears here too and need not
// be repeated below.
int print_full_usage() {
  print_usage();
  std::puts("More commands:");
  std::puts("  detect [-r] <DIRECTORY> - Tell which kind repairs the names; changes nothing");
  std::puts("  undo [-d] <JOURNAL>...  - Rename back what fix runs wrote, the newest first");
  std::puts("  help, version, about    - The same as -h and -version");
  std::puts("More switches:");
  std::puts(" -dots        - fix: print a dot for each pass over a directory");
  std::puts(" -recode=KIND - fix: undo the misreading KIND in whole names (see --list)");
  std::puts(" -recode=auto - fix: repair each folder by the kind that its names show");
  std::puts(" -map=NAME    - fix: a built-in map by its name, as listed by --list");
  std::puts(" -k           - fix: keep going past renames that fail, and count them");
  std::puts(" -log=FILE    - fix: write a journal of the renames to FILE, a new file");
  std::puts(" -progress    - show, fix, detect: a status line of the walk on standard error");
  std::puts(" -progress=off - show, fix, detect: no status line, not even on a terminal");
  std::puts(" -j N         - Read directories ahead with N threads (-j 1: none)");
  std::puts(" --list       - List the switches of each command, the kinds and the maps");
  std::puts(" --help       - Print this text; -h and -help print its first part");
  std::puts(" --version    - The same as -version");
  return 0;
}

int print_lists() {
  print_command_switches();
  print_kinds();
  print_builtin_maps();
  return 0;
}

// Each spelling is printed before the next is asked for, so no pointer to one is kept.
void print_code_page_list(std::FILE* stream) {
  WordLines lines{stream};
  for (std::int32_t code_page : recoding_code_pages)
    add_word(&lines, code_page_spelling(code_page));
  end_words(&lines);
}

int print_version() {
  std::printf("%s - NTFS file/directory name encoding corrector utility\n", display_name);
  std::puts("Written by the Glyphmend developers");
  std::printf("Version: %s\n", version);
  std::puts("");
  return 0;
}
