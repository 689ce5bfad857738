// Scanning the argument vector into the settings and the driver's texts.
#pragma once

#include <cstdint>

#include "run/settings.h"

inline constexpr int argument_text_size = 512;

struct ArgumentTexts {
  char command_word[argument_text_size] = "";
  char directory_text[argument_text_size] = ".";
  char map_path[argument_text_size] = "";
  // -log=FILE; an empty FILE is a journal that cannot be created, not none.
  char log_path[argument_text_size] = "";
  bool log_given = false;
};

enum class ScanOutcome {
  run,
  help,
  version,
  code_page_without_sign,
  code_page_unsupported,
  map_without_sign,
  width_without_sign,
  unknown_switch,
  too_many_parameters,
  recode_without_sign,
  unknown_recode_kind,
  raw_kind_unavailable,
  recode_with_map,
};

struct ScanResult {
  ScanOutcome outcome;
  // The argument that ended the scan with an unknown switch.
  const char* argument;
  // The code page that ended the scan as unsupported.
  std::int32_t code_page = 0;
};

// Scans argv[1..argc) until the end, a help or version switch, or an error.
ScanResult scan_arguments(int argc, const char* const* argv, Settings* run_settings,
                          ArgumentTexts* texts);

// Writes the message of a scan error to standard error.
void print_scan_error(const ScanResult& result);

// Reads an optionally signed decimal number after optional white space; the
// rest of the text is ignored. False when there is no digit or the number
// does not fit a signed 32-bit integer.
bool read_number(const char* text, std::int32_t* number);

void trim_trailing_slashes(char* text);
