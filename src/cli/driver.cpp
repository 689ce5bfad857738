/*
 * Turns the argument vector into one command run and its exit status. Scanning fills the global
 * settings and an ArgumentTexts; the console code page is then set, and the command word picks the
 * function that does the work. The commands that walk a directory convert its text to UTF-16, put
 * the walk between start_progress and finish_progress, and take their status from the walk's
 * result, from counters shared with the walking code, or from both.
 */
#include "cli/driver.h"

#include <cstdio>
#include <cstring>

#include "cli/texts.h"
#include "console/console_text.h"
#include "detect/detect.h"
#include "journal/journal.h"
#include "journal/undo.h"
#include "mapping/composition.h"
#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/platform.h"
#include "recoding/recode_kind.h"
#include "run/progress.h"
#include "walk/fix_walker.h"
#include "walk/show_lister.h"

namespace {

constexpr std::int32_t utf8_code_page = 65001;
// Counted in char16_t units, not bytes; run_fix uses it for the journal path as well.
constexpr int wide_directory_size = 512;

int run_show(const ArgumentTexts& texts) {
  derive_show_layout(&settings);
  char16_t wide_directory[wide_directory_size];
  argument_to_utf16(texts.directory_text, wide_directory, wide_directory_size);
  start_progress(false);
  const std::int32_t result = show_directory(wide_directory);
  finish_progress();
  return result < 0 ? 1 : 0;
}

// The journal is there before the walk starts, so that one that cannot be
// created stops the run before anything is renamed.
bool open_journal_if_asked(const ArgumentTexts& texts, const char16_t* top) {
  return !texts.log_given || open_journal(texts.log_path, settings.apply_changes == 0, top);
}

void print_fix_counters() {
  if (settings.verbosity == 0 && settings.progress_dots == 1)
    std::printf("\n");
  std::printf("%d entry fixed.\n", fixed_count);
  if (settings.apply_changes == 0)
    std::printf("You would fix %d entry.\n", would_fix_count);
  // With -k the line is always there, so that scripts can count on it.
  if (settings.keep_going != 0)
    std::printf("%d entry failed.\n", failed_count);
  // Standard output stays as it is: the warnings go to standard error.
  if (clash_count > 0) {
    // Flushed first, so that the counters come before the warning when both streams end up in one
    // place.
    std::fflush(stdout);
    if (clash_count == 1) {
      std::fputs("Warning, 1 planned rename would fail: its new name is taken.\n", stderr);
    } else {
      std::fprintf(stderr, "Warning, %d planned renames would fail: their new names are taken.\n",
                   clash_count);
    }
    std::fflush(stderr);
  }
}

int run_detect(const ArgumentTexts& texts) {
  char16_t wide_directory[wide_directory_size];
  argument_to_utf16(texts.directory_text, wide_directory, wide_directory_size);
  start_progress(false);
  detect_directory(wide_directory);
  finish_progress();
  // A directory that could not be read leaves the report incomplete.
  return problem_count > 0 ? 1 : 0;
}

// Takes the place of the rule count when names are recoded by a kind.
void print_recoding_kind() {
  char sentence[128];
  describe_recode_kind({settings.recode_form, settings.recode_written, settings.recode_read},
                       sentence, sizeof sentence);
  std::puts(sentence);
  std::puts("============================");
}

int run_fix(const ArgumentTexts& texts) {
  char16_t wide_directory[wide_directory_size];
  argument_to_utf16(texts.directory_text, wide_directory, wide_directory_size);
  if (!open_journal_if_asked(texts, wide_directory)) {
    close_journal();
    return 1;
  }
  bool map_unreadable = false;
  if (settings.recode_form != recode_none) {
    print_recoding_kind();
    // -recode=auto composes decomposed names too.
    if (settings.recode_form == recode_auto)
      load_composition();
  } else {
    // An unreadable map does not stop the run: the walk and the counters still follow, and the
    // flag makes the exit status 1 at the end.
    const std::int32_t rule_count = read_map_file(texts.map_path, &map_unreadable);
    build_rule_index(unit_mappings, pair_mappings);
    std::printf("%d character mappings readed.\n", rule_count);
    std::puts("============================");
    if (settings.verbosity == 2)
      print_mapping_table();
  }
  char16_t journal_path[wide_directory_size];
  argument_to_utf16(texts.log_path, journal_path, wide_directory_size);
  // The path is handed over only with -log. It points into a local array, so the null call after
  // the walk withdraws it before the array goes out of scope.
  keep_journal_in_place(texts.log_given ? journal_path : nullptr);
  start_progress(true);
  const std::int32_t result = fix_directory(wide_directory);
  finish_progress();
  keep_journal_in_place(nullptr);
  // Closed before the status is decided, because a journal that was not kept turns an otherwise
  // good run into exit status 1.
  const bool journal_kept = close_journal();
  // walk_failed skips the counters; other negative results still print them and then give 1.
  if (result == walk_failed)
    return 1;
  print_fix_counters();
  const bool failed = map_unreadable || result < 0 || problem_count > 0 || failed_count > 0;
  return failed || !journal_kept ? 1 : 0;
}

// The default is written back into settings, so the parameter report, printed later, shows the
// code page in use.
void set_console_code_page() {
  if (settings.code_page_given != 1)
    settings.console_code_page = utf8_code_page;
  set_console_output_code_page(settings.console_code_page);
}

int run_command(ArgumentTexts* texts) {
  const char* command = texts->command_word;
  if (std::strcmp(command, "help") == 0)
    return print_usage();
  if (std::strcmp(command, "version") == 0 || std::strcmp(command, "about") == 0) {
    return print_version();
  }
  // Trimmed in place before the report and the commands, so that both see the same text.
  trim_trailing_slashes(texts->directory_text);
  if (settings.verbosity >= 1)
    print_parameter_report(*texts);
  if (std::strcmp(command, "show") == 0)
    return run_show(*texts);
  if (std::strcmp(command, "fix") == 0)
    return run_fix(*texts);
  if (std::strcmp(command, "undo") == 0)
    return undo_journals(texts->operands);
  if (std::strcmp(command, "detect") == 0)
    return run_detect(*texts);
  print_argument_error("Error, unknown command: %s\n", command);
  return 1;
}

}  // namespace

void derive_show_layout(Settings* run_settings) {
  // The division drops the remainder toward zero: width 80 gives 73 / 8 = 9 columns and a
  // separator of 9 * 8 + 7 = 79. At INT_MIN the subtraction alone would overflow 32 bits.
  const std::int64_t columns = (std::int64_t(run_settings->console_width) - 7) / 8;
  run_settings->columns = std::int32_t(columns);
  run_settings->separator_width = std::int32_t(columns * 8 + 7);
}

void print_parameter_report(const ArgumentTexts& texts) {
  std::puts("======== PARAMETERS ========");
  print_argument("Command: %s\n", texts.command_word);
  print_argument("Directory: %s\n", texts.directory_text);
  print_argument("Mapfile: %s\n", texts.map_path);
  std::printf("Recursive: %s\n", settings.recursive == 1 ? "yes" : "no");
  std::printf("Console codepage: ");
  if (settings.console_code_page == utf8_code_page) {
    std::printf("utf-8 (default)");
  } else {
    std::printf("%d", settings.console_code_page);
  }
  std::printf("\nDry run: %s\n", settings.apply_changes == 1 ? "no" : "yes");
  std::puts("====== END PARAMETERS ======");
}

int run(int argc, const char* const* argv) {
  if (argc <= 1)
    return print_usage();
  ArgumentTexts texts;
  const ScanResult scan = scan_arguments(argc, argv, &settings, &texts);
  if (scan.outcome == ScanOutcome::help)
    return print_usage();
  if (scan.outcome == ScanOutcome::full_help)
    return print_full_usage();
  if (scan.outcome == ScanOutcome::list)
    return print_lists();
  if (scan.outcome == ScanOutcome::version)
    return print_version();
  if (scan.outcome != ScanOutcome::run) {
    print_scan_error(scan);
    return 1;
  }
  // Has to follow the scan, which may set the code page, and come before the command prints.
  set_console_code_page();
  const int status = run_command(&texts);
  std::fflush(stdout);
  // The walking commands have already called this themselves, so a second call must do no harm.
  finish_progress();
  return status;
}
