/*
 * Turns the argument vector into settings and texts, and turns a failed scan into a message on
 * standard error. scan_arguments walks the arguments once from left to right and stores as it
 * goes, so whatever stands before the argument that ends the scan has already taken effect. Checks
 * that need the whole line, such as a switch against its command, run after that walk, because
 * switches may stand before the command word. One table gives the plain flags and the fields they
 * set, another says which commands use or tolerate a switch; a new switch has to be both scanned
 * and listed there to be checked.
 */
#include "cli/command_line.h"

#include "cli/texts.h"
#include "console/console_text.h"
#include "mapping/mappings.h"
#include "platform/platform.h"
#include "recoding/recode_kind.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Positional arguments keep at most 510 bytes, the map path 511.
constexpr size_t positional_limit = argument_text_size - 2;
// One byte of the 512 stays free for the terminator. The journal path of -log= shares this limit.
constexpr size_t map_path_limit = argument_text_size - 1;

// The target must hold limit + 1 bytes. strnlen reads no further than limit, so a longer source is
// cut there and still terminated; the cut counts bytes, not characters.
void copy_cut(char* target, const char* source, size_t limit) {
  const size_t length = strnlen(source, limit);
  std::memcpy(target, source, length);
  target[length] = 0;
}

bool starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The pointer to member lets one table row name the setting that it writes, so a plain flag needs
// no code of its own.
struct Flag {
  const char* text;
  std::int32_t Settings::*field;
  std::int32_t value;
};

// Texts are compared whole, so "-v" does not catch "-vv" and the order of the rows does not
// matter. Rows that share a field override one another: after "-vv -v" the verbosity is 1.
constexpr Flag flags[] = {
    {"-v", &Settings::verbosity, 1},
    {"-vv", &Settings::verbosity, 2},
    {"-i", &Settings::show_indexes, 1},
    {"-d", &Settings::apply_changes, 0},
    {"-r", &Settings::recursive, 1},
    {"-dots", &Settings::progress_dots, 1},
    {"-progress", &Settings::progress_line, progress_on},
    {"-progress=off", &Settings::progress_line, progress_off},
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
  // The name is matched as a mere prefix. For "-ccpx=1" the character after "-ccp" is "x", so the
  // result is true with a null value, and the caller reports a missing "=" rather than an unknown
  // switch.
  if (!starts_with(argument, name))
    return false;
  const char* after = argument + std::strlen(name);
  *value = *after == '=' ? after + 1 : nullptr;
  return true;
}

bool is_help_switch(const char* argument) {
  return std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "-help") == 0;
}

// The "--" forms are the ones that most command-line tools take.
bool is_full_help_switch(const char* argument) {
  return std::strcmp(argument, "--help") == 0;
}

bool is_list_switch(const char* argument) {
  return std::strcmp(argument, "--list") == 0;
}

bool is_version_switch(const char* argument) {
  return std::strcmp(argument, "-version") == 0 || std::strcmp(argument, "--version") == 0;
}

// A code page that nothing can be converted to would print every name as an
// empty text, so it is refused where it is given.
ScanOutcome scan_code_page(const char* value, Settings* run_settings) {
  std::int32_t code_page = 0;
  // A value without a readable number is ignored and leaves an earlier page in force: "-ccp=852
  // -ccp=x" keeps 852.
  if (!read_number(value, &code_page))
    return ScanOutcome::run;
  // Stored before the check on purpose: on a refusal scan_arguments copies the page from the
  // settings into its result, and the error message prints it from there.
  run_settings->console_code_page = code_page;
  run_settings->code_page_given = 1;
  return can_convert_to_code_page(code_page) ? ScanOutcome::run
                                             : ScanOutcome::code_page_unsupported;
}

// Only "-log=" itself: any other text that begins with "-log" stays an
// unknown switch, as it always was. A path that does not fit is refused:
// cut, it would name another file.
bool apply_log_switch(const char* argument, ArgumentTexts* texts, ScanOutcome* outcome) {
  const char prefix[] = "-log=";
  if (!starts_with(argument, prefix))
    return false;
  // sizeof counts the terminator of the prefix, 6 in all, so the path starts 5 characters in.
  const char* path = argument + sizeof prefix - 1;
  // 511 bytes still fit; 512 are refused before anything is stored, so log_given stays false.
  if (std::strlen(path) > map_path_limit) {
    *outcome = ScanOutcome::log_path_too_long;
    return true;
  }
  copy_cut(texts->log_path, path, map_path_limit);
  // Set for an empty path too, since log_path alone cannot tell "-log=" from no switch.
  texts->log_given = true;
  *outcome = ScanOutcome::run;
  return true;
}

// A raw kind reads the bytes that a name is stored as, which only platforms
// that keep names as bytes have.
ScanOutcome scan_recode(const char* value, Settings* run_settings) {
  if (value == nullptr)
    return ScanOutcome::recode_without_sign;
  // Left unset here, so it may be read only once parse_recode_kind has returned true.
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
  // Looks at the arguments again because an empty map_path cannot tell "-map=" from no map at all.
  // Here an empty "-map=" conflicts with -recode as well.
  for (int i = 1; i < argc; ++i) {
    if (starts_with(argv[i], "-map="))
      return true;
  }
  return false;
}

// The kinds that a mistyped one may have meant: the nearest spellings, and
// the kinds of the form that it is written in, or of every form.
void print_kind_hint(const char* text) {
  // Prints up to three parts: the nearest spellings, the kinds of the form that the text is
  // written in (or of every form when none is recognized), and the code pages.
  const KindSuggestion suggestion = suggest_recode_kind(text);
  if (worth_suggesting(suggestion.nearest)) {
    std::fprintf(stderr, "Did you mean %s?\n",
                 join_suggestions(suggestion.nearest, "-recode=").c_str());
    // Only the case differs: the kind is plain.
    if (suggestion.nearest.distance == 0) {
      // With the exact kind already named, the lists below would add nothing.
      std::fflush(stderr);
      return;
    }
  }
  if (suggestion.form != nullptr) {
    std::fprintf(stderr, "Kinds of that form: %s, %s.\n", suggestion.form->pattern,
                 suggestion.form->meaning);
  } else {
    const RecodeForm* forms = nullptr;
    const int count = recode_forms(&forms);
    std::fputs("Kinds:", stderr);
    for (int i = 0; i < count; ++i)
      std::fprintf(stderr, " %s%s", forms[i].pattern, i + 1 < count ? "," : ".\n");
  }
  std::fputs("Code pages:\n", stderr);
  print_code_page_list(stderr);
  std::fputs("glyphmend --list prints the kinds and the built-in maps.\n", stderr);
  std::fflush(stderr);
}

// Needs a non-null argument even for outcomes that do not print it, because strchr runs first;
// that is why scan_arguments passes "" with recode_with_map. The value starts after the first "=",
// and an argument without one is taken whole.
void print_recode_error(const ScanResult& result) {
  const char* value = std::strchr(result.argument, '=');
  value = value == nullptr ? result.argument : value + 1;
  switch (result.outcome) {
    case ScanOutcome::recode_without_sign:
      std::fputs("Error, Recoding kind must specified with = sign ( -recode=utf8-as-cp1252 )\n",
                 stderr);
      break;
    case ScanOutcome::unknown_recode_kind:
      print_argument_error("Error, unknown recoding kind: \"%s\"\n", value);
      print_kind_hint(value);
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

constexpr unsigned every_command = for_show | for_fix | for_detect | for_undo;
constexpr unsigned show_and_fix = for_show | for_fix;

// The order here is the order of the words in command_list. Each row must hold exactly one bit,
// since command_list counts bits to place its commas.
constexpr CommandName command_names[] = {
    {"show", for_show}, {"fix", for_fix}, {"detect", for_detect}, {"undo", for_undo}};

// The third column holds the commands that a switch does something for, the fourth those that
// merely tolerate it. "-d" works for fix and undo, is accepted by show and is refused by detect.
// Switches that end the scan, such as -h or --list, need no row.
constexpr SwitchUse uses_of_switches[] = {
    {"-v", "-v", every_command, 0},
    {"-vv", "-vv", every_command, 0},
    {"-i", "-i", for_show, show_and_fix},
    {"-d", "-d", for_fix | for_undo, show_and_fix},
    {"-r", "-r", for_fix | for_detect, show_and_fix},
    {"-dots", "-dots", for_fix, show_and_fix},
    {"-ccp=", "-ccp=CODE", every_command, 0},
    {"-map=", "-map=MAPF", for_fix, show_and_fix},
    {"-width=", "-width=COL", for_show, show_and_fix},
    {"-recode=", "-recode=KIND", for_fix, 0},
    {"-k", "-k", for_fix, 0},
    {"-log=", "-log=FILE", for_fix, 0},
    {"-progress", "-progress", for_show | for_fix | for_detect, 0},
    {"-progress=off", "-progress=off", for_show | for_fix | for_detect, 0},
    {"-j", "-j", for_fix | for_detect, 0},
};

// The match is exact and case-sensitive. Any other word gives 0, which turns the check of switches
// against commands off.
unsigned command_bit(const char* word) {
  for (const CommandName& command : command_names) {
    if (std::strcmp(word, command.word) == 0)
      return command.bit;
  }
  return 0;
}

const SwitchUse* find_switch_use(const char* argument) {
  for (const SwitchUse& use : uses_of_switches) {
    const size_t length = std::strlen(use.name);
    // A name that ends in "=" matches as a prefix, the others must match whole. "-progress=off"
    // does not end in "=", so it is compared as a plain switch.
    const bool takes_value = use.name[length - 1] == '=';
    if (takes_value ? starts_with(argument, use.name) : std::strcmp(argument, use.name) == 0)
      return &use;
  }
  return nullptr;
}

// The first switch of a scanned command line that its command does not take;
// null when there is none, or when the command word is none of those that
// take switches.
const char* switch_not_used(int argc, const char* const* argv, unsigned command) {
  if (command == 0)
    return nullptr;
  // Runs after a scan without errors, so an argument that starts with "-" is a switch here: the
  // value of -j has been checked to be digits.
  for (int i = 1; i < argc; ++i) {
    const SwitchUse* use = argv[i][0] == '-' ? find_switch_use(argv[i]) : nullptr;
    if (use != nullptr && ((use->uses | use->accepted) & command) == 0)
      return argv[i];
  }
  return nullptr;
}

// "fix", "show and fix", "show, fix and detect".
std::string command_list(unsigned bits) {
  // left is the number of words still to come. For show, fix and detect it starts at 3: after
  // "show" it is 2 and adds ", ", after "fix" it is 1 and adds " and ", after "detect" it is 0 and
  // adds nothing.
  std::string words;
  int left = std::popcount(bits);
  for (const CommandName& command : command_names) {
    if ((bits & command.bit) == 0)
      continue;
    words += command.word;
    --left;
    words += left > 1 ? ", " : left == 1 ? " and " : "";
  }
  return words;
}

const char* command_word_of(unsigned bit) {
  for (const CommandName& command : command_names) {
    if (command.bit == bit)
      return command.word;
  }
  return "";
}

void print_switch_not_used(const ScanResult& result) {
  const SwitchUse* use = find_switch_use(result.argument);
  const unsigned users = use == nullptr ? 0 : use->uses;
  // Only words from the table go into the format, and they hold no percent sign; the user's text
  // is passed as an argument. The list in brackets names the commands that use the switch, not
  // those that merely accept it.
  std::string format = "Error, ";
  format += command_word_of(result.command);
  format += " does not use the switch \"%s\" (";
  format += command_list(users);
  format += std::popcount(users) == 1 ? " does)\n" : " do)\n";
  print_argument_error(format.c_str(), result.argument);
}

// The message for threads_invalid spells this number out and has to change with it.
constexpr std::int32_t most_read_ahead_threads = 64;

// -j N: a whole number of threads, 1 for none.
ScanOutcome scan_threads(const char* value, Settings* run_settings) {
  std::int32_t threads = 0;
  for (const char* digit = value; digit != nullptr && *digit != 0; ++digit) {
    // The limit is tested before the next digit is added, so threads is at most 64 when multiplied
    // and cannot overflow. "999" stops at its third digit because 99 is already over 64.
    if (*digit < '0' || *digit > '9' || threads > most_read_ahead_threads)
      return ScanOutcome::threads_invalid;
    threads = threads * 10 + (*digit - '0');
  }
  // Catches what the loop lets through: a null or empty value leaves 0, and "100" passes 64 only
  // with its last digit.
  if (threads < 1 || threads > most_read_ahead_threads)
    return ScanOutcome::threads_invalid;
  run_settings->read_ahead_threads = threads;
  return ScanOutcome::run;
}

// Returns run when the scan may go on, anything else to end it. Whole-text switches are tried
// first, then the prefix ones; what none of them takes is unknown.
ScanOutcome scan_switch(const char* argument, Settings* run_settings, ArgumentTexts* texts) {
  if (is_help_switch(argument))
    return ScanOutcome::help;
  if (is_full_help_switch(argument))
    return ScanOutcome::full_help;
  if (is_list_switch(argument))
    return ScanOutcome::list;
  if (is_version_switch(argument))
    return ScanOutcome::version;
  if (apply_flag(argument, run_settings))
    return ScanOutcome::run;
  ScanOutcome log_outcome = ScanOutcome::run;
  if (apply_log_switch(argument, texts, &log_outcome))
    return log_outcome;
  const char* value = nullptr;
  if (prefix_value(argument, "-ccp", &value)) {
    if (value == nullptr)
      return ScanOutcome::code_page_without_sign;
    return scan_code_page(value, run_settings);
  }
  if (prefix_value(argument, "-map", &value)) {
    if (value == nullptr)
      return ScanOutcome::map_without_sign;
    // A long map path is cut without an error, unlike the journal path of -log=.
    copy_cut(texts->map_path, value, map_path_limit);
    return ScanOutcome::run;
  }
  if (prefix_value(argument, "-recode", &value))
    return scan_recode(value, run_settings);
  if (prefix_value(argument, "-width", &value)) {
    if (value == nullptr)
      return ScanOutcome::width_without_sign;
    // The result is dropped on purpose: a value that is no number, or one that does not fit,
    // leaves the width as it was.
    read_number(value, &run_settings->console_width);
    return ScanOutcome::run;
  }
  return ScanOutcome::unknown_switch;
}

}  // namespace

// read_decimal gets the address of the local copy of the pointer, so the caller's text pointer
// does not move.
bool read_number(const char* text, std::int32_t* number) {
  return read_decimal(&text, number);
}

// Hands out the static table itself, which the caller neither owns nor frees; the return value is
// its number of rows.
int switch_commands(const CommandName** commands) {
  *commands = command_names;
  return int(sizeof command_names / sizeof command_names[0]);
}

int switch_uses(const SwitchUse** uses) {
  *uses = uses_of_switches;
  return int(sizeof uses_of_switches / sizeof uses_of_switches[0]);
}

// Expects fresh settings and texts: fields without a switch keep what they hold, and operands are
// appended. The operands and the result's argument point into argv, which must outlive them.
ScanResult scan_arguments(int argc, const char* const* argv, Settings* run_settings,
                          ArgumentTexts* texts) {
  int positional_count = 0;
  // Remembered instead of returned at once, so that a later bad switch or a conflict is reported
  // first and commands other than undo can ignore it.
  bool operand_too_long = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "-j") == 0) {
      // -j is handled here because it consumes the next argument, which scan_switch does not see.
      // As the last argument it gets null and is refused, and the error names "-j", not its value.
      const ScanOutcome outcome = scan_threads(i + 1 < argc ? argv[++i] : nullptr, run_settings);
      if (outcome != ScanOutcome::run)
        return {outcome, argument};
      continue;
    }
    // A lone "-" counts as a switch and ends as unknown, while an empty argument is positional.
    if (argument[0] == '-') {
      const ScanOutcome outcome = scan_switch(argument, run_settings, texts);
      if (outcome != ScanOutcome::run)
        return {outcome, argument, run_settings->console_code_page};
      continue;
    }
    // The command word is the first positional argument, so it is already stored when a third one
    // arrives. "a.jsonl undo b" is refused, since its command word is "a.jsonl".
    if (positional_count >= 2 && std::strcmp(texts->command_word, "undo") != 0)
      return {ScanOutcome::too_many_parameters, argument};
    if (positional_count > 0)
      texts->operands.push_back(argument);
    // directory_text gets a cut copy of the first operand; later ones live in operands alone.
    if (positional_count < 2) {
      char* target = positional_count == 0 ? texts->command_word : texts->directory_text;
      copy_cut(target, argument, positional_limit);
    }
    operand_too_long =
        operand_too_long || (positional_count > 0 && std::strlen(argument) > positional_limit);
    ++positional_count;
  }
  if (recode_meets_map(argc, argv, *run_settings))
    return {ScanOutcome::recode_with_map, ""};
  const unsigned command = command_bit(texts->command_word);
  const char* not_used = switch_not_used(argc, argv, command);
  if (not_used != nullptr)
    return {ScanOutcome::switch_not_used, not_used, 0, command};
  // undo takes its journals whole, but never one longer than the parameter
  // report can show: that report would name another file.
  if (command == for_undo && operand_too_long)
    return {ScanOutcome::journal_path_too_long, nullptr};
  return {ScanOutcome::run, nullptr};
}

// Takes a result whose outcome is an error. Outcomes without a case here go to print_recode_error,
// so a new one needs a case in one of the two or it prints nothing.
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
      // Text from the command line goes through print_argument_error, which shows an escape byte
      // as "?" instead of sending it to the terminal.
      print_argument_error("Error, unknown switch: \"%s\"\n", result.argument);
      break;
    case ScanOutcome::too_many_parameters:
      std::fputs("Error, too much parameter passed.\n", stderr);
      break;
    case ScanOutcome::log_path_too_long:
      std::fprintf(stderr, "Error, journal path too long: more than %d bytes after -log=\n",
                   int(map_path_limit));
      break;
    case ScanOutcome::journal_path_too_long:
      std::fprintf(stderr, "Error, journal path too long: more than %d bytes\n",
                   int(positional_limit));
      break;
    case ScanOutcome::switch_not_used:
      print_switch_not_used(result);
      break;
    case ScanOutcome::threads_invalid:
      std::fputs("Error, -j takes a number of threads from 1 to 64 ( -j 4 )\n", stderr);
      break;
    default:
      print_recode_error(result);
      break;
  }
}

void trim_trailing_slashes(char* text) {
  size_t length = std::strlen(text);
  // Stopping at one character keeps a root: "//" becomes "/". An empty text does not enter the
  // loop.
  while (length > 1 && (text[length - 1] == '/' || text[length - 1] == '\\')) {
    text[--length] = 0;
  }
}
