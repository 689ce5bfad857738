// Writes a glyphmend map file for one common mis-encoding.
//
//   makemap utf8-as CP       UTF-8 names read one byte per character by CP
//   makemap cp-as FROM TO    names written in code page TO, read as FROM
//   makemap raw CP           Linux names whose bytes are CP, not UTF-8
//
// CP, FROM and TO are single-byte code pages: a Windows number (1252, 437)
// or a name that iconv knows (ISO-8859-2). Bytes that a code page leaves
// undefined read as the unit of the same value, as Windows reads them.
#include <iconv.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

struct CodePage {
  std::string label;  // as the user gave it
  char32_t characters[256];
  bool defined[256];
};

bool is_number(const std::string& label) {
  return !label.empty() && label.find_first_not_of("0123456789") == std::string::npos;
}

std::string iconv_name(const std::string& label) {
  return is_number(label) ? "CP" + label : label;
}

// The code page as the names of the maps and of the recoding kinds spell it.
std::string kind_name(const std::string& label) {
  std::string name = is_number(label) ? "cp" + label : label;
  for (char& c : name)
    c = char(std::tolower((unsigned char)c));
  return name;
}

bool load(const std::string& label, CodePage* page) {
  iconv_t converter = iconv_open("UTF-32LE", iconv_name(label).c_str());
  if (converter == reinterpret_cast<iconv_t>(-1))
    return false;
  page->label = label;
  for (int byte = 0; byte < 256; ++byte) {
    char in[1] = {char(byte)};
    unsigned char out[8] = {};
    char* in_cursor = in;
    char* out_cursor = reinterpret_cast<char*>(out);
    size_t in_left = 1;
    size_t out_left = sizeof out;
    const bool defined =
        iconv(converter, &in_cursor, &in_left, &out_cursor, &out_left) != size_t(-1);
    page->defined[byte] = defined && out_left == 4;
    page->characters[byte] = page->defined[byte]
                                 ? char32_t(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24)
                                 : char32_t(byte);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return true;
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6);
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | c >> 12);
    out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

// A unit as its two bytes, high byte first, as rules name it.
std::string bytes_of(char32_t unit) {
  return std::to_string(unit >> 8) + "," + std::to_string(unit & 0xFF);
}

struct Rule {
  std::vector<char32_t> from;  // one unit or a pair
  char32_t to;
};

std::string rule_line(const Rule& rule) {
  std::string line;
  for (char32_t unit : rule.from)
    line += bytes_of(unit) + ",";
  line.back() = '=';
  return line + ">" + bytes_of(rule.to) + ";";
}

// A broken form and its repair, for the header of a map.
struct Example {
  std::string broken;
  std::string repaired;
};

const char* const sample_words[] = {"café",     "Łódź",  "Привет", "Ελλάδα", "İstanbul",
                                    "Šiauliai", "Grüße", "Čapek",  "résumé", "Ærø"};

// The first sample word whose every character the repair covers.
template <typename Break>
Example example_for(Break break_character) {
  for (const char* word : sample_words) {
    Example example;
    bool covered = true;
    for (size_t i = 0; word[i] != 0;) {
      char32_t c = 0;
      const unsigned char lead = word[i];
      const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
      c = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
      for (int k = 1; k < length; ++k)
        c = c << 6 | (word[i + k] & 0x3F);
      i += size_t(length);
      std::string broken;
      if (c >= 0x80 && !break_character(c, &broken)) {
        covered = false;
        break;
      }
      example.broken += c < 0x80 ? std::string(1, char(c)) : broken;
      example.repaired += utf8(c);
    }
    if (covered)
      return example;
  }
  return {};
}

// Which rule sources a correct name can hold. The character classes come
// from the C library's tables for UTF-8, which follow Unicode.
bool is_letter(char32_t c) {
  return std::iswupper(wint_t(c)) || std::iswlower(wint_t(c));
}

bool is_sign(char32_t c) {
  return std::iswpunct(wint_t(c));
}

// The alphabets of the single-byte code pages, by Unicode block; 0 for
// anything else, such as the micro sign, which belongs to none.
int alphabet_of(char32_t c) {
  if (c == 0xB5)
    return 0;
  if (c < 0x250 || (c >= 0x1E00 && c < 0x1F00))
    return 1;
  if ((c >= 0x370 && c < 0x400) || (c >= 0x1F00 && c < 0x2000))
    return 2;
  if (c >= 0x400 && c < 0x530)
    return 3;
  return 0;
}

// A word goes on with a letter of its own alphabet, small after any letter
// or capital after a capital ("Рі" in "Рівне", "ВІ" in "ВІННИЦЯ").
bool goes_on_a_word(char32_t first, char32_t second) {
  const bool same_alphabet = alphabet_of(first) != 0 && alphabet_of(first) == alphabet_of(second);
  return is_letter(second) && same_alphabet &&
         !(std::iswlower(wint_t(first)) && std::iswupper(wint_t(second)));
}

// A letter followed by a letter that goes on its word, or by a sign ("É®"
// in "NESTLÉ®").
bool correct_names_hold(const std::vector<char32_t>& source) {
  if (source.size() == 1)
    return std::iswgraph(wint_t(source[0]));
  return is_letter(source[0]) && (goes_on_a_word(source[0], source[1]) || is_sign(source[1]));
}

// A character as a header shows it: invisible ones by their number.
std::string shown(char32_t c) {
  if (c == 0xA0 || c == 0xAD || std::iswcntrl(wint_t(c)) || std::iswspace(wint_t(c))) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", unsigned(c));
    return number;
  }
  return utf8(c);
}

std::string shown_list(const std::vector<char32_t>& characters) {
  std::string text;
  for (char32_t c : characters) {
    if (!text.empty())
      text += ' ';
    text += shown(c);
  }
  return text;
}

// The pair sources that correct names hold, one line per set of first units
// that are followed by the same second units.
std::vector<std::string> pair_lines(const std::vector<Rule>& held) {
  std::vector<char32_t> firsts;
  std::vector<std::vector<char32_t>> seconds;
  for (const Rule& rule : held) {
    size_t i = 0;
    while (i < firsts.size() && firsts[i] != rule.from[0])
      ++i;
    if (i == firsts.size()) {
      firsts.push_back(rule.from[0]);
      seconds.emplace_back();
    }
    seconds[i].push_back(rule.from[1]);
  }
  std::vector<std::string> lines;
  std::vector<bool> done(firsts.size(), false);
  for (size_t i = 0; i < firsts.size(); ++i) {
    if (done[i])
      continue;
    std::vector<char32_t> group;
    for (size_t k = i; k < firsts.size(); ++k) {
      if (!done[k] && seconds[k] == seconds[i]) {
        group.push_back(firsts[k]);
        done[k] = true;
      }
    }
    lines.push_back("  " + shown_list(group) + " followed by " + shown_list(seconds[i]));
  }
  return lines;
}

// What a map says of the correct names that its rules can match, and which
// whole-name recoding to prefer where they can.
std::vector<std::string> correct_name_notes(const std::vector<Rule>& rules,
                                            const std::string& kind) {
  std::vector<Rule> held;
  for (const Rule& rule : rules) {
    if (correct_names_hold(rule.from))
      held.push_back(rule);
  }
  const bool pairs = !rules.empty() && rules[0].from.size() == 2;
  const std::string what =
      pairs ? "a letter, then a letter of its alphabet or a sign" : "a visible character";
  if (held.empty())
    return {"No rule has a source that a correct name can hold", "(" + what + ")."};
  std::vector<std::string> notes = {"Can also match correct names: " + std::to_string(held.size()) +
                                        " rules have a source that a correct name can hold",
                                    "(" + what + "), and rewrite such a name:"};
  if (pairs) {
    for (const std::string& line : pair_lines(held))
      notes.push_back(line);
  } else {
    std::vector<char32_t> sources;
    for (const Rule& rule : held)
      sources.push_back(rule.from[0]);
    notes.push_back("  " + shown_list(sources));
  }
  notes.push_back("Where glyphmend has it, prefer whole-name recoding, -recode=" + kind + ",");
  notes.push_back("which repairs a name only when the whole name undoes.");
  return notes;
}

void print_map(const std::vector<std::string>& about, const Example& example,
               const std::string& command, const std::vector<Rule>& rules,
               const std::string& kind) {
  for (const std::string& line : about)
    std::printf("# %s\n", line.c_str());
  if (!example.repaired.empty()) {
    std::printf("# Example: \"%s\" becomes \"%s\".\n", example.broken.c_str(),
                example.repaired.c_str());
  }
  for (const std::string& line : correct_name_notes(rules, kind))
    std::printf("# %s\n", line.c_str());
  std::printf("# %zu rules. Made by: makemap %s\n", rules.size(), command.c_str());
  std::printf("# maps/regenerate writes every map of the folder again.\n");
  for (const Rule& rule : rules)
    std::printf("%s\n", rule_line(rule).c_str());
}

int utf8_as(const CodePage& page) {
  std::vector<Rule> rules;
  for (char32_t c = 0x80; c < 0x800; ++c) {
    const std::string bytes = utf8(c);
    rules.push_back(
        {{page.characters[(unsigned char)bytes[0]], page.characters[(unsigned char)bytes[1]]}, c});
  }
  const Example example = example_for([&page](char32_t c, std::string* broken) {
    if (c >= 0x800)
      return false;
    for (char byte : utf8(c))
      *broken += utf8(page.characters[(unsigned char)byte]);
    return true;
  });
  print_map({"Repairs names whose UTF-8 bytes were read one byte per character as code page " +
                 page.label + ":",
             "one pair rule for each character U+0080..U+07FF, from the two characters that",
             "its two UTF-8 bytes became to the character. Characters of three or more UTF-8",
             "bytes (the euro sign, curly quotes, CJK) cannot be repaired by rules."},
            example, "utf8-as " + page.label, rules, "utf8-as-" + kind_name(page.label));
  return 0;
}

// Leaves out a rule whose replacement another rule would rewrite again on
// the next pass: the repaired name would not stay repaired.
std::vector<Rule> without_chains(const std::vector<Rule>& rules, std::vector<char32_t>* dropped) {
  std::vector<Rule> kept;
  for (const Rule& rule : rules) {
    bool chained = false;
    for (const Rule& other : rules)
      chained = chained || other.from[0] == rule.to;
    if (chained) {
      dropped->push_back(rule.to);
    } else {
      kept.push_back(rule);
    }
  }
  return kept;
}

int cp_as(const CodePage& read_as, const CodePage& written_in) {
  std::vector<Rule> rules;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    const char32_t shown = read_as.characters[byte];
    const char32_t meant = written_in.characters[byte];
    // A byte that the reading code page leaves undefined shows as the unit
    // of the same value, which the load gave it.
    if (written_in.defined[byte] && shown != meant && shown < 0x10000 && meant < 0x10000)
      rules.push_back({{shown}, meant});
  }
  std::vector<char32_t> dropped;
  rules = without_chains(rules, &dropped);
  const Example example = example_for([&](char32_t c, std::string* broken) {
    for (const Rule& rule : rules) {
      if (rule.to == c) {
        *broken = utf8(rule.from[0]);
        return true;
      }
    }
    return false;
  });
  std::vector<std::string> about = {"Repairs names written in code page " + written_in.label +
                                        " but read as code page " + read_as.label + ":",
                                    "one unit rule for each byte 0x80..0xFF that " +
                                        written_in.label + " defines and " + read_as.label +
                                        " shows as another",
                                    "character; a byte that " + read_as.label +
                                        " leaves undefined shows as the unit of the same value."};
  if (dropped.empty()) {
    about.push_back("No character is left out: none has a broken form that is itself broken.");
  } else {
    about.push_back("Left out, since their broken form is itself a broken character: " +
                    shown_list(dropped));
  }
  const std::string kind = kind_name(written_in.label) + "-read-as-" + kind_name(read_as.label);
  print_map(about, example, "cp-as " + read_as.label + " " + written_in.label, rules, kind);
  return 0;
}

int raw(const CodePage& page) {
  std::vector<Rule> rules;
  for (int byte = 0x80; byte < 0x100; ++byte) {
    if (page.defined[byte])
      rules.push_back({{char32_t(0xDC00 + byte)}, page.characters[byte]});
  }
  const Example example = example_for([&page](char32_t c, std::string* broken) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
      if (page.defined[byte] && page.characters[byte] == c) {
        *broken = "\xEF\xBF\xBD";  // a raw byte shows as U+FFFD
        return true;
      }
    }
    return false;
  });
  print_map({"Repairs Linux names whose bytes are code page " + page.label + ", not UTF-8;",
             "glyphmend shows each such byte b as the unit 220,b, and a console as U+FFFD.",
             "One unit rule for each byte 0x80..0xFF that " + page.label +
                 " defines, to its character there."},
            example, "raw " + page.label, rules, "raw-" + kind_name(page.label));
  return 0;
}

int usage() {
  std::fprintf(stderr, "usage: makemap utf8-as CP | makemap cp-as FROM TO | makemap raw CP\n");
  return 2;
}

bool load_or_complain(const char* label, CodePage* page) {
  if (load(label, page))
    return true;
  std::fprintf(stderr, "makemap: unknown code page %s\n", label);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return usage();
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    std::fprintf(stderr, "makemap: the C.UTF-8 locale is missing\n");
    return 1;
  }
  const std::string kind = argv[1];
  static CodePage first;
  static CodePage second;
  if (!load_or_complain(argv[2], &first))
    return 1;
  if (kind == "utf8-as" && argc == 3)
    return utf8_as(first);
  if (kind == "raw" && argc == 3)
    return raw(first);
  if (kind == "cp-as" && argc == 4) {
    if (!load_or_complain(argv[3], &second))
      return 1;
    return cp_as(first, second);
  }
  return usage();
}
