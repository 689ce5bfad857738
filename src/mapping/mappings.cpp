#include "mapping/mappings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/console_text.h"
#include "mapping/builtin_maps.h"

std::list<UnitMapping> unit_mappings;
std::list<PairMapping> pair_mappings;

namespace {

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool read_literal(const char** cursor, const char* literal) {
  const char* text = *cursor;
  for (; *literal != 0; ++literal, ++text) {
    if (*text != *literal)
      return false;
  }
  *cursor = text;
  return true;
}

// Matches numbers and separators in turn, as "%d,%d=>%d,%d" would: the
// separators before the numbers, the first number with none.
bool read_rule(const char* line, const char* const* separators, int count, std::int32_t* numbers) {
  const char* cursor = line;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !read_literal(&cursor, separators[i - 1]))
      return false;
    if (!read_decimal(&cursor, &numbers[i]))
      return false;
  }
  return true;
}

// Where the lines of a map come from: an open file, or text in memory.
struct MapSource {
  std::FILE* file;
  const unsigned char* text;
  std::size_t size;
  std::size_t offset;
};

// The next piece of a line as fgets gives it from a file: the characters up
// to and including the next line feed, at most capacity - 1 of them. False at
// the end, and on a read error.
bool next_line_piece(MapSource* source, char* line, int capacity) {
  if (source->file != nullptr)
    return std::fgets(line, capacity, source->file) != nullptr;
  if (source->offset == source->size)
    return false;
  int length = 0;
  while (length < capacity - 1 && source->offset < source->size) {
    const char c = char(source->text[source->offset++]);
    line[length++] = c;
    if (c == '\n')
      break;
  }
  line[length] = 0;
  return true;
}

// Both kinds of source go through this one loop, so that a built-in map
// reads exactly as its file does.
std::int32_t read_map_lines(MapSource* source) {
  std::int32_t count = 0;
  char line[1024];
  // Nothing comes both at the end and on a read error; either ends the
  // reading with the rules read so far.
  while (next_line_piece(source, line, sizeof line)) {
    if (read_map_line(line))
      ++count;
  }
  return count;
}

// A directory opens as a file on some systems and fails at its first read.
bool can_be_read(std::FILE* file) {
  const int first = std::fgetc(file);
  if (first == EOF)
    return std::ferror(file) == 0;
  std::ungetc(first, file);
  return true;
}

// The user's text with every C0 control and DEL as "?", so that a path
// cannot send commands to the terminal.
// The path as the user gave it, with its control characters as "?"; standard
// output is flushed first, so that the report printed so far comes before it
// also where both streams go to one place.
void report_unopened(const char* path) {
  print_argument_error("Cannot open file: %s\n", path);
}

// A name that names nothing and no built-in map, but that is near the name of
// some, or begins as some do: a mistyped built-in map. A path, or a name
// like none, gets the open error alone.
void suggest_builtin_map(const char* name) {
  if (std::strpbrk(name, "/\\:") != nullptr)
    return;
  const NearestSpellings nearest = nearest_builtin_maps(name);
  if (worth_suggesting(nearest)) {
    std::fprintf(stderr, "No built-in map has that name either. Did you mean %s?\n",
                 join_suggestions(nearest, "-map=").c_str());
  } else {
    const std::string start = shared_map_start(name);
    if (start.empty())
      return;
    std::fprintf(stderr, "No built-in map has that name either. Those that begin with %s:\n",
                 start.c_str());
    for (std::size_t i = 0; i < builtin_map_count; ++i) {
      if (std::strncmp(builtin_maps[i].name, start.c_str(), start.size()) == 0)
        std::fprintf(stderr, " %s\n", builtin_maps[i].name);
    }
  }
  std::fflush(stderr);
}

void print_hex_list(const std::int32_t* values, int count) {
  for (int i = 0; i < count; ++i)
    std::printf("%sx%x", i == 0 ? "" : ",", unsigned(values[i]));
}

}  // namespace

bool read_decimal(const char** cursor, std::int32_t* number) {
  const char* text = *cursor;
  while (is_space(*text))
    ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+')
    ++text;
  if (*text < '0' || *text > '9')
    return false;
  // A magnitude, which reaches 2^31 for the lowest negative number.
  const std::int64_t limit = negative ? std::int64_t(1) << 31 : (std::int64_t(1) << 31) - 1;
  std::int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    if (magnitude > limit)
      return false;
  }
  *number = std::int32_t(negative ? -magnitude : magnitude);
  *cursor = text;
  return true;
}

bool read_map_line(const char* line) {
  static const char* const pair_separators[] = {",", ",", ",", "=>", ","};
  static const char* const unit_separators[] = {",", "=>", ","};
  std::int32_t n[6];
  if (read_rule(line, pair_separators, 6, n)) {
    pair_mappings.push_back({n[1], n[0], n[3], n[2], n[5], n[4]});
    return true;
  }
  if (read_rule(line, unit_separators, 4, n)) {
    unit_mappings.push_back({n[1], n[0], n[3], n[2]});
    return true;
  }
  return false;
}

std::int32_t read_map_file(const char* path) {
  bool unreadable = false;
  return read_map_file(path, &unreadable);
}

std::int32_t read_map_file(const char* path, bool* unreadable) {
  *unreadable = false;
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    // Only a path that names nothing stands for a built-in map: an entry of
    // that name, readable or not, is what the user meant.
    const bool names_nothing = errno == ENOENT;
    const BuiltinMap* builtin = names_nothing ? find_builtin_map(path) : nullptr;
    if (builtin != nullptr)
      return read_map_text(builtin->text, builtin->size);
    report_unopened(path);
    if (names_nothing)
      suggest_builtin_map(path);
    *unreadable = true;
    return 0;
  }
  std::int32_t count = 0;
  if (can_be_read(file)) {
    count = read_map_stream(file);
  } else {
    report_unopened(path);
    *unreadable = true;
  }
  std::fclose(file);
  return count;
}

std::int32_t read_map_stream(std::FILE* file) {
  MapSource source{file, nullptr, 0, 0};
  return read_map_lines(&source);
}

std::int32_t read_map_text(const unsigned char* text, std::size_t size) {
  MapSource source{nullptr, text, size, 0};
  return read_map_lines(&source);
}

void print_mapping_table() {
  int number = 1;
  for (const PairMapping& rule : pair_mappings) {
    const std::int32_t values[] = {rule.first_high, rule.first_low, rule.second_high,
                                   rule.second_low, rule.to_high,   rule.to_low};
    std::printf("%d: dec %d,%d,%d,%d -> %d,%d hex ", number++, values[0], values[1], values[2],
                values[3], values[4], values[5]);
    print_hex_list(values, 4);
    std::printf(" -> ");
    print_hex_list(values + 4, 2);
    std::printf("\n");
  }
  for (const UnitMapping& rule : unit_mappings) {
    const std::int32_t values[] = {rule.from_high, rule.from_low, rule.to_high, rule.to_low};
    std::printf("%d: dec %d,%d -> %d,%d hex ", number++, values[0], values[1], values[2],
                values[3]);
    print_hex_list(values, 2);
    std::printf(" -> ");
    print_hex_list(values + 2, 2);
    std::printf("\n");
  }
  std::puts("============================");
}

void clear_mappings() {
  unit_mappings.clear();
  pair_mappings.clear();
}
