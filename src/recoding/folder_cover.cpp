#include "recoding/folder_cover.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "language/language_model.h"
#include "mapping/composition.h"
#include "recoding/byte_readings.h"
#include "recoding/char_classes.h"
#include "recoding/code_pages.h"
#include "recoding/evidence.h"
#include "recoding/folder_evidence.h"
#include "recoding/plausibility.h"
#include "recoding/recode_name.h"

namespace {

constexpr int repair_capacity = 512;
// Two kinds whose repairs of a name read within this much of each other read
// equally well.
constexpr std::int32_t equally_well = 2 * bits;
// Another kind's repair of a name that the chosen kind takes is as likely as
// the chosen one unless it reads this much worse, with the folder's odds
// weighed in: how a short name reads moves by a few bits from one repair to
// the next ("så vil man" and "sü vil man" read as well in Swedish and in
// Azerbaijani), and a name left alone, which detect lists, is better than
// one renamed wrong.
constexpr std::int32_t as_likely = 6 * bits;
// A decomposed name is as sure a case as bytes that undo into UTF-8.
constexpr std::int32_t composition_marks = 3 * utf8_marks_per_sequence;

bool is_touched(const char16_t* name) {
  for (; *name != 0; ++name) {
    if (*name >= 0x80)
      return true;
  }
  return false;
}

// What the cover learns of a text is kept from one name and folder to the
// next, by where the text hashes to. How a text reads (read_text), what its
// text says of a read-as repair (judge_read_as_text) and a name's oddity
// (oddity_of) take every ASCII digit alike, so that texts that differ only
// in their digits share it: the key is the text with each digit taken as
// "0", and the names of a folder of numbered files ("Ærø 12145.jpg",
// "Ærø 12146.jpg") and their repairs are read and judged once.
constexpr std::size_t remembered_texts = 2048;

// The text's key, in key, and where it hashes to.
std::size_t slot_of_text(const char16_t* text, std::u16string* key) {
  key->clear();
  std::uint32_t hash = 2166136261u;
  for (const char16_t* unit = text; *unit != 0; ++unit) {
    const char16_t taken = *unit >= u'0' && *unit <= u'9' ? u'0' : *unit;
    key->push_back(taken);
    hash = (hash ^ taken) * 16777619u;
  }
  return hash % remembered_texts;
}

template <typename Value>
struct RememberedText {
  std::u16string key;
  Value value;
};

// What compute works out for the text, kept in its slot for the next text
// with the same key.
template <typename Value, typename Compute>
const Value& remembered(std::vector<RememberedText<Value>>& slots, const char16_t* text,
                        Compute compute) {
  thread_local std::u16string key;
  RememberedText<Value>& slot = slots[slot_of_text(text, &key)];
  if (slot.key.empty() || slot.key != key) {
    compute(text, &slot.value);
    slot.key = key;
  }
  return slot.value;
}

const ReadLanguages& languages_of(const char16_t* text) {
  static std::vector<RememberedText<ReadLanguages>> slots(remembered_texts);
  return remembered(slots, text, [](const char16_t* read, ReadLanguages* languages) {
    Reading reading;
    read_text(read, &reading);
    read_languages(reading, languages);
  });
}

// Readings of the repairs of one name: the kinds that undo it often agree.
// They keep their room from one name to the next. With the shortcuts, each
// text's reading is looked up among the ones kept (languages_of) instead.
struct RepairReadings {
  std::vector<std::u16string> repairs;
  std::vector<ReadLanguages> readings;
  std::size_t count = 0;
  bool shortcuts = true;

  const ReadLanguages& of(const char16_t* repair) {
    if (shortcuts)
      return languages_of(repair);
    for (std::size_t i = 0; i < count; ++i) {
      if (repairs[i] == repair)
        return readings[i];
    }
    if (count == repairs.size()) {
      repairs.emplace_back();
      readings.emplace_back();
    }
    Reading reading;
    read_text(repair, &reading);
    repairs[count] = repair;
    read_languages(reading, &readings[count]);
    return readings[count++];
  }
};

void compose(std::u16string* text) {
  // Only a mark, or a Hangul vowel or final, composes with what stands
  // before it.
  bool any_mark = false;
  for (const char16_t unit : *text) {
    any_mark = any_mark || (unit >= 0x1100 && unit <= 0x11FF) ||
               (unit >= 0x300 && kind_in(traits_of(unit)) == kind_mark);
  }
  if (!any_mark)
    return;
  char16_t composed[repair_capacity];
  if (text->size() + 1 > std::size_t(repair_capacity))
    return;
  std::copy(text->begin(), text->end(), composed);
  composed[text->size()] = 0;
  if (compose_name(composed))
    *text = composed;
}

struct Weighing {
  const std::vector<RecodeKind>& kinds;
  // The first candidate_count are the folder's; those after them are rooms
  // left from an earlier folder, whose texts keep their storage.
  std::vector<RepairCandidate> candidates;
  int candidate_count = 0;
  // For each kind, its candidates; for each name, its first candidate and
  // how many it has (a name's candidates are consecutive).
  std::vector<std::vector<int>> by_kind;
  std::vector<int> first_of_name;
  std::vector<int> count_of_name;
  std::vector<bool> open;
  std::vector<bool> touched;
  // Whether the kinds that cannot repair a name are told from its bytes and
  // left out, and what one kind learns of a name kept for the others: the
  // product's way. Without, every kind is undone on every name as it comes.
  bool shortcuts = true;
};

// How much likelier one kind of misreading is than another, before any name
// is read: UTF-8 read in the commonest Windows and DOS pages, and raw bytes
// of them, are the commonest; read-as confusions rarer, the East Asian
// ones rarest.
std::int32_t kind_prior(const RecodeKind& kind) {
  constexpr std::int32_t commonest[] = {1252, 28591, 1250, 1251, 1253, 1254,
                                        1257, 437,   850,  852,  866};
  const auto is_commonest = [&](std::int32_t page) {
    return std::find(std::begin(commonest), std::end(commonest), page) != std::end(commonest);
  };
  switch (kind.form) {
    case recode_utf8_as:
      return is_commonest(kind.read) ? 0 : -2 * bits;
    case recode_raw:
      return is_commonest(kind.written) ? 0 : -2 * bits;
    case recode_read_as:
      return is_double_byte(kind.written) ? -5 * bits : -3 * bits;
    default:
      return 0;
  }
}

// The bytes that the units beyond ASCII of a name stand for in a page that
// it may have been read in: one string of them (most names), none, or
// several (a unit that stands for more than one byte, or for one that a
// converter could not read), where only the undoing tells.
constexpr int checked_units = 128;

struct PageBytes {
  // 0 until the page's bytes are known.
  std::int32_t page = 0;
  ReadingCount count;
  int length;
  // Whether UTF-8 read in the page undoes the name plausibly (recode_name of
  // its utf8-as kind), which the utf8-as kind and every read-as kind read in
  // the page ask: -1 until one of them has.
  std::int8_t utf8_repairs;
  unsigned char bytes[2 * checked_units];
  // The bytes of the whole name that the read-as kinds read in the page undo,
  // once one of them has asked.
  bool whole_read;
  NameReading whole;
};

constexpr std::size_t page_count = std::size(recoding_code_pages);

constexpr std::int32_t largest_recoding_page = [] {
  std::int32_t largest = 0;
  for (const std::int32_t known : recoding_code_pages)
    largest = std::max(largest, known);
  return largest;
}();

// The place of each code page among the recoding pages, by its number.
constexpr auto page_slots = [] {
  std::array<std::uint8_t, largest_recoding_page + 1> built{};
  for (std::size_t i = 0; i < page_count; ++i)
    built[std::size_t(recoding_code_pages[i])] = std::uint8_t(i);
  return built;
}();

std::size_t slot_of(std::int32_t page) {
  return page_slots[std::size_t(page)];
}

// The table of the page in the slot, looked up once.
const CodePageTable& table_in_slot(std::size_t slot) {
  static const CodePageTable* tables[page_count] = {};
  if (tables[slot] == nullptr)
    tables[slot] = &code_page_table(recoding_code_pages[slot]);
  return *tables[slot];
}

struct NameBytes {
  const char16_t* text = nullptr;
  char16_t units[checked_units];
  int count = 0;
  bool too_long = false;
  // Whether the name holds a unit that stands for a raw byte, which only the
  // raw kinds undo, and which they need; and one beyond ASCII that a
  // converter puts for a byte it could not read.
  bool raw_bytes = false;
  bool substitutes = false;
  // The ASCII units that the name holds, and what stands around each unit
  // beyond ASCII (around_of).
  std::uint64_t ascii[2] = {};
  std::uint8_t around[checked_units];
  bool shortcuts = true;
  // With the shortcuts, a bit for each page (by its place) that shows no
  // byte as the first of the name's units that it does not show as one
  // byte alone: the name has no bytes in it (as find_bytes_in finds).
  std::uint64_t no_bytes = 0;
  PageBytes pages[page_count];
  // The places of the pages whose bytes are known, in the order asked.
  std::vector<std::size_t> known;
};

bool is_raw_byte(char16_t unit) {
  return unit >= 0xDC80 && unit <= 0xDCFF;
}

bool is_ascii_letter(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

Neighbour neighbour_of(const char16_t* unit) {
  if (*unit >= 0x80)
    return Neighbour::unknown;
  if (*unit >= u'a' && *unit <= u'z')
    return Neighbour::small_letter;
  return *unit >= u'A' && *unit <= u'Z' ? Neighbour::capital_letter : Neighbour::other;
}

// The neighbours of a character as one number, for a bit each.
int around_of(Neighbour before, Neighbour after) {
  return int(before) * neighbour_kinds + int(after);
}
constexpr int anything_around = neighbour_kinds * neighbour_kinds - 1;
// The ASCII letters, a bit each, as NameBytes::ascii holds units.
constexpr std::uint64_t letter_bits[2] = {
    0, (std::uint64_t(0x3FFFFFF) << ('A' - 64)) | (std::uint64_t(0x3FFFFFF) << ('a' - 64))};

static_assert(page_count <= 64);

// For a unit beyond ASCII, a bit for each page (by its place) that shows no
// byte as it, and one for each where it stands for several bytes, or is a
// substitute that the page cannot write: what find_bytes_in makes of it.
// Found on first sight of the unit, by where it hashes to.
struct UnitPages {
  char16_t unit = 0;
  std::uint64_t none = 0;
  std::uint64_t several = 0;
};

const UnitPages& pages_of_unit(char16_t unit) {
  constexpr std::size_t remembered_units = 1024;
  static std::vector<UnitPages> units(remembered_units);
  UnitPages& pages = units[unit % remembered_units];
  if (pages.unit == unit)
    return pages;
  pages.unit = unit;
  pages.none = pages.several = 0;
  for (std::size_t slot = 0; slot < page_count; ++slot) {
    const CodePageTable& table = table_in_slot(slot);
    const std::uint16_t choice = only_bytes_shown_as(table, unit);
    if (choice == 0)
      pages.none |= std::uint64_t(1) << slot;
    else if (choice == shown_as_several || (is_substitute(unit) && !table_encodes(table, unit)))
      pages.several |= std::uint64_t(1) << slot;
  }
  return pages;
}

void collect_units(const char16_t* name, bool shortcuts, NameBytes* bytes) {
  bytes->text = name;
  bytes->count = 0;
  bytes->too_long = false;
  bytes->raw_bytes = false;
  bytes->substitutes = false;
  bytes->ascii[0] = bytes->ascii[1] = 0;
  bytes->shortcuts = shortcuts;
  for (const std::size_t slot : bytes->known)
    bytes->pages[slot].page = 0;
  bytes->known.clear();
  bytes->no_bytes = 0;
  std::uint64_t undecided = ~std::uint64_t(0);
  for (const char16_t* unit = name; *unit != 0; ++unit) {
    if (*unit < 0x80) {
      bytes->ascii[*unit / 64] |= std::uint64_t(1) << (*unit % 64);
      continue;
    }
    bytes->raw_bytes = bytes->raw_bytes || is_raw_byte(*unit);
    bytes->substitutes = bytes->substitutes || is_substitute(*unit);
    if (bytes->too_long)
      continue;
    if (bytes->count == checked_units) {
      bytes->too_long = true;
      continue;
    }
    bytes->around[bytes->count] =
        std::uint8_t(around_of(unit > name ? neighbour_of(unit - 1) : Neighbour::other,
                               unit[1] != 0 ? neighbour_of(unit + 1) : Neighbour::other));
    bytes->units[bytes->count++] = *unit;
    if (shortcuts && undecided != 0) {
      const UnitPages& pages = pages_of_unit(*unit);
      bytes->no_bytes |= undecided & pages.none;
      undecided &= ~(pages.none | pages.several);
    }
  }
}

PageBytes& find_bytes_in(std::int32_t page, std::size_t slot, NameBytes* name) {
  PageBytes& bytes = name->pages[slot];
  name->known.push_back(slot);
  bytes.page = page;
  bytes.count = ReadingCount::one;
  bytes.length = 0;
  bytes.utf8_repairs = -1;
  bytes.whole_read = false;
  const CodePageTable& table = table_in_slot(slot);
  for (int i = 0; i < name->count && bytes.count == ReadingCount::one; ++i) {
    const std::uint16_t choice = only_bytes_shown_as(table, name->units[i]);
    if (choice == 0) {
      bytes.count = ReadingCount::none;
    } else if (choice == shown_as_several ||
               (is_substitute(name->units[i]) && !table_encodes(table, name->units[i]))) {
      bytes.count = ReadingCount::several;
    } else {
      if (choice >= 0x200)
        bytes.bytes[bytes.length++] = std::uint8_t(choice >> 8);
      bytes.bytes[bytes.length++] = std::uint8_t(choice & 0xFF);
    }
  }
  return bytes;
}

inline PageBytes& bytes_in(std::int32_t page, NameBytes* name) {
  const std::size_t slot = slot_of(page);
  PageBytes& bytes = name->pages[slot];
  return bytes.page == page ? bytes : find_bytes_in(page, slot, name);
}

// The name's whole reading in the page that a read-as kind read it in, which
// the kinds read in that page share; null where it is not kept.
const NameReading* whole_reading_in(const RecodeKind& kind, NameBytes* name) {
  if (kind.form != recode_read_as || !name->shortcuts || name->too_long)
    return nullptr;
  PageBytes& bytes = bytes_in(kind.read, name);
  if (!bytes.whole_read) {
    read_name_in(kind.read, name->text, &bytes.whole);
    bytes.whole_read = true;
  }
  return &bytes.whole;
}

// Whether the bytes are ASCII or lead bytes each followed by as many
// continuation bytes as it calls for: those of a name's units beyond ASCII
// must be, for the name to undo into UTF-8. (A double-byte page shows a
// lead byte and an ASCII byte after it as one character: "ネ" is 83 6C.)
bool is_utf8_shaped(const unsigned char* bytes, int length) {
  for (int i = 0; i < length;) {
    const unsigned char lead = bytes[i];
    const int extra = lead < 0x80                    ? 0
                      : lead >= 0xC2 && lead <= 0xDF ? 1
                      : lead >= 0xE0 && lead <= 0xEF ? 2
                      : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                     : -1;
    if (extra < 0 || (extra > 0 && i + extra >= length))
      return false;
    for (int k = 1; k <= extra; ++k) {
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
        return false;
    }
    i += extra + 1;
  }
  return true;
}

// Whether every unit of the name beyond ASCII stands for a byte that is not
// UTF-8 (Linux keeps such bytes as they were): no character of the name was
// ever read in a code page, so only a raw kind explains it. A page's
// undefined byte kept raw shows among the characters that were read.
bool is_only_raw_bytes(const NameBytes& name) {
  return name.count > 0 && std::all_of(name.units, name.units + name.count, is_raw_byte);
}

// Whether the name's bytes in the page it was read in are UTF-8 beyond
// ASCII that undoes into a plausible name: then UTF-8 read in that page
// explains the name, and no read-as kind from another page is tried on it.
// Text in a legacy page hardly ever makes valid UTF-8 by chance, and a
// read-as repair of it is itself UTF-8 misread ("Ã¨" would become "√®",
// UTF-8 "è" read as MacRoman).
bool is_utf8_read_in(std::int32_t read_page, const NameBytes* name, PageBytes& bytes) {
  if (is_double_byte(read_page) ||
      std::none_of(bytes.bytes, bytes.bytes + bytes.length,
                   [](unsigned char byte) { return byte >= 0x80; }) ||
      !is_utf8_shaped(bytes.bytes, bytes.length))
    return false;
  if (bytes.utf8_repairs < 0 || !name->shortcuts) {
    RecodeKind utf8_as;
    utf8_as.form = recode_utf8_as;
    utf8_as.written = recode_utf8_page;
    utf8_as.read = read_page;
    char16_t repair[repair_capacity];
    bytes.utf8_repairs = recode_name(utf8_as, name->text, repair, repair_capacity) ? 1 : 0;
  }
  return bytes.utf8_repairs == 1;
}

// What a read-as kind whose written page is single-byte makes of a name's
// bytes: each byte reads alone as one character, whichever bytes the name's
// other units stand for, so that a byte that the page leaves undefined, or
// reads as a character that refuses a repair (spoils_between), refuses the
// kind's repair of every name whose bytes in the read page hold it. Where
// the read page is single-byte too, each unit is one byte, and where the
// kind keeps the name's ASCII units as they are, they stand around the
// repaired characters as they stand in the name. Not for CP1258, whose
// repairs are composed.
struct ReadAsBytes {
  bool known = false;
  bool single_byte_written = false;
  // An East Asian written page (first_character_refuses).
  bool double_byte_written = false;
  bool single_byte_pages = false;
  // By byte, a bit for each pair of neighbours (around_of) between which it
  // refuses a repair; every bit for an undefined byte.
  std::uint16_t spoils[256] = {};
  // The ASCII units that the read page shows as their own byte alone, which
  // the written page reads as themselves.
  std::uint64_t ascii_kept[2] = {};
};

void set_bit_of(std::uint64_t* bits, int index) {
  bits[index / 64] |= std::uint64_t(1) << (index % 64);
}

void find_kept_ascii(const CodePageTable& read, const CodePageTable& written, ReadAsBytes* bytes) {
  for (int unit = 1; unit < 0x80; ++unit) {
    if (only_bytes_shown_as(read, char16_t(unit)) == 0x100 + unit &&
        written.pair_block[unit] == 0 && !is_set(written.undefined, unit) &&
        written.single[unit] == unit)
      set_bit_of(bytes->ascii_kept, unit);
  }
}

// By byte of a single-byte page, a bit for each pair of neighbours between
// which the character it reads as refuses a repair; every bit for an
// undefined byte. Built on first use for each page, which kinds share.
const std::array<std::uint16_t, 256>& spoils_in(std::int32_t page) {
  static std::array<std::uint16_t, 256> pages[page_count];
  static bool built[page_count] = {};
  const std::size_t slot = slot_of(page);
  std::array<std::uint16_t, 256>& spoils = pages[slot];
  if (built[slot])
    return spoils;
  built[slot] = true;
  const CodePageTable& table = table_in_slot(slot);
  for (int byte = 0; byte < 256; ++byte) {
    for (int before = 0; before < neighbour_kinds; ++before) {
      for (int after = 0; after < neighbour_kinds; ++after) {
        if (is_set(table.undefined, byte) ||
            spoils_between(Neighbour(before), table.single[byte], Neighbour(after)))
          spoils[std::size_t(byte)] |=
              std::uint16_t(1 << around_of(Neighbour(before), Neighbour(after)));
      }
    }
  }
  return spoils;
}

// By the kind's place among the cover's kinds, built on first use.
const ReadAsBytes& read_as_bytes_of(int index, const RecodeKind& kind) {
  static std::vector<ReadAsBytes> kinds(cover_kinds().size());
  ReadAsBytes& bytes = kinds[std::size_t(index)];
  if (bytes.known)
    return bytes;
  bytes.known = true;
  bytes.double_byte_written = is_double_byte(kind.written);
  bytes.single_byte_written = !bytes.double_byte_written && kind.written != 1258;
  if (!bytes.single_byte_written && !bytes.double_byte_written)
    return bytes;
  const CodePageTable& written = code_page_table(kind.written);
  if (bytes.single_byte_written)
    std::copy(std::begin(spoils_in(kind.written)), std::end(spoils_in(kind.written)), bytes.spoils);
  bytes.single_byte_pages = !is_double_byte(kind.read);
  if (bytes.single_byte_pages)
    find_kept_ascii(code_page_table(kind.read), written, &bytes);
  return bytes;
}

// Whether every ASCII unit of the name is one that the kind keeps.
bool keeps_ascii_of(const ReadAsBytes& kind, const NameBytes& name) {
  return kind.single_byte_pages && (name.ascii[0] & ~kind.ascii_kept[0]) == 0 &&
         (name.ascii[1] & ~kind.ascii_kept[1]) == 0;
}

// The neighbour of a repaired character beyond ASCII that the unit at the
// place stands for in the repair: the end of the name, an ASCII unit that
// the kind keeps, or one beyond ASCII, which may become anything.
Neighbour neighbour_at(const char16_t* unit) {
  return *unit == 0 ? Neighbour::other : neighbour_of(unit);
}

// An East Asian written page reads a lead byte with the byte after it. Where
// the read page is single-byte and the kind keeps the name's ASCII units,
// every byte before the first unit beyond ASCII is ASCII and reads alone, so
// that the repair's first character beyond ASCII is told from the name's
// bytes: its first byte's own where that byte leads no pair, else the pair of
// it and the byte after (an ASCII unit's, or the next unit's). Whether the
// undoing fails there (an undefined byte or pair, a lead byte that ends the
// name), or that character refuses the repair between the units around it.
bool first_character_refuses(const ReadAsBytes& kind, const NameBytes& name, const PageBytes& bytes,
                             const CodePageTable& written) {
  if (!keeps_ascii_of(kind, name) || bytes.length != name.count || bytes.length == 0)
    return false;
  const char16_t* first = name.text;
  while (*first < 0x80)
    ++first;
  const Neighbour before = first > name.text ? neighbour_of(first - 1) : Neighbour::other;
  const unsigned char lead = bytes.bytes[0];
  const std::uint8_t block = written.pair_block[lead];
  if (block == 0) {
    return is_set(written.undefined, lead) ||
           spoils_between(before, written.single[lead], neighbour_at(first + 1));
  }
  if (first[1] == 0)
    return true;
  const unsigned char trail =
      first[1] < 0x80 ? static_cast<unsigned char>(first[1]) : bytes.bytes[1];
  const char16_t pair = written.pair_blocks[block][trail];
  return pair == 0 || spoils_between(before, pair, neighbour_at(first + 2));
}

// Whether the name's bytes in the read page refuse the kind's repair, told
// from them alone. A substitute may stand for other bytes than its own where
// the readings are several: names with one are left to the undoing.
bool refuses_repair(const ReadAsBytes& kind, std::int32_t written_page, const NameBytes& name,
                    const PageBytes& bytes) {
  if (name.substitutes)
    return false;
  if (kind.double_byte_written)
    return first_character_refuses(kind, name, bytes, code_page_table(written_page));
  if (!kind.single_byte_written)
    return false;
  const bool around_known = keeps_ascii_of(kind, name) && bytes.length == name.count;
  for (int i = 0; i < bytes.length; ++i) {
    const int around = around_known ? name.around[i] : anything_around;
    if ((kind.spoils[bytes.bytes[i]] >> around & 1) != 0)
      return true;
  }
  return false;
}

// Whether the page shows each ASCII letter as its own byte alone, by the
// page's place among the recoding pages, found on first use.
bool shows_letters_as_themselves(std::int32_t page) {
  static std::int8_t pages[page_count] = {};
  std::int8_t& shows = pages[slot_of(page)];
  if (shows == 0) {
    const CodePageTable& table = code_page_table(page);
    shows = 1;
    for (char16_t letter = u'A'; letter <= u'z'; ++letter) {
      if (is_ascii_letter(letter) && only_bytes_shown_as(table, letter) != 0x100 + letter)
        shows = -1;
    }
  }
  return shows == 1;
}

// Whether the kind cannot undo a name of letters and units beyond ASCII at
// all, told from its bytes: a raw kind needs a raw byte; a unit that the
// read page shows no byte as leaves no reading; the bytes of a UTF-8 name
// with its ASCII letters taken out are still UTF-8; and a read-as kind may
// refuse the repair of the bytes (refuses_repair).
bool cannot_undo(const RecodeKind& kind, int index, NameBytes* name) {
  if (kind.form == recode_raw)
    return !name->raw_bytes;
  if ((kind.form != recode_utf8_as && kind.form != recode_read_as) || name->too_long ||
      name->count == 0)
    return false;
  const PageBytes& bytes = bytes_in(kind.read, name);
  if (bytes.count == ReadingCount::none)
    return true;
  if (bytes.count != ReadingCount::one)
    return false;
  if (kind.form == recode_utf8_as)
    return shows_letters_as_themselves(kind.read) && (name->ascii[0] & ~letter_bits[0]) == 0 &&
           (name->ascii[1] & ~letter_bits[1]) == 0 && !is_utf8_shaped(bytes.bytes, bytes.length);
  return refuses_repair(read_as_bytes_of(index, kind), kind.written, *name, bytes);
}

// Whether undoing the kind could change the name, told cheaply from its
// bytes in the page it was read in: a utf8-as name's bytes beyond ASCII
// must be UTF-8, a read-as one must hold a byte that the written page reads
// otherwise.
bool may_change(const RecodeKind& kind, int index, NameBytes* name) {
  if (kind.form == recode_raw && name->shortcuts)
    return name->raw_bytes;
  if ((kind.form != recode_utf8_as && kind.form != recode_read_as) || name->too_long)
    return true;
  if (is_only_raw_bytes(*name) ||
      (name->shortcuts && (name->no_bytes >> slot_of(kind.read) & 1) != 0))
    return false;
  PageBytes& bytes = bytes_in(kind.read, name);
  if (bytes.count != ReadingCount::one)
    return bytes.count == ReadingCount::several;
  if (kind.form == recode_utf8_as)
    return bytes.length > 0 && is_utf8_shaped(bytes.bytes, bytes.length);
  if ((name->shortcuts &&
       refuses_repair(read_as_bytes_of(index, kind), kind.written, *name, bytes)) ||
      is_utf8_read_in(kind.read, name, bytes))
    return false;
  const CodePageTable& read = code_page_table(kind.read);
  const CodePageTable& written = code_page_table(kind.written);
  for (int i = 0; i < bytes.length; ++i) {
    const unsigned char byte = bytes.bytes[i];
    if (byte >= 0x80 && (written.pair_block[byte] != 0 || read.pair_block[byte] != 0 ||
                         written.single[byte] != read.single[byte]))
      return true;
  }
  return false;
}

// Whether a read-as kind turns the name into a text that mixes scripts
// within a word, or holds a character that no name holds, which no read-as
// candidate may: told from the name's bytes, without undoing it, where each
// unit beyond ASCII is one byte of a single-byte written page.
// The text that is_plainly_wrong looks at, in repair (repair_capacity
// units); false where it looks at none.
bool plainly_wrong_repair(const RecodeKind& kind, const char16_t* name, NameBytes& bytes,
                          char16_t* repair) {
  if (kind.form != recode_read_as || is_double_byte(kind.written) || bytes.too_long)
    return false;
  const PageBytes& own = bytes_in(kind.read, &bytes);
  if (own.count != ReadingCount::one || own.length != bytes.count)
    return false;
  const CodePageTable& written = code_page_table(kind.written);
  int at = 0;
  int beyond = 0;
  for (; name[at] != 0 && at < repair_capacity - 1; ++at)
    repair[at] = name[at] < 0x80 ? name[at] : written.single[own.bytes[beyond++]];
  repair[at] = 0;
  return name[at] == 0;
}

bool is_plainly_wrong(const RecodeKind& kind, const char16_t* name, NameBytes& bytes) {
  char16_t repair[repair_capacity];
  return plainly_wrong_repair(kind, name, bytes, repair) && mixes_scripts(repair);
}

// The name's oddity (oddity_of), which takes every ASCII digit alike too.
int oddity_of_name(const char16_t* name, bool shortcuts) {
  if (!shortcuts)
    return oddity_of(name);
  static std::vector<RememberedText<int>> slots(remembered_texts);
  return remembered(slots, name,
                    [](const char16_t* text, int* oddity) { *oddity = oddity_of(text); });
}

ReadAsText judged_text(const char16_t* repair) {
  static std::vector<RememberedText<ReadAsText>> slots(remembered_texts);
  return remembered(slots, repair, [](const char16_t* text, ReadAsText* judged) {
    *judged = judge_read_as_text(text);
  });
}

bool same_text(const char16_t* a, const char16_t* b) {
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// A read-as kind the quick way: undone from the name's bytes in its read
// page, which the kinds of that page share, its repair's text judged once for
// all the kinds that undo the name alike, and the names that differ from it
// only in their digits (judged_text). As undo_for_candidate after
// is_plainly_wrong: where the text that is_plainly_wrong looks at is the
// repair, the judging of the repair tells what it would.
bool undo_read_as(const RecodeKind& kind, int index, const char16_t* name, int name_oddity,
                  const NameReading& reading, NameBytes* bytes, RepairCandidate* candidate) {
  char16_t repair[repair_capacity];
  if (!undo_read_misreading(kind, name, reading, repair, repair_capacity))
    return false;
  char16_t plain[repair_capacity];
  if (!keeps_ascii_of(read_as_bytes_of(index, kind), *bytes) &&
      plainly_wrong_repair(kind, name, *bytes, plain) && !same_text(plain, repair) &&
      mixes_scripts(plain))
    return false;
  return take_read_as_repair(kind, name_oddity, repair, judged_text(repair), candidate);
}

constexpr std::size_t no_page = std::size_t(-1);

// For a utf8-as kind whose page gives the name one string of bytes, that
// string's place among the name's pages whose strings are equal (the first
// of them); no_page for another kind.
std::size_t same_bytes_as(const RecodeKind& kind, NameBytes& name) {
  if (kind.form != recode_utf8_as || name.too_long)
    return no_page;
  const PageBytes& own = bytes_in(kind.read, &name);
  if (own.count != ReadingCount::one)
    return no_page;
  for (std::size_t i = 0; i < name.known.size(); ++i) {
    const PageBytes& other = name.pages[name.known[i]];
    if (other.count == ReadingCount::one && other.length == own.length &&
        std::equal(own.bytes, own.bytes + own.length, other.bytes))
      return i;
  }
  return no_page;
}

// Whether the kind undoes the first layer of a repair once more: the same
// bytes undo into the same first layer in each page, but a name broken
// twice reads its second layer in its own page ("BoliviÄ‚Â«" is "Bolivië"
// by utf8-as-cp1250 twice, "BoliviĂ«" by utf8-as-cp1252 once).
bool undoes_again(const RecodeKind& kind, const std::u16string& first_layer) {
  std::u16string next;
  return is_touched(first_layer.c_str()) && next_layer(kind, first_layer, &next);
}

// The same where the kind that gave the name the same bytes did not undo it:
// its first layer may not be plausible ("aixĂ˛" by utf8-as-cp1252), while
// the second that this kind's page reads is ("això" by utf8-as-cp1250 twice).
bool undoes_its_undoing_again(const RecodeKind& kind, const char16_t* name) {
  char16_t first_layer[repair_capacity];
  return undo_misreading(kind, name, first_layer, repair_capacity) &&
         undoes_again(kind, first_layer);
}

// A utf8-as candidate is marked where recode_name undid the name: what
// is_utf8_read_in asks of the page.
void note_utf8_repair(const RecodeKind& kind, bool repaired, NameBytes* name) {
  if (kind.form == recode_utf8_as && !name->too_long)
    bytes_in(kind.read, name).utf8_repairs = repaired ? 1 : 0;
}

// The name as it stands, read once its first candidate is found.
struct NameReadings {
  bool read = false;
  ReadLanguages languages;
};

// Adds the candidate to the kind's candidates, swapping it with a room left
// from an earlier folder, so that the texts of both keep their storage.
void keep_candidate(Weighing* weighing, RepairCandidate* candidate) {
  const int index = weighing->candidate_count++;
  weighing->by_kind[std::size_t(candidate->kind)].push_back(index);
  if (index < int(weighing->candidates.size()))
    std::swap(weighing->candidates[std::size_t(index)], *candidate);
  else
    weighing->candidates.push_back(std::move(*candidate));
}

// Reads the candidate's repair and adds it to the kind's candidates.
void add_candidate(const char16_t* name, RepairCandidate& candidate, Weighing* weighing,
                   NameReadings* name_reading, RepairReadings* readings) {
  if (!name_reading->read) {
    name_reading->languages = readings->of(name);
    name_reading->read = true;
  }
  read_candidate(name_reading->languages, readings->of(candidate.repair.c_str()), &candidate);
  read_candidate_words(name, &candidate);
  if (candidate.kind != int(weighing->kinds.size()) - 1)
    candidate.prior = kind_prior(weighing->kinds[std::size_t(candidate.kind)]);
  keep_candidate(weighing, &candidate);
}

// Makes the candidate a new one of the name and kind that keeps the room of
// its texts: most kinds undone on a name leave it out, and their texts then
// take no room of their own.
void renew_candidate(RepairCandidate* candidate, int name, int kind) {
  std::u16string repair = std::move(candidate->repair);
  std::u16string first_layer = std::move(candidate->first_layer);
  *candidate = RepairCandidate{};
  repair.clear();
  first_layer.clear();
  candidate->repair = std::move(repair);
  candidate->first_layer = std::move(first_layer);
  candidate->name = name;
  candidate->kind = kind;
}

void add_candidates(const char16_t* name, int index, Weighing* weighing) {
  NameReadings name_reading;
  int oddity = -1;
  static NameBytes bytes;
  collect_units(name, weighing->shortcuts, &bytes);
  static RepairReadings readings;
  readings.count = 0;
  readings.shortcuts = weighing->shortcuts;
  const int compose_kind = int(weighing->kinds.size()) - 1;
  weighing->first_of_name[std::size_t(index)] = weighing->candidate_count;
  // utf8-as kinds whose pages give the name the same bytes undo it alike.
  static std::vector<std::pair<std::size_t, int>> undone_bytes;
  undone_bytes.clear();
  static RepairCandidate candidate;
  for (int kind = 0; kind < int(weighing->kinds.size()); ++kind) {
    const RecodeKind& recode_kind = weighing->kinds[std::size_t(kind)];
    if (kind != compose_kind && !may_change(recode_kind, kind, &bytes))
      continue;
    renew_candidate(&candidate, index, kind);
    const NameReading* reading = whole_reading_in(recode_kind, &bytes);
    if (reading != nullptr) {
      if (!undo_read_as(recode_kind, kind, name,
                        oddity < 0 ? (oddity = oddity_of_name(name, weighing->shortcuts)) : oddity,
                        *reading, &bytes, &candidate))
        continue;
      add_candidate(name, candidate, weighing, &name_reading, &readings);
      continue;
    }
    if (is_plainly_wrong(recode_kind, name, bytes))
      continue;
    const std::size_t page = same_bytes_as(recode_kind, bytes);
    const auto alike =
        std::find_if(undone_bytes.begin(), undone_bytes.end(),
                     [&](const std::pair<std::size_t, int>& done) { return done.first == page; });
    // Where the kind cannot undo the name once more, the kind before gave
    // its verdict: no repair, or the same first layer as its own.
    const bool undone_alike =
        page != no_page && alike != undone_bytes.end() &&
        !(alike->second < 0
              ? undoes_its_undoing_again(recode_kind, name)
              : undoes_again(recode_kind,
                             weighing->candidates[std::size_t(alike->second)].first_layer));
    if (undone_alike && alike->second < 0)
      continue;
    if (undone_alike) {
      candidate = weighing->candidates[std::size_t(alike->second)];
      candidate.kind = kind;
      candidate.marks = candidate.marked ? utf8_marks_of_layer(candidate.first_layer) : 0;
      candidate.prior = kind_prior(recode_kind);
      keep_candidate(weighing, &candidate);
      continue;
    }
    if (kind == compose_kind) {
      candidate.repair = name;
      compose(&candidate.repair);
      if (candidate.repair == name)
        continue;
      candidate.first_layer = candidate.repair;
      candidate.marked = true;
      candidate.marks = composition_marks;
      candidate.form = recode_compose;
    } else if (!undo_for_candidate(
                   recode_kind, name,
                   oddity < 0 ? (oddity = oddity_of_name(name, weighing->shortcuts)) : oddity,
                   &candidate)) {
      note_utf8_repair(recode_kind, false, &bytes);
      if (page != no_page)
        undone_bytes.push_back({page, -1});
      continue;
    } else {
      note_utf8_repair(recode_kind, candidate.marked, &bytes);
      compose(&candidate.repair);
    }
    if (page != no_page && candidate.repair == candidate.first_layer)
      undone_bytes.push_back({page, weighing->candidate_count});
    add_candidate(name, candidate, weighing, &name_reading, &readings);
  }
  weighing->count_of_name[std::size_t(index)] =
      weighing->candidate_count - weighing->first_of_name[std::size_t(index)];
}

// What one kind's folder evidence makes of the names still open: their
// language, the share of them it repairs, how much it supports the folder,
// and the candidates it takes.
struct KindWeight {
  int kind = -1;
  int language = 0;
  double share = 0;
  double support = 0;
  std::vector<int> taken;
  // The odds of the share of the open names that the kind reads best of all
  // kinds: where every kind reads every name (raw bytes), what tells them
  // apart.
  std::int32_t odds_of_names_won = 0;
};

// Where every kind is weighed, more of them can happen to read a correct
// name better: a name that a kind repairs on its own, without the marks of
// its misreading, needs this much more evidence than with one kind given.
constexpr std::int32_t among_every_kind = 4 * bits;

bool passes_alone_among_kinds(const RepairCandidate& candidate) {
  // A copy that keeps the room of its texts from one call to the next.
  static RepairCandidate stricter;
  stricter = candidate;
  stricter.name_cost += candidate.prior - (candidate.marked ? 0 : among_every_kind);
  // The oddities of a read-as name, which a letter that one language lacks
  // makes too ("Hînceşti"), must come with a repair that reads better.
  if (candidate.marked && candidate.form == recode_read_as && candidate.judged &&
      best_evidence(stricter) < evidence_alone)
    return false;
  return passes_alone(stricter);
}

// What weigh_kind gathers of one kind, kept from one kind to the next.
struct KindScratch {
  std::vector<const RepairCandidate*> open_candidates;
  std::vector<int> indexes;
  std::vector<std::int32_t> evidence;
  // For each kind, its folder language and how many open candidates it was
  // found from, with the shortcuts: names only close, so that as many are
  // the same ones.
  std::vector<int> language_of_kind;
  std::vector<std::size_t> language_from;
};

KindWeight weigh_kind(const Weighing& weighing, int kind, int open_touched, KindScratch* scratch) {
  KindWeight weight;
  weight.kind = kind;
  std::vector<const RepairCandidate*>& open_candidates = scratch->open_candidates;
  std::vector<int>& indexes = scratch->indexes;
  open_candidates.clear();
  indexes.clear();
  for (const int index : weighing.by_kind[std::size_t(kind)]) {
    const RepairCandidate& candidate = weighing.candidates[std::size_t(index)];
    if (weighing.open[std::size_t(candidate.name)]) {
      open_candidates.push_back(&candidate);
      indexes.push_back(index);
    }
  }
  if (open_candidates.empty())
    return weight;
  const std::size_t k = std::size_t(kind);
  if (!weighing.shortcuts || scratch->language_from[k] != open_candidates.size()) {
    scratch->language_of_kind[k] = folder_language(open_candidates);
    scratch->language_from[k] = open_candidates.size();
  }
  weight.language = scratch->language_of_kind[k];
  std::vector<std::int32_t>& evidence = scratch->evidence;
  evidence.clear();
  for (const RepairCandidate* candidate : open_candidates)
    evidence.push_back(evidence_in(*candidate, weight.language));
  weight.share = share_repaired(evidence, open_touched);
  weight.support = folder_support(evidence, open_touched, weight.share) +
                   double(open_candidates[0]->prior) / bits;
  for (std::size_t i = 0; i < open_candidates.size(); ++i) {
    if (passes_alone_among_kinds(*open_candidates[i]) ||
        passes_in_folder(*open_candidates[i], weight.language, weight.share, weight.support))
      weight.taken.push_back(indexes[i]);
  }
  return weight;
}

// The candidate's evidence in its kind's folder: in the folder's language,
// or in its own at the cost of a name of another language in the folder.
std::int32_t folder_evidence_of(const RepairCandidate& candidate, const KindWeight& weight) {
  return std::max(evidence_in(candidate, weight.language),
                  best_evidence(candidate) - other_language_in_folder);
}

// One folder's names mostly come from one system, which misread them all the
// same way: each other name that the chosen kind takes makes it likelier for
// this one, up to a point.
constexpr std::int32_t per_name_of_folder = 2 * bits;
constexpr std::int32_t most_of_folder = 10 * bits;

std::int32_t folder_kind_bonus(const KindWeight& weight) {
  const std::int32_t others = std::max(0, int(weight.taken.size()) - 1);
  return std::min(most_of_folder, others * per_name_of_folder);
}

// A kind that repairs as many of the folder's names (two or more), and as
// large a share of it, as the chosen kind has the folder on its side as
// much: two pages that
// write most letters alike (CP1250 and ISO-8859-2, or ISO-8859-16 for
// Romanian) repair most names alike, and only the repairs of the names they
// tell apart decide between them.
constexpr double same_share = 0.02;

bool repairs_as_much(const KindWeight& weight, const KindWeight& chosen) {
  return chosen.taken.size() > 1 && weight.taken.size() >= chosen.taken.size() &&
         weight.share >= chosen.share - same_share;
}

enum class Claim { take, wait, ambiguous };

// Whether the chosen kind takes the name of its candidate. The chosen kind
// has the folder on its side; another kind whose repair of the name is
// clearly likelier than that is left to take it, and one whose repair is as
// likely makes the name ambiguous, where the language tables read both
// repairs: among East Asian pages, which they cannot read, the folder's kind
// decides.
Claim claim(const Weighing& weighing, const std::vector<KindWeight>& weights,
            const RepairCandidate& chosen, std::vector<int>* rivals) {
  // Each repair reads in its kind's folder language; the chosen kind has the
  // odds of the share of the folder that it repairs, another the same where
  // it repairs as much of the folder, and else at most the odds of the share
  // of names that it reads best.
  const KindWeight& chosen_weight = weights[std::size_t(chosen.kind)];
  const std::int32_t own = folder_evidence_of(chosen, chosen_weight) + chosen.prior +
                           share_odds(chosen_weight.share) + folder_kind_bonus(chosen_weight);
  const int first = weighing.first_of_name[std::size_t(chosen.name)];
  const int count = weighing.count_of_name[std::size_t(chosen.name)];
  bool wait = false;
  for (int i = first; i < first + count; ++i) {
    const RepairCandidate& other = weighing.candidates[std::size_t(i)];
    const KindWeight& weight = weights[std::size_t(other.kind)];
    if (other.kind == chosen.kind || other.repair == chosen.repair ||
        !(passes_alone_among_kinds(other) ||
          passes_in_folder(other, weight.language, weight.share, weight.support)))
      continue;
    const std::int32_t theirs = folder_evidence_of(other, weight) + other.prior +
                                (repairs_as_much(weight, chosen_weight)
                                     ? share_odds(weight.share) + folder_kind_bonus(weight)
                                     : std::min(0, weight.odds_of_names_won));
    if (theirs > own + equally_well)
      wait = true;
    else if (theirs >= own - as_likely && chosen.judged)
      rivals->push_back(i);
  }
  if (wait)
    return Claim::wait;
  return rivals->empty() ? Claim::take : Claim::ambiguous;
}

// The kinds that repair every name that the choice took as well as it does.
std::vector<int> alternatives_of(const Weighing& weighing, const std::vector<int>& taken,
                                 int chosen_kind) {
  std::vector<int> counts(weighing.kinds.size(), 0);
  for (const int index : taken) {
    const RepairCandidate& chosen = weighing.candidates[std::size_t(index)];
    const int first = weighing.first_of_name[std::size_t(chosen.name)];
    const int count = weighing.count_of_name[std::size_t(chosen.name)];
    for (int i = first; i < first + count; ++i) {
      const RepairCandidate& other = weighing.candidates[std::size_t(i)];
      if (other.kind != chosen_kind && best_evidence(other) >= best_evidence(chosen) - equally_well)
        ++counts[std::size_t(other.kind)];
    }
  }
  std::vector<int> alternatives;
  for (std::size_t kind = 0; kind < counts.size(); ++kind) {
    if (counts[kind] == int(taken.size()))
      alternatives.push_back(int(kind));
  }
  return alternatives;
}

void add_ambiguity(const Weighing& weighing, const RepairCandidate& chosen,
                   const std::vector<int>& rivals, const char16_t* name, FolderCover* cover) {
  CoverAmbiguity ambiguity;
  ambiguity.name = name;
  ambiguity.kinds.push_back(chosen.kind);
  ambiguity.repairs.push_back(chosen.repair);
  for (const int rival : rivals) {
    const RepairCandidate& other = weighing.candidates[std::size_t(rival)];
    ambiguity.kinds.push_back(other.kind);
    ambiguity.repairs.push_back(other.repair);
  }
  cover->ambiguous.push_back(std::move(ambiguity));
}

// Takes the names that the kind's weight took, as claim allows.
void take_names(Weighing* weighing, const std::vector<KindWeight>& weights, int kind,
                const std::vector<const char16_t*>& names, FolderCover* cover) {
  const KindWeight& weight = weights[std::size_t(kind)];
  std::vector<int> taken;
  for (const int index : weight.taken) {
    const RepairCandidate& candidate = weighing->candidates[std::size_t(index)];
    std::vector<int> rivals;
    switch (claim(*weighing, weights, candidate, &rivals)) {
      case Claim::wait:
        continue;
      case Claim::ambiguous:
        add_ambiguity(*weighing, candidate, rivals, names[std::size_t(candidate.name)], cover);
        break;
      case Claim::take:
        cover->repairs.push_back(
            {names[std::size_t(candidate.name)], candidate.repair, candidate.kind});
        taken.push_back(index);
        break;
    }
    weighing->open[std::size_t(candidate.name)] = false;
  }
  if (!taken.empty()) {
    cover->chosen.push_back({weight.kind, int(taken.size()),
                             alternatives_of(*weighing, taken, weight.kind), weight.support});
  }
}

// For each kind, the share of the open names whose best repair (in the
// kind's folder language) is the kind's.
void count_names_won(const Weighing& weighing, int open_touched, std::vector<KindWeight>* weights) {
  std::vector<int> won(weighing.kinds.size(), 0);
  for (std::size_t name = 0; name < weighing.open.size(); ++name) {
    if (!weighing.open[name])
      continue;
    const int first = weighing.first_of_name[name];
    const int count = weighing.count_of_name[name];
    std::int32_t best = 0;
    bool any = false;
    for (int i = first; i < first + count; ++i) {
      const RepairCandidate& candidate = weighing.candidates[std::size_t(i)];
      const std::int32_t e =
          evidence_in(candidate, (*weights)[std::size_t(candidate.kind)].language);
      if (!any || e > best)
        best = e;
      any = true;
    }
    for (int i = first; i < first + count; ++i) {
      const RepairCandidate& candidate = weighing.candidates[std::size_t(i)];
      if (evidence_in(candidate, (*weights)[std::size_t(candidate.kind)].language) >=
          best - equally_well)
        ++won[std::size_t(candidate.kind)];
    }
  }
  for (std::size_t kind = 0; kind < won.size(); ++kind) {
    const double share = (won[kind] + 0.5) / (open_touched + 2.0);
    (*weights)[kind].odds_of_names_won = share_odds(share);
  }
}

int open_touched_count(const Weighing& weighing) {
  int count = 0;
  for (std::size_t i = 0; i < weighing.open.size(); ++i)
    count += weighing.open[i] && weighing.touched[i] ? 1 : 0;
  return count;
}

// A part of a name: a run of letters and characters beyond ASCII, which a
// misreading leaves whole (every code page here keeps ASCII as it is).
struct Part {
  std::size_t begin;
  std::size_t end;
};

bool is_part_unit(char16_t unit) {
  return unit >= 0x80 || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z');
}

std::vector<Part> parts_beyond_ascii(const std::u16string& name) {
  std::vector<Part> parts;
  for (std::size_t i = 0; i < name.size();) {
    if (!is_part_unit(name[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    bool beyond = false;
    for (; end < name.size() && is_part_unit(name[end]); ++end) {
      if (name[end] >= 0x80)
        beyond = true;
    }
    if (beyond)
      parts.push_back({i, end});
    i = end;
  }
  return parts;
}

// A part that undoes without the marks of its misreading must read this much
// better than it stands.
constexpr std::int32_t unmarked_part = 18 * bits;

// The best repair of one part among the kinds, the folder's chosen kinds
// first; false when none shows its misreading clearly enough.
bool repair_part(const std::u16string& part, const std::vector<RecodeKind>& kinds,
                 const std::vector<int>& order, bool shortcuts, int* kind, std::u16string* repair) {
  Reading reading;
  read_text(part.c_str(), &reading);
  const int oddity = oddity_of(part.c_str());
  static NameBytes bytes;
  collect_units(part.c_str(), shortcuts, &bytes);
  std::int32_t best = 0;
  bool found = false;
  for (const int k : order) {
    RepairCandidate candidate;
    if (kinds[std::size_t(k)].form == recode_compose ||
        (shortcuts && cannot_undo(kinds[std::size_t(k)], k, &bytes)) ||
        !make_candidate(kinds[std::size_t(k)], part.c_str(), reading, oddity, &candidate))
      continue;
    compose(&candidate.repair);
    // A part that comes out as a word of a letter or two says nothing of its
    // language ("đó" of a Vietnamese name is "Т" in UTF-8 read as CP852).
    if (changed_word_letters(part.c_str(), candidate.repair.c_str()) < least_letters)
      continue;
    const bool clear = candidate.marked
                           ? passes_alone_among_kinds(candidate)
                           : passes_alone(candidate) && best_evidence(candidate) >= unmarked_part;
    if (!clear || best_evidence(candidate) < evidence_alone)
      continue;
    if (!found || best_evidence(candidate) > best + equally_well) {
      best = best_evidence(candidate);
      *kind = k;
      *repair = candidate.repair;
      found = true;
    }
  }
  return found;
}

// Whether a part that the kind does not repair clearly still looks misread
// by it, so that repairing the other parts would leave the name half
// undone: the kind undoes the part into a text that reads at least as well
// ("ÑÇÈÇÊ¡" read as CP1252 is Arabic written in CP1256, glued to a sign
// that keeps it from reading clearly), its bytes are UTF-8 that the kind
// reads (Persian digits, "Û°Ù«Û°", or katakana beside a middle dot, which
// the tables cannot judge), or the part mixes scripts within a word (a
// double-byte misreading that lost a byte). A correct part ("Müller") is
// none of these.
bool looks_misread(const std::u16string& part, const RecodeKind& kind) {
  if (mixes_scripts(part.c_str()))
    return true;
  if (kind.form != recode_utf8_as && kind.form != recode_read_as)
    return false;
  char16_t undone[repair_capacity];
  if (kind.form == recode_utf8_as && undo_misreading(kind, part.c_str(), undone, repair_capacity))
    return true;
  Reading reading;
  read_text(part.c_str(), &reading);
  RepairCandidate candidate;
  return make_candidate(kind, part.c_str(), reading, oddity_of(part.c_str()), &candidate) &&
         candidate.repair != part && candidate.judged && best_evidence(candidate) >= 0;
}

// Whether the read page of a read-as kind writes every character of the
// name, as it does of a name that it read: "Dennis Ritchie´nin bildirdiğine"
// holds a "ğ" that no DOS page of Western Europe shows, so its "´" is no
// "ï" that CP850 showed so.
bool read_page_shows(const RecodeKind& kind, const char16_t* name) {
  if (kind.form != recode_read_as)
    return true;
  NameReading reading;
  read_name_in(kind.read, name, &reading);
  return reading.count != ReadingCount::none;
}

// A name of which only parts are broken ("Müller – cafÃ© (2).jpg"): the parts
// that one kind repairs clearly are repaired by it, and the rest stays; the
// kind that repairs the most parts is taken, unless another kind repairs a
// part clearly too (a name is misread one way, and parts that read best
// undone in different ways are more likely misread by neither), or a part
// that it leaves looks misread by it too. Only names of two parts beyond
// ASCII or more, since the whole name was tried already.
void repair_parts(const char16_t* name, const std::vector<RecodeKind>& kinds,
                  const FolderCover& cover, bool shortcuts, CoverRepair* found) {
  const std::u16string whole(name);
  const std::vector<Part> parts = parts_beyond_ascii(whole);
  if (parts.size() < 2)
    return;
  std::vector<int> order;
  for (const CoverChoice& choice : cover.chosen)
    order.push_back(choice.kind);
  for (int kind = 0; kind < int(kinds.size()); ++kind) {
    if (std::find(order.begin(), order.end(), kind) == order.end())
      order.push_back(kind);
  }
  std::vector<int> part_kinds(parts.size(), -1);
  std::vector<std::u16string> repairs(parts.size());
  std::vector<int> counts(kinds.size(), 0);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::u16string text = whole.substr(parts[i].begin, parts[i].end - parts[i].begin);
    if (repair_part(text, kinds, order, shortcuts, &part_kinds[i], &repairs[i]))
      ++counts[std::size_t(part_kinds[i])];
  }
  int kind = -1;
  for (const int k : order) {
    if (counts[std::size_t(k)] > 0 &&
        (kind < 0 || counts[std::size_t(k)] > counts[std::size_t(kind)]))
      kind = k;
  }
  if (kind < 0 || !read_page_shows(kinds[std::size_t(kind)], name))
    return;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (part_kinds[i] >= 0 && part_kinds[i] != kind)
      return;
    if (part_kinds[i] != kind &&
        looks_misread(whole.substr(parts[i].begin, parts[i].end - parts[i].begin),
                      kinds[std::size_t(kind)]))
      return;
  }
  std::u16string repaired;
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    repaired += whole.substr(at, parts[i].begin - at);
    repaired += part_kinds[i] == kind ? repairs[i]
                                      : whole.substr(parts[i].begin, parts[i].end - parts[i].begin);
    at = parts[i].end;
  }
  repaired += whole.substr(at);
  if (repaired == whole || !is_clean(repaired.c_str()))
    return;
  *found = {whole, repaired, kind};
}

}  // namespace

const std::vector<RecodeKind>& cover_kinds() {
  static const std::vector<RecodeKind> kinds = [] {
    RecodeKind listed[detect_kind_capacity];
    const int count = detect_kinds(listed, detect_kind_capacity);
    std::vector<RecodeKind> all(listed, listed + count);
    all.push_back({recode_compose, 0, 0});
    return all;
  }();
  return kinds;
}

namespace {

FolderCover cover_with(const std::vector<const char16_t*>& names, bool shortcuts) {
  // The candidates and lists of the last folder, whose storage the next one
  // takes over: most folders hold names of the same lengths.
  static std::vector<RepairCandidate> candidate_rooms;
  static std::vector<std::vector<int>> by_kind_rooms;
  Weighing weighing{
      cover_kinds(), std::move(candidate_rooms), 0, std::move(by_kind_rooms), {}, {}, {}, {},
      shortcuts};
  weighing.by_kind.resize(weighing.kinds.size());
  for (std::vector<int>& candidates : weighing.by_kind)
    candidates.clear();
  weighing.first_of_name.assign(names.size(), 0);
  weighing.count_of_name.assign(names.size(), 0);
  weighing.open.assign(names.size(), false);
  weighing.touched.assign(names.size(), false);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!is_touched(names[i]))
      continue;
    weighing.touched[i] = true;
    weighing.open[i] = true;
    add_candidates(names[i], int(i), &weighing);
  }
  FolderCover cover;
  std::vector<bool> spent(weighing.kinds.size(), false);
  KindScratch scratch;
  scratch.language_of_kind.assign(weighing.kinds.size(), 0);
  scratch.language_from.assign(weighing.kinds.size(), 0);
  for (;;) {
    const int open_touched = open_touched_count(weighing);
    std::vector<KindWeight> weights(weighing.kinds.size());
    int best = -1;
    for (int kind = 0; kind < int(weighing.kinds.size()); ++kind) {
      weights[std::size_t(kind)] = weigh_kind(weighing, kind, open_touched, &scratch);
      const KindWeight& weight = weights[std::size_t(kind)];
      if (!spent[std::size_t(kind)] && !weight.taken.empty() &&
          (best < 0 || weight.support > weights[std::size_t(best)].support))
        best = kind;
    }
    if (best < 0)
      break;
    count_names_won(weighing, open_touched, &weights);
    const std::size_t ambiguous_before = cover.ambiguous.size();
    const std::size_t repairs_before = cover.repairs.size();
    take_names(&weighing, weights, best, names, &cover);
    if (cover.repairs.size() == repairs_before && cover.ambiguous.size() == ambiguous_before)
      spent[std::size_t(best)] = true;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!weighing.open[i] || !weighing.touched[i])
      continue;
    CoverRepair repair{{}, {}, -1};
    repair_parts(names[i], weighing.kinds, cover, weighing.shortcuts, &repair);
    if (repair.kind < 0)
      continue;
    const auto choice =
        std::find_if(cover.chosen.begin(), cover.chosen.end(),
                     [&](const CoverChoice& chosen) { return chosen.kind == repair.kind; });
    if (choice != cover.chosen.end())
      ++choice->names;
    else
      cover.chosen.push_back({repair.kind, 1, {}, 0});
    cover.repairs.push_back(std::move(repair));
  }
  std::sort(cover.repairs.begin(), cover.repairs.end(),
            [](const CoverRepair& a, const CoverRepair& b) { return a.name < b.name; });
  candidate_rooms = std::move(weighing.candidates);
  by_kind_rooms = std::move(weighing.by_kind);
  return cover;
}

}  // namespace

FolderCover cover_folder(const std::vector<const char16_t*>& names) {
  return cover_with(names, true);
}

FolderCover cover_folder_trying_every_kind(const std::vector<const char16_t*>& names) {
  return cover_with(names, false);
}

const CoverRepair* find_cover_repair(const FolderCover& cover, const char16_t* name) {
  const auto found = std::lower_bound(
      cover.repairs.begin(), cover.repairs.end(), std::u16string_view(name),
      [](const CoverRepair& repair, std::u16string_view value) { return repair.name < value; });
  return found != cover.repairs.end() && found->name == name ? &*found : nullptr;
}
