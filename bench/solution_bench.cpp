// Solution grids per second on each board kind, and brute-force counts per
// second on a fixed corpus.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/brute_force.h"
#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "engine/solution.h"
#include "engine/util/clock.h"
#include "tests/support/soundness.h"

namespace {
using namespace kivara::test;

// Each attempt gets a short deadline, as the generator's callers give it;
// failed attempts are counted in the time.
void BM_ConstructSolution(benchmark::State& state) {
  const Board& board = board_kinds()[static_cast<std::size_t>(state.range(0))];
  PuzzlePtr p = make_board(board.groups, board.x);
  std::int64_t grids = 0, attempts = 0;
  for (auto _ : state) {
    for (;;) {
      p->setup(to_matrix(board.groups));
      p->set_stop_flag(0);
      p->deadline_ms = kivara::steady_ms() + 20;
      p->fill_steps = 0;
      ++attempts;
      if (construct_solution(*p) == 1) break;
    }
    ++grids;
  }
  state.SetLabel(board.name);
  state.counters["grids/s"] = benchmark::Counter(static_cast<double>(grids), benchmark::Counter::kIsRate);
  state.counters["attempts/grid"] = static_cast<double>(attempts) / static_cast<double>(grids);
}
BENCHMARK(BM_ConstructSolution)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// Minimal unique puzzles, narrowed by the basic ladder as the classifier does
// before it counts.
void BM_BruteForceCount(benchmark::State& state) {
  static const std::vector<CorpusPuzzle> corpus = make_corpus(4, 99, 1);
  std::vector<PuzzlePtr> puzzles;
  for (const CorpusPuzzle& c : corpus) {
    PuzzlePtr p = make_puzzle(c.board->groups, c.board->x, c.solution, c.clues);
    solve(*p, METHOD_DOUBLE_RESTRICTION);
    puzzles.push_back(std::move(p));
  }
  std::int64_t counts = 0;
  for (auto _ : state) {
    for (PuzzlePtr& p : puzzles) benchmark::DoNotOptimize(solve_by_brute_force(*p, nullptr, 0));
    counts += static_cast<std::int64_t>(puzzles.size());
  }
  state.counters["counts/s"] = benchmark::Counter(static_cast<double>(counts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BruteForceCount)->Unit(benchmark::kMillisecond);
}  // namespace
