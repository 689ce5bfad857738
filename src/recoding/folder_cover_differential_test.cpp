// The cover of a folder, found the product's way (the kinds that cannot
// repair a name told from its bytes and left out, what one kind learns of a
// name kept for the others), against the literal way, every kind undone on
// every name: over folders of names that every kind broke, mixed folders and
// single names, the two covers are the same in every field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mapping/composition.h"
#include "platform/fake_platform.h"
#include "recoding/code_pages.h"
#include "recoding/folder_cover.h"

namespace {

// Names of the scripts and languages that the kinds cover, with the signs,
// substitutes and decomposed letters that names hold.
const std::u16string words[] = {
    u"Kraków 2019.jpg",
    u"Zoë tuin",
    u"crème brûlée",
    u"Ærø",
    u"Čapek",
    u"Łódź",
    u"Brașov",
    u"Señor Peña",
    u"Ålesund",
    u"Müller",
    u"Zincirlenmediğini",
    u"Đà Nẵng",
    u"Þórshöfn",
    u"Ķekava",
    u"Hängen.csv",
    u"naïve — résumé",
    u"Привет мир",
    u"Київ",
    u"Ђорђе",
    u"Αθήνα",
    u"שלום",
    u"مرحبا",
    u"فارسی",
    u"สวัสดี",
    u"東京",
    u"日本語",
    u"서울",
    u"台北",
    u"€ 100",
    u"Cafe\u0301",
    u"50°C ±2",
    u"Ústí",
};

void add_if(std::vector<std::u16string>* names, const std::u16string& name) {
  if (!name.empty())
    names->push_back(name);
}

// The text's bytes in the page, or nothing where it has none.
std::vector<unsigned char> bytes_in(const std::u16string& text, std::int32_t page) {
  if (page == recode_utf8_page) {
    const std::string utf8 = fake_utf8(text);
    return {utf8.begin(), utf8.end()};
  }
  unsigned char bytes[1024];
  const int length = encode_with_table(code_page_table(page), text.c_str(), int(text.size()), bytes,
                                       int(sizeof bytes));
  return length < 0 ? std::vector<unsigned char>{}
                    : std::vector<unsigned char>(bytes, bytes + length);
}

// The bytes as a program shows them that reads them in the page; a byte that
// a single-byte page leaves undefined shows as the unit of its value.
std::u16string shown_in(const std::vector<unsigned char>& bytes, std::int32_t page) {
  const CodePageTable& table = code_page_table(page);
  if (!is_double_byte(page)) {
    std::u16string shown;
    for (const unsigned char byte : bytes)
      shown += table.single[byte];
    return shown;
  }
  char16_t units[1024];
  const int count = decode_with_table(table, bytes.data(), int(bytes.size()), units, 1024);
  return count < 0 ? std::u16string() : std::u16string(units, std::size_t(count));
}

std::u16string raw_bytes_of(const std::vector<unsigned char>& bytes) {
  std::u16string name;
  for (const unsigned char byte : bytes)
    name += byte < 0x80 ? char16_t(byte) : char16_t(0xDC00 + byte);
  return name;
}

// What the kind makes of the word: once, twice for utf8-as, and with a
// substitute for one unit beyond ASCII.
std::vector<std::u16string> broken_by(const RecodeKind& kind, const std::u16string& word) {
  std::vector<std::u16string> names;
  const std::vector<unsigned char> bytes = bytes_in(word, kind.written);
  if (bytes.empty())
    return names;
  if (kind.form == recode_raw) {
    add_if(&names, raw_bytes_of(bytes));
    return names;
  }
  const std::u16string once = shown_in(bytes, kind.read);
  add_if(&names, once);
  if (kind.form == recode_utf8_as && !once.empty())
    add_if(&names, shown_in(bytes_in(once, recode_utf8_page), kind.read));
  const std::size_t beyond = once.find_first_of(u"\u00C3\u00C5\u00D0\u00E2\u0192\u2019");
  if (beyond != std::u16string::npos) {
    std::u16string substituted = once;
    substituted[beyond + 1 < once.size() ? beyond + 1 : beyond] = u'\uFFFD';
    names.push_back(substituted);
    substituted[beyond] = u'?';
    names.push_back(substituted);
  }
  return names;
}

std::u16string figures_of(std::size_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

std::vector<const char16_t*> texts_of(const std::vector<std::u16string>& names) {
  std::vector<const char16_t*> texts;
  for (const std::u16string& name : names)
    texts.push_back(name.c_str());
  return texts;
}

void expect_same_cover(const std::vector<std::u16string>& names) {
  const std::vector<const char16_t*> texts = texts_of(names);
  const FolderCover fast = cover_folder(texts);
  const FolderCover literal = cover_folder_trying_every_kind(texts);
  std::string folder;
  for (const std::u16string& name : names)
    folder += "\"" + fake_utf8(name) + "\" ";
  SCOPED_TRACE(folder);
  ASSERT_EQ(fast.repairs.size(), literal.repairs.size());
  for (std::size_t i = 0; i < fast.repairs.size(); ++i) {
    EXPECT_EQ(fake_utf8(fast.repairs[i].name), fake_utf8(literal.repairs[i].name));
    EXPECT_EQ(fake_utf8(fast.repairs[i].new_name), fake_utf8(literal.repairs[i].new_name));
    EXPECT_EQ(fast.repairs[i].kind, literal.repairs[i].kind);
  }
  ASSERT_EQ(fast.ambiguous.size(), literal.ambiguous.size());
  for (std::size_t i = 0; i < fast.ambiguous.size(); ++i) {
    EXPECT_EQ(fast.ambiguous[i].name, literal.ambiguous[i].name);
    EXPECT_EQ(fast.ambiguous[i].kinds, literal.ambiguous[i].kinds);
    EXPECT_EQ(fast.ambiguous[i].repairs, literal.ambiguous[i].repairs);
  }
  ASSERT_EQ(fast.chosen.size(), literal.chosen.size());
  for (std::size_t i = 0; i < fast.chosen.size(); ++i) {
    EXPECT_EQ(fast.chosen[i].kind, literal.chosen[i].kind);
    EXPECT_EQ(fast.chosen[i].names, literal.chosen[i].names);
    EXPECT_EQ(fast.chosen[i].alternatives, literal.chosen[i].alternatives);
    EXPECT_EQ(fast.chosen[i].support, literal.chosen[i].support);
  }
}

TEST(FolderCoverDifferential, EveryKindsNamesCoverAsTheLiteralWayCoversThem) {
  ASSERT_TRUE(load_composition());
  std::vector<std::u16string> every;
  for (const std::u16string& word : words)
    every.push_back(word);
  for (const RecodeKind& kind : cover_kinds()) {
    if (kind.form == recode_compose)
      continue;
    std::vector<std::u16string> folder;
    for (const std::u16string& word : words) {
      for (const std::u16string& name : broken_by(kind, word))
        folder.push_back(name);
    }
    expect_same_cover(folder);
    // The same names numbered, and once more with other figures: the
    // readings kept from the first folder are the second's.
    std::vector<std::u16string> numbered;
    std::vector<std::u16string> renumbered;
    for (std::size_t i = 0; i < folder.size(); ++i) {
      numbered.push_back(folder[i] + u" " + figures_of(1000 + i) + u".jpg");
      renumbered.push_back(folder[i] + u" " + figures_of(2987 + 7 * i) + u".jpg");
    }
    expect_same_cover(numbered);
    expect_same_cover(renumbered);
    every.insert(every.end(), folder.begin(), folder.end());
  }
  // Folders of names of many kinds and correct ones, and names alone,
  // among them a broken name that correct text was added to.
  std::mt19937 random(19);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::u16string> folder;
    while (folder.size() < 8) {
      const std::u16string& name = every[random() % every.size()];
      if (std::find(folder.begin(), folder.end(), name) == folder.end())
        folder.push_back(name);
    }
    folder.push_back(u"Müller – " + every[random() % every.size()] + u" (2).jpg");
    expect_same_cover(folder);
  }
  for (std::size_t i = 0; i < every.size(); i += 5)
    expect_same_cover({every[i]});
}

}  // namespace
