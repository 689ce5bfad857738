// Trees, rules and settings made from bytes, to run fix_directory and the
// reference walker on the same in-memory tree and compare what they do. The
// differential test feeds it random bytes, the fuzzer its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The run settings that the comparison varies, one bit each, and how many
// threads read ahead for the walker (the reference reads nothing ahead).
struct WalkerSwitches {
  bool dry_run;
  bool recursive;
  int verbosity;
  bool dots;
  bool keep_going;
  int read_ahead_threads = 1;
};

// Builds the rules and the tree from the bytes, runs both walkers from the
// same start under the switches, and returns what differs between them
// (output, result, counters, final tree) or what the walker did that it must
// not (a second open of a directory, more searches open at once than one and
// its threads); empty when nothing does. With threads that read ahead, the
// fake platform makes each call wait a little, differently each time, so
// that the threads meet in other orders from run to run.
std::string compare_walkers(const std::uint8_t* data, std::size_t size,
                            const WalkerSwitches& switches);
