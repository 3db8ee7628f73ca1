// Cost of puzzle making. For every level on every board kind, OneTry times a
// single try of the try loop (the tries forced to one) and reports the share
// of tries that yield a rated puzzle; from the try cost and the level's tries
// it derives the expected wall time of the whole loop (all tries for the
// levels that run them all, the observed tries to the first exact hit for
// the levels that stop there). Generate times the real sudoku_generate on
// the easy levels.
//
// Board index: 0 square normal, 1 square X, 2 irregular normal, 3 irregular X.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <unistd.h>

#include "bench/short_run.h"
#include "engine/puzzle.h"
#include "engine/puzzle_making.h"
#include "native/sudoku.h"

namespace {

int board_map(int board) { return board / 2; }
int board_adj(int board) { return board % 2; }

// Sends the try loop's diagnostic lines to /dev/null while it is measured.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDERR_FILENO);
    close(null_fd);
  }
  ~QuietStderr() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// A handle with a fresh solution grid, answers as candidate bits, ready for
// construct_puzzle.
bool prepare(SudokuHandle h, int level, int board) {
  if (sudoku_generate_solution(h, board_map(board), board_adj(board)) != 1) return false;
  h->difficulty = level;
  for (PUZZLE_CELL& c : h->cells) {
    c.answer = static_cast<int32_t>(bit(c.answer));
    c.given = 0;
    c.elim_bits = 0;
  }
  return true;
}

void BM_OneTry(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int board = static_cast<int>(state.range(1));
  QuietStderr quiet;
  set_tries_override(1);
  SudokuHandle h = sudoku_new();
  int64_t successes = 0;
  int64_t exact_hits = 0;
  double try_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(h, level, board);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const int result = construct_puzzle(*h, 2, h->mapType);
    try_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result > 0) {
      ++successes;
      if (h->count_mask() == h->target_nclues) ++exact_hits;
    }
  }
  set_tries_override(0);
  const CLUE_OPTION& option = current_option(*h);
  const double tries = option.tries[2];
  const double n = static_cast<double>(state.iterations());
  const double success_rate = successes / n;
  // Levels that stop at the first exact hit run until then (or all tries).
  double loop_tries = tries;
  if (option.flag == 1 && exact_hits > 0) loop_tries = std::min(tries, n / static_cast<double>(exact_hits));
  state.counters["success_rate"] = success_rate;
  state.counters["tries"] = tries;
  state.counters["try_ms"] = try_seconds * 1e3 / n;
  state.counters["loop_s"] = try_seconds / n * loop_tries;
  sudoku_free(h);
}

void BM_Generate(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int board = static_cast<int>(state.range(1));
  QuietStderr quiet;
  SudokuHandle h = sudoku_new();
  int64_t made = 0;
  for (auto _ : state) made += sudoku_generate(h, board_map(board), board_adj(board), level, 1);
  state.counters["success_rate"] = made / static_cast<double>(state.iterations());
  sudoku_free(h);
}

void all_levels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"level", "board"});
  for (int level = 0; level <= 9; ++level)
    for (int board = 0; board < 4; ++board) b->Args({level, board});
}

void easy_levels(benchmark::internal::Benchmark* b) {
  b->ArgNames({"level", "board"});
  for (int level = 0; level <= 3; ++level)
    for (int board = 0; board < 4; ++board) b->Args({level, board});
}

}  // namespace

BENCHMARK(BM_OneTry)->Apply(all_levels)->Unit(benchmark::kMillisecond)->MinTime(kivara::bench::minTime(1.0));
BENCHMARK(BM_Generate)->Apply(easy_levels)->Unit(benchmark::kMillisecond);
