#include "recoding/recode_kind.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "recoding/code_pages.h"

namespace {

bool read_whole_code_page(const char* text, std::int32_t* code_page) {
  const int length = read_code_page(text, code_page);
  return length > 0 && text[length] == 0;
}

bool parse_read_as(const char* text, RecodeKind* kind) {
  std::int32_t written = 0;
  const int length = read_code_page(text, &written);
  const char* separator = "-read-as-";
  if (length == 0 || std::strncmp(text + length, separator, std::strlen(separator)) != 0)
    return false;
  std::int32_t read = 0;
  if (!read_whole_code_page(text + length + std::strlen(separator), &read) || read == written)
    return false;
  *kind = {recode_read_as, written, read};
  return true;
}

// The name of a code page in a sentence: its spelling in capitals.
void shout(std::int32_t code_page, char* out, int capacity) {
  const char* spelling = code_page_spelling(code_page);
  int i = 0;
  for (; spelling[i] != 0 && i < capacity - 1; ++i)
    out[i] = char(std::toupper(static_cast<unsigned char>(spelling[i])));
  out[i] = 0;
}

// Code pages in the order of how often names are misread through them.
constexpr std::int32_t common_first[] = {
    1252,  28591, 1250,  1251,  1253, 1254,  1257,  437,   850,   852,   866,   28592, 1255,  1256,
    1258,  855,   857,   862,   874,  20866, 21866, 28593, 28594, 28595, 28596, 28597, 28598, 28599,
    28603, 28605, 10000, 10007, 737,  775,   861,   865,   28601, 28606, 932,   936,   949,   950,
};

// Written in the first, read in the second: DOS and Windows code pages of
// one region, Windows code pages read as Western ones, KOI8 and Windows
// Cyrillic, and the East Asian code pages read as US or Western pages. Then
// the DOS pages of Greece, the Baltic, Iceland and the Nordic countries, in
// which archives keep names, read as US or Western DOS (by unpackers that
// take every archive for IBM437, as Python's and Java's do; CP865 and CP850
// agree on every Nordic letter) or as the Windows page of their region, and
// that page read as them; Mac Cyrillic and Windows Cyrillic either way (old
// Mac archives and volumes); ISO-8859-16 (Romanian mail and web pages) read
// as Windows Central European or Western; and the Windows pages of Vietnam,
// Hebrew, Arabic, Mac Roman and DOS Cyrillic read as Western; and Western
// names read as Central European.
constexpr std::int32_t confusions[][2] = {
    {852, 437},    {852, 850},    {866, 437},    {866, 850},    {850, 437},    {437, 850},
    {852, 1250},   {1250, 852},   {866, 1251},   {1251, 866},   {850, 1252},   {1252, 850},
    {437, 1252},   {1252, 437},   {857, 1254},   {1254, 857},   {862, 1255},   {1255, 862},
    {1250, 1252},  {1251, 1252},  {1253, 1252},  {1257, 1252},  {1254, 1252},  {28592, 1250},
    {1250, 28592}, {20866, 1251}, {1251, 20866}, {21866, 1251}, {1251, 21866}, {20866, 1252},
    {932, 437},    {932, 850},    {932, 1252},   {936, 437},    {936, 850},    {936, 1252},
    {949, 437},    {949, 850},    {949, 1252},   {950, 437},    {950, 850},    {950, 1252},
    {737, 437},    {775, 437},    {861, 437},    {865, 437},    {861, 850},    {737, 1253},
    {1253, 737},   {775, 1257},   {1257, 775},   {861, 1252},   {1252, 861},   {865, 1252},
    {1252, 865},   {10007, 1251}, {1251, 10007}, {28606, 1250}, {28606, 1252}, {1258, 1252},
    {1255, 1252},  {1256, 1252},  {10000, 1252}, {866, 1252},   {1252, 1250},
};

constexpr RecodeForm every_form[] = {
    {recode_utf8_as, "utf8-as-CP", "written in UTF-8, read one byte per character in CP"},
    {recode_read_as, "CPW-read-as-CPR", "written in code page CPW, read in another one, CPR"},
    {recode_raw, "raw-CP", "stored as bytes in CP, not as UTF-8"},
};

// A form's pattern cut at its code pages: "CPW-read-as-CPR" is "", "-read-as-"
// and "", with a code page between each two parts.
std::vector<std::string> fixed_parts(const char* pattern) {
  std::vector<std::string> parts(1);
  for (const char* at = pattern; *at != 0;) {
    if (std::strncmp(at, "CP", 2) == 0) {
      at += (at[2] == 'W' || at[2] == 'R') ? 3 : 2;
      parts.emplace_back();
    } else {
      parts.back() += *at++;
    }
  }
  return parts;
}

std::string lower_case(const char* text) {
  std::string lowered = text;
  for (char& c : lowered)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// Whether the text holds the fixed parts of the pattern in their places,
// whatever stands where the code pages go.
bool holds_fixed_parts(const char* text, const char* pattern) {
  const std::string lowered = lower_case(text);
  const std::vector<std::string> parts = fixed_parts(pattern);
  if (parts.size() == 1)
    return lowered == parts[0];
  if (!lowered.starts_with(parts.front()))
    return false;
  size_t at = parts.front().size();
  for (size_t i = 1; i + 1 < parts.size(); ++i) {
    at = lowered.find(parts[i], at);
    if (at == std::string::npos)
      return false;
    at += parts[i].size();
  }
  return at + parts.back().size() <= lowered.size() && lowered.ends_with(parts.back());
}

struct KindVisit {
  void (*visit)(const char* spelling, void* context);
  void* context;
};

// Puts every code page in each place of the pattern from the given one on
// (two different ones where there are two places: a name read in the page it
// was written in is no misreading), and visits each spelling.
void fill_places(const std::vector<std::string>& parts, std::string spelling, size_t place,
                 std::int32_t first_page, const KindVisit& visit) {
  if (place == parts.size()) {
    visit.visit(spelling.c_str(), visit.context);
    return;
  }
  for (std::int32_t code_page : recoding_code_pages) {
    if (place == 2 && code_page == first_page)
      continue;
    fill_places(parts, spelling + code_page_spelling(code_page) + parts[place], place + 1,
                place == 1 ? code_page : first_page, visit);
  }
}

}  // namespace

int recode_forms(const RecodeForm** forms) {
  static RecodeForm here[sizeof every_form / sizeof every_form[0]];
  int count = 0;
  for (const RecodeForm& form : every_form) {
    if (form.form != recode_raw || names_are_bytes())
      here[count++] = form;
  }
  *forms = here;
  return count;
}

void for_each_recode_kind(void (*visit)(const char* spelling, void* context), void* context) {
  const RecodeForm* forms = nullptr;
  const int form_count = recode_forms(&forms);
  for (int f = 0; f < form_count; ++f) {
    const std::vector<std::string> parts = fixed_parts(forms[f].pattern);
    fill_places(parts, parts[0], 1, 0, {visit, context});
  }
}

KindSuggestion suggest_recode_kind(const char* text) {
  KindSuggestion suggestion;
  suggestion.nearest = start_nearest(text);
  for_each_recode_kind(
      [](const char* spelling, void* nearest) {
        consider_spelling(static_cast<NearestSpellings*>(nearest), spelling);
      },
      &suggestion.nearest);
  const RecodeForm* forms = nullptr;
  const int form_count = recode_forms(&forms);
  for (int f = 0; f < form_count && suggestion.form == nullptr; ++f) {
    if (holds_fixed_parts(text, forms[f].pattern))
      suggestion.form = &forms[f];
  }
  return suggestion;
}

bool parse_recode_kind(const char* text, RecodeKind* kind) {
  if (std::strcmp(text, "auto") == 0) {
    *kind = {recode_auto, 0, 0};
    return true;
  }
  const char* utf8_as = "utf8-as-";
  const char* raw = "raw-";
  std::int32_t code_page = 0;
  if (std::strncmp(text, utf8_as, std::strlen(utf8_as)) == 0) {
    if (!read_whole_code_page(text + std::strlen(utf8_as), &code_page))
      return false;
    *kind = {recode_utf8_as, recode_utf8_page, code_page};
    return true;
  }
  if (std::strncmp(text, raw, std::strlen(raw)) == 0) {
    if (!read_whole_code_page(text + std::strlen(raw), &code_page))
      return false;
    *kind = {recode_raw, code_page, 0};
    return true;
  }
  return parse_read_as(text, kind);
}

void spell_recode_kind(const RecodeKind& kind, char* out, int capacity) {
  const size_t room = size_t(capacity);
  switch (kind.form) {
    case recode_utf8_as:
      std::snprintf(out, room, "utf8-as-%s", code_page_spelling(kind.read));
      break;
    case recode_read_as:
      std::snprintf(out, room, "%s-read-as-%s", code_page_spelling(kind.written),
                    code_page_spelling(kind.read));
      break;
    case recode_raw:
      std::snprintf(out, room, "raw-%s", code_page_spelling(kind.written));
      break;
    case recode_auto:
      std::snprintf(out, room, "auto");
      break;
    case recode_compose:
      std::snprintf(out, room, "nfd-to-nfc");
      break;
    default:
      std::snprintf(out, room, "none");
  }
}

void describe_recode_kind(const RecodeKind& kind, char* out, int capacity) {
  char written[16];
  char read[16];
  const size_t room = size_t(capacity);
  switch (kind.form) {
    case recode_utf8_as:
      shout(kind.read, read, sizeof read);
      std::snprintf(out, room, "Recoding names written in UTF-8 and read as %s.", read);
      break;
    case recode_read_as:
      shout(kind.written, written, sizeof written);
      shout(kind.read, read, sizeof read);
      std::snprintf(out, room, "Recoding names written in %s and read as %s.", written, read);
      break;
    case recode_raw:
      shout(kind.written, written, sizeof written);
      std::snprintf(out, room, "Recoding names whose bytes are in %s.", written);
      break;
    case recode_auto:
      std::snprintf(out, room, "Recoding names by the kinds that repair each folder best.");
      break;
    default:
      out[0] = 0;
  }
}

int detect_kinds(RecodeKind* kinds, int capacity) {
  int count = 0;
  for (std::int32_t code_page : common_first) {
    if (count < capacity)
      kinds[count++] = {recode_utf8_as, recode_utf8_page, code_page};
  }
  for (const auto& confusion : confusions) {
    if (count < capacity)
      kinds[count++] = {recode_read_as, confusion[0], confusion[1]};
  }
  if (!names_are_bytes())
    return count;
  for (std::int32_t code_page : common_first) {
    if (count < capacity)
      kinds[count++] = {recode_raw, code_page, 0};
  }
  return count;
}
