// The text of the rename journal: JSON Lines, one object per line. Paths are
// JSON strings that keep every UTF-16 unit: characters as UTF-8, lone
// surrogates, controls, quotes and backslashes as escapes. A person can read
// the file, and any JSON reader gets the exact units back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Room for a line with two paths of 1023 units each, every unit escaped.
inline constexpr int journal_line_capacity = 16384;

enum class JournalKind { renames, plan };

// What the first line says of the run. top is the directory as written on
// the command line, which every path of the journal begins with, and tree
// its absolute path with every link resolved, empty when it could not be
// had; journals written before they were recorded have neither.
struct JournalHeader {
  JournalKind kind = JournalKind::renames;
  std::u16string directory;
  std::string started;
  bool has_top = false;
  std::u16string top;
  std::u16string tree;
};

// Each writes one line and its line end into line (journal_line_capacity
// bytes) and returns its length, or 0 when it does not fit. A rename line
// holds the identity of the entry, when there is one, as "device:node" or
// "device:node:birth", in decimal, and in a recoding run the kind that made
// the new name, which readers pass over (undo needs only the paths; older
// journals have none).
//   {"journal":"glyphmend","version":1,"kind":"renames","directory":"...","started":"...",
//    "top":"...","tree":"..."}
//   {"old":"...","new":"...","id":"2049:1234"}
//   {"old":"...","new":"...","id":"2049:1234","recode":"utf8-as-cp1252"}
//   {"old":"...","new":"...","failed":17}
int format_header_line(const JournalHeader& header, char* line);
int format_rename_line(const char16_t* old_path, const char16_t* new_path,
                       const EntryIdentity* identity, char* line,
                       const char* recode_kind = nullptr);
int format_failure_line(const char16_t* old_path, const char16_t* new_path, int error, char* line);

// A line after the header: a rename that was about to be made, or, with
// failed set, word that the rename of the line before was not made.
struct JournalRecord {
  std::u16string old_path;
  std::u16string new_path;
  std::int32_t failed = 0;
  bool identified = false;
  EntryIdentity identity{};
};

// Each takes a line without its line end; false when it is not such a line.
bool parse_header_line(std::string_view line, JournalHeader* header);
bool parse_record_line(std::string_view line, JournalRecord* record);
