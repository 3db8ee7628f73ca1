// The short form of a benchmark program, which `./build.sh test` runs to see
// that every benchmark still runs: each case a few iterations and
// repetitions, and a case whose size takes long only at its smallest. It is on when
// KIVARA_BENCH_SHORT is set in the environment, since the cases are
// registered before main reads the command line; a case that leaves its
// iterations to the library takes them from --benchmark_min_time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kivara::bench {

inline bool shortRun() {
  static const bool on = std::getenv("KIVARA_BENCH_SHORT") != nullptr;
  return on;
}

// A case's fixed iteration count: at most two in the short form.
inline benchmark::IterationCount iterations(benchmark::IterationCount full) {
  return shortRun() ? std::min<benchmark::IterationCount>(full, 2) : full;
}

// A case's repetitions: at most two in the short form.
inline int repetitions(int full) { return shortRun() ? std::min(full, 2) : full; }

// A case's least measured time in seconds: a hundredth in the short form.
inline double minTime(double full) { return shortRun() ? 0.01 : full; }

// The sizes a case runs at, smallest first: only the first in the short form.
inline std::vector<int64_t> sizes(std::vector<int64_t> full) {
  if (shortRun()) full.resize(1);
  return full;
}

}  // namespace kivara::bench
