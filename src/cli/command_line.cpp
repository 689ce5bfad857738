#include "cli/command_line.h"

#include "console/console_text.h"
#include "mapping/mappings.h"
#include "platform/platform.h"
#include "recoding/recode_kind.h"

#include <cstdio>
#include <cstring>

namespace {

// Positional arguments keep at most 510 bytes, the map path 511.
constexpr size_t positional_limit = argument_text_size - 2;
constexpr size_t map_path_limit = argument_text_size - 1;

void copy_cut(char* target, const char* source, size_t limit) {
  const size_t length = strnlen(source, limit);
  std::memcpy(target, source, length);
  target[length] = 0;
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

struct Flag {
  const char* text;
  std::int32_t Settings::*field;
  std::int32_t value;
};

constexpr Flag flags[] = {
    {"-v", &Settings::verbosity, 1},
    {"-vv", &Settings::verbosity, 2},
    {"-i", &Settings::show_indexes, 1},
    {"-d", &Settings::apply_changes, 0},
    {"-r", &Settings::recursive, 1},
    {"-dots", &Settings::progress_dots, 1},
    {"-progress", &Settings::progress_line, 1},
    {"-k", &Settings::keep_going, 1},
};

bool apply_flag(const char* argument, Settings* run_settings) {
  for (const Flag& flag : flags) {
    if (std::strcmp(argument, flag.text) == 0) {
      run_settings->*flag.field = flag.value;
      return true;
    }
  }
  return false;
}

// A switch of the "-name=value" kind; false when the argument is not one.
// *value is null when the "=" is missing.
bool prefix_value(const char* argument, const char* name, const char** value) {
  if (!starts_with(argument, name))
    return false;
  const char* after = argument + std::strlen(name);
  *value = *after == '=' ? after + 1 : nullptr;
  return true;
}

// The "--" forms are the ones that most command-line tools take.
bool is_help_switch(const char* argument) {
  return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-help") == 0 ||
         std::strcmp(argument, "--help") == 0;
}

bool is_version_switch(const char* argument) {
  return std::strcmp(argument, "-version") == 0 || std::strcmp(argument, "--version") == 0;
}

// A code page that nothing can be converted to would print every name as an
// empty text, so it is refused where it is given.
ScanOutcome scan_code_page(const char* value, Settings* run_settings) {
  std::int32_t code_page = 0;
  if (!read_number(value, &code_page))
    return ScanOutcome::run;
  run_settings->console_code_page = code_page;
  run_settings->code_page_given = 1;
  return can_convert_to_code_page(code_page) ? ScanOutcome::run
                                             : ScanOutcome::code_page_unsupported;
}

// Only "-log=" itself: any other text that begins with "-log" stays an
// unknown switch, as it always was.
bool apply_log_switch(const char* argument, ArgumentTexts* texts) {
  const char prefix[] = "-log=";
  if (!starts_with(argument, prefix))
    return false;
  copy_cut(texts->log_path, argument + sizeof prefix - 1, map_path_limit);
  texts->log_given = true;
  return true;
}

// A raw kind reads the bytes that a name is stored as, which only platforms
// that keep names as bytes have.
ScanOutcome scan_recode(const char* value, Settings* run_settings) {
  if (value == nullptr)
    return ScanOutcome::recode_without_sign;
  RecodeKind kind;
  if (!parse_recode_kind(value, &kind))
    return ScanOutcome::unknown_recode_kind;
  if (kind.form == recode_raw && !names_are_bytes())
    return ScanOutcome::raw_kind_unavailable;
  run_settings->recode_form = kind.form;
  run_settings->recode_written = kind.written;
  run_settings->recode_read = kind.read;
  return ScanOutcome::run;
}

// A run either recodes names or rewrites them by a map, never both.
bool recode_meets_map(int argc, const char* const* argv, const Settings& run_settings) {
  if (run_settings.recode_form == recode_none)
    return false;
  for (int i = 1; i < argc; ++i) {
    if (starts_with(argv[i], "-map="))
      return true;
  }
  return false;
}

void print_recode_error(const ScanResult& result) {
  const char* value = std::strchr(result.argument, '=');
  value = value == nullptr ? result.argument : value + 1;
  switch (result.outcome) {
    case ScanOutcome::recode_without_sign:
      std::fputs("Error, Recoding kind must specified with = sign ( -recode=utf8-as-cp1252 )\n",
                 stderr);
      break;
    case ScanOutcome::unknown_recode_kind:
      std::fprintf(stderr, "Error, unknown recoding kind: \"%s\"\n", value);
      break;
    case ScanOutcome::raw_kind_unavailable:
      std::fprintf(stderr, "Error, raw kinds need names stored as bytes, as on Linux: \"%s\"\n",
                   value);
      break;
    case ScanOutcome::recode_with_map:
      std::fputs("Error, -recode and -map cannot be used together.\n", stderr);
      break;
    default:
      break;
  }
}

ScanOutcome scan_switch(const char* argument, Settings* run_settings, ArgumentTexts* texts) {
  if (is_help_switch(argument))
    return ScanOutcome::help;
  if (is_version_switch(argument))
    return ScanOutcome::version;
  if (apply_flag(argument, run_settings) || apply_log_switch(argument, texts))
    return ScanOutcome::run;
  const char* value = nullptr;
  if (prefix_value(argument, "-ccp", &value)) {
    if (value == nullptr)
      return ScanOutcome::code_page_without_sign;
    return scan_code_page(value, run_settings);
  }
  if (prefix_value(argument, "-map", &value)) {
    if (value == nullptr)
      return ScanOutcome::map_without_sign;
    copy_cut(texts->map_path, value, map_path_limit);
    return ScanOutcome::run;
  }
  if (prefix_value(argument, "-recode", &value))
    return scan_recode(value, run_settings);
  if (prefix_value(argument, "-width", &value)) {
    if (value == nullptr)
      return ScanOutcome::width_without_sign;
    read_number(value, &run_settings->console_width);
    return ScanOutcome::run;
  }
  return ScanOutcome::unknown_switch;
}

}  // namespace

bool read_number(const char* text, std::int32_t* number) {
  return read_decimal(&text, number);
}

ScanResult scan_arguments(int argc, const char* const* argv, Settings* run_settings,
                          ArgumentTexts* texts) {
  int positional_count = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '-') {
      const ScanOutcome outcome = scan_switch(argument, run_settings, texts);
      if (outcome != ScanOutcome::run)
        return {outcome, argument, run_settings->console_code_page};
      continue;
    }
    if (positional_count == 2)
      return {ScanOutcome::too_many_parameters, argument};
    char* target = positional_count == 0 ? texts->command_word : texts->directory_text;
    copy_cut(target, argument, positional_limit);
    ++positional_count;
  }
  if (recode_meets_map(argc, argv, *run_settings))
    return {ScanOutcome::recode_with_map, ""};
  return {ScanOutcome::run, nullptr};
}

void print_scan_error(const ScanResult& result) {
  // Standard error is unbuffered: whatever standard output holds goes first.
  std::fflush(stdout);
  switch (result.outcome) {
    case ScanOutcome::code_page_without_sign:
      std::fputs("Error, Console codepage must specified with = sign ( -ccp=1250 )\n", stderr);
      break;
    case ScanOutcome::code_page_unsupported:
      std::fprintf(stderr, "Error, Console codepage not supported: %d\n", result.code_page);
      break;
    case ScanOutcome::map_without_sign:
      std::fputs("Error, Character map file must specified with = sign ( -map=file.txt )\n",
                 stderr);
      break;
    case ScanOutcome::width_without_sign:
      std::fputs("Error, Console width must specified with = sign ( -width=90 )\n", stderr);
      break;
    case ScanOutcome::unknown_switch:
      print_argument_error("Error, unknown switch: \"%s\"\n", result.argument);
      break;
    case ScanOutcome::too_many_parameters:
      std::fputs("Error, too much parameter passed.\n", stderr);
      break;
    default:
      print_recode_error(result);
      break;
  }
}

void trim_trailing_slashes(char* text) {
  size_t length = std::strlen(text);
  while (length > 1 && (text[length - 1] == '/' || text[length - 1] == '\\')) {
    text[--length] = 0;
  }
}
