#include "journal/journal_reader.h"

#include <cerrno>
#include <cstdio>

#include "console/paths.h"
#include "platform/platform.h"

namespace {

// Returns 0, or the errno of a file that cannot be read.
int read_file(const char* path, std::string* text) {
  errno = 0;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr)
    return errno != 0 ? errno : EIO;
  char chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    text->append(chunk, got);
  const int error = std::ferror(file) == 0 ? 0 : errno != 0 ? errno : EIO;
  std::fclose(file);
  return error;
}

// A path that the walker could have handed to a rename: it fits, holds no
// terminator, and ends after a "/" in what can be the name of one entry.
bool is_walker_path(const std::u16string& path) {
  const size_t separator = last_separator(path);
  return separator != std::u16string::npos && path.size() < size_t(path_capacity) &&
         path.find(u'\0') == std::u16string::npos &&
         is_valid_entry_name(path.c_str() + separator + 1);
}

// The walker renames an entry within its directory and nowhere else.
bool is_rename_within_a_directory(const JournalRecord& record) {
  if (!is_walker_path(record.old_path) || !is_walker_path(record.new_path) ||
      record.old_path == record.new_path) {
    return false;
  }
  const size_t separator = last_separator(record.old_path);
  return separator == last_separator(record.new_path) &&
         record.old_path.compare(0, separator, record.new_path, 0, separator) == 0;
}

// Word of a failure belongs to the rename right before it, which it takes
// back out of the journal.
bool take_record(const JournalRecord& record, int line, Journal* journal, bool* last_was_rename) {
  if (!is_rename_within_a_directory(record))
    return false;
  if (record.failed == 0) {
    journal->renames.push_back(
        {record.old_path, record.new_path, record.identified, record.identity, line});
    *last_was_rename = true;
    return true;
  }
  if (!*last_was_rename || journal->renames.back().old_path != record.old_path ||
      journal->renames.back().new_path != record.new_path) {
    return false;
  }
  journal->renames.pop_back();
  *last_was_rename = false;
  return true;
}

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Journals written on Windows before their paths took only "/" hold the
// "\" of the directory given on the command line and of the working
// directory too.
void read_separators_as_slashes(std::u16string* path) {
  if (!backslash_separates())
    return;
  for (char16_t& unit : *path) {
    if (unit == u'\\')
      unit = u'/';
  }
}

void read_header_separators(JournalHeader* header) {
  read_separators_as_slashes(&header->directory);
  read_separators_as_slashes(&header->top);
  read_separators_as_slashes(&header->tree);
}

}  // namespace

size_t last_separator(const std::u16string& path) {
  return path.rfind(u'/');
}

JournalReadResult parse_journal(std::string_view text, Journal* journal) {
  // The room that a killed run had set aside for more lines: line ends, and
  // zero bytes where it had not yet filled it with line ends.
  const size_t last = text.find_last_not_of(std::string_view("\n\0", 2));
  text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
  bool header_read = false;
  bool last_was_rename = false;
  int number = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const bool ended = end != std::string_view::npos;
    std::string_view line = text.substr(at, ended ? end - at : std::string_view::npos);
    at = ended ? end + 1 : text.size();
    ++number;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (is_blank(line))
      continue;
    if (!header_read) {
      if (!parse_header_line(line, &journal->header))
        return {JournalReadOutcome::malformed, number, 0};
      read_header_separators(&journal->header);
      header_read = true;
      continue;
    }
    JournalRecord record;
    const bool parsed = parse_record_line(line, &record);
    read_separators_as_slashes(&record.old_path);
    read_separators_as_slashes(&record.new_path);
    if (!parsed) {
      // A line cut short, with nothing but blank lines and that room after
      // it, is the last one of a run that was stopped while writing it; its
      // rename was never made.
      if (!ended || is_blank(text.substr(at)))
        break;
      return {JournalReadOutcome::malformed, number, 0};
    }
    if (!take_record(record, number, journal, &last_was_rename))
      return {JournalReadOutcome::malformed, number, 0};
  }
  if (!header_read)
    return {JournalReadOutcome::malformed, number == 0 ? 1 : number, 0};
  return {JournalReadOutcome::read, 0, 0};
}

JournalReadResult read_journal(const char* path, Journal* journal) {
  std::string text;
  const int error = read_file(path, &text);
  if (error != 0)
    return {JournalReadOutcome::cannot_read, 0, error};
  return parse_journal(text, journal);
}
