// Scanning the argument vector into the settings and the driver's texts.
#pragma once

#include <cstdint>
#include <vector>

#include "run/settings.h"

inline constexpr int argument_text_size = 512;

struct ArgumentTexts {
  char command_word[argument_text_size] = "";
  char directory_text[argument_text_size] = ".";
  char map_path[argument_text_size] = "";
  // -log=FILE; an empty FILE is a journal that cannot be created, not none.
  char log_path[argument_text_size] = "";
  bool log_given = false;
  // Every positional argument after the command word, whole: the journals
  // of undo, which takes any number of them.
  std::vector<const char*> operands;
};

enum class ScanOutcome {
  run,
  help,
  // --help: the help text and the commands and switches that it leaves out.
  full_help,
  // --list: the switches of each command, the kinds and the built-in maps.
  list,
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
  log_path_too_long,
  journal_path_too_long,
  switch_not_used,
  threads_invalid,
};

struct ScanResult {
  ScanOutcome outcome;
  // The argument that ended the scan with an unknown switch, or that names
  // a switch that the command does not use.
  const char* argument;
  // The code page that ended the scan as unsupported.
  std::int32_t code_page = 0;
  // The command that does not use the switch of argument: a bit of
  // SwitchUse::uses.
  unsigned command = 0;
};

// Scans argv[1..argc) until the end, a help or version switch, or an error.
ScanResult scan_arguments(int argc, const char* const* argv, Settings* run_settings,
                          ArgumentTexts* texts);

// Writes the message of a scan error to standard error.
void print_scan_error(const ScanResult& result);

// The commands that take switches, as bits of SwitchUse::uses.
inline constexpr unsigned for_show = 1;
inline constexpr unsigned for_fix = 2;
inline constexpr unsigned for_detect = 4;
inline constexpr unsigned for_undo = 8;

struct CommandName {
  const char* word;
  unsigned bit;
};

// show, fix, detect and undo; help, version and about take every switch and
// use none.
int switch_commands(const CommandName** commands);

// Which commands use a switch, and which accept it without using it: show
// and fix take every switch that they always took, whatever they do with it,
// while a switch or a command added since is an error where it does nothing.
struct SwitchUse {
  // The switch ("-v"), or its name up to the "=" of its value ("-map=").
  const char* name;
  // As the help shows it: "-map=MAPF".
  const char* shown;
  unsigned uses;
  unsigned accepted;
};

int switch_uses(const SwitchUse** uses);

// Reads an optionally signed decimal number after optional white space; the
// rest of the text is ignored. False when there is no digit or the number
// does not fit a signed 32-bit integer.
bool read_number(const char* text, std::int32_t* number);

void trim_trailing_slashes(char* text);
