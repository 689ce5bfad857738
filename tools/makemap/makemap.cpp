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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct CodePage {
  std::string label;  // as the user gave it
  char32_t characters[256];
  bool defined[256];
};

std::string iconv_name(const std::string& label) {
  const bool number = !label.empty() && label.find_first_not_of("0123456789") == std::string::npos;
  return number ? "CP" + label : label;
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

void print_map(const std::vector<std::string>& about, const Example& example,
               const std::string& command, const std::vector<Rule>& rules) {
  for (const std::string& line : about)
    std::printf("# %s\n", line.c_str());
  if (!example.repaired.empty()) {
    std::printf("# Example: \"%s\" becomes \"%s\".\n", example.broken.c_str(),
                example.repaired.c_str());
  }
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
            example, "utf8-as " + page.label, rules);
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
    const bool both_defined = read_as.defined[byte] && written_in.defined[byte];
    if (both_defined && shown != meant && shown < 0x10000 && meant < 0x10000)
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
  std::vector<std::string> about = {
      "Repairs names written in code page " + written_in.label + " but read as code page " +
          read_as.label + ":",
      "one unit rule for each byte 0x80..0xFF that both define and read differently."};
  if (!dropped.empty()) {
    std::string left_out = "Left out, since their broken form is itself a broken character:";
    for (char32_t c : dropped) {
      left_out += ' ';
      left_out += utf8(c);
    }
    about.push_back(left_out);
  }
  print_map(about, example, "cp-as " + read_as.label + " " + written_in.label, rules);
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
            example, "raw " + page.label, rules);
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
