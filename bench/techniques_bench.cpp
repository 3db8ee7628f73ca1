// Time per call of each advanced technique at positions where its ladder
// predecessor is stuck, solve(17) throughput on a fixed hard corpus, and a
// large-corpus soundness pass that counts how often each technique
// eliminates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/ladder.h"
#include "tests/support/soundness.h"

namespace {
using namespace kivara::test;

// Built once, on first call, and shared by stuck_positions and BM_Solve17; the vector never
// changes afterwards, so pointers into it stay valid for the rest of the run.
const std::vector<CorpusPuzzle>& hard_corpus() {
  // Minimal unique puzzles that the basic levels cannot finish.
  static const std::vector<CorpusPuzzle> corpus = [] {
    std::vector<CorpusPuzzle> hard;
    for (const CorpusPuzzle& c : make_corpus(20, 4242, 20)) {
      PuzzlePtr p = make_puzzle(c.board->groups, c.board->x, c.solution, c.clues);
      // A nonzero result from solve means the puzzle is left unfinished at that level, which is
      // what keeps it in the hard set.
      if (solve(*p, METHOD_DOUBLE_RESTRICTION) != 0) hard.push_back(c);
    }
    return hard;
  }();
  return corpus;
}

// One stalled position: the corpus puzzle it came from, whose board supplies the groups and X
// flag, plus a copy of its cells at the stall.
struct Position {
  const CorpusPuzzle* puzzle;
  PuzzleBytes cells;
};

// Up to 20 positions where `stuck` has nothing left, for calling `code`.
std::vector<Position> stuck_positions(int stuck) {
  std::vector<Position> positions;
  for (const CorpusPuzzle& c : hard_corpus()) {
    PuzzlePtr p = make_puzzle(c.board->groups, c.board->x, c.solution, c.clues);
    // Puzzles that solve_by_recursion finishes at `stuck` give no stall and are skipped, so the
    // result can be empty.
    if (solve_by_recursion(*p, stuck) == 0) continue;
    for (PUZZLE_CELL& cell : p->cells) cell.given &= 1;
    positions.push_back({&c, snapshot(*p)});
    if (positions.size() == 20) break;
  }
  return positions;
}

void BM_Technique(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const int stuck = static_cast<int>(state.range(1));
  // Found outside the timed loop, so the cost of the search is not in the per-call figure.
  const std::vector<Position> positions = stuck_positions(stuck);
  if (positions.empty()) {
    state.SkipWithError("no stuck position in the corpus");
    return;
  }
  std::vector<PuzzlePtr> boards;
  // One board per position is built up front, so each iteration only copies cells in rather than
  // constructing a puzzle.
  for (const Position& pos : positions) boards.push_back(make_board(pos.puzzle->board->groups, pos.puzzle->board->x));
  size_t next = 0;
  int found = 0;
  for (auto _ : state) {
    Puzzle& p = *boards[next];
    // The snapshot is restored before every call because simplify changes candidates; without it
    // later calls would start from already simplified cells. Positions are used in turn: with 20
    // positions, iteration 21 uses the first again.
    std::memcpy(p.cells, positions[next].cells.cells, sizeof(p.cells));
    found += simplify(p, code);
    next = (next + 1) % positions.size();
  }
  state.counters["positions"] = static_cast<double>(positions.size());
  // The summed simplify results over the calls made, e.g. 15 over 1000 iterations gives 0.015.
  state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
// Each pair is the technique timed and the level whose stall positions it is called at.
BENCHMARK(BM_Technique)
    ->ArgNames({"code", "after"})
    ->Args({METHOD_X_WING, METHOD_DOUBLE_RESTRICTION})
    ->Args({METHOD_SWORDFISH, METHOD_X_WING})
    ->Args({METHOD_TURBOT_FISH, METHOD_SWORDFISH})
    ->Args({METHOD_XY_WING, METHOD_TURBOT_FISH})
    ->Args({METHOD_W_WING, METHOD_XY_WING})
    ->Args({METHOD_JELLYFISH, METHOD_W_WING})
    ->Args({METHOD_X_CHAIN, METHOD_JELLYFISH})
    ->Args({METHOD_XY_CHAIN, METHOD_X_CHAIN})
    ->Args({METHOD_ALMOST_LOCKED_SETS, METHOD_XY_CHAIN})
    ->Args({METHOD_FRANKEN_FISH, METHOD_ALMOST_LOCKED_SETS})
    ->Args({METHOD_LARGER_FISH, METHOD_XY_WING})
    ->Args({METHOD_FINNED_FISH, METHOD_FRANKEN_FISH})
    ->Args({METHOD_CELL_FORCING_NET, METHOD_FRANKEN_FISH})
    ->Unit(benchmark::kMicrosecond);

void BM_Solve17(benchmark::State& state) {
  const std::vector<CorpusPuzzle>& corpus = hard_corpus();
  size_t next = 0;
  int solved = 0;
  for (auto _ : state) {
    const CorpusPuzzle& c = corpus[next];
    // The puzzle is built inside the timed loop, so make_puzzle's cost is part of every figure.
    PuzzlePtr p = make_puzzle(c.board->groups, c.board->x, c.solution, c.clues);
    solved += solve(*p, METHOD_FRANKEN_FISH) == 0;
    next = (next + 1) % corpus.size();
  }
  state.counters["puzzles_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["corpus"] = static_cast<double>(corpus.size());
  state.counters["solved_share"] = static_cast<double>(solved) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Solve17)->Unit(benchmark::kMillisecond);

// One pass over a larger corpus: every step of each technique is checked for
// soundness and left chain marks; the counters say how often each eliminated.
void BM_SoundnessLargeCorpus(benchmark::State& state) {
  // Each pair is the level to stall at and the code then checked; every code appears once, so each
  // gets its own counter.
  struct Reach { int stuck, code; };
  const Reach kReach[] = {{4, 7},   {7, 8},   {8, 25},  {25, 12}, {12, 51}, {51, 9},  {9, 10},  {10, 11},
                          {11, 5},  {5, 17},  {17, 18}, {17, 19}, {17, 26}, {12, 15}, {5, 6}};
  for (auto _ : state) {
    // The corpus is built inside the single iteration, so its making is part of the measured time.
    const std::vector<CorpusPuzzle> corpus = make_corpus(40, 777, 40);
    for (const Reach& reach : kReach) {
      const SoundnessResult r = check_simplify_code(corpus, reach.code, reach.stuck);
      if (!r.failure.empty()) state.SkipWithError(r.failure.c_str());
      state.counters["code_" + std::to_string(reach.code)] = r.steps;
    }
    state.counters["puzzles"] = static_cast<double>(corpus.size());
  }
}
BENCHMARK(BM_SoundnessLargeCorpus)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
