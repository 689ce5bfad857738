// The command-line scan on arbitrary argument vectors: it never crashes and
// ends with help, version, the lists, one of the errors of the switch table,
// or a settings record whose fields hold values that switches can give.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/platform.h"
#include "recoding/code_pages.h"
#include "recoding/recode_kind.h"

namespace {

// Turns the fuzzer's bytes into an argument vector, scans it once and holds the outcome against
// what the scan promises. Most outcomes that end the program are accepted as they are, a few must
// agree with the argument or code page they report, and only run leads to the check of the whole
// settings record. A broken promise calls abort, which the fuzzer records as a crash.
bool terminated(const char* text) {
  return std::memchr(text, 0, argument_text_size) != nullptr;
}

bool is_flag(std::int32_t value) {
  return value == 0 || value == 1;
}

// No kind, or one whose code pages are the recoding code pages.
bool is_recoding(const Settings& scanned) {
  // Without a recoding both pages must be 0, so a page left over from a half-read switch is
  // caught.
  if (scanned.recode_form == recode_none)
    return scanned.recode_written == 0 && scanned.recode_read == 0;
  const bool written =
      scanned.recode_written == recode_utf8_page || is_recoding_code_page(scanned.recode_written);
  // The raw form has no page to read from and must leave it 0; the other forms need a recoding
  // code page. UTF-8 is accepted by name only on the written side.
  const bool read = scanned.recode_form == recode_raw ? scanned.recode_read == 0
                                                      : is_recoding_code_page(scanned.recode_read);
  return scanned.recode_form <= recode_raw && written && read;
}

// The kinds that the message of an unknown kind offers are kinds.
void offers_only_kinds(const char* text) {
  const KindSuggestion suggestion = suggest_recode_kind(text);
  // Looks at no more than nearest_capacity spellings, even when count is larger.
  const int kept =
      suggestion.nearest.count < nearest_capacity ? suggestion.nearest.count : nearest_capacity;
  for (int i = 0; i < kept; ++i) {
    RecodeKind kind;
    if (!parse_recode_kind(suggestion.nearest.spellings[i].c_str(), &kind))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments are the input's pieces between zero bytes.
  std::vector<std::string> pieces(1, "glyphmend");
  // The first argument after the program name exists even for empty input, so argc is at least 2.
  // The bytes a, 0, b give the arguments "a" and "b"; two zeros in a row give an empty argument
  // between them.
  pieces.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(char(data[i]));
    }
  }
  // The pointers are taken only once pieces is complete, because a growing vector moves its
  // strings and would leave them dangling.
  std::vector<const char*> argv;
  for (const std::string& piece : pieces)
    argv.push_back(piece.c_str());
  Settings scanned;
  ArgumentTexts texts;
  const ScanResult result = scan_arguments(int(argv.size()), argv.data(), &scanned, &texts);
  switch (result.outcome) {
    case ScanOutcome::help:
    case ScanOutcome::full_help:
    case ScanOutcome::list:
    case ScanOutcome::version:
    case ScanOutcome::code_page_without_sign:
    case ScanOutcome::map_without_sign:
    case ScanOutcome::width_without_sign:
    case ScanOutcome::too_many_parameters:
    case ScanOutcome::recode_without_sign:
    case ScanOutcome::raw_kind_unavailable:
    case ScanOutcome::recode_with_map:
    case ScanOutcome::log_path_too_long:
    case ScanOutcome::journal_path_too_long:
    case ScanOutcome::threads_invalid:
      return 0;
    case ScanOutcome::unknown_recode_kind:
      // The rejected kind is the text after the first equals sign.
      offers_only_kinds(std::strchr(result.argument, '=') + 1);
      return 0;
    case ScanOutcome::unknown_switch:
    case ScanOutcome::switch_not_used:
      if (result.argument == nullptr || result.argument[0] != '-')
        std::abort();
      return 0;
    case ScanOutcome::code_page_unsupported:
      // A page refused as unsupported must really be one that cannot be converted to.
      if (can_convert_to_code_page(result.code_page))
        std::abort();
      return 0;
    case ScanOutcome::run:
      break;
    // An outcome added to the enumeration must also be listed above, or it aborts here.
    default:
      std::abort();
  }
  // The texts must end within their arrays. progress_line has a third value besides 0 and 1, the
  // console page is checked only when it was given, and columns and separator_width must still be
  // 0 after the scan.
  if (!terminated(texts.command_word) || !terminated(texts.directory_text) ||
      !terminated(texts.map_path) || scanned.verbosity < 0 || scanned.verbosity > 2 ||
      !is_flag(scanned.apply_changes) || !is_flag(scanned.recursive) ||
      !is_flag(scanned.show_indexes) || !is_flag(scanned.progress_dots) ||
      !is_flag(scanned.code_page_given) ||
      (!is_flag(scanned.progress_line) && scanned.progress_line != progress_on_terminal) ||
      !is_flag(scanned.keep_going) ||
      (scanned.code_page_given == 1 && !can_convert_to_code_page(scanned.console_code_page)) ||
      scanned.columns != 0 || scanned.separator_width != 0 || scanned.read_ahead_threads < 0 ||
      scanned.read_ahead_threads > 64) {
    std::abort();
  }
  if (!is_recoding(scanned))
    std::abort();
  return 0;
}
