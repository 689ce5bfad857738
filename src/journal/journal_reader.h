// Reading a journal back: the file, its header and its renames, checked
// before anything is done with them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_format.h"

// Paths as written, but that on a platform where "\" separates path
// components it is read as "/", which journals write there now.
struct JournalRename {
  std::u16string old_path;
  std::u16string new_path;
  bool identified = false;
  EntryIdentity identity{};
  // Its line in the file, counted from 1.
  int line = 0;
};

struct Journal {
  JournalHeader header;
  // In the order made. A rename that its journal says was not made is left
  // out, together with that word.
  std::vector<JournalRename> renames;
};

enum class JournalReadOutcome { read, cannot_read, malformed };

struct JournalReadResult {
  JournalReadOutcome outcome;
  // The line, counted from 1, that made the journal malformed.
  int line;
  // The errno of a journal that cannot be read.
  int error;
};

JournalReadResult read_journal(const char* path, Journal* journal);

// Parses the whole text of a journal file.
JournalReadResult parse_journal(std::string_view text, Journal* journal);

// The last "/" of a journal path, which the walker puts between a directory
// and an entry's name; npos when there is none.
size_t last_separator(const std::u16string& path);
