/*
 * Turns journal headers and records into single lines of JSON and back. The format functions
 * append pieces through a LineWriter, which remembers an overflow, so that finish_line alone
 * decides between a whole line and a length of 0. The parse functions first read the whole line
 * into a list of members with a Cursor, then pick members by key and check their types and ranges.
 * Names pass through unchanged, even with unpaired surrogates, which are written as escapes
 * because UTF-8 cannot hold them.
 */
#include "journal/journal_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/utf16.h"

namespace {

// Writing: a line that does not fit is never cut, it is not written at all.

struct LineWriter {
  // The caller's buffer, which must hold journal_line_capacity bytes.
  char* line;
  int length = 0;
  // Once false it stays false, so a short piece cannot slip in after a longer one that was left
  // out.
  bool fits = true;
};

// Copies the text as it is, without escaping, so it must already be valid JSON.
void put_text(LineWriter* writer, std::string_view text) {
  // One byte stays free for the terminator.
  if (!writer->fits || writer->length + int(text.size()) >= journal_line_capacity) {
    writer->fits = false;
    return;
  }
  std::memcpy(writer->line + writer->length, text.data(), text.size());
  writer->length += int(text.size());
}

// Each returns the end of what it wrote at out.

char* put_utf8(char* out, char32_t code_point) {
  // U+00E9, for example, takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3 A9.
  // The caller must not pass a surrogate, which would be encoded here without complaint.
  if (code_point < 0x80) {
    *out++ = char(code_point);
  } else if (code_point < 0x800) {
    *out++ = char(0xC0 | (code_point >> 6));
    *out++ = char(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = char(0xE0 | (code_point >> 12));
    *out++ = char(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = char(0x80 | (code_point & 0x3F));
  } else {
    *out++ = char(0xF0 | (code_point >> 18));
    *out++ = char(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = char(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = char(0x80 | (code_point & 0x3F));
  }
  return out;
}

// Beyond what JSON requires, every control, the bidirectional controls and
// the line and paragraph separators are escaped too: the file can then be
// shown on a terminal, and split into lines by any tool, without surprises.
bool is_escaped(char16_t unit) {
  return unit < 0x20 || unit == u'"' || unit == u'\\' || (unit >= 0x7F && unit <= 0x9F) ||
         unit == 0x061C || unit == 0x200E || unit == 0x200F || unit == 0x2028 || unit == 0x2029 ||
         (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069) ||
         is_high_surrogate(unit) || is_low_surrogate(unit);
}

// Writes two bytes for the units with a short form and six for the others.
char* put_escape(char* out, char16_t unit) {
  const char* short_form = nullptr;
  switch (unit) {
    case u'"':
      short_form = "\\\"";
      break;
    case u'\\':
      short_form = "\\\\";
      break;
    case u'\b':
      short_form = "\\b";
      break;
    case u'\f':
      short_form = "\\f";
      break;
    case u'\n':
      short_form = "\\n";
      break;
    case u'\r':
      short_form = "\\r";
      break;
    case u'\t':
      short_form = "\\t";
      break;
    default:
      break;
  }
  if (short_form != nullptr) {
    *out++ = short_form[0];
    *out++ = short_form[1];
    return out;
  }
  const char hex[] = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'u';
  for (int shift = 12; shift >= 0; shift -= 4)
    *out++ = hex[(unit >> shift) & 0xF];
  return out;
}

// The quotes and every unit of the text. This is written once per rename,
// so plain ASCII goes straight into the line.
void put_json_string(LineWriter* writer, const char16_t* text) {
  // The most that one unit takes: an escape of six bytes.
  constexpr int widest_unit = 6;
  // Works on a bare pointer and stores the length only at the end, so a string given up halfway
  // leaves the length as it was.
  char* out = writer->line + writer->length;
  // Room for the widest unit, the closing quote and the terminator.
  const char* const last_start = writer->line + journal_line_capacity - widest_unit - 2;
  if (!writer->fits || out >= last_start) {
    writer->fits = false;
    return;
  }
  *out++ = '"';
  for (const char16_t* unit = text; *unit != 0; ++unit) {
    // One test before each unit is enough: below last_start there is room for six bytes, the
    // closing quote and the terminator, however the unit is written. A surrogate pair takes only
    // four bytes.
    if (out >= last_start) {
      writer->fits = false;
      return;
    }
    if (*unit >= 0x20 && *unit < 0x7F && *unit != u'"' && *unit != u'\\') {
      *out++ = char(*unit);
    } else if (character_units(unit) == 2) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600. Pairs must be tested
      // before is_escaped, which is true for every surrogate and would write both halves as
      // escapes.
      out = put_utf8(out, 0x10000 + ((char32_t(unit[0]) - 0xD800) << 10) + (unit[1] - 0xDC00));
      ++unit;
    } else if (is_escaped(*unit)) {
      out = put_escape(out, *unit);
    } else {
      out = put_utf8(out, *unit);
    }
  }
  *out++ = '"';
  writer->length = int(out - writer->line);
}

// Returns the length with the line feed but without the terminator, or 0 when any piece did not
// fit; the buffer then holds an unfinished line that must not be used.
int finish_line(LineWriter* writer) {
  put_text(writer, "}\n");
  if (!writer->fits)
    return 0;
  writer->line[writer->length] = 0;
  return writer->length;
}

// Opens the object and leaves it open, so the caller can add members, each beginning with a comma,
// before finish_line closes it.
void put_paths(LineWriter* writer, const char16_t* old_path, const char16_t* new_path) {
  put_text(writer, "{\"old\":");
  put_json_string(writer, old_path);
  put_text(writer, ",\"new\":");
  put_json_string(writer, new_path);
}

// Reading: a strict subset of JSON, an object whose members are strings or
// integers, as the writer makes them; white space between tokens is free.

struct Member {
  std::u16string key;
  // Tells which of text and number was read; the other keeps its default.
  bool is_text = false;
  std::u16string text;
  std::int64_t number = 0;
};

struct Cursor {
  // A view only: the line must outlive the cursor.
  std::string_view text;
  size_t at = 0;
};

bool at_end(const Cursor& cursor) {
  return cursor.at >= cursor.text.size();
}

// Returns 0 at the end, but also for a zero byte in the text, so callers that must tell these
// apart ask at_end as well. The unsigned type keeps bytes from 0x80 up from turning negative in
// comparisons.
unsigned char peek(const Cursor& cursor) {
  return at_end(cursor) ? 0 : static_cast<unsigned char>(cursor.text[cursor.at]);
}

// Line ends are not skipped, so a line must be passed to the parser without its line feed.
void skip_space(Cursor* cursor) {
  while (!at_end(*cursor) && (peek(*cursor) == ' ' || peek(*cursor) == '\t'))
    ++cursor->at;
}

// Skips space even when the expected character is not there, which does no harm, since space
// between tokens has no meaning.
bool take(Cursor* cursor, char expected) {
  skip_space(cursor);
  if (at_end(*cursor) || cursor->text[cursor->at] != expected)
    return false;
  ++cursor->at;
  return true;
}

int hex_digit(unsigned char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Accepts any 16-bit value, unpaired surrogates included, since the writer makes such escapes for
// names that hold them. A pair written as two escapes comes together again as two units.
bool read_unit_escape(Cursor* cursor, std::u16string* out) {
  unsigned unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit(peek(*cursor));
    if (at_end(*cursor) || digit < 0)
      return false;
    unit = unit * 16 + unsigned(digit);
    ++cursor->at;
  }
  out->push_back(char16_t(unit));
  return true;
}

bool read_escape(Cursor* cursor, std::u16string* out) {
  // The two tables run in parallel: "n" is at index 5 of the first, and index 5 of the second is
  // the line feed.
  const char shorts[] = "\"\\/bfnrt";
  const char16_t meant[] = u"\"\\/\b\f\n\r\t";
  const unsigned char escape = peek(*cursor);
  if (at_end(*cursor))
    return false;
  ++cursor->at;
  if (escape == 'u')
    return read_unit_escape(cursor, out);
  const char* found = std::strchr(shorts, escape);
  // strchr also finds the terminator, so a zero byte after the backslash would match without the
  // second test.
  if (found == nullptr || escape == 0)
    return false;
  out->push_back(meant[found - shorts]);
  return true;
}

// One character of strict UTF-8: no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool read_utf8(Cursor* cursor, std::u16string* out) {
  const unsigned char lead = peek(*cursor);
  // The number of bytes that follow the lead byte, or -1 for ASCII and for a continuation byte,
  // neither of which may start a sequence here.
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || lead > 0xF4)
    return false;
  // The mask keeps the payload of the lead byte: five bits for a two-byte form, four for three
  // bytes and three for four.
  char32_t code_point = lead & (0x3F >> extra);
  ++cursor->at;
  for (int i = 0; i < extra; ++i) {
    const unsigned char next = peek(*cursor);
    if (at_end(*cursor) || (next & 0xC0) != 0x80)
      return false;
    code_point = (code_point << 6) | (next & 0x3F);
    ++cursor->at;
  }
  // The least code point that needs each length. C0 AF decodes to 0x2F, which is below 0x80, so
  // this overlong slash is refused.
  constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  if (code_point < smallest[extra] || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return false;
  }
  if (code_point < 0x10000) {
    out->push_back(char16_t(code_point));
  } else {
    // Splits a code point into its surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper
    // bits 0x3D give D83D and lower bits 0x200 give DE00.
    out->push_back(char16_t(0xD800 + ((code_point - 0x10000) >> 10)));
    out->push_back(char16_t(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
  }
  return true;
}

// Appends to out without clearing it, so the caller must pass an empty string.
bool read_string(Cursor* cursor, std::u16string* out) {
  if (!take(cursor, '"'))
    return false;
  for (;;) {
    const unsigned char c = peek(*cursor);
    // A string that is still open at the end of the line is refused, as happens when a killed run
    // left its last line incomplete. Raw controls below 0x20 are refused too, as in JSON.
    if (at_end(*cursor) || c < 0x20)
      return false;
    if (c == '"') {
      ++cursor->at;
      return true;
    }
    if (c == '\\') {
      ++cursor->at;
      if (!read_escape(cursor, out))
        return false;
    } else if (c < 0x80) {
      out->push_back(char16_t(c));
      ++cursor->at;
    } else if (!read_utf8(cursor, out)) {
      return false;
    }
  }
}

// At most ten digits, which is more than any 32-bit value needs.
bool read_integer(Cursor* cursor, std::int64_t* number) {
  skip_space(cursor);
  const bool negative = peek(*cursor) == '-';
  if (negative)
    ++cursor->at;
  int digits = 0;
  std::int64_t value = 0;
  for (; peek(*cursor) >= '0' && peek(*cursor) <= '9'; ++digits, ++cursor->at) {
    // An eleventh digit is refused before it is added, so the 64-bit value cannot overflow.
    if (digits == 10)
      return false;
    value = value * 10 + (peek(*cursor) - '0');
  }
  *number = negative ? -value : value;
  return digits > 0;
}

bool read_member(Cursor* cursor, std::vector<Member>* members) {
  Member member;
  if (!read_string(cursor, &member.key) || !take(cursor, ':'))
    return false;
  skip_space(cursor);
  // A value is a string if it begins with a quote; anything else has to be an integer, so true,
  // null, arrays and nested objects are refused.
  member.is_text = peek(*cursor) == '"';
  const bool read =
      member.is_text ? read_string(cursor, &member.text) : read_integer(cursor, &member.number);
  if (!read)
    return false;
  // A repeated key makes the whole line invalid, as it would be unclear which value counts.
  for (const Member& earlier : *members) {
    if (earlier.key == member.key)
      return false;
  }
  members->push_back(member);
  return true;
}

bool parse_object(std::string_view line, std::vector<Member>* members) {
  Cursor cursor{line};
  if (!take(&cursor, '{'))
    return false;
  // An empty object is valid here; the callers then refuse it for its missing members. After a
  // comma another member must follow, so "{...,}" is refused.
  if (!take(&cursor, '}')) {
    do {
      if (!read_member(&cursor, members))
        return false;
    } while (take(&cursor, ','));
    if (!take(&cursor, '}'))
      return false;
  }
  // Text after the closing brace makes the line invalid, for instance when two lines have run
  // together.
  skip_space(&cursor);
  return at_end(cursor);
}

// The pointer refers into the vector and is valid only while the vector is unchanged.
const Member* find_member(const std::vector<Member>& members, std::u16string_view key) {
  for (const Member& member : members) {
    if (member.key == key)
      return &member;
  }
  return nullptr;
}

bool text_member(const std::vector<Member>& members, std::u16string_view key,
                 std::u16string* text) {
  const Member* member = find_member(members, key);
  if (member == nullptr || !member->is_text)
    return false;
  *text = member->text;
  return true;
}

// A member that may be missing, but is a text when it is there.
bool optional_text(const std::vector<Member>& members, std::u16string_view key,
                   std::u16string* text) {
  const Member* member = find_member(members, key);
  if (member == nullptr)
    return true;
  if (!member->is_text)
    return false;
  *text = member->text;
  return true;
}

// Decimal digits of a 64-bit number, from at up to the first unit that is
// not one; false when there are none or the number does not fit.
bool read_decimal_units(const std::u16string& text, size_t* at, std::uint64_t* number) {
  const size_t start = *at;
  *number = 0;
  for (; *at < text.size() && text[*at] >= u'0' && text[*at] <= u'9'; ++*at) {
    const std::uint64_t digit = text[*at] - u'0';
    // Tests before multiplying, so the value never wraps. With 1844674407370955161 read so far, a
    // further 5 gives exactly the 64-bit maximum and is taken, while a 6 is refused.
    if (*number > (UINT64_MAX - digit) / 10)
      return false;
    *number = *number * 10 + digit;
  }
  // The limit of 20 digits, the length of the 64-bit maximum, also bounds numbers padded with
  // leading zeros.
  return *at > start && *at - start <= 20;
}

// "device:node" or "device:node:birth", each in decimal.
bool read_identity(const std::vector<Member>& members, EntryIdentity* identity) {
  // The caller must have checked that "id" is there, since the pointer is used untested.
  const Member* member = find_member(members, u"id");
  if (!member->is_text)
    return false;
  const std::u16string& text = member->text;
  size_t at = 0;
  identity->birth = 0;
  // The size is tested before the separator is read, because the digits may have run to the end of
  // the text. Reading the separator also moves past it.
  if (!read_decimal_units(text, &at, &identity->device) || at == text.size() ||
      text[at++] != u':' || !read_decimal_units(text, &at, &identity->node)) {
    return false;
  }
  if (at == text.size())
    return true;
  // A birth of 0 stands for none and is never written, so an explicit ":0" is refused, as is
  // anything after the last number.
  return text[at++] == u':' && read_decimal_units(text, &at, &identity->birth) &&
         identity->birth != 0 && at == text.size();
}

}  // namespace

// The tree is written only along with a top, and only when it is not empty, so a reader finds an
// empty tree where there was none.
int format_header_line(const JournalHeader& header, char* line) {
  LineWriter writer{line};
  put_text(&writer, "{\"journal\":\"glyphmend\",\"version\":1,\"kind\":");
  put_text(&writer, header.kind == JournalKind::plan ? "\"plan\"" : "\"renames\"");
  put_text(&writer, ",\"directory\":");
  put_json_string(&writer, header.directory.c_str());
  put_text(&writer, ",\"started\":\"");
  // Goes in without escaping, so it must hold no quote, backslash or control; the text of
  // format_start_time has none.
  put_text(&writer, header.started);
  put_text(&writer, "\"");
  if (header.has_top) {
    put_text(&writer, ",\"top\":");
    put_json_string(&writer, header.top.c_str());
    if (!header.tree.empty()) {
      put_text(&writer, ",\"tree\":");
      put_json_string(&writer, header.tree.c_str());
    }
  }
  return finish_line(&writer);
}

int format_rename_line(const char16_t* old_path, const char16_t* new_path,
                       const EntryIdentity* identity, char* line, const char* recode_kind) {
  LineWriter writer{line};
  put_paths(&writer, old_path, new_path);
  if (identity != nullptr) {
    // The longest id takes 70 characters: 7 before the numbers, three numbers of 20 digits, two
    // colons and the closing quote. The buffer therefore never cuts it.
    char text[96];
    int length = std::snprintf(text, sizeof text, ",\"id\":\"%llu:%llu",
                               static_cast<unsigned long long>(identity->device),
                               static_cast<unsigned long long>(identity->node));
    if (identity->birth != 0) {
      length += std::snprintf(text + length, sizeof text - size_t(length), ":%llu",
                              static_cast<unsigned long long>(identity->birth));
    }
    std::snprintf(text + length, sizeof text - size_t(length), "\"");
    put_text(&writer, text);
  }
  // A kind's spelling is plain ASCII: letters, digits and hyphens.
  if (recode_kind != nullptr) {
    put_text(&writer, ",\"recode\":\"");
    put_text(&writer, recode_kind);
    put_text(&writer, "\"");
  }
  return finish_line(&writer);
}

// Repeats both paths of the rename and adds the error number, so the line can be matched to the
// rename line that it takes back.
int format_failure_line(const char16_t* old_path, const char16_t* new_path, int error, char* line) {
  LineWriter writer{line};
  put_paths(&writer, old_path, new_path);
  char failed[32];
  std::snprintf(failed, sizeof failed, ",\"failed\":%d", error);
  put_text(&writer, failed);
  return finish_line(&writer);
}

// False means that the line is not a header of this format. The header is left alone when the
// name, version or kind is wrong, but may be partly filled when an optional member has the wrong
// type.
bool parse_header_line(std::string_view line, JournalHeader* header) {
  std::vector<Member> members;
  std::u16string journal;
  std::u16string kind_text;
  if (!parse_object(line, &members) || !text_member(members, u"journal", &journal) ||
      journal != u"glyphmend" || !text_member(members, u"kind", &kind_text)) {
    return false;
  }
  const Member* version = find_member(members, u"version");
  // The version must be the number 1; the text "1" is refused.
  if (version == nullptr || version->is_text || version->number != 1)
    return false;
  if (kind_text != u"renames" && kind_text != u"plan")
    return false;
  *header = JournalHeader{};
  header->kind = kind_text == u"plan" ? JournalKind::plan : JournalKind::renames;
  // Each of these is optional, but never of another type.
  std::u16string started;
  const bool texts_or_none = optional_text(members, u"directory", &header->directory) &&
                             optional_text(members, u"started", &started) &&
                             optional_text(members, u"top", &header->top) &&
                             optional_text(members, u"tree", &header->tree);
  if (!texts_or_none)
    return false;
  // Recorded apart from the text, so that an empty top can be told from a header without one.
  header->has_top = find_member(members, u"top") != nullptr;
  // A time as the writer makes it is ASCII; any other text says nothing.
  for (const char16_t unit : started)
    header->started.push_back(unit < 0x80 ? char(unit) : '?');
  return true;
}

// Reads rename lines and failure lines alike. Members it does not look for, such as "recode", are
// ignored, and on false the record may be partly filled.
bool parse_record_line(std::string_view line, JournalRecord* record) {
  std::vector<Member> members;
  if (!parse_object(line, &members) || !text_member(members, u"old", &record->old_path) ||
      !text_member(members, u"new", &record->new_path)) {
    return false;
  }
  // Without an id the identity is not touched, so it has a meaning only when identified is set.
  record->identified = find_member(members, u"id") != nullptr;
  if (record->identified && !read_identity(members, &record->identity))
    return false;
  // Stays 0 for a rename line, which is how a caller tells it from a failure line.
  record->failed = 0;
  const Member* failed = find_member(members, u"failed");
  if (failed == nullptr)
    return true;
  // Ten digits can exceed 32 bits, so the range is tested before the conversion. A 0 is refused
  // because it would read as a rename that was made.
  if (failed->is_text || failed->number <= 0 || failed->number > INT32_MAX)
    return false;
  record->failed = std::int32_t(failed->number);
  return true;
}
