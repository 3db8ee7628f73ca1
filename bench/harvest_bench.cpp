// Harvest throughput per board kind, with the queue workers' settings (node
// limit 200000, 2500 ms for the solution grid): milliseconds per harvest,
// classifications per harvest, the hit rate of every level, and from them
// the minutes four workers need to fill each level's queue to its desired
// depth.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/short_run.h"
#include "native/harvest.h"
#include "native/sudoku.h"

namespace {

constexpr int kWorkers = 4;

void BM_Harvest(benchmark::State& state) {
  const int map = static_cast<int>(state.range(0));
  const int adj = static_cast<int>(state.range(1));
  GenParams params{};
  params.irregular = map;
  params.x_adjacency = adj;
  params.node_limit = 200000;
  params.solution_ms = 2500;
  std::int64_t harvests = 0, calls = 0, elapsed = 0, failures = 0;
  std::int64_t hits[10] = {};
  for (auto _ : state) {
    params.seed = static_cast<std::uint32_t>(harvests + 1);
    const HarvestResult r = generate_harvest(params);
    ++harvests;
    calls += r.classify_calls;
    elapsed += r.elapsed_ms;
    failures += r.ok ? 0 : 1;
    for (int b = 0; b < 10; ++b) hits[b] += r.present[b];
  }
  const double ms_per_harvest = static_cast<double>(elapsed) / harvests;
  state.counters["ms/harvest"] = ms_per_harvest;
  state.counters["classify/harvest"] = static_cast<double>(calls) / harvests;
  state.counters["failed"] = static_cast<double>(failures);
  for (int b = 0; b < 10; ++b) {
    const double rate = static_cast<double>(hits[b]) / harvests;
    state.counters["hit" + std::to_string(b)] = rate;
    // Minutes to fill the queue: depth puzzles at `rate` per harvest, four
    // workers each harvesting every ms_per_harvest.
    const int depth = sudoku_desired_queue_depth(map, adj, b);
    state.counters["min" + std::to_string(b)] =
        rate > 0 ? depth / (kWorkers * rate) * ms_per_harvest / 60000.0 : -1;
  }
}

}  // namespace

BENCHMARK(BM_Harvest)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"map", "adj"})
    ->Iterations(kivara::bench::iterations(40))
    ->Unit(benchmark::kMillisecond);
