/*
 * Finds the byte strings that a misread text may have come from. The full search collects the byte
 * choices of each unit, then tries them depth first, feeding each byte to a small decoder state
 * that refuses a prefix as soon as it cannot be valid in the wanted form. Each branch works on its
 * own copy of that state, while the path of bytes is shared and cut back after each choice. The
 * fast way does no search and no decoding check, so its caller gets bytes that may not be valid in
 * any given form.
 */
#include "recoding/byte_readings.h"

#include <cstddef>

namespace {

// Prefixes that fail only near their end never reach byte_reading_limit, so the calls are bounded
// as well. Thirteen units of two choices take at most 2^14 - 1 = 16383 calls, which still fits; a
// fourteenth can double that.
constexpr int step_limit = 1 << 14;
// A substitute may stand for every hole of a page.
constexpr int choice_capacity = 160;

// What the bytes so far still need: the rest of a UTF-8 sequence (and the
// range of its next byte), or the trail of a lead byte of the page.
struct DecodeState {
  std::uint8_t needed = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  std::uint8_t lead = 0;
};

bool take_utf8_byte(DecodeState* state, unsigned char byte) {
  if (state->needed > 0) {
    if (byte < state->lower || byte > state->upper)
      return false;
    --state->needed;
    // Only the byte right after the lead has a narrowed range. After ED, for example, A0 is
    // refused because upper is 9F, but a third byte may be anything from 80 to BF.
    state->lower = 0x80;
    state->upper = 0xBF;
    return true;
  }
  if (byte < 0x80)
    return true;
  if (byte >= 0xC2 && byte <= 0xDF) {
    state->needed = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    // No overlong form, no surrogate.
    state->needed = 2;
    state->lower = byte == 0xE0 ? 0xA0 : 0x80;
    state->upper = byte == 0xED ? 0x9F : 0xBF;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    // Nothing past U+10FFFF.
    state->needed = 3;
    state->lower = byte == 0xF0 ? 0x90 : 0x80;
    state->upper = byte == 0xF4 ? 0x8F : 0xBF;
  } else {
    // A continuation byte without a lead, C0 and C1 (overlong forms only), or F5 and above.
    return false;
  }
  return true;
}

bool take_page_byte(const CodePageTable& page, DecodeState* state, unsigned char byte) {
  if (state->lead != 0) {
    // A zero unit in the lead's block marks a pair that the page does not define.
    const bool defined = page.pair_blocks[page.pair_block[state->lead]][byte] != 0;
    state->lead = 0;
    return defined;
  }
  if (page.pair_block[byte] != 0) {
    state->lead = byte;
    return true;
  }
  return !is_set(page.undefined, byte);
}

bool take_byte(ByteForm form, DecodeState* state, unsigned char byte) {
  return form.utf8 ? take_utf8_byte(state, byte) : take_page_byte(*form.page, state, byte);
}

// Bytes as encode_with_table gives them: 0x100 + byte, or lead * 256 + trail.
bool take_bytes(ByteForm form, DecodeState* state, std::uint16_t bytes,
                std::vector<unsigned char>* path) {
  // Single bytes lie in 0x100 to 0x1FF and pairs above them: 0x1D7 is the byte D7, 0x8140 is 81
  // and then 40. When the trail is refused, the lead is already on the path, and the caller has to
  // cut it off.
  if (bytes >= 0x200) {
    if (!take_byte(form, state, std::uint8_t(bytes >> 8)))
      return false;
    path->push_back(std::uint8_t(bytes >> 8));
  }
  if (!take_byte(form, state, std::uint8_t(bytes & 0xFF)))
    return false;
  path->push_back(std::uint8_t(bytes & 0xFF));
  return true;
}

struct UnitChoices {
  // Where the unit's choices begin in Search::choices, which holds those of all units in a row.
  int start;
  int count;
  // The first choice is the unit's own bytes.
  bool has_own;
  bool substitute;
};

struct Search {
  ByteForm form;
  int capacity;
  std::vector<std::uint16_t> choices;
  std::vector<UnitChoices> units;
  std::vector<unsigned char> path;
  std::vector<ByteReading>* readings;
  int steps = 0;
  bool overflow = false;
};

void search_from(Search* search, std::size_t unit, DecodeState state, bool own, bool substituted) {
  if (search->overflow || int(search->path.size()) > search->capacity)
    return;
  if (++search->steps > step_limit) {
    search->overflow = true;
    return;
  }
  if (unit == search->units.size()) {
    // The text ended inside a sequence or a pair, so the bytes do not decode as a whole.
    if (state.needed != 0 || state.lead != 0)
      return;
    // A seventeenth reading ends the search; the sixteen found stay in readings, but the result is
    // false.
    if (int(search->readings->size()) == byte_reading_limit) {
      search->overflow = true;
      return;
    }
    search->readings->push_back({search->path, own, substituted});
    return;
  }
  const UnitChoices& choices = search->units[unit];
  const std::size_t mark = search->path.size();
  for (int i = 0; i < choices.count; ++i) {
    DecodeState next = state;
    const bool own_choice = i == 0 && choices.has_own;
    if (take_bytes(search->form, &next, search->choices[std::size_t(choices.start + i)],
                   &search->path))
      search_from(search, unit + 1, next, own && own_choice,
                  substituted || (choices.substitute && !own_choice));
    // Also removes the lead of a pair whose trail was refused.
    search->path.resize(mark);
  }
}

}  // namespace

ReadingCount read_bytes_at_once(const CodePageTable& read, const char16_t* text, int length,
                                unsigned char* bytes, int capacity, int* count, bool* substituted) {
  int written = 0;
  *substituted = false;
  for (int i = 0; i < length; ++i) {
    const std::uint16_t choice = only_bytes_shown_as(read, text[i]);
    if (choice == 0)
      return ReadingCount::none;
    if (choice == shown_as_several)
      return ReadingCount::several;
    // A "?" that the page encodes counts as itself; only a substitute without bytes of its own
    // must stand for an unreadable byte.
    if (is_substitute(text[i]) && !table_encodes(read, text[i]))
      *substituted = true;
    const bool pair = choice >= 0x200;
    // Room for the whole pair is checked first, so half a pair is never written.
    if (written + (pair ? 2 : 1) > capacity)
      return ReadingCount::none;
    if (pair)
      bytes[written++] = std::uint8_t(choice >> 8);
    bytes[written++] = std::uint8_t(choice & 0xFF);
  }
  *count = written;
  return ReadingCount::one;
}

bool read_bytes(const CodePageTable& read, const char16_t* text, int length, ByteForm form,
                int capacity, std::vector<ByteReading>* readings) {
  readings->clear();
  Search search{form, capacity, {}, {}, {}, readings};
  for (int i = 0; i < length; ++i) {
    std::uint16_t choices[choice_capacity];
    const int found = bytes_shown_as(read, text[i], choices, choice_capacity);
    if (found == 0)
      return true;
    // bytes_shown_as puts the unit's own bytes first when the table has them, which is what lets
    // has_own speak of choice 0.
    search.units.push_back(
        {int(search.choices.size()), found, table_encodes(read, text[i]), is_substitute(text[i])});
    search.choices.insert(search.choices.end(), choices, choices + found);
  }
  // own starts true and one foreign choice clears it; substituted starts false and one substitute
  // sets it. An empty text gives one empty reading.
  search_from(&search, 0, DecodeState{}, true, false);
  return !search.overflow;
}
