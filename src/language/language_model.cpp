#include "language/language_model.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "recoding/char_classes.h"

namespace {

struct ModelLanguage {
  const char* code;
  std::uint16_t script;
};

struct ModelLetter {
  char32_t code_point;
  std::uint16_t number;
};

// A character of Japanese, Chinese or Korean and its cost in one of them.
struct CjkCharacter {
  char32_t code_point;
  std::uint8_t language;
  std::uint8_t cost;
};

#include "language/language_tables.inc"

constexpr int table_languages = int(std::size(model_languages));
static_assert(table_languages <= language_capacity);

// A letter that a language never writes, and the more that one costs that
// no language of the tables writes (or a sign inside a word).
constexpr std::int32_t unknown_letter = 22 * cost_steps_per_bit;
constexpr std::int32_t letter_of_no_language = 8 * cost_steps_per_bit;
// A letter of a script that the tables do not hold (Armenian, Georgian,
// Indic): the same for every language; and a name that mixes scripts costs
// this once more.
constexpr std::int32_t foreign_letter_cost = 12 * cost_steps_per_bit;
constexpr std::int32_t mixed_scripts = 6 * cost_steps_per_bit;
// Words of two scripts of the tables: CLDR's texts of the languages of
// other scripts hold a Latin word in about one in three hundred; those of
// the Latin-script languages never hold a word of another script.
constexpr std::int32_t latin_words_in_other_script = 8 * cost_steps_per_bit;
constexpr std::int32_t other_script_words = 16 * cost_steps_per_bit;
// A Han, kana or Hangul character that a language of them never writes.
constexpr std::int32_t unknown_cjk = 20 * cost_steps_per_bit;

// Adds the character's cost in each language of Han, kana and Hangul.
void add_cjk_costs(char32_t c, std::int32_t* costs) {
  for (int language = 0; language < table_languages; ++language) {
    if (model_languages[language].script == script_han_kana)
      costs[language] += unknown_cjk;
  }
  auto found = std::lower_bound(
      std::begin(cjk_characters), std::end(cjk_characters), c,
      [](const CjkCharacter& entry, char32_t value) { return entry.code_point < value; });
  for (; found != std::end(cjk_characters) && found->code_point == c; ++found)
    costs[found->language] += std::int32_t(found->cost) - unknown_cjk;
}
// A sign (a symbol, a number, punctuation beyond ASCII) that stands alone,
// one that stands at a word's edge where such signs stand ("Brand™",
// "«Ёлки»"), one at an edge of no preference, and one on the wrong side
// ("ry¿"). A sign between two letters counts as an unknown letter of the
// word. CLDR's texts hold a sign beyond ASCII for every fifty words or so,
// most of them dashes and apostrophes: one of the others ("÷", "°", "…")
// is as rare as a word that the tables find unlikely.
constexpr std::int32_t lone_sign = 14 * cost_steps_per_bit;
constexpr std::int32_t fitting_edge_sign = 11 * cost_steps_per_bit;
// A sign right after a figure is its unit ("25°C", "5€", "10‰"), which
// names hold far more often.
constexpr std::int32_t unit_after_figure = 6 * cost_steps_per_bit;
constexpr std::int32_t edge_sign = 20 * cost_steps_per_bit;
constexpr std::int32_t wrong_edge_sign = 22 * cost_steps_per_bit;
// An apostrophe between two letters parts two words ("d’Oyo"), and a middle
// dot joins two of a Catalan word ("col·lecció"): each costs in a language
// what CLDR's texts make it (inner_sign_costs), which is little in French
// and Catalan, and much where they are rare. A hyphen between two letters
// costs this.
constexpr std::int32_t inner_hyphen = 4 * cost_steps_per_bit;
enum InnerSign { inner_apostrophe, inner_middle_dot, inner_sign_kinds };
static_assert(std::size(inner_sign_costs[0]) == inner_sign_kinds);

int inner_sign_of(char32_t c) {
  if (c == 0xB7)
    return inner_middle_dot;
  return c == 0x2019 || c == 0x02BC ? inner_apostrophe : inner_sign_kinds;
}

constexpr std::uint16_t boundary = 0;
// The number of a letter without counts: a sign inside a word, a letter of a
// modelled script that no language of the tables writes. After a context it
// stands for any letter: its cost is the context's backoff cost.
constexpr std::uint16_t unknown = 1023;

constexpr std::uint32_t single_key(std::uint32_t c) {
  return 1u << 30 | c;
}

constexpr std::uint32_t pair_key(std::uint32_t b, std::uint32_t c) {
  return 2u << 30 | b << 10 | c;
}

constexpr std::uint32_t triple_key(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  return 3u << 30 | a << 20 | b << 10 | c;
}

// Built on first use: a letter number for every code point of the BMP, and
// an open-addressed index from n-gram key to its row of language costs.
struct Model {
  std::vector<std::uint16_t> letter_number;
  std::vector<std::uint32_t> row_start;
  // key << 32 | key's place in ngram_keys; 0 for a free slot.
  std::vector<std::uint64_t> slots;
  std::uint32_t slot_mask = 0;
  int shift = 0;
};

std::uint32_t slot_of(const Model& model, std::uint32_t key) {
  return (key * 0x9E3779B1u) >> model.shift;
}

std::unique_ptr<Model> build_model() {
  auto model = std::make_unique<Model>();
  model->letter_number.assign(0x10000, 0);
  for (const ModelLetter& letter : model_letters) {
    if (letter.code_point < 0x10000)
      model->letter_number[letter.code_point] = letter.number;
  }
  const std::size_t keys = std::size(ngram_keys);
  model->row_start.resize(keys + 1);
  std::uint32_t start = 0;
  for (std::size_t i = 0; i < keys; ++i) {
    model->row_start[i] = start;
    start += ngram_row_lengths[i];
  }
  model->row_start[keys] = start;
  int bits = 1;
  while ((std::size_t(1) << bits) < keys * 2)
    ++bits;
  model->shift = 32 - bits;
  model->slot_mask = (1u << bits) - 1;
  model->slots.assign(std::size_t(1) << bits, 0);
  for (std::size_t i = 0; i < keys; ++i) {
    std::uint32_t slot = slot_of(*model, ngram_keys[i]);
    while (model->slots[slot] != 0)
      slot = (slot + 1) & model->slot_mask;
    model->slots[slot] = std::uint64_t(ngram_keys[i]) << 32 | i;
  }
  return model;
}

const Model& model() {
  static const std::unique_ptr<Model> built = build_model();
  return *built;
}

// Sets the cost of each language that the key's row holds.
void apply_row(const Model& model, std::uint32_t key, std::int32_t* costs) {
  std::uint32_t slot = slot_of(model, key);
  for (;;) {
    const std::uint64_t found = model.slots[slot];
    if (found == 0)
      return;
    if (std::uint32_t(found >> 32) == key)
      break;
    slot = (slot + 1) & model.slot_mask;
  }
  const std::uint32_t index = std::uint32_t(model.slots[slot]);
  for (std::uint32_t i = model.row_start[index]; i < model.row_start[index + 1]; ++i) {
    const std::uint16_t entry = ngram_entries[i];
    costs[entry >> 8] = std::int32_t(entry & 0xFF);
  }
}

// The cost of a letter after a context that a language has seen is its
// estimate there; after one that it has not, the context's backoff cost and
// the letter's cost after the shorter context.
void back_off(const Model& tables, std::uint32_t backoff_key, std::uint32_t key,
              std::int32_t* costs) {
  std::int32_t backoffs[language_capacity] = {};
  apply_row(tables, backoff_key, backoffs);
  for (int language = 0; language < table_languages; ++language)
    costs[language] += backoffs[language];
  apply_row(tables, key, costs);
}

// The cost of a word of letter numbers, its ends included, under every
// language.
void score_word_anew(const std::uint16_t* letters, int count, std::int32_t* totals) {
  const Model& tables = model();
  std::fill(totals, totals + table_languages, 0);
  std::uint16_t before_last = boundary;
  std::uint16_t last = boundary;
  for (int i = 0; i <= count; ++i) {
    const std::uint16_t c = i < count ? letters[i] : boundary;
    std::int32_t costs[language_capacity];
    std::fill(costs, costs + table_languages,
              c == unknown ? unknown_letter + letter_of_no_language : unknown_letter);
    if (c != unknown) {
      apply_row(tables, single_key(c), costs);
      if (last != unknown) {
        back_off(tables, pair_key(last, unknown), pair_key(last, c), costs);
        if (i > 0 && before_last != unknown)
          back_off(tables, triple_key(before_last, last, unknown), triple_key(before_last, last, c),
                   costs);
      }
    }
    for (int language = 0; language < table_languages; ++language)
      totals[language] += costs[language];
    before_last = last;
    last = c;
  }
}

// The words read last, by where their letters hash to: the repairs of one
// name share most of its words, and the names of one folder many.
constexpr int remembered_words = 512;
constexpr int remembered_length = 24;

struct RememberedWord {
  int length = -1;
  std::uint16_t letters[remembered_length];
  std::int32_t costs[table_languages];
};

struct WordMemory {
  RememberedWord words[remembered_words];
};

RememberedWord& remembered_slot(const std::uint16_t* letters, int count) {
  thread_local std::unique_ptr<WordMemory> memory;
  if (memory == nullptr)
    memory = std::make_unique<WordMemory>();
  std::uint32_t hash = 2166136261u;
  for (int i = 0; i < count; ++i)
    hash = (hash ^ letters[i]) * 16777619u;
  return memory->words[hash % remembered_words];
}

void score_word(const std::uint16_t* letters, int count, std::int32_t* totals) {
  if (count > remembered_length) {
    score_word_anew(letters, count, totals);
    return;
  }
  RememberedWord& slot = remembered_slot(letters, count);
  if (slot.length != count || !std::equal(letters, letters + count, slot.letters)) {
    score_word_anew(letters, count, slot.costs);
    slot.length = count;
    std::copy(letters, letters + count, slot.letters);
  }
  std::copy(slot.costs, slot.costs + table_languages, totals);
}

// The scripts of the tables, each with the languages' costs of the words of
// that script and the letters beyond ASCII in them.
// Han, kana and Hangul count as one script, whose languages read each
// character alone.
constexpr std::uint16_t modelled_scripts[] = {script_latin,   script_cyrillic, script_greek,
                                              script_hebrew,  script_arabic,   script_thai,
                                              script_han_kana};
constexpr int script_count = int(std::size(modelled_scripts));

struct ScriptWords {
  std::int32_t costs[language_capacity] = {};
  int words = 0;
  int letters = 0;
  int beyond_ascii = 0;
};

int script_slot(std::uint16_t script) {
  for (int i = 0; i < script_count; ++i) {
    if (modelled_scripts[i] == script)
      return i;
  }
  return -1;
}

// A language of another script than the text's would not write it at all;
// it still gets a cost, so that the order of the languages stays whole.
constexpr std::int32_t other_script = 64 * cost_steps_per_bit;

// An apostrophe separates words between two letters ("d’Oyo",
// "mil·lisegon") and is a sign elsewhere; a joiner (of emoji) costs nothing
// but between two letters, where it is a sign.
enum class Class { letter, foreign_letter, mark, sign, separator, apostrophe, joiner };

struct Character {
  char32_t c = 0;
  const char16_t* at = nullptr;
  std::uint16_t traits = kind_space;
  Class what = Class::separator;
};

bool is_modelled_script(std::uint16_t script) {
  return script == script_latin || script == script_greek || script == script_cyrillic ||
         script == script_hebrew || script == script_arabic || script == script_thai;
}

Class class_of(char32_t c, std::uint16_t traits) {
  if (c < 0x80) {
    const bool ascii_letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return ascii_letter ? Class::letter : Class::separator;
  }
  // A byte that is not UTF-8 is a letter that no language writes.
  if (c >= 0xDC80 && c <= 0xDCFF)
    return Class::letter;
  const std::uint16_t kind = kind_in(traits);
  if (c == 0xAA || c == 0xBA || c == 0xB5)
    return Class::sign;
  if (is_letter_in(traits))
    return is_modelled_script(script_in(traits)) ? Class::letter : Class::foreign_letter;
  if (kind == kind_mark)
    return Class::mark;
  if (kind == kind_space)
    return Class::separator;
  if (kind == kind_joiner)
    return Class::joiner;
  if ((traits & trait_apostrophe) != 0)
    return Class::apostrophe;
  return Class::sign;
}

int take(const char16_t* text, char32_t* c) {
  if (text[0] >= 0xD800 && text[0] <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
    *c = 0x10000 + ((char32_t(text[0]) - 0xD800) << 10) + (char32_t(text[1]) - 0xDC00);
    return 2;
  }
  *c = text[0];
  return 1;
}

std::uint16_t number_of(const Model& tables, char32_t c) {
  const std::uint16_t number = c < 0x10000 ? tables.letter_number[c] : 0;
  return number == 0 ? unknown : number;
}

bool is_wordy(Class what) {
  return what == Class::letter || what == Class::mark;
}

// Quotes come in pairs: a closing quote fits after a word only where one
// was opened before it, an opening one before a word only where one closes
// after it. "“" and "‘" close German quotes and open English ones.
bool is_closing_quote(char32_t c) {
  return c == 0x201D || c == 0x2019 || c == 0xBB || c == 0x203A || c == 0x201C || c == 0x2018 ||
         c == u'"' || c == u'\'';
}

bool opens_quote(char32_t c) {
  return c == u'"' || c == u'\'' || c == 0x201C || c == 0x201E || c == 0xAB || c == 0x2039 ||
         c == 0x2018 || c == 0x201A;
}

bool is_paired_quote(char32_t c) {
  return is_closing_quote(c) || opens_quote(c);
}

// Where quotes stand in the text: whether one opens before the character in
// hand, and whether one closes after it.
struct Quotes {
  bool open_before = false;
  const char16_t* last_closing = nullptr;
};

// The cost of a sign at the edge of a word, or alone. A sign that ends words
// fits after one ("Brand™", "m²", "H₂O"), a sign that opens words before
// one, a quote where its pair is.
std::int32_t sign_cost(const Character& sign, bool letter_before, bool letter_after,
                       bool closes_after, const Quotes& quotes) {
  if (!letter_before && !letter_after)
    return lone_sign;
  const bool ends = (sign.traits & trait_ends_words) != 0 || kind_in(sign.traits) == kind_number;
  const bool opens = (sign.traits & trait_opens_words) != 0;
  const bool paired = is_paired_quote(sign.c);
  if (ends && letter_before && !letter_after && (!paired || quotes.open_before))
    return fitting_edge_sign;
  if (opens && letter_after && !letter_before && (!paired || closes_after))
    return fitting_edge_sign;
  if (ends || opens)
    return wrong_edge_sign;
  return edge_sign;
}

// The tables count letters of either case as one. A capital right after a
// small letter within a word, one of them beyond ASCII, is rare: CLDR's
// texts hold one in some 13,000 words ("hÁise"), and misreadings make them
// ("japonÊs" for "japonés").
constexpr std::int32_t capital_after_small = 12 * cost_steps_per_bit;

bool is_capital_after_small(const Character& last, const Character& c) {
  return last.what == Class::letter && kind_in(last.traits) == kind_lower &&
         kind_in(c.traits) == kind_upper && (last.c >= 0x80 || c.c >= 0x80);
}

// A Latin capital beyond ASCII between a capital and a small letter
// ("WÜrterbuch", "TÜÜtlemine") is rarer still: CLDR's texts hold none in
// 1.6 million words, while a misreading that turns a small letter into a
// capital after a word's first makes one. (Cyrillic writes units so:
// "МВт".)
bool is_capital_before_small(const Character& last, const Character& c, const Character& next) {
  return last.what == Class::letter && kind_in(last.traits) == kind_upper &&
         kind_in(c.traits) == kind_upper && c.c >= 0x80 && script_in(c.traits) == script_latin &&
         next.what == Class::letter && kind_in(next.traits) == kind_lower;
}

// A Latin capital beyond ASCII standing alone as a word after a word that
// starts with a small letter ("non c'Š nessuna", "l'etichetta Š data") is as
// rare: the one-letter words written as capitals start the name or a title's
// word ("À la carte", "Voyage À Paris"), and CP1252 shows the DOS letter "è"
// so.
bool is_lone_capital_after_small(const Character& last_word_start, const Character& last,
                                 const Character& c, const Character& next) {
  return kind_in(last_word_start.traits) == kind_lower && kind_in(c.traits) == kind_upper &&
         c.c >= 0x80 && script_in(c.traits) == script_latin && !is_wordy(last.what) &&
         !is_wordy(next.what);
}

// Text sets a no-break space between a figure and its unit ("5 km") and
// beside punctuation ("« oui »", "Prix :"); one between letters and spaces
// alone ("Inv lida", "quiz  violan") is most often "á" of a DOS page read in
// CP1252, and costs as much as a sign at a word's edge.
constexpr std::int32_t stray_no_break_space = 11 * cost_steps_per_bit;

bool is_letter_or_space(const Character& c) {
  return is_wordy(c.what) || c.c == 0 || c.c == u' ' || c.c == 0xA0;
}

bool is_stray_no_break_space(const Character& last, const Character& c, const Character& next) {
  return c.c == 0xA0 && is_letter_or_space(last) && is_letter_or_space(next) &&
         (is_wordy(last.what) || is_wordy(next.what));
}

// Names are short; a longer word is scored in pieces.
constexpr int word_capacity = 128;

struct Scorer {
  std::uint16_t word[word_capacity];
  int length = 0;
  // The script of the word's first letter of a script.
  std::uint16_t script = script_none;
  int beyond_ascii = 0;
  std::int32_t shared = 0;
  // Apostrophes and middle dots between two letters, by kind.
  int inner_signs[inner_sign_kinds] = {};
  ScriptWords scripts[script_count];
};

void end_word(Scorer* scorer) {
  const int slot = script_slot(scorer->script);
  if (scorer->length > 0 && slot >= 0) {
    std::int32_t costs[language_capacity];
    score_word(scorer->word, scorer->length, costs);
    ScriptWords& words = scorer->scripts[slot];
    for (int language = 0; language < table_languages; ++language)
      words.costs[language] += costs[language];
    ++words.words;
    words.letters += scorer->length;
    words.beyond_ascii += scorer->beyond_ascii;
  } else if (scorer->length > 0) {
    // A word of bytes that are not UTF-8 and signs alone.
    scorer->shared += std::int32_t(scorer->length + 1) * unknown_letter;
  }
  scorer->length = 0;
  scorer->script = script_none;
  scorer->beyond_ascii = 0;
}

void add_letter(Scorer* scorer, std::uint16_t number, std::uint16_t script, char32_t c) {
  if (scorer->length == word_capacity)
    end_word(scorer);
  if (scorer->script == script_none)
    scorer->script = script;
  scorer->beyond_ascii += c >= 0x80 ? 1 : 0;
  scorer->word[scorer->length++] = number;
}

// A character of Han, kana or Hangul stands for a syllable or a word, of
// some three letters.
int letter_weight(const ScriptWords& words, int slot) {
  return modelled_scripts[slot] == script_han_kana ? 3 * words.letters : words.letters;
}

bool has_more_letters(const Scorer& scorer, int slot, int than) {
  const ScriptWords& words = scorer.scripts[slot];
  const ScriptWords& other = scorer.scripts[than];
  const int mine = letter_weight(words, slot);
  const int theirs = letter_weight(other, than);
  return mine > theirs || (mine == theirs && words.beyond_ascii > other.beyond_ascii);
}

std::int32_t mixing_cost(const Scorer& scorer, int main, int foreign) {
  std::int32_t cost = foreign > 0 && main >= 0 ? mixed_scripts : 0;
  bool others = false;
  bool only_latin = true;
  for (int i = 0; i < script_count; ++i) {
    if (i == main || scorer.scripts[i].words == 0)
      continue;
    others = true;
    only_latin = only_latin && modelled_scripts[i] == script_latin;
  }
  if (others)
    cost += only_latin ? latin_words_in_other_script : other_script_words;
  return cost;
}

// The script of the text is the one of most letters (of most letters beyond
// ASCII where two have as many). Its languages read its words; the words of
// another script cost what its best language makes of them all, the same for
// every language of the text's script, and the more so where Latin words are
// not the ones that the text mixes in.
void total_costs(const Scorer& scorer, int foreign, Reading* reading) {
  int main = -1;
  for (int i = 0; i < script_count; ++i) {
    const ScriptWords& words = scorer.scripts[i];
    if (words.words == 0)
      continue;
    if (main < 0 || has_more_letters(scorer, i, main))
      main = i;
  }
  std::int32_t others = scorer.shared + mixing_cost(scorer, main, foreign);
  for (int i = 0; i < script_count; ++i) {
    const ScriptWords& words = scorer.scripts[i];
    if (i == main || words.words == 0)
      continue;
    std::int32_t best = -1;
    for (int language = 0; language < table_languages; ++language) {
      if (model_languages[language].script == modelled_scripts[i] &&
          (best < 0 || words.costs[language] < best))
        best = words.costs[language];
    }
    others += best;
  }
  std::int32_t best_of_main = 0;
  bool any = false;
  for (int language = 0; language < table_languages; ++language) {
    const bool own = main >= 0 && model_languages[language].script == modelled_scripts[main];
    if (own && (!any || scorer.scripts[main].costs[language] < best_of_main)) {
      best_of_main = scorer.scripts[main].costs[language];
      any = true;
    }
  }
  for (int language = 0; language < table_languages; ++language) {
    std::int32_t signs = 0;
    for (int kind = 0; kind < inner_sign_kinds; ++kind)
      signs += scorer.inner_signs[kind] * std::int32_t(inner_sign_costs[language][kind]);
    if (main < 0) {
      reading->cost[language] = others + signs;
      continue;
    }
    const bool own = model_languages[language].script == modelled_scripts[main];
    reading->cost[language] =
        others + signs + (own ? scorer.scripts[main].costs[language] : best_of_main + other_script);
  }
}

// A file's extension (".docx", ".mp3") is in no language: the text ends
// before it.
const char16_t* extension_of(const char16_t* text) {
  const char16_t* end = text;
  while (*end != 0)
    ++end;
  const char16_t* dot = end;
  while (dot > text && end - dot <= 5) {
    --dot;
    const char16_t c = *dot;
    if (c == u'.')
      return dot > text && end - dot >= 2 ? dot : end;
    const bool alphanumeric =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    if (!alphanumeric)
      return end;
  }
  return end;
}

}  // namespace

bool is_cjk(char32_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x20000 && c <= 0x2FFFF);
}

int language_count() {
  return table_languages;
}

const char* language_code(int language) {
  return model_languages[language].code;
}

std::uint16_t language_script(int language) {
  return model_languages[language].script;
}

void read_text(const char16_t* text, Reading* reading) {
  const Model& tables = model();
  std::fill(std::begin(reading->cost), std::end(reading->cost), 0);
  reading->letters = 0;
  reading->foreign = 0;
  Scorer scorer{};
  Character last;
  // The first letter of the word in hand, or of the last word before a
  // word's first letter.
  Character word_start;
  Character c;
  const char16_t* unit = text;
  const char16_t* end = extension_of(text);
  if (unit != end) {
    c.at = unit;
    unit += take(unit, &c.c);
    c.traits = traits_of(c.c);
    c.what = class_of(c.c, c.traits);
  }
  Quotes quotes;
  for (const char16_t* at = text; at != end; ++at) {
    if (is_closing_quote(*at))
      quotes.last_closing = at;
  }
  while (c.c != 0) {
    Character next;
    if (unit != end) {
      next.at = unit;
      unit += take(unit, &next.c);
      next.traits = traits_of(next.c);
      next.what = class_of(next.c, next.traits);
    }
    switch (c.what) {
      case Class::letter:
        ++reading->letters;
        if (is_capital_after_small(last, c) || is_capital_before_small(last, c, next) ||
            is_lone_capital_after_small(word_start, last, c, next))
          scorer.shared += capital_after_small;
        if (!is_wordy(last.what))
          word_start = c;
        add_letter(&scorer, number_of(tables, c.c), script_in(c.traits), c.c);
        break;
      case Class::mark:
        // A mark after a letter is the letter's when the tables know it (a
        // Thai vowel); an accent left over after composing, or a mark after
        // anything else, is no letter any language writes.
        if (is_wordy(last.what)) {
          add_letter(&scorer, number_of(tables, c.c), script_none, c.c);
        } else {
          end_word(&scorer);
          scorer.shared +=
              sign_cost(c, false, is_wordy(next.what), quotes.last_closing > c.at, quotes);
        }
        break;
      case Class::foreign_letter:
        end_word(&scorer);
        if (is_cjk(c.c)) {
          ScriptWords& words = scorer.scripts[script_slot(script_han_kana)];
          add_cjk_costs(c.c, words.costs);
          ++words.words;
          ++words.letters;
          ++words.beyond_ascii;
          ++reading->letters;
        } else {
          ++reading->foreign;
          scorer.shared += foreign_letter_cost;
        }
        break;
      case Class::sign:
        if (is_wordy(last.what) && is_wordy(next.what)) {
          add_letter(&scorer, unknown, script_none, c.c);
        } else {
          end_word(&scorer);
          // A sign after a figure is the figure's unit: "25°C", "5€", "10%".
          const bool after_figure = last.c >= u'0' && last.c <= u'9';
          scorer.shared += after_figure ? unit_after_figure
                                        : sign_cost(c, is_wordy(last.what), is_wordy(next.what),
                                                    quotes.last_closing > c.at, quotes);
        }
        break;
      case Class::apostrophe:
        end_word(&scorer);
        if (!is_wordy(last.what) || !is_wordy(next.what))
          scorer.shared += sign_cost(c, is_wordy(last.what), is_wordy(next.what),
                                     quotes.last_closing > c.at, quotes);
        else if (inner_sign_of(c.c) < inner_sign_kinds)
          ++scorer.inner_signs[inner_sign_of(c.c)];
        else
          scorer.shared += inner_hyphen;
        break;
      case Class::joiner:
        if (is_wordy(last.what) && is_wordy(next.what))
          add_letter(&scorer, unknown, script_none, c.c);
        else
          end_word(&scorer);
        break;
      case Class::separator:
        end_word(&scorer);
        if (is_stray_no_break_space(last, c, next))
          scorer.shared += stray_no_break_space;
        break;
    }
    quotes.open_before = quotes.open_before || opens_quote(c.c);
    last = c;
    c = next;
  }
  end_word(&scorer);
  total_costs(scorer, reading->foreign, reading);
  int best = 0;
  for (int language = 0; language < table_languages; ++language) {
    if (reading->cost[language] < reading->cost[best])
      best = language;
  }
  for (int language = table_languages; language < language_capacity; ++language)
    reading->cost[language] = reading->cost[best] + (1 << 20);
  reading->best = best;
}
