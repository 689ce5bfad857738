// fix_directory against the reference walker on trees, rules and switches
// made from the fuzzer's bytes: the same output, result, counters, renames
// and final tree, one open search at a time (or one per thread reading
// ahead, when the first byte asks for them), each directory opened once.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "walk/fix_walker_scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::uint8_t bits = data[0];
  const WalkerSwitches switches{(bits & 1) != 0,  (bits & 2) != 0,  ((bits >> 2) & 3) % 3,
                                (bits & 16) != 0, (bits & 32) != 0, (bits & 64) != 0 ? 3 : 1};
  const std::string difference = compare_walkers(data + 1, size - 1, switches);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
