/*
 * Checks the built-in maps from two sides: the name searches on their own, and the map reader that
 * falls back on them when a path names nothing. Rules land in process-wide lists that reading only
 * appends to, so the tests clear them before each load that they compare or count. The fixture
 * also moves the process into an empty directory, because the reader prefers an entry of the file
 * system to a built-in map.
 */
#include "mapping/builtin_maps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mapping/mappings.h"

namespace {

namespace fs = std::filesystem;

// Every rule of the lists, in their order, as "first,second=>to" units.
std::vector<std::string> loaded_rules() {
  // Pair rules come before unit rules whatever their order in the map, so the comparison covers
  // the order within each kind, not how the two kinds are interleaved.
  std::vector<std::string> rules;
  for (const PairMapping& r : pair_mappings) {
    rules.push_back(std::to_string(r.first_high) + "," + std::to_string(r.first_low) + "," +
                    std::to_string(r.second_high) + "," + std::to_string(r.second_low) + "=>" +
                    std::to_string(r.to_high) + "," + std::to_string(r.to_low));
  }
  for (const UnitMapping& r : unit_mappings) {
    rules.push_back(std::to_string(r.from_high) + "," + std::to_string(r.from_low) + "=>" +
                    std::to_string(r.to_high) + "," + std::to_string(r.to_low));
  }
  return rules;
}

TEST(BuiltinMaps, TheNearestAreTheMistypedOnes) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"utf8-as-cp1521", {"utf8-as-cp1251"}},
      {"utf8-as-cp1521.map", {"utf8-as-cp1251"}},
      {"UTF8-AS-CP1252", {"utf8-as-cp1252"}},
      {"utf8-as-cp85", {"utf8-as-cp850", "utf8-as-cp852"}},
  };
  for (const auto& [name, expected] : cases) {
    const NearestSpellings nearest = nearest_builtin_maps(name);
    ASSERT_TRUE(worth_suggesting(nearest)) << name;
    // Comparing whole vectors checks the number of suggestions and their order too, as with the
    // two names for "utf8-as-cp85".
    EXPECT_EQ(std::vector<std::string>(nearest.spellings, nearest.spellings + nearest.count),
              expected)
        << name;
  }
  // Far from every name, or near too many to name them all.
  for (const char* far : {"map.txt", "my-rules", "x", "utf8-as-cp125"})
    EXPECT_FALSE(worth_suggesting(nearest_builtin_maps(far))) << far;
  EXPECT_EQ(shared_map_start("utf8-as-latin1"), "utf8-as-");
  EXPECT_EQ(shared_map_start("cp1250-read-as-latin2"), "cp1250-read-as-");
  EXPECT_EQ(shared_map_start("utf8"), "");
  EXPECT_EQ(shared_map_start("my-rules"), "");
}

TEST(BuiltinMaps, AreFoundByNameWithOrWithoutTheSuffix) {
  const BuiltinMap* map = find_builtin_map("utf8-as-cp1252");
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->name, "utf8-as-cp1252");
  // The same pointer is expected, so both spellings must lead to one table entry, not merely to
  // equal names.
  EXPECT_EQ(find_builtin_map("utf8-as-cp1252.map"), map);
  // One suffix at most is dropped: "utf8-as-cp1252.map.map" is looked up as "utf8-as-cp1252.map",
  // which no entry is called. Case and folders count as part of the name.
  const char* unknown[] = {"",
                           ".map",
                           "utf8-as",
                           "utf8-as-cp1252.map.map",
                           "utf8-as-cp1252.txt",
                           "UTF8-AS-CP1252",
                           "maps/utf8-as-cp1252.map",
                           "./utf8-as-cp1252"};
  for (const char* name : unknown)
    EXPECT_EQ(find_builtin_map(name), nullptr) << name;
}

// What the build put in is every map of the folder, byte for byte.
TEST(BuiltinMaps, EveryMapOfTheFolderIsBuiltInAndReadsAsItsFileDoes) {
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(GLYPHMEND_MAPS_DIR)) {
    if (entry.path().extension() != ".map")
      continue;
    ++files;
    const std::string name = entry.path().stem().string();
    const BuiltinMap* map = find_builtin_map(name.c_str());
    ASSERT_NE(map, nullptr) << name;
    EXPECT_EQ(map->size, fs::file_size(entry.path())) << name;
    clear_mappings();
    // The entry's full path exists, so this reads the file itself and cannot fall back on the
    // built-in map it is compared with.
    const std::int32_t from_file = read_map_file(entry.path().string().c_str());
    const std::vector<std::string> file_rules = loaded_rules();
    clear_mappings();
    EXPECT_EQ(read_map_text(map->text, map->size), from_file) << name;
    // Without a lower bound, two readings that both gave no rules would pass as equal.
    EXPECT_GT(from_file, 40) << name;
    EXPECT_EQ(loaded_rules(), file_rules) << name;
  }
  clear_mappings();
  // The loop shows that each file has an entry; equal counts show that the table holds no entry
  // beyond those files.
  EXPECT_EQ(builtin_map_count, files);
}

// Runs each case in a fresh, empty working directory.
class MapByName : public testing::Test {
 protected:
  void SetUp() override {
    clear_mappings();
    previous_ = fs::current_path();
    // The fixture's address keeps the folders of fixtures alive at once in a process apart. An
    // address can come back in a later run, so leftovers are removed before the folder is created.
    work_ = fs::path(testing::TempDir()) /
            ("map_by_name_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::remove_all(work_);
    fs::create_directories(work_);
    fs::current_path(work_);
  }
  void TearDown() override {
    // The working directory is left before it is deleted, since some systems refuse to remove the
    // current one.
    fs::current_path(previous_);
    fs::remove_all(work_);
    clear_mappings();
  }
  fs::path previous_;
  fs::path work_;
};

enum class Beside { nothing, one_rule_file, directory };

struct ByNameCase {
  Beside beside;     // what the working directory holds under the name
  const char* name;  // the -map= value, also the name of what is beside
  // The count that read_map_file returns, 0 when nothing could be read.
  std::int32_t rules;
  // The exact text expected on standard error; empty when a map was read.
  const char* message;
};

TEST_F(MapByName, ANameThatNamesNothingReadsTheBuiltInMap) {
  // The messages follow from the name: "nfd-latin1" is near no map but shares "nfd-" with one, so
  // the maps beginning so are listed, while the slash in "maps/utf8-as-cp1521" stops any
  // suggestion.
  const ByNameCase cases[] = {
      {Beside::nothing, "utf8-as-cp1252", 1920, ""},
      {Beside::nothing, "utf8-as-cp1252.map", 1920, ""},
      {Beside::nothing, "nfd-to-nfc", 12100, ""},
      {Beside::one_rule_file, "utf8-as-cp1252", 1, ""},
      {Beside::one_rule_file, "utf8-as-cp1252.map", 1, ""},
      {Beside::directory, "utf8-as-cp1252", 0, "Cannot open file: utf8-as-cp1252\n"},
      {Beside::nothing, "no-such-map", 0, "Cannot open file: no-such-map\n"},
      {Beside::nothing, "no-such-map.map", 0, "Cannot open file: no-such-map.map\n"},
      // A mistyped built-in map is named after the open error.
      {Beside::nothing, "utf8-as-cp1521", 0,
       "Cannot open file: utf8-as-cp1521\n"
       "No built-in map has that name either. Did you mean -map=utf8-as-cp1251?\n"},
      {Beside::nothing, "UTF8-AS-CP1252.map", 0,
       "Cannot open file: UTF8-AS-CP1252.map\n"
       "No built-in map has that name either. Did you mean -map=utf8-as-cp1252?\n"},
      {Beside::nothing, "nfd-to-nfd", 0,
       "Cannot open file: nfd-to-nfd\n"
       "No built-in map has that name either. Did you mean -map=nfd-to-nfc?\n"},
      {Beside::nothing, "nfd-latin1", 0,
       "Cannot open file: nfd-latin1\n"
       "No built-in map has that name either. Those that begin with nfd-:\n nfd-to-nfc\n"},
      // An entry of that name, a path, or a name like no map's: the error alone.
      {Beside::directory, "utf8-as-cp1521", 0, "Cannot open file: utf8-as-cp1521\n"},
      {Beside::nothing, "maps/utf8-as-cp1521", 0, "Cannot open file: maps/utf8-as-cp1521\n"},
      {Beside::nothing, "map.txt", 0, "Cannot open file: map.txt\n"},
      {Beside::nothing, "", 0, "Cannot open file: \n"},
  };
  for (const ByNameCase& test : cases) {
    clear_mappings();
    fs::remove_all(test.name);
    // Four numbers make one unit rule, so a count of 1 tells this file from the built-in map of
    // the same name with its 1920 rules.
    if (test.beside == Beside::one_rule_file)
      std::ofstream(test.name) << "0,65=>0,97;\n";
    // Whether a directory fails at opening or at its first read, the name exists, so neither the
    // built-in map nor a suggestion may appear.
    if (test.beside == Beside::directory)
      fs::create_directory(test.name);
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_map_file(test.name), test.rules) << test.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), test.message) << test.name;
    fs::remove_all(test.name);
  }
}

}  // namespace
