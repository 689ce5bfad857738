// The text of the rename journal: JSON Lines, one object per line. Paths are
// JSON strings that keep every UTF-16 unit: characters as UTF-8, lone
// surrogates, controls, quotes and backslashes as escapes. A person can read
// the file, and any JSON reader gets the exact units back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Room for a line with two paths of 1023 units each, every unit escaped.
inline constexpr int journal_line_capacity = 16384;

// Each writes one line and its line end into line (journal_line_capacity
// bytes) and returns its length, or 0 when it does not fit.
//   {"journal":"glyphmend","version":1,"kind":"renames","directory":"...","started":"..."}
//   {"old":"...","new":"..."}
//   {"old":"...","new":"...","failed":17}
int format_header_line(bool plan, const char16_t* directory, const char* started, char* line);
int format_rename_line(const char16_t* old_path, const char16_t* new_path, char* line);
int format_failure_line(const char16_t* old_path, const char16_t* new_path, int error, char* line);

enum class JournalKind { renames, plan };

// A line after the header: a rename that was about to be made, or, with
// failed set, word that the rename of the line before was not made.
struct JournalRecord {
  std::u16string old_path;
  std::u16string new_path;
  std::int32_t failed = 0;
};

// Each takes a line without its line end; false when it is not such a line.
bool parse_header_line(std::string_view line, JournalKind* kind);
bool parse_record_line(std::string_view line, JournalRecord* record);
