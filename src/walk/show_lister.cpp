/*
 * Prints a directory's entries, each as a small header and then its name as rows of cells, one
 * cell for a UTF-16 unit. show_directory drives the search and hands entries to print_entry, which
 * leaves the cells to print_name_rows. The INDX, CODE, HEXA and CHAR lines of a row cover the same
 * units, so their cells line up. The layout comes from the shared settings, which must be set
 * beforehand.
 */
#include "walk/show_lister.h"

#include <cstdio>

#include "console/console_text.h"
#include "console/paths.h"
#include "console/wide_text.h"
#include "platform/platform.h"
#include "run/progress.h"
#include "run/settings.h"

namespace {

// The printable test of the C locale, which the program never changes.
bool is_printable(unsigned byte) {
  return byte >= 32 && byte <= 126;
}

unsigned high_byte(char16_t unit) {
  return unit >> 8;
}
unsigned low_byte(char16_t unit) {
  return unit & 0xFF;
}

// Positions count from 1 through the whole name, not anew in each row. A unit is encoded by
// itself, so the halves of a surrogate pair are converted apart.
void print_index_line(const char16_t* name, int row, int from, int to) {
  std::printf("INDX-%d:", row);
  char buffer[console_buffer_size];
  for (int p = from; p < to; ++p) {
    const char16_t unit[2] = {name[p], 0};
    encode_for_console(unit, buffer);
    std::printf("%02d    %s|", p + 1, buffer);
  }
  std::printf("\n");
}

void print_code_line(const char16_t* name, int row, int from, int to) {
  std::printf("CODE-%d:", row);
  for (int p = from; p < to; ++p)
    std::printf("%3u,%3u|", high_byte(name[p]), low_byte(name[p]));
  std::printf("\n");
}

void print_hex_line(const char16_t* name, int row, int from, int to) {
  std::printf("HEXA-%d:", row);
  for (int p = from; p < to; ++p)
    std::printf("x%02x,x%02x|", high_byte(name[p]), low_byte(name[p]));
  std::printf("\n");
}

// A cell is eight characters wide, as in the CODE and HEXA lines: the high byte, then the low one,
// with ___ for a byte that is not printable ASCII.
void print_char_line(const char16_t* name, int row, int from, int to) {
  std::printf("CHAR-%d:", row);
  for (int p = from; p < to; ++p) {
    const unsigned high = high_byte(name[p]);
    const unsigned low = low_byte(name[p]);
    if (is_printable(high)) {
      std::printf("%c  ,", int(high));
    } else {
      std::printf("___,");
    }
    if (is_printable(low)) {
      std::printf("%c  |", int(low));
    } else {
      std::printf("___|");
    }
  }
  std::printf("\n");
}

void print_separator() {
  // A width of zero or less leaves just the line break.
  for (std::int32_t i = 0; i < settings.separator_width; ++i)
    std::putchar('=');
  std::putchar('\n');
}

void print_entry(const DirectoryEntry& entry) {
  const int length = text_length(entry.name);
  char converted[console_buffer_size];
  encode_for_console(entry.name, converted);
  hide_progress_line();
  print_separator();
  std::printf("TYPE: %s \n", (entry.attributes & attribute_directory) != 0 ? "Directory" : "File");
  if (settings.verbosity >= 1)
    std::printf("LEN : %d \n", length);
  std::printf("NAME: %s \n", converted);
  if (length > 0)
    print_name_rows(entry.name, length);
}

}  // namespace

void print_name_rows(const char16_t* name, std::int32_t length) {
  // Without at least one unit per row the loop below would not move forward.
  const std::int32_t per_row = settings.columns > 0 ? settings.columns : 1;
  int row = 1;
  for (std::int32_t from = 0; from < length; ++row) {
    // For 5 units at 3 per row the rows are 0 to 3 and 3 to 5. Comparing what is left keeps from +
    // per_row from passing length.
    const std::int32_t to = length - from > per_row ? from + per_row : length;
    if (settings.show_indexes != 0)
      print_index_line(name, row, from, to);
    print_code_line(name, row, from, to);
    if (settings.verbosity >= 2)
      print_hex_line(name, row, from, to);
    print_char_line(name, row, from, to);
    from = to;
  }
}

std::int32_t show_directory(const char16_t* directory) {
  if (settings.verbosity >= 1)
    print_console("%s ...\n", directory);
  char16_t pattern[path_capacity];
  DirectoryEntry entry;
  DirectorySearch* search = nullptr;
  if (make_search_pattern(directory, pattern))
    search = open_directory_search(pattern, &entry);
  // A search pattern that does not fit leaves search null too, and so ends in the same error.
  if (search == nullptr) {
    print_console("Error, reading directory: %s\n", directory);
    return -1;
  }
  note_directory_walked();
  // Opening the search has already filled in the first entry, so the test comes last; continue
  // jumps to that test and still moves on to the next entry.
  do {
    if (is_dot_name(entry.name))
      continue;
    note_entry_looked_at();
    if ((entry.attributes & attribute_device) == 0)
      print_entry(entry);
  } while (next_directory_entry(search, &entry));
  // A listing cut short by a read error must not pass for a whole one.
  const bool failed = directory_search_failed(search);
  // The search has to be asked about a failure before it is closed here.
  close_directory_search(search);
  if (failed) {
    print_console("Error, reading directory: %s\n", directory);
    return -1;
  }
  return 0;
}
