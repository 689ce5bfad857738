// fix_directory against the reference walker on random trees, under each
// combination of the switches that change what a walk does.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "walk/fix_walker_scenario.h"

namespace {

std::vector<WalkerSwitches> every_switch_combination() {
  std::vector<WalkerSwitches> combinations;
  for (int bits = 0; bits < 2 * 2 * 2 * 2 * 3; ++bits) {
    combinations.push_back(
        {(bits & 1) != 0, (bits & 2) != 0, bits / 16, (bits & 4) != 0, (bits & 8) != 0});
  }
  return combinations;
}

std::string describe(const WalkerSwitches& switches) {
  return std::string(switches.dry_run ? "Dry" : "Real") + (switches.recursive ? "Recursive" : "") +
         (switches.verbosity == 1   ? "Verbose"
          : switches.verbosity == 2 ? "MoreVerbose"
                                    : "") +
         (switches.dots ? "Dots" : "") + (switches.keep_going ? "KeepGoing" : "");
}

}  // namespace

// Names the switches in the test's output instead of dumping their bytes.
void PrintTo(const WalkerSwitches& switches, std::ostream* out) {
  *out << describe(switches);
}

namespace {

class FixWalkerDifferential : public testing::TestWithParam<WalkerSwitches> {};

TEST_P(FixWalkerDifferential, AgreesWithTheReferenceOnRandomTrees) {
  std::mt19937 random(12);
  for (int tree = 0; tree < 150; ++tree) {
    std::vector<std::uint8_t> bytes(512);
    for (std::uint8_t& byte : bytes)
      byte = std::uint8_t(random());
    const std::string difference = compare_walkers(bytes.data(), bytes.size(), GetParam());
    ASSERT_EQ(difference, "") << "tree " << tree;
  }
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, FixWalkerDifferential,
                         testing::ValuesIn(every_switch_combination()),
                         [](const testing::TestParamInfo<WalkerSwitches>& param) {
                           return describe(param.param);
                         });

// The walker with three threads reading ahead, on a fake platform whose calls
// take their time, must do byte for byte what the sequential one does.
class FixWalkerParallelDifferential : public testing::TestWithParam<WalkerSwitches> {};

TEST_P(FixWalkerParallelDifferential, AgreesWithTheReferenceOnRandomTrees) {
  std::mt19937 random(34);
  WalkerSwitches switches = GetParam();
  switches.read_ahead_threads = 3;
  for (int tree = 0; tree < 60; ++tree) {
    std::vector<std::uint8_t> bytes(512);
    for (std::uint8_t& byte : bytes)
      byte = std::uint8_t(random());
    const std::string difference = compare_walkers(bytes.data(), bytes.size(), switches);
    ASSERT_EQ(difference, "") << "tree " << tree;
  }
}

INSTANTIATE_TEST_SUITE_P(EverySwitch, FixWalkerParallelDifferential,
                         testing::ValuesIn(every_switch_combination()),
                         [](const testing::TestParamInfo<WalkerSwitches>& param) {
                           return describe(param.param);
                         });

}  // namespace
