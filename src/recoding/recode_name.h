// Whole-name recoding: undoing one misreading of a name as a whole.
#pragma once

#include "recoding/byte_readings.h"
#include "recoding/recode_kind.h"

// Undoes the kind's misreading of the whole terminated name into out
// (capacity units with the terminator): every unit encodes, the bytes decode
// (strict UTF-8 for utf8-as), and the result differs from the name. A raw
// name must hold bytes that are not UTF-8. False, with out undefined, when
// the name does not undo.
bool undo_misreading(const RecodeKind& kind, const char16_t* name, char16_t* out, int capacity);

// A name of up to 511 units takes at most three bytes a unit.
inline constexpr int name_byte_capacity = 2048;

// The bytes that undoing a utf8-as or read-as misreading takes a whole name
// for in the page that it was read in, which every kind read in that page
// shares (read_bytes_at_once).
struct NameReading {
  ReadingCount count = ReadingCount::none;
  bool substituted = false;
  int length = 0;
  unsigned char bytes[name_byte_capacity];
};

void read_name_in(std::int32_t page, const char16_t* name, NameReading* reading);

// undo_misreading of a utf8-as or read-as kind, from the name's reading in
// the kind's read page.
bool undo_read_misreading(const RecodeKind& kind, const char16_t* name, const NameReading& reading,
                          char16_t* out, int capacity);

// Undoes the misreading when the result is plausible, or when it is one layer
// of a name misread twice or more whose next layer undoes plausibly in turn;
// false leaves the name alone. A read-as repair must come out without any
// oddity.
bool recode_name(const RecodeKind& kind, const char16_t* name, char16_t* out, int capacity);
