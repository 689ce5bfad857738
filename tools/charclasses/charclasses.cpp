// Writes the character tables that the plausibility rule of whole-name
// recoding reads (src/recoding/char_tables.inc), from ICU's character
// properties and CLDR's exemplar characters:
//
//   charclasses > src/recoding/char_tables.inc
//
// For every code point: its kind (letter case, mark, digit, symbol, ...), its
// script, and whether it is rare in real names. A letter is common when some
// language of the list below writes it (its standard or auxiliary exemplar
// characters); symbols, punctuation and numbers are common in the blocks that
// names really use. For the letters of the Latin, Greek and Cyrillic
// scripts, the set of languages whose standard alphabet holds them. And the
// pairs of a base and a combining mark that compose into one character.
#include <unicode/uchar.h>
#include <unicode/ulocdata.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "recoding/char_traits.h"

namespace {

// Languages whose alphabets make a letter a language-set member; at most 64.
const char* const alphabet_languages[] = {
    "en", "fr", "de", "es", "pt", "it", "nl", "ca", "gl", "eu",      "da",      "sv", "nb",
    "is", "fi", "et", "lv", "lt", "pl", "cs", "sk", "sl", "hr",      "bs",      "hu", "ro",
    "sq", "tr", "az", "mt", "ga", "ha", "sw", "id", "lb", "br",      "sr_Latn", "ru", "uk",
    "be", "bg", "mk", "sr", "kk", "ky", "tg", "mn", "tt", "uz_Cyrl", "el",
};
constexpr int alphabet_count = int(sizeof alphabet_languages / sizeof alphabet_languages[0]);
static_assert(alphabet_count <= 64);

// Further languages whose letters are common, without a language set.
// Vietnamese, Yoruba, Welsh, Afrikaans and Faroese write vowels with most
// accents, which would let runs of accents from different languages pass for
// one of them.
const char* const other_languages[] = {"vi", "yo", "cy", "af", "fo", "hy",      "ka", "he",
                                       "yi", "ar", "fa", "ur", "th", "hi",      "mr", "ne",
                                       "bn", "ta", "te", "ja", "zh", "zh_Hant", "ko"};

// Where a Han character or a syllable is in everyday use.
const char* const east_asian_languages[] = {"ja", "zh", "zh_Hant", "ko"};

USet* exemplars(const char* language, ULocaleDataExemplarSetType type) {
  UErrorCode status = U_ZERO_ERROR;
  ULocaleData* data = ulocdata_open(language, &status);
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING ||
      status == U_USING_FALLBACK_WARNING) {
    std::fprintf(stderr, "charclasses: no locale data for %s\n", language);
    std::exit(1);
  }
  status = U_ZERO_ERROR;
  USet* set = ulocdata_getExemplarSet(data, nullptr, USET_ADD_CASE_MAPPINGS, type, &status);
  ulocdata_close(data);
  if (U_FAILURE(status) || set == nullptr)
    return uset_openEmpty();
  return set;
}

// Every single code point of a set, strings left out.
void add_code_points(const USet* set, std::map<UChar32, std::uint64_t>* into, std::uint64_t bit) {
  const int32_t items = uset_getItemCount(set);
  for (int32_t i = 0; i < items; ++i) {
    UChar32 start = 0;
    UChar32 end = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (uset_getItem(set, i, &start, &end, nullptr, 0, &status) != 0)
      continue;
    for (UChar32 c = start; c <= end; ++c)
      (*into)[c] |= bit;
  }
}

// Both the standard and the auxiliary exemplars of the language.
void add_every_exemplar(const char* language, std::map<UChar32, std::uint64_t>* into) {
  for (const ULocaleDataExemplarSetType type : {ULOCDATA_ES_STANDARD, ULOCDATA_ES_AUXILIARY}) {
    USet* set = exemplars(language, type);
    add_code_points(set, into, 1);
    uset_close(set);
  }
}

struct Exemplars {
  std::map<UChar32, std::uint64_t> alphabets;  // standard sets, language bits
  std::map<UChar32, std::uint64_t> written;    // any set of any language
  std::map<UChar32, std::uint64_t> everyday;   // standard East Asian sets
  std::map<UChar32, std::uint64_t> composing;  // marks that compose with a letter written
};

// The combining marks that decomposed names hold: those that compose with a
// letter that some language writes.
void add_composing_marks(Exemplars* known) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    UChar decomposition[8];
    status = U_ZERO_ERROR;
    const int32_t length = unorm2_getRawDecomposition(nfc, c, decomposition, 8, &status);
    if (U_FAILURE(status) || length != 2 || known->written.count(c) == 0)
      continue;
    known->composing[decomposition[1]] = 1;
  }
}

Exemplars load_exemplars() {
  Exemplars loaded;
  for (int i = 0; i < alphabet_count; ++i) {
    USet* standard = exemplars(alphabet_languages[i], ULOCDATA_ES_STANDARD);
    add_code_points(standard, &loaded.alphabets, std::uint64_t(1) << i);
    uset_close(standard);
    add_every_exemplar(alphabet_languages[i], &loaded.written);
  }
  for (const char* language : other_languages)
    add_every_exemplar(language, &loaded.written);
  for (const char* language : east_asian_languages)
    add_every_exemplar(language, &loaded.everyday);
  add_composing_marks(&loaded);
  return loaded;
}

bool within(UChar32 c, UChar32 first, UChar32 last) {
  return c >= first && c <= last;
}

// An inherited mark that only some scripts use (the Arabic vowel signs)
// takes the first of them.
UScriptCode script_or_extension(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(c, &status);
  if (script != USCRIPT_INHERITED)
    return script;
  UScriptCode extensions[8];
  status = U_ZERO_ERROR;
  const int32_t count = uscript_getScriptExtensions(c, extensions, 8, &status);
  if (U_FAILURE(status) || count < 1 || extensions[0] == USCRIPT_INHERITED)
    return script;
  return extensions[0];
}

std::uint16_t script_of(UChar32 c) {
  const UScriptCode script = script_or_extension(c);
  if (within(c, 0xFF61, 0xFF9F))
    return script_halfwidth_kana;
  switch (script) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_UNKNOWN:
      return script_none;
    case USCRIPT_LATIN:
      return script_latin;
    case USCRIPT_GREEK:
      return script_greek;
    case USCRIPT_CYRILLIC:
      return script_cyrillic;
    case USCRIPT_ARMENIAN:
      return script_armenian;
    case USCRIPT_HEBREW:
      return script_hebrew;
    case USCRIPT_ARABIC:
      return script_arabic;
    case USCRIPT_THAI:
      return script_thai;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_BOPOMOFO:
      return script_han_kana;
    case USCRIPT_HANGUL:
      return script_hangul;
    case USCRIPT_GEORGIAN:
      return script_georgian;
    case USCRIPT_DEVANAGARI:
    case USCRIPT_BENGALI:
    case USCRIPT_TAMIL:
    case USCRIPT_TELUGU:
      return script_indic;
    default:
      return script_other;
  }
}

std::uint16_t kind_of(UChar32 c) {
  if (c == 0x200C || c == 0x200D || within(c, 0xFE00, 0xFE0F) || within(c, 0xE0020, 0xE007F))
    return kind_joiner;
  if (u_hasBinaryProperty(c, UCHAR_NONCHARACTER_CODE_POINT))
    return kind_bad;
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_TITLECASE_LETTER:
      return kind_upper;
    case U_LOWERCASE_LETTER:
      return kind_lower;
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return kind_other_letter;
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
      return kind_mark;
    case U_DECIMAL_DIGIT_NUMBER:
      return kind_digit;
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return kind_number;
    case U_SPACE_SEPARATOR:
      return kind_space;
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
      return kind_punctuation;
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return kind_symbol;
    default:  // controls, format characters, unassigned, private use, surrogates
      return kind_bad;
  }
}

bool is_letter_kind(std::uint16_t kind) {
  return kind == kind_upper || kind == kind_lower || kind == kind_other_letter;
}

bool common_east_asian(UChar32 c) {
  return within(c, 0x3040, 0x30FF) || within(c, 0x31F0, 0x31FF) || within(c, 0xFF61, 0xFF9F) ||
         within(c, 0x3400, 0x4DBF) || within(c, 0x4E00, 0x9FFF) || within(c, 0xF900, 0xFAFF) ||
         within(c, 0xAC00, 0xD7A3) || within(c, 0x3005, 0x3007) || within(c, 0x3105, 0x312F);
}

// Symbols that names really hold: Latin-1 signs, currency, letterlike,
// arrows, a few operators, geometric shapes, the miscellaneous symbols and
// dingbats, the CJK and fullwidth signs, and emoji.
bool common_symbol(UChar32 c) {
  static const UChar32 operators[] = {
      0x2202, 0x2205, 0x2206, 0x2208, 0x220F, 0x2211, 0x2212, 0x2213, 0x2215, 0x2219, 0x221A,
      0x221E, 0x2227, 0x2228, 0x2229, 0x222A, 0x222B, 0x2248, 0x2260, 0x2261, 0x2264, 0x2265};
  for (UChar32 op : operators) {
    if (c == op)
      return true;
  }
  if (c < 0x80 || within(c, 0xA2, 0xBF) || c == 0xD7 || c == 0xF7)
    return true;
  if (within(c, 0x20A0, 0x20CF) || within(c, 0x2100, 0x214F) || within(c, 0x2190, 0x21FF))
    return true;
  if (within(c, 0x25A0, 0x25FF) || within(c, 0x2600, 0x27BF) || within(c, 0x3000, 0x303F))
    return true;
  if (within(c, 0x3200, 0x33FF) || within(c, 0xFF00, 0xFFEF))
    return true;
  return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC) ||
         u_hasBinaryProperty(c, UCHAR_EMOJI_COMPONENT);
}

bool common_punctuation(UChar32 c) {
  static const UChar32 scripts_own[] = {0x037E, 0x0387, 0x055A, 0x055B, 0x055C, 0x055D, 0x055E,
                                        0x055F, 0x0589, 0x05BE, 0x05C0, 0x05C3, 0x05F3, 0x05F4,
                                        0x060C, 0x061B, 0x061F, 0x066A, 0x06D4, 0x0964, 0x0965};
  for (UChar32 own : scripts_own) {
    if (c == own)
      return true;
  }
  return c < 0x80 || within(c, 0xA1, 0xBF) || within(c, 0x2010, 0x2027) ||
         within(c, 0x2030, 0x205E) || within(c, 0x3000, 0x303F) || within(c, 0xFE30, 0xFE4F) ||
         within(c, 0xFF00, 0xFF65);
}

bool common_number(UChar32 c) {
  return within(c, 0xB2, 0xBE) || within(c, 0x2070, 0x218F) || within(c, 0x2460, 0x24FF) ||
         within(c, 0x2776, 0x2793) || within(c, 0x3007, 0x3007) || within(c, 0x3200, 0x33FF);
}

bool common_digit(UChar32 c) {
  return c < 0x80 || within(c, 0x0660, 0x0669) || within(c, 0x06F0, 0x06F9) ||
         within(c, 0x0966, 0x096F) || within(c, 0x09E6, 0x09EF) || within(c, 0x0E50, 0x0E59) ||
         within(c, 0xFF10, 0xFF19);
}

bool written_by_some_language(UChar32 c, const Exemplars& known) {
  return known.written.count(c) != 0 || known.written.count(u_tolower(c)) != 0;
}

bool is_rare(UChar32 c, std::uint16_t kind, std::uint16_t script, const Exemplars& known) {
  switch (kind) {
    case kind_upper:
    case kind_lower:
    case kind_other_letter:
      // The okina, the modifier apostrophe and the micro sign.
      if (c == 0x02BB || c == 0x02BC || c == 0xB5)
        return false;
      if (script == script_han_kana || script == script_hangul || script == script_halfwidth_kana ||
          common_east_asian(c))
        return !common_east_asian(c);
      return !written_by_some_language(c, known);
    case kind_mark:
      // Combining diacritics follow the letter they decorate in decomposed
      // names; marks of the scripts we know follow their letters.
      return !(known.composing.count(c) != 0 || within(c, 0x3099, 0x309A) ||
               (script_of(c) == script_none ? false : script_of(c) != script_other) ||
               written_by_some_language(c, known));
    case kind_digit:
      return !common_digit(c);
    case kind_number:
      return !common_number(c);
    case kind_space:
      return !(c == 0x20 || c == 0xA0 || c == 0x3000);
    case kind_punctuation:
      return !common_punctuation(c);
    case kind_symbol:
      return !common_symbol(c);
    case kind_joiner:
      return false;
    default:
      return true;
  }
}

// Signs that stand before a word in real names: opening quotes and the
// Spanish opening marks.
bool opens_words(UChar32 c) {
  static const UChar32 signs[] = {0xAB, 0x201C, 0x201E, 0x2039, 0x2018, 0x201A, 0xBF, 0xA1};
  for (UChar32 sign : signs) {
    if (c == sign)
      return true;
  }
  return false;
}

// Usable in a name, but seldom there unless something went wrong: the
// no-break space, the spacing accents, halfwidth katakana, and Han
// characters and syllables outside everyday use.
bool is_odd(UChar32 c, std::uint16_t kind, std::uint16_t script, const Exemplars& known) {
  if (c == 0xA0 || c == 0xA8 || c == 0xAF || c == 0xB4 || c == 0xB8)
    return true;
  if (script == script_halfwidth_kana)
    return true;
  if (!is_letter_kind(kind) || (script != script_han_kana && script != script_hangul))
    return false;
  if (!within(c, 0x3400, 0x9FFF) && !within(c, 0xF900, 0xFAFF) && !within(c, 0xAC00, 0xD7A3))
    return false;
  return known.everyday.count(c) == 0;
}

bool is_apostrophe(UChar32 c) {
  return c == 0x2019 || c == 0x02BC || c == 0x00B7 || c == 0x2010 || c == 0x2011;
}

// Signs that follow a word in real names: marks of trade, degrees, ordinal
// and superscript figures, closing quotes, the ellipsis, and the ideographic
// comma and full stop, which end the clauses of Japanese and Chinese text.
bool ends_words(UChar32 c) {
  static const UChar32 signs[] = {0xAE,   0x2122, 0xA9,   0xB0,   0x2120, 0x2019,
                                  0x201D, 0xBB,   0x203A, 0x2026, 0x3001, 0x3002};
  for (UChar32 sign : signs) {
    if (c == sign)
      return true;
  }
  return false;
}

std::uint16_t traits_of(UChar32 c, const Exemplars& known) {
  const std::uint16_t kind = kind_of(c);
  const std::uint16_t script = script_of(c);
  std::uint16_t traits = std::uint16_t(kind | script << script_shift);
  if (kind != kind_bad && is_rare(c, kind, script, known))
    traits |= trait_rare;
  if (is_odd(c, kind, script, known))
    traits |= trait_odd;
  if (is_apostrophe(c))
    traits |= trait_apostrophe;
  if (ends_words(c))
    traits |= trait_ends_words;
  if (opens_words(c))
    traits |= trait_opens_words;
  return traits;
}

void write_ranges(const Exemplars& known) {
  std::puts("inline constexpr CharRange char_ranges[] = {");
  UChar32 first = 0;
  std::uint16_t current = traits_of(0, known);
  int count = 0;
  for (UChar32 c = 1; c <= 0x110000; ++c) {
    const std::uint16_t traits = c <= 0x10FFFF ? traits_of(c, known) : 0xFFFF;
    if (traits == current)
      continue;
    std::printf("    {0x%04X, 0x%04X, 0x%03X},\n", unsigned(first), unsigned(c - 1),
                unsigned(current));
    ++count;
    first = c;
    current = traits;
  }
  std::puts("};");
  std::fprintf(stderr, "charclasses: %d ranges\n", count);
}

void write_alphabets(const Exemplars& known) {
  std::puts("inline constexpr LetterLanguages letter_languages[] = {");
  // ASCII letters stand for no language: alphabets that spell sounds with
  // several letters (Hungarian "gy") list some of them only in those.
  for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
    if (!is_letter_kind(kind_of(c)))
      continue;
    const std::uint16_t script = script_of(c);
    if (script != script_latin && script != script_greek && script != script_cyrillic)
      continue;
    std::uint64_t languages = 0;
    const auto own = known.alphabets.find(c);
    const auto lower = known.alphabets.find(u_tolower(c));
    if (own != known.alphabets.end())
      languages |= own->second;
    if (lower != known.alphabets.end())
      languages |= lower->second;
    if (languages != 0)
      std::printf("    {0x%04X, 0x%016llXull},\n", unsigned(c), (unsigned long long)languages);
  }
  std::puts("};");
}

void write_composing_pairs() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  std::vector<std::pair<UChar32, UChar32>> pairs;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    UChar decomposition[8];
    status = U_ZERO_ERROR;
    const int32_t length = unorm2_getRawDecomposition(nfc, c, decomposition, 8, &status);
    if (U_FAILURE(status) || length <= 0)
      continue;
    UChar32 parts[4];
    int count = 0;
    for (int32_t i = 0; i < length && count < 4;) {
      U16_NEXT(decomposition, i, length, parts[count]);
      ++count;
    }
    if (count == 2 && unorm2_composePair(nfc, parts[0], parts[1]) == c)
      pairs.push_back({parts[0], parts[1]});
  }
  std::sort(pairs.begin(), pairs.end());
  std::puts("inline constexpr ComposingPair composing_pairs[] = {");
  for (const auto& [base, mark] : pairs)
    std::printf("    {0x%04X, 0x%04X},\n", unsigned(base), unsigned(mark));
  std::puts("};");
}

}  // namespace

// Characters that are canonically the same as one other character: the ohm
// sign and omega, the angstrom sign and A with ring, the compatibility
// ideographs. Code pages disagree on which of the two a byte reads as.
void write_singletons() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  std::puts("inline constexpr CanonicalSingleton canonical_singletons[] = {");
  for (UChar32 c = 0; c <= 0xFFFF; ++c) {
    UChar decomposition[8];
    status = U_ZERO_ERROR;
    const int32_t length = unorm2_getRawDecomposition(nfc, c, decomposition, 8, &status);
    if (U_SUCCESS(status) && length == 1)
      std::printf("    {0x%04X, 0x%04X},\n", unsigned(c), unsigned(decomposition[0]));
  }
  std::puts("};");
}

int main() {
  const Exemplars known = load_exemplars();
  std::printf(
      "// Character tables of the plausibility rule. Written by tools/charclasses from\n"
      "// ICU %s (Unicode %s) and its CLDR exemplar characters; do not edit.\n"
      "// Alphabet bits, from bit 0:",
      U_ICU_VERSION, U_UNICODE_VERSION);
  for (int i = 0; i < alphabet_count; ++i)
    std::printf(" %s", alphabet_languages[i]);
  std::puts("\n// clang-format off");
  write_ranges(known);
  write_alphabets(known);
  write_composing_pairs();
  write_singletons();
  std::puts("// clang-format on");
  return 0;
}
