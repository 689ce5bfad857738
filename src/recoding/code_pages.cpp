#include "recoding/code_pages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/platform.h"
#include "recoding/char_classes.h"

namespace {

#include "recoding/byte_displays.inc"

struct NamedCodePage {
  std::int32_t code_page;
  const char* spelling;
};

constexpr NamedCodePage named_code_pages[] = {
    {20866, "koi8-r"},       {21866, "koi8-u"},      {10000, "mac-roman"},   {28591, "iso-8859-1"},
    {28592, "iso-8859-2"},   {28593, "iso-8859-3"},  {28594, "iso-8859-4"},  {28595, "iso-8859-5"},
    {28596, "iso-8859-6"},   {28597, "iso-8859-7"},  {28598, "iso-8859-8"},  {28599, "iso-8859-9"},
    {28601, "iso-8859-11"},  {28603, "iso-8859-13"}, {28605, "iso-8859-15"}, {28606, "iso-8859-16"},
    {10007, "mac-cyrillic"},
};

constexpr int page_count = int(sizeof recoding_code_pages / sizeof recoding_code_pages[0]);

int page_index(std::int32_t code_page) {
  for (int i = 0; i < page_count; ++i) {
    if (recoding_code_pages[i] == code_page)
      return i;
  }
  return -1;
}

// detect asks for a table for every kind it tries on every name, so tables
// are found by the code page's number.
constexpr std::int32_t largest_page = 28606;

constexpr bool every_page_fits() {
  for (std::int32_t code_page : recoding_code_pages) {
    if (code_page < 0 || code_page > largest_page)
      return false;
  }
  return true;
}
static_assert(every_page_fits());

// The built-in table of a page that the platform does not know at all.
const BuiltInPage* built_in_page(std::int32_t code_page) {
  char16_t unit = 0;
  if (decode_in_code_page(code_page, "A", 1, &unit, 1) == 1)
    return nullptr;
  for (const BuiltInPage& page : built_in_pages) {
    if (page.code_page == code_page)
      return &page;
  }
  return nullptr;
}

const BuiltInPage* built_in_for(std::int32_t code_page) {
  static const BuiltInPage* built_in[page_count];
  static bool looked[page_count];
  const int index = page_index(code_page);
  if (index < 0)
    return nullptr;
  if (!looked[index]) {
    built_in[index] = built_in_page(code_page);
    looked[index] = true;
  }
  return built_in[index];
}

int decode_bytes(std::int32_t code_page, const char* bytes, int length, char16_t* units,
                 int capacity) {
  const BuiltInPage* built_in = built_in_for(code_page);
  if (built_in == nullptr)
    return decode_in_code_page(code_page, bytes, length, units, capacity);
  if (length != 1 || capacity < 1)
    return -1;
  const auto byte = static_cast<unsigned char>(bytes[0]);
  units[0] = byte < 0x80 ? char16_t(byte) : built_in->units[byte - 0x80];
  return units[0] != 0 || byte == 0 ? 1 : -1;
}

bool is_private_use(char16_t unit) {
  return unit >= 0xE000 && unit <= 0xF8FF;
}

// Converters disagree on whether a byte that a page leaves undefined reads as
// a private-use unit or not at all; taking private use as undefined makes
// every platform build the same table.
bool decode_one(std::int32_t code_page, const char* bytes, int length, char16_t* unit) {
  char16_t units[4];
  if (decode_bytes(code_page, bytes, length, units, 4) != 1)
    return false;
  *unit = units[0];
  if (is_private_use(*unit))
    return false;
  return *unit != 0 || (length == 1 && bytes[0] == 0);
}

// Whether the table is built one conversion per byte or pair, the way the
// batched reading is held to by the tests.
bool one_by_one = false;

constexpr int most_items = 256;

// Reads count items of width bytes each as decode_one reads each alone, in
// few conversions: the items go into one text, each followed by a NUL, which
// ends whatever composing a converter does with the next byte. Where the
// text reads as one unit that is no NUL and then a NUL for each item, those
// are the items' units; otherwise each half is read again, down to single
// items read alone.
void decode_items(std::int32_t code_page, const unsigned char* items, int width, int count,
                  char16_t* units, bool* read) {
  if (count == 1 || one_by_one || built_in_for(code_page) != nullptr) {
    for (int i = 0; i < count; ++i) {
      units[i] = 0;
      read[i] =
          decode_one(code_page, reinterpret_cast<const char*>(items + i * width), width, &units[i]);
    }
    return;
  }
  char text[most_items * 3];
  int length = 0;
  for (int i = 0; i < count; ++i) {
    for (int b = 0; b < width; ++b)
      text[length++] = char(items[i * width + b]);
    text[length++] = 0;
  }
  char16_t out[most_items * 4];
  const int written = decode_in_code_page(code_page, text, length, out, count * 4);
  bool apart = written == 2 * count;
  for (int i = 0; apart && i < count; ++i)
    apart = out[2 * i] != 0 && out[2 * i + 1] == 0;
  if (apart) {
    for (int i = 0; i < count; ++i) {
      units[i] = out[2 * i];
      read[i] = !is_private_use(units[i]);
    }
    return;
  }
  const int half = count / 2;
  decode_items(code_page, items, width, half, units, read);
  decode_items(code_page, items + half * width, width, count - half, units + half, read + half);
}

std::uint16_t* encode_slot(CodePageTable* table, char16_t unit) {
  std::uint16_t& block = table->encode_block[unit >> 8];
  if (block == 0) {
    block = std::uint16_t(table->encode_blocks.size());
    table->encode_blocks.push_back({});
  }
  return &table->encode_blocks[block][unit & 0xFF];
}

std::uint16_t lookup_encoding(const CodePageTable& table, char16_t unit) {
  const std::uint16_t block = table.encode_block[unit >> 8];
  return block == 0 ? 0 : table.encode_blocks[block][unit & 0xFF];
}

// Where a page gives one unit to several byte forms, the platform's own
// encoder decides which of them the unit goes back to.
void add_encoding(CodePageTable* table, char16_t unit, std::uint16_t bytes) {
  std::uint16_t* slot = encode_slot(table, unit);
  if (*slot == 0) {
    *slot = bytes;
    return;
  }
  unsigned char encoded[4];
  const int length = encode_in_code_page(table->code_page, &unit, 1,
                                         reinterpret_cast<char*>(encoded), sizeof encoded);
  if (length == 1 && 0x100 + encoded[0] == bytes)
    *slot = bytes;
  if (length == 2 && (encoded[0] << 8 | encoded[1]) == bytes)
    *slot = bytes;
}

// Reads the chosen items as decode_items reads them, in one batch where it
// reads as one.
void decode_chosen(std::int32_t code_page, const unsigned char* items, int width, const int* chosen,
                   int count, char16_t* units, bool* read) {
  if (count == 0)
    return;
  unsigned char gathered[most_items * 2];
  char16_t gathered_units[most_items];
  bool gathered_read[most_items];
  for (int i = 0; i < count; ++i)
    std::memcpy(gathered + i * width, items + chosen[i] * width, size_t(width));
  decode_items(code_page, gathered, width, count, gathered_units, gathered_read);
  for (int i = 0; i < count; ++i) {
    units[chosen[i]] = gathered_units[i];
    read[chosen[i]] = gathered_read[i];
  }
}

constexpr int first_trail = 0x40;
constexpr int trails = 0xFE - first_trail + 1;

// Tries every trail of a lead byte; true when any pair is defined. The rows
// of a page mostly leave the same trails undefined, and one undefined pair
// fails a whole batch, so the trails that read after the last lead with any
// pair (read_before) are read in one batch and the others apart from them.
bool add_pairs(CodePageTable* table, unsigned char lead, bool* read_before) {
  unsigned char pairs[trails * 2];
  for (int i = 0; i < trails; ++i) {
    pairs[2 * i] = lead;
    pairs[2 * i + 1] = std::uint8_t(first_trail + i);
  }
  char16_t read_units[trails];
  bool read[trails];
  int likely[trails];
  int unlikely[trails];
  int likely_count = 0;
  int unlikely_count = 0;
  for (int i = 0; i < trails; ++i) {
    if (read_before[i])
      likely[likely_count++] = i;
    else
      unlikely[unlikely_count++] = i;
  }
  decode_chosen(table->code_page, pairs, 2, likely, likely_count, read_units, read);
  decode_chosen(table->code_page, pairs, 2, unlikely, unlikely_count, read_units, read);
  std::array<char16_t, 256> units{};
  bool any = false;
  for (int i = 0; i < trails; ++i) {
    if (read[i]) {
      units[first_trail + i] = read_units[i];
      any = true;
    }
  }
  if (!any)
    return false;
  std::copy(read, read + trails, read_before);
  table->pair_block[lead] = std::uint8_t(table->pair_blocks.size());
  table->pair_blocks.push_back(units);
  for (int trail = 0x40; trail <= 0xFE; ++trail) {
    if (units[trail] != 0)
      add_encoding(table, units[trail], std::uint16_t(lead << 8 | trail));
  }
  return true;
}

// Converters disagree on which of two canonically equivalent characters a
// byte reads as (MacRoman 0xBD: the ohm sign or omega), so a unit without
// bytes of its own takes those of its equivalent.
void add_canonical_equivalents(CodePageTable* table) {
  int count = 0;
  const CanonicalSingleton* singletons = canonical_singleton_list(&count);
  for (int i = 0; i < count; ++i) {
    const char16_t a = singletons[i].character;
    const char16_t b = singletons[i].equivalent;
    const std::uint16_t bytes_of_a = lookup_encoding(*table, a);
    const std::uint16_t bytes_of_b = lookup_encoding(*table, b);
    if (bytes_of_a != 0 && bytes_of_b == 0)
      *encode_slot(table, b) = bytes_of_a;
    if (bytes_of_b != 0 && bytes_of_a == 0)
      *encode_slot(table, a) = bytes_of_b;
  }
}

void set_bit(std::uint64_t* bits, int index) {
  bits[index / 64] |= std::uint64_t(1) << (index % 64);
}

// The displays and holes that byte_displays.inc lists for the page.
void add_displays(CodePageTable* table) {
  const auto [first, last] = std::equal_range(
      std::begin(byte_displays), std::end(byte_displays), ByteDisplay{table->code_page, 0, 0},
      [](const ByteDisplay& a, const ByteDisplay& b) { return a.code_page < b.code_page; });
  table->displays = first;
  table->display_count = int(last - first);
  std::memset(table->holes, 0, sizeof table->holes);
  bool any_hole = false;
  for (const PageHoles& page : page_holes) {
    if (page.code_page == table->code_page) {
      std::memcpy(table->holes, page.bits, sizeof table->holes);
      any_hole = !is_double_byte(table->code_page);
    }
  }
  table->displayed.assign(0x10000 / 64, 0);
  bool any = false;
  for (const ByteDisplay* display = first; display != last; ++display) {
    // The unit of a byte that the platform leaves undefined is the unit of
    // its value already.
    if (lookup_encoding(*table, display->unit) != 0x100 + display->byte) {
      set_bit(table->displayed.data(), display->unit);
      any = true;
    }
  }
  if (any_hole) {
    set_bit(table->displayed.data(), u'\uFFFD');
    set_bit(table->displayed.data(), u'?');
  }
  if (!any && !any_hole)
    table->displayed.clear();
}

void build_table(CodePageTable* table) {
  table->pair_blocks.push_back({});  // block 0: no block
  table->encode_blocks.push_back({});
  std::memset(table->pair_block, 0, sizeof table->pair_block);
  std::memset(table->encode_block, 0, sizeof table->encode_block);
  std::memset(table->undefined, 0, sizeof table->undefined);
  // Byte 0 reads as unit 0 and the high bytes of a double-byte page mostly
  // lead a pair, so both are read alone.
  const bool double_byte = is_double_byte(table->code_page);
  unsigned char bytes[256];
  for (int byte = 0; byte < 256; ++byte)
    bytes[byte] = std::uint8_t(byte);
  char16_t units[256];
  bool read[256];
  const int batched_end = double_byte ? 0x80 : 256;
  decode_items(table->code_page, bytes, 1, 1, units, read);
  decode_items(table->code_page, bytes + 1, 1, batched_end - 1, units + 1, read + 1);
  for (int byte = batched_end; byte < 256; ++byte)
    decode_items(table->code_page, bytes + byte, 1, 1, units + byte, read + byte);
  bool read_before[trails];
  std::fill(read_before, read_before + trails, true);
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t unit = units[byte];
    table->single[byte] = 0;
    if (read[byte]) {
      table->single[byte] = unit;
      add_encoding(table, unit, std::uint16_t(0x100 + byte));
    } else if (!is_double_byte(table->code_page) || byte < 0x80 ||
               !add_pairs(table, std::uint8_t(byte), read_before)) {
      set_bit(table->undefined, byte);
    }
  }
  for (int byte = 0; byte < 256; ++byte) {
    if (!is_set(table->undefined, byte))
      continue;
    table->single[byte] = char16_t(byte);
    std::uint16_t* slot = encode_slot(table, char16_t(byte));
    if (*slot == 0)
      *slot = std::uint16_t(0x100 + byte);
  }
  add_canonical_equivalents(table);
  add_displays(table);
}

}  // namespace

bool is_recoding_code_page(std::int32_t code_page) {
  return page_index(code_page) >= 0;
}

const char* code_page_spelling(std::int32_t code_page) {
  static char numbered[page_count][8];
  for (const NamedCodePage& named : named_code_pages) {
    if (named.code_page == code_page)
      return named.spelling;
  }
  const int index = page_index(code_page);
  if (index < 0)
    return nullptr;
  std::snprintf(numbered[index], sizeof numbered[index], "cp%d", int(code_page));
  return numbered[index];
}

int read_code_page(const char* text, std::int32_t* code_page) {
  int best = 0;
  for (std::int32_t candidate : recoding_code_pages) {
    char numbered[16];
    std::snprintf(numbered, sizeof numbered, "cp%d", int(candidate));
    for (const char* spelling : {code_page_spelling(candidate), (const char*)numbered}) {
      const int length = int(std::strlen(spelling));
      // The longest spelling wins: "cp125" must not stop "cp1252" short.
      if (length > best && std::strncmp(text, spelling, size_t(length)) == 0) {
        best = length;
        *code_page = candidate;
      }
    }
  }
  return best;
}

bool is_double_byte(std::int32_t code_page) {
  return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
}

CodePageTable code_page_table_read_one_by_one(std::int32_t code_page) {
  CodePageTable table;
  table.code_page = code_page;
  one_by_one = true;
  build_table(&table);
  one_by_one = false;
  return table;
}

const CodePageTable& code_page_table(std::int32_t code_page) {
  static std::unique_ptr<CodePageTable> tables[largest_page + 1];
  std::unique_ptr<CodePageTable>& table = tables[code_page];
  if (table == nullptr) {
    table = std::make_unique<CodePageTable>();
    table->code_page = code_page;
    build_table(table.get());
  }
  return *table;
}

bool table_encodes(const CodePageTable& table, char16_t unit) {
  return lookup_encoding(table, unit) != 0;
}

int encode_with_table(const CodePageTable& table, const char16_t* text, int length,
                      unsigned char* out, int capacity) {
  int written = 0;
  for (int i = 0; i < length; ++i) {
    const std::uint16_t bytes = lookup_encoding(table, text[i]);
    if (bytes == 0)
      return -1;
    const bool pair = bytes >= 0x200;
    if (written + (pair ? 2 : 1) > capacity)
      return -1;
    if (pair)
      out[written++] = std::uint8_t(bytes >> 8);
    out[written++] = std::uint8_t(bytes & 0xFF);
  }
  return written;
}

int decode_with_table(const CodePageTable& table, const unsigned char* bytes, int length,
                      char16_t* out, int capacity) {
  int written = 0;
  for (int i = 0; i < length; ++i) {
    if (written >= capacity)
      return -1;
    const std::uint8_t block = table.pair_block[bytes[i]];
    if (block == 0) {
      if (is_set(table.undefined, bytes[i]))
        return -1;
      out[written++] = table.single[bytes[i]];
      continue;
    }
    if (i + 1 >= length)
      return -1;
    const char16_t unit = table.pair_blocks[block][bytes[++i]];
    if (unit == 0)
      return -1;
    out[written++] = unit;
  }
  return written;
}

bool is_set(const std::uint64_t* bits, int byte) {
  return (bits[byte / 64] >> (byte % 64) & 1) != 0;
}

bool is_substitute(char16_t unit) {
  return unit == u'\uFFFD' || unit == u'?';
}

std::uint16_t only_bytes_shown_as(const CodePageTable& table, char16_t unit) {
  if (!table.displayed.empty() && is_set(table.displayed.data(), unit)) {
    std::uint16_t bytes[2];
    const int count = bytes_shown_as(table, unit, bytes, 2);
    return count == 0 ? 0 : count == 1 ? bytes[0] : shown_as_several;
  }
  return lookup_encoding(table, unit);
}

int bytes_shown_as(const CodePageTable& table, char16_t unit, std::uint16_t* out, int capacity) {
  int count = 0;
  auto add = [&](std::uint16_t bytes) {
    if (count < capacity && std::find(out, out + count, bytes) == out + count)
      out[count++] = bytes;
  };
  const std::uint16_t own = lookup_encoding(table, unit);
  if (own != 0)
    add(own);
  if (table.display_count > 0) {
    const ByteDisplay* end = table.displays + table.display_count;
    const ByteDisplay* display = std::lower_bound(
        table.displays, end, unit, [](const ByteDisplay& d, char16_t u) { return d.unit < u; });
    for (; display != end && display->unit == unit; ++display)
      add(std::uint16_t(0x100 + display->byte));
  }
  // In a double-byte page a substitute mostly stands for a lead byte without
  // its trail, which no table can tell.
  if (is_substitute(unit) && !is_double_byte(table.code_page)) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
      if (is_set(table.holes, byte))
        add(std::uint16_t(0x100 + byte));
    }
  }
  return count;
}
