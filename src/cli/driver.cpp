#include "cli/driver.h"

#include <cstdio>
#include <cstring>

#include "cli/texts.h"
#include "detect/detect.h"
#include "mapping/mappings.h"
#include "mapping/rule_index.h"
#include "platform/platform.h"
#include "recoding/folder_evidence.h"
#include "recoding/recode_kind.h"
#include "walk/fix_walker.h"
#include "walk/show_lister.h"

namespace {

constexpr std::int32_t utf8_code_page = 65001;
constexpr int wide_directory_size = 512;

int run_show(const ArgumentTexts& texts) {
  derive_show_layout(&settings);
  char16_t wide_directory[wide_directory_size];
  argument_to_utf16(texts.directory_text, wide_directory, wide_directory_size);
  show_directory(wide_directory);
  return 0;
}

int run_detect(const ArgumentTexts& texts) {
  char16_t wide_directory[wide_directory_size];
  argument_to_utf16(texts.directory_text, wide_directory, wide_directory_size);
  detect_directory(wide_directory);
  return 0;
}

// A read-as run first reads the tree for the names that their folders settle.
void gather_recoding_evidence(const char16_t* wide_directory) {
  if (settings.recode_form == recode_none)
    return;
  gather_folder_evidence({settings.recode_form, settings.recode_written, settings.recode_read},
                         wide_directory, settings.recursive != 0);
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
  if (settings.recode_form != recode_none) {
    print_recoding_kind();
  } else {
    const std::int32_t rule_count = read_map_file(texts.map_path);
    build_rule_index(unit_mappings, pair_mappings);
    std::printf("%d character mappings readed.\n", rule_count);
    std::puts("============================");
    if (settings.verbosity == 2)
      print_mapping_table();
  }
  char16_t wide_directory[wide_directory_size];
  argument_to_utf16(texts.directory_text, wide_directory, wide_directory_size);
  gather_recoding_evidence(wide_directory);
  std::int32_t result = 0;
  do {
    result = fix_directory(wide_directory);
  } while (result > 0);
  if (result == walk_failed)
    return 1;
  if (settings.verbosity == 0 && settings.progress_dots == 1)
    std::printf("\n");
  std::printf("%d entry fixed.\n", fixed_count);
  if (settings.apply_changes == 0)
    std::printf("You would fix %d entry.\n", would_fix_count);
  return 0;
}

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
  trim_trailing_slashes(texts->directory_text);
  if (settings.verbosity >= 1)
    print_parameter_report(*texts);
  if (std::strcmp(command, "show") == 0)
    return run_show(*texts);
  if (std::strcmp(command, "fix") == 0)
    return run_fix(*texts);
  if (std::strcmp(command, "detect") == 0)
    return run_detect(*texts);
  std::fflush(stdout);
  std::fprintf(stderr, "Error, unknown command: %s\n", command);
  return 1;
}

}  // namespace

void derive_show_layout(Settings* run_settings) {
  const std::int64_t columns = (std::int64_t(run_settings->console_width) - 7) / 8;
  run_settings->columns = std::int32_t(columns);
  run_settings->separator_width = std::int32_t(columns * 8 + 7);
}

void print_parameter_report(const ArgumentTexts& texts) {
  std::puts("======== PARAMETERS ========");
  std::printf("Command: %s\nDirectory: %s\nMapfile: %s\nRecursive: %s\n", texts.command_word,
              texts.directory_text, texts.map_path, settings.recursive == 1 ? "yes" : "no");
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
  if (scan.outcome == ScanOutcome::version)
    return print_version();
  if (scan.outcome != ScanOutcome::run) {
    print_scan_error(scan);
    return 1;
  }
  set_console_code_page();
  const int status = run_command(&texts);
  std::fflush(stdout);
  return status;
}
