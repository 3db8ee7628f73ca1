// solve(L) puzzles per second for each level of the ladder, on the soundness
// corpus (minimal unique puzzles on square and irregular boards, normal and X).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "tests/support/soundness.h"

namespace {
using namespace kivara::test;

void BM_SolveLevel(benchmark::State& state) {
  const int level = kSolveLevels[static_cast<std::size_t>(state.range(0))];
  std::vector<PuzzlePtr> puzzles;
  std::vector<PuzzleBytes> starts;
  for (const CorpusPuzzle& c : shared_corpus()) {
    puzzles.push_back(make_puzzle(c.board->groups, c.board->x, c.solution, c.clues));
    PuzzleBytes bytes;
    std::memcpy(&bytes, puzzles.back()->cells, sizeof(bytes));
    starts.push_back(bytes);
  }
  std::int64_t solved = 0, runs = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < puzzles.size(); ++i) {
      std::memcpy(puzzles[i]->cells, &starts[i], sizeof(PuzzleBytes));
      solved += solve(*puzzles[i], level) == 0;
    }
    runs += static_cast<std::int64_t>(puzzles.size());
  }
  state.SetLabel("level " + std::to_string(level));
  state.counters["puzzles/s"] = benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsRate);
  state.counters["solved%"] = 100.0 * static_cast<double>(solved) / static_cast<double>(runs);
}
BENCHMARK(BM_SolveLevel)->DenseRange(0, 15)->Unit(benchmark::kMillisecond);
}  // namespace
