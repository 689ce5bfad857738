#include "mapping/mappings.h"

#include <cstdio>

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
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    std::fprintf(stderr, "Cannot open file: %s\n", path);
    return 0;
  }
  const std::int32_t count = read_map_stream(file);
  std::fclose(file);
  return count;
}

std::int32_t read_map_stream(std::FILE* file) {
  std::int32_t count = 0;
  char line[1024];
  // fgets gives nothing both at the end and on a read error; either ends the
  // reading with the rules read so far.
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (read_map_line(line))
      ++count;
  }
  return count;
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
