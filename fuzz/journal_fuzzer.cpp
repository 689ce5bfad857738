// The journal: any text is read or refused without harm, and every rename
// that a reading gives is written and read back to the same paths and
// identity; any two UTF-16 paths written into a line read back to exactly
// the same units.
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"

namespace {

// Writes a rename as a journal line, parses it back and aborts on any difference. Two sources feed
// this one check: renames that parse_journal finds in the raw input, with their identity if they
// have one, and two paths built straight from the input's units, without identity. The first
// covers what a reader accepts, the second paths that no valid journal text may have produced.
void line_round_trip(const std::u16string& old_path, const std::u16string& new_path,
                     const EntryIdentity* identity = nullptr) {
  char line[journal_line_capacity];
  const int length = format_rename_line(old_path.c_str(), new_path.c_str(), identity, line);
  if (length < 2 || line[length - 1] != '\n')
    std::abort();
  // Leaves out the closing newline; a control byte before it would mean that a path's unit got
  // into the line unescaped.
  for (int i = 0; i + 1 < length; ++i) {
    if (static_cast<unsigned char>(line[i]) < 0x20)
      std::abort();
  }
  JournalRecord record;
  // The parser gets the line without its newline.
  if (!parse_record_line(std::string_view(line, size_t(length - 1)), &record) ||
      record.old_path != old_path || record.new_path != new_path || record.failed != 0 ||
      record.identified != (identity != nullptr)) {
    std::abort();
  }
  if (identity != nullptr &&
      (record.identity.device != identity->device || record.identity.node != identity->node ||
       record.identity.birth != identity->birth)) {
    std::abort();
  }
}

void text_read(const std::uint8_t* data, std::size_t size) {
  Journal journal;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A refused text is a valid result, and its renames are not looked at.
  if (parse_journal(text, &journal).outcome != JournalReadOutcome::read)
    return;
  for (const JournalRename& rename : journal.renames)
    line_round_trip(rename.old_path, rename.new_path,
                    rename.identified ? &rename.identity : nullptr);
}

std::u16string path_from(FuzzInput* input, std::size_t length) {
  std::u16string path;
  for (std::size_t i = 0; i < length && !input->empty(); ++i) {
    const std::uint16_t unit = input->unit();
    // The paths are handed over as zero-terminated strings, so a zero unit would cut them short
    // and the comparison would fail; a, 0, b becomes "a0b".
    path.push_back(unit == 0 ? u'0' : char16_t(unit));
  }
  return path;
}

void units_round_trip(const std::uint8_t* data, std::size_t size) {
  FuzzInput input{data, size};
  // The first byte sets where the old path ends: 3 gives 12 units, or 24 bytes, and the new path
  // takes what follows. Short input leaves one or both paths empty, which must round-trip too.
  const std::size_t old_length = input.byte() * 4u;
  const std::u16string old_path = path_from(&input, old_length < 1023 ? old_length : 1023);
  const std::u16string new_path = path_from(&input, 1023);
  line_round_trip(old_path, new_path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  text_read(data, size);
  units_round_trip(data, size);
  return 0;
}
