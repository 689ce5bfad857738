// Rewriting 100,000 names of 40 units with a 2,000-rule map, by the rule
// index and by the plain scan of the rule lists; prints the time per name of
// each and their ratio, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "mapping/mappings.h"
#include "mapping/rewrite.h"
#include "mapping/rewrite_reference.h"
#include "mapping/rule_index.h"

namespace {

// Fills one shared pool of names and the global rule lists once, then runs both rewriters over the
// same data so that their times compare. rewrite_all takes the rewriter as a template argument and
// publishes a per_name counter; RatioReporter picks out both counters by benchmark name, and main
// prints them. The pool and the index must be ready before the benchmarks run.
constexpr int name_count = 100000;
constexpr int name_length = 40;

std::vector<char16_t> names;

// 1,000 pair rules of double-encoded Latin letters and 1,000 unit rules over
// Greek and Cyrillic units; the names mix plain ASCII with both.
void prepare() {
  // A constant seed keeps the data the same from run to run.
  std::mt19937 random(42);
  char line[64];
  for (int i = 0; i < 1000; ++i) {
    // Each i gives a different pair: 31 gives 0xC3, 0x81. The second unit reaches only 0xA1 (999 /
    // 30 = 33), while names draw it from 0x80 to 0xBF, so some pairs meet no rule.
    std::snprintf(line, sizeof line, "0,%d,0,%d=>%d,%d;", 0xC2 + i % 30, 0x80 + i / 30 % 64,
                  int(random() % 8), int(random() % 256));
    read_map_line(line);
    std::snprintf(line, sizeof line, "%d,%d=>0,%d;", 3 + i / 256, i % 256, 0x41 + i % 26);
    read_map_line(line);
  }
  build_rule_index(unit_mappings, pair_mappings);
  names.resize(size_t(name_count) * (name_length + 1));
  for (int n = 0; n < name_count; ++n) {
    char16_t* name = &names[size_t(n) * (name_length + 1)];
    for (int i = 0; i < name_length; ++i) {
      const unsigned roll = random() % 10;
      if (roll < 6) {
        name[i] = char16_t(0x61 + random() % 26);
      } else if (roll < 8 && i + 1 < name_length) {
        name[i] = char16_t(0xC2 + random() % 30);
        name[++i] = char16_t(0x80 + random() % 64);
      } else {
        name[i] = char16_t(0x300 + random() % 0x200);
      }
    }
    name[name_length] = 0;
  }
}

template <bool (*rewrite)(char16_t*, std::int32_t)>
void rewrite_all(benchmark::State& state) {
  char16_t work[512];
  for (auto _ : state) {
    for (int n = 0; n < name_count; ++n) {
      // The rewriter changes the name in place, so each pass starts from a fresh copy; both
      // timings include the copying.
      std::memcpy(work, &names[size_t(n) * (name_length + 1)],
                  (name_length + 1) * sizeof(char16_t));
      benchmark::DoNotOptimize(rewrite(work, name_length));
    }
    benchmark::ClobberMemory();
  }
  // An inverted rate is seconds per name: 2 iterations in 0.1 s are 200,000 names, or 0.5 us each.
  state.counters["per_name"] =
      benchmark::Counter(double(state.iterations()) * name_count,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double seconds = run.counters.at("per_name");
      // Matches the names given at registration; renaming a benchmark there can leave its time at
      // 0 here.
      if (run.benchmark_name().find("index") != std::string::npos)
        index_seconds = seconds;
      if (run.benchmark_name().find("list") != std::string::npos)
        list_seconds = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double index_seconds = 0;
  double list_seconds = 0;
};

}  // namespace

BENCHMARK(rewrite_all<rewrite_name>)->Name("rewrite_by_index")->Unit(benchmark::kMillisecond);
BENCHMARK(rewrite_all<rewrite_name_by_lists>)
    ->Name("rewrite_by_list_scan")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  prepare();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "per name: index %.1f ns, list scan %.1f ns; the list scan takes %.0f times as long\n",
      reporter.index_seconds * 1e9, reporter.list_seconds * 1e9,
      reporter.index_seconds > 0 ? reporter.list_seconds / reporter.index_seconds : 0.0);
  benchmark::Shutdown();
  return 0;
}
