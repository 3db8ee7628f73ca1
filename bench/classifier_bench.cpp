// Classifier latency as the harvest sees it: for each random solution grid,
// the clues are dug one by one in random order, and every dig is classified
// (the removal stays when the puzzle is still unique). Every call is timed
// and bucketed by the level it produced, so the figures cover the whole
// range from nearly full grids to minimal puzzles. Prints p50, p99 and max
// per level and board; the counters carry the board's overall figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/util/random.h"
#include "native/classifier.h"
#include "tests/support/soundness.h"
#include "tests/support/test_support.h"

namespace {

using kivara::test::Board;
using kivara::test::Grid;
using kivara::test::to_matrix;

double percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  const size_t k = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(k, v.size() - 1)];
}

// Digs one random grid on the board, timing each classification (ms).
void dig_and_classify(const Board& board, std::map<std::string, std::vector<double>>& by_level,
                      std::vector<double>& all) {
  Grid clues = kivara::test::random_solution(board.groups, board.x);
  const auto groups = to_matrix(board.groups);
  int order[81];
  for (int i = 0; i < 81; ++i) order[i] = i;
  kivara::shuffle(order, 81);
  for (int cell : order) {
    const int digit = clues[cell];
    clues[cell] = 0;
    const auto start = std::chrono::steady_clock::now();
    const ClassificationResult r =
        classify_puzzle(board.irregular ? 1 : 0, board.x ? 1 : 0, to_matrix(clues), groups, 0,
                        BruteForceOrder::kFewestCandidatesFirst);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(r.codes);
    by_level[r.level_name].push_back(ms);
    all.push_back(ms);
    if (!r.unique) clues[cell] = digit;
  }
}

void BM_ClassifierLatency(benchmark::State& state) {
  const Board& board = kivara::test::board_kinds()[static_cast<size_t>(state.range(0))];
  const int grids = static_cast<int>(state.range(1));
  std::map<std::string, std::vector<double>> by_level;
  std::vector<double> all;
  for (auto _ : state) {
    kivara::seed_random_for_tests(20240611 + static_cast<std::uint64_t>(state.range(0)));
    for (int g = 0; g < grids; ++g) dig_and_classify(board, by_level, all);
  }
  std::printf("\n%-14s %-16s %7s %9s %9s %9s\n", "board", "level", "calls", "p50 ms", "p99 ms", "max ms");
  for (auto& [level, v] : by_level)
    std::printf("%-14s %-16s %7zu %9.2f %9.2f %9.2f\n", board.name, level.c_str(), v.size(), percentile(v, 0.5),
                percentile(v, 0.99), percentile(v, 1.0));
  state.counters["calls"] = static_cast<double>(all.size());
  state.counters["p50_ms"] = percentile(all, 0.5);
  state.counters["p99_ms"] = percentile(all, 0.99);
  state.counters["max_ms"] = percentile(all, 1.0);
  state.SetLabel(board.name);
}

// {board kind, grids}: 0 square, 1 square X, 2 irregular, 3 irregular X. The
// irregular boards get fewer grids: their minimal puzzles leave the brute
// force seconds of work per call.
BENCHMARK(BM_ClassifierLatency)
    ->Args({0, 20})
    ->Args({1, 20})
    ->Args({2, 4})
    ->Args({3, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
