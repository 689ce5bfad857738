/*
 * Holds the shared settings and counters; a reset restores the member defaults, such as
 * console_width 80, and zeroes the counts.
 */
#include "run/settings.h"

Settings settings;
std::int32_t fixed_count = 0;
std::int32_t would_fix_count = 0;
std::int32_t failed_count = 0;
std::int32_t problem_count = 0;
std::int32_t clash_count = 0;

void reset_run_state() {
  settings = Settings{};
  fixed_count = 0;
  would_fix_count = 0;
  failed_count = 0;
  problem_count = 0;
  clash_count = 0;
}
