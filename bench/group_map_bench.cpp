// Group maps: initMap with its colouring per map type (one file read and
// inflate per irregular map), and complete solution grids built on fresh
// irregular maps under the 2500 ms deadline of the harvest.
#include <benchmark/benchmark.h>

#include "bench/short_run.h"
#include "engine/group_map.h"
#include "engine/puzzle.h"
#include "engine/solution.h"
#include "engine/util/clock.h"
#include "tests/support/group_map_checks.h"
#include "tests/support/soundness.h"

namespace {

void BM_InitMap(benchmark::State& state) {
  const int map_type = static_cast<int>(state.range(0));
  for (auto _ : state) {
    GroupMap map{};
    map.mapType = map_type;
    map.initMap();
    benchmark::DoNotOptimize(map.color_map);
  }
  state.SetLabel(map_type == MAP_SQUARE ? "square" : "irregular");
}
BENCHMARK(BM_InitMap)->Arg(MAP_SQUARE)->Arg(MAP_IRREGULAR);

constexpr std::int64_t kSolutionDeadlineMs = 2500;

void BM_IrregularSolutionGrid(benchmark::State& state) {
  const bool x_board = state.range(0) != 0;
  std::int64_t missed = 0, built = 0;
  for (auto _ : state) {
    GroupMap map{};
    map.mapType = MAP_IRREGULAR;
    map.initMap();
    kivara::test::PuzzlePtr p = kivara::test::make_board(kivara::test::to_grid(map.groups), x_board);
    p->deadline_ms = kivara::steady_ms() + kSolutionDeadlineMs;
    if (construct_solution(*p) == 1 && !p->stopped())
      ++built;
    else
      ++missed;
  }
  state.counters["grids_per_s"] = benchmark::Counter(static_cast<double>(built), benchmark::Counter::kIsRate);
  state.counters["missed"] = static_cast<double>(missed);
  state.counters["missed_pct"] = 100.0 * static_cast<double>(missed) / static_cast<double>(built + missed);
  state.SetLabel(x_board ? "irregular X" : "irregular normal");
}
BENCHMARK(BM_IrregularSolutionGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(kivara::bench::minTime(5.0));

}  // namespace
