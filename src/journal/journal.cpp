/*
 * Keeps one journal at a time in a global: open_journal creates it and writes the header, the
 * rename functions add a line each, and close_journal ends it. Each line is formatted in a local
 * buffer and passed to write_line, which does the appending. The first failure there marks the
 * journal broken, after which writes fail without a further message and close_journal returns
 * false. With no file open, the rename functions and close_journal have nothing to do and report
 * success where they return a value.
 */
#include "journal/journal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "console/paths.h"
#include "journal/journal_format.h"
#include "platform/platform.h"

namespace {

constexpr int journal_path_capacity = 512;

struct JournalFile {
  LogFile* file = nullptr;
  // Once a write failed nothing more is written, and the run ends with 1.
  bool broken = false;
  // Whether paths must have their "\" written as "/".
  bool slashes_differ = false;
  // For messages only: a longer path is cut here, while the file is created from the full one.
  char path[journal_path_capacity] = "";
};

JournalFile journal;

// Standard output is flushed first, so that the message appears after the report lines printed
// before it.
void print_journal_error(const char* what, int error) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error, %s journal: %s (%s)\n", what, journal.path, std::strerror(error));
}

// A journal that another process cut short has lost lines of renames that
// were made: the run must end, and say why.
void print_write_error(int error) {
  std::fflush(stdout);
  if (log_file_was_cut(journal.file)) {
    std::fprintf(stderr, "Error, cannot write journal: %s (cut short by another process)\n",
                 journal.path);
  } else {
    print_journal_error("cannot write", error);
  }
}

// Takes the length that a format function returned, in which 0 means that the line did not fit.
bool write_line(const char* line, int length) {
  if (journal.broken)
    return false;
  // Cleared so that an error left by an earlier call is not reported as the reason; if the append
  // sets none, EIO stands in.
  errno = 0;
  if (length > 0 && append_to_log_file(journal.file, line, size_t(length)))
    return true;
  // A line that does not fit is never cut: the journal would lie.
  const int error = length == 0 ? ENAMETOOLONG : errno != 0 ? errno : EIO;
  journal.broken = true;
  print_write_error(error);
  return false;
}

// The text takes 20 characters and a terminator. On failure it is empty, and the header is written
// all the same.
void format_start_time(char* text, size_t capacity) {
  const std::time_t now = std::time(nullptr);
  const std::tm* utc = std::gmtime(&now);
  if (utc == nullptr || std::strftime(text, capacity, "%Y-%m-%dT%H:%M:%SZ", utc) == 0)
    text[0] = 0;
}

// Paths hold "/" only, on Windows too, where the directory given on the
// command line and the working directory may hold "\": every path of a
// journal then reads the same way, and undo splits them at "/".
std::u16string with_slashes(const char16_t* path) {
  std::u16string text(path);
  if (backslash_separates()) {
    for (char16_t& unit : text) {
      if (unit == u'\\')
        unit = u'/';
    }
  }
  return text;
}

bool write_header(bool plan, const char16_t* top) {
  JournalHeader header;
  header.kind = plan ? JournalKind::plan : JournalKind::renames;
  char16_t directory[path_capacity];
  current_directory(directory, path_capacity);
  header.directory = with_slashes(directory);
  char started[32];
  format_start_time(started, sizeof started);
  header.started = started;
  header.has_top = true;
  header.top = with_slashes(top);
  char16_t tree[path_capacity];
  // The tree is left out of the header when the real path cannot be found; the journal is still
  // usable as far as this function is concerned.
  if (real_directory_path(top, tree, path_capacity))
    header.tree = with_slashes(tree);
  char line[journal_line_capacity];
  return write_line(line, format_header_line(header, line));
}

}  // namespace

bool open_journal(const char* path, bool plan, const char16_t* top) {
  // Clears the broken mark and the path of a previous journal, which must have been closed before,
  // as its file pointer is lost here.
  journal = JournalFile{};
  journal.slashes_differ = backslash_separates();
  std::snprintf(journal.path, sizeof journal.path, "%s", path);
  journal.file = create_log_file(path);
  if (journal.file == nullptr) {
    print_journal_error("cannot create", errno);
    return false;
  }
  // If the header fails, the file stays open and marked broken until close_journal is called.
  return write_header(plan, top);
}

bool journal_before_rename(const char16_t* old_path, const char16_t* new_path,
                           const char* recode_kind, const DirectoryHandle* directory,
                           const char16_t* name) {
  if (journal.file == nullptr)
    return true;
  EntryIdentity identity;
  // An entry whose identity cannot be read is still journaled, only without an id.
  const bool identified = name == nullptr
                              ? lasting_entry_identity(old_path, &identity)
                              : lasting_entry_identity_in(directory, name, old_path, &identity);
  char line[journal_line_capacity];
  // Where paths already use "/", the line is made from them directly, without two string copies
  // per rename.
  if (!journal.slashes_differ)
    return write_line(line, format_rename_line(old_path, new_path, identified ? &identity : nullptr,
                                               line, recode_kind));
  return write_line(
      line, format_rename_line(with_slashes(old_path).c_str(), with_slashes(new_path).c_str(),
                               identified ? &identity : nullptr, line, recode_kind));
}

void journal_rename_failed(const char16_t* old_path, const char16_t* new_path, int error) {
  if (journal.file == nullptr)
    return;
  char line[journal_line_capacity];
  // The result is not needed: a failure marks the journal broken, which the next write or
  // close_journal reports to its caller.
  write_line(line, format_failure_line(with_slashes(old_path).c_str(),
                                       with_slashes(new_path).c_str(), error, line));
}

bool journal_planned_rename(const char16_t* directory, const char16_t* name,
                            const char16_t* new_name, const char* recode_kind) {
  if (journal.file == nullptr)
    return true;
  char16_t old_path[path_capacity];
  char16_t new_path[path_capacity];
  if (!join_path(directory, name, old_path) || !join_path(directory, new_name, new_path))
    return true;
  char line[journal_line_capacity];
  return write_line(
      line, format_rename_line(with_slashes(old_path).c_str(), with_slashes(new_path).c_str(),
                               nullptr, line, recode_kind));
}

bool close_journal() {
  if (journal.file == nullptr)
    return true;
  // Lines may have been lost after they were written well, so this is checked once more before
  // closing.
  if (!journal.broken && log_file_was_cut(journal.file)) {
    journal.broken = true;
    print_write_error(EIO);
  }
  errno = 0;
  // The close comes first in the condition, so that the file is closed even when the journal is
  // broken.
  const bool kept = close_log_file(journal.file, !journal.broken) && !journal.broken;
  const int error = errno != 0 ? errno : EIO;
  // A broken journal has already had its message.
  if (!kept && !journal.broken)
    print_journal_error("cannot write", error);
  journal.file = nullptr;
  return kept;
}
