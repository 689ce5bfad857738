#include "recoding/recode_name.h"

#include <string>
#include <vector>

#include "language/language_model.h"
#include "recoding/byte_readings.h"
#include "recoding/code_pages.h"
#include "recoding/evidence.h"
#include "recoding/nfc.h"
#include "recoding/plausibility.h"

namespace {

constexpr int byte_capacity = name_byte_capacity;
constexpr int unit_capacity = 1024;
// Layers of a name misread again and again that one decision looks through.
constexpr int layer_limit = 4;

int length_of(const char16_t* text) {
  int length = 0;
  while (text[length] != 0)
    ++length;
  return length;
}

bool same(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

bool is_escape(char16_t unit) {
  return unit >= 0xDC80 && unit <= 0xDCFF;
}

bool is_continuation(unsigned char byte) {
  return byte >= 0x80 && byte <= 0xBF;
}

// The UTF-8 sequence at bytes[0]: its length and code point; 0 when it is no
// valid sequence (overlong forms, surrogates and values past U+10FFFF
// included).
int read_utf8(const unsigned char* bytes, int available, char32_t* c) {
  const unsigned char lead = bytes[0];
  int length = 0;
  if (lead < 0x80) {
    *c = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || length > available)
    return 0;
  char32_t value = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (!is_continuation(bytes[i]))
      return 0;
    value = value << 6 | (bytes[i] & 0x3F);
  }
  static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0;
  *c = value;
  return length;
}

int decode_utf8_strictly(const unsigned char* bytes, int length, char16_t* out, int capacity) {
  int written = 0;
  for (int i = 0; i < length;) {
    char32_t c = 0;
    const int taken = read_utf8(bytes + i, length - i, &c);
    if (taken == 0)
      return -1;
    i += taken;
    const int units = c >= 0x10000 ? 2 : 1;
    if (written + units > capacity)
      return -1;
    if (units == 2) {
      out[written++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      out[written++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[written++] = char16_t(c);
    }
  }
  return written;
}

// The bytes that a name read from disk on Linux came from: each escape unit
// is its raw byte, every other character its UTF-8 form.
int name_bytes(const char16_t* name, int length, unsigned char* out, int capacity) {
  int written = 0;
  for (int i = 0; i < length; ++i) {
    if (written + 4 > capacity)
      return -1;
    char32_t c = name[i];
    if (is_escape(name[i])) {
      out[written++] = std::uint8_t(name[i] & 0xFF);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(name[++i]) - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return -1;
    }
    if (c < 0x80) {
      out[written++] = std::uint8_t(c);
    } else if (c < 0x800) {
      out[written++] = std::uint8_t(0xC0 | c >> 6);
      out[written++] = std::uint8_t(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[written++] = std::uint8_t(0xE0 | c >> 12);
      out[written++] = std::uint8_t(0x80 | (c >> 6 & 0x3F));
      out[written++] = std::uint8_t(0x80 | (c & 0x3F));
    } else {
      out[written++] = std::uint8_t(0xF0 | c >> 18);
      out[written++] = std::uint8_t(0x80 | (c >> 12 & 0x3F));
      out[written++] = std::uint8_t(0x80 | (c >> 6 & 0x3F));
      out[written++] = std::uint8_t(0x80 | (c & 0x3F));
    }
  }
  return written;
}

bool has_escape(const char16_t* name) {
  for (; *name != 0; ++name) {
    if (is_escape(*name))
      return true;
  }
  return false;
}

// CP1258 writes Vietnamese tone marks as combining marks after the letter
// ("ê" and U+0323 for "ệ"), which a name means composed.
bool writes_accents_as_marks(std::int32_t code_page) {
  return code_page == 1258;
}

int decode_in_page(std::int32_t code_page, const unsigned char* bytes, int count, char16_t* out,
                   int room) {
  const int written = decode_with_table(code_page_table(code_page), bytes, count, out, room);
  if (written < 0 || !writes_accents_as_marks(code_page))
    return written;
  return compose_to_nfc(out, written, room);
}

int decode_reading(const RecodeKind& kind, const unsigned char* bytes, int count, char16_t* out,
                   int room) {
  if (kind.form == recode_utf8_as)
    return decode_utf8_strictly(bytes, count, out, room);
  return decode_in_page(kind.written, bytes, count, out, room);
}

// A U+FFFD or "?" says only that a converter could not read some byte: a
// reading that takes one for a byte must have no oddity, and the name must
// look misread apart from its substitutes.
bool substitution_holds(const char16_t* name, const char16_t* repair) {
  if (!is_clean(repair) || oddity_of(repair) != 0)
    return false;
  std::u16string rest(name);
  for (char16_t& unit : rest) {
    if (is_substitute(unit))
      unit = u' ';
  }
  return oddity_of(rest.c_str()) > 0;
}

struct Candidate {
  std::u16string text;
  int oddity;
  bool clean;
  bool own;
  bool substituted;
};

std::vector<Candidate> candidates_of(const RecodeKind& kind,
                                     const std::vector<ByteReading>& readings) {
  std::vector<Candidate> candidates;
  char16_t text[unit_capacity];
  for (const ByteReading& reading : readings) {
    const int written = decode_reading(kind, reading.bytes.data(), int(reading.bytes.size()), text,
                                       unit_capacity - 1);
    if (written < 0)
      continue;
    text[written] = 0;
    bool seen = false;
    for (Candidate& candidate : candidates) {
      if (candidate.text == text) {
        candidate.own = candidate.own || reading.own;
        candidate.substituted = candidate.substituted && reading.substituted;
        seen = true;
      }
    }
    if (!seen)
      candidates.push_back(
          {text, oddity_of(text), is_clean(text), reading.own, reading.substituted});
  }
  return candidates;
}

// The reading of the units' own bytes, unless it is unclean or another is
// less odd; among others, the least odd clean one, which must be the only
// one that odd.
const Candidate* chosen_of(const std::vector<Candidate>& candidates) {
  const Candidate* own = nullptr;
  const Candidate* best = nullptr;
  int ties = 0;
  for (const Candidate& candidate : candidates) {
    if (candidate.own)
      own = &candidate;
    if (!candidate.clean)
      continue;
    if (best == nullptr || candidate.oddity < best->oddity) {
      best = &candidate;
      ties = 0;
    } else if (candidate.oddity == best->oddity) {
      ++ties;
    }
  }
  if (own != nullptr && (best == nullptr || (own->clean && own->oddity <= best->oddity)))
    return own;
  return best != nullptr && ties == 0 ? best : nullptr;
}

// A reading that takes a substitute for a byte must read clearly better than
// every other: each clean one is at least two oddities worse. One oddity is
// too little, as the rule sometimes finds one in a right name ("Đà Nẵng").
bool stands_clear(const std::vector<Candidate>& candidates, const Candidate& chosen) {
  for (const Candidate& other : candidates) {
    if (&other != &chosen && other.clean && other.oddity < chosen.oddity + 2)
      return false;
  }
  return true;
}

int undo_by_readings(const RecodeKind& kind, const char16_t* name, int length, char16_t* out,
                     int room) {
  const CodePageTable& read = code_page_table(kind.read);
  ByteForm form;
  if (kind.form == recode_read_as)
    form = {false, &code_page_table(kind.written)};
  std::vector<ByteReading> readings;
  if (!read_bytes(read, name, length, form, byte_capacity, &readings))
    return -1;
  const std::vector<Candidate> candidates = candidates_of(kind, readings);
  const Candidate* chosen = chosen_of(candidates);
  if (chosen == nullptr || int(chosen->text.size()) > room ||
      (chosen->substituted && !substitution_holds(name, chosen->text.c_str())))
    return -1;
  if (chosen->substituted && !stands_clear(candidates, *chosen))
    return -1;
  chosen->text.copy(out, chosen->text.size());
  return int(chosen->text.size());
}

int undo_reading(const RecodeKind& kind, const char16_t* name, const NameReading& reading,
                 char16_t* out, int room) {
  if (reading.count == ReadingCount::none)
    return -1;
  if (reading.count == ReadingCount::several)
    return undo_by_readings(kind, name, length_of(name), out, room);
  const int written = decode_reading(kind, reading.bytes, reading.length, out, room);
  if (written < 0 || !reading.substituted)
    return written;
  std::u16string repair(out, size_t(written));
  return substitution_holds(name, repair.c_str()) ? written : -1;
}

int undo_into(const RecodeKind& kind, const char16_t* name, char16_t* out, int room) {
  unsigned char bytes[byte_capacity];
  switch (kind.form) {
    case recode_utf8_as:
    case recode_read_as: {
      NameReading reading;
      read_name_in(kind.read, name, &reading);
      return undo_reading(kind, name, reading, out, room);
    }
    case recode_raw: {
      if (!has_escape(name))
        return -1;
      const int count = name_bytes(name, length_of(name), bytes, byte_capacity);
      return count < 0 ? -1 : decode_in_page(kind.written, bytes, count, out, room);
    }
    default:
      return -1;
  }
}

// Two code pages of one script may hold the same letters, so that a name
// read in the wrong one holds nothing that the right one lacks; and a name
// of one page read in another can look as plausible as its repair. So a
// read-as repair must come out with no oddity, and either take the name's
// oddities away without reading much worse than the name, or read as a
// language clearly better than the name does.
bool is_plausible_read_as(const RecodeKind& kind, const char16_t* name, const char16_t* out) {
  if (!is_clean(out))
    return false;
  const Oddities oddities = oddities_of(out);
  if (oddities.all > oddities.of_alphabets)
    return false;
  Reading before;
  Reading after;
  read_text(name, &before);
  read_text(out, &after);
  const std::int32_t gain = best_cost(before) - best_cost(after);
  // The tables cannot tell how well a repair in Han or Hangul reads.
  const bool judged = after.foreign == 0;
  if (oddities.all > 0 &&
      !(judged && is_beyond_alphabets(after.best) && gain >= evidence_beyond_alphabets))
    return false;
  if (oddity_of(name) > 0)
    return !judged || gain >= -worse_than_name;
  return judged &&
         says_enough_or_reads_far_better(changed_word_letters(name, out),
                                         unchanged_word_letters(name, out), gain, evidence_told) &&
         keeps_letters_of(kind, before.letters, after.letters + syllable_characters(out)) &&
         gain >= evidence_told;
}

// Whether the kind would take a read-as repair once more ("─A─" by
// cp1252-read-as-cp437 is "ÄAÄ", and that again "ŽAŽ"): then neither reading
// stands out, and a repair that the next run would change again is none.
bool repairs_again(const RecodeKind& kind, const char16_t* repair) {
  char16_t again[unit_capacity];
  return undo_misreading(kind, repair, again, unit_capacity) &&
         is_plausible_read_as(kind, repair, again);
}

bool recode_layers(const RecodeKind& kind, const char16_t* name, char16_t* out, int capacity,
                   int layer) {
  if (!undo_misreading(kind, name, out, capacity))
    return false;
  if (kind.form == recode_read_as)
    return is_plausible_read_as(kind, name, out) && !repairs_again(kind, out);
  if (is_plausible_repair(name, out, kind.form == recode_raw))
    return true;
  if (kind.form != recode_utf8_as || layer + 1 >= layer_limit)
    return false;
  char16_t further[unit_capacity];
  return recode_layers(kind, out, further, unit_capacity, layer + 1);
}

}  // namespace

namespace {

bool ends_undone(const char16_t* name, int written, char16_t* out) {
  if (written < 0)
    return false;
  out[written] = 0;
  return !same(name, out);
}

}  // namespace

bool undo_misreading(const RecodeKind& kind, const char16_t* name, char16_t* out, int capacity) {
  return capacity > 1 && ends_undone(name, undo_into(kind, name, out, capacity - 1), out);
}

void read_name_in(std::int32_t page, const char16_t* name, NameReading* reading) {
  reading->length = 0;
  reading->substituted = false;
  reading->count = read_bytes_at_once(code_page_table(page), name, length_of(name), reading->bytes,
                                      byte_capacity, &reading->length, &reading->substituted);
}

bool undo_read_misreading(const RecodeKind& kind, const char16_t* name, const NameReading& reading,
                          char16_t* out, int capacity) {
  return capacity > 1 &&
         ends_undone(name, undo_reading(kind, name, reading, out, capacity - 1), out);
}

bool recode_name(const RecodeKind& kind, const char16_t* name, char16_t* out, int capacity) {
  return recode_layers(kind, name, out, capacity, 0);
}
