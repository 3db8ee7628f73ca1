// The bridge's cost over the raw C calls (a cell read, a snapshot, a checked
// restore) and on-demand generation per level and board kind: time, which
// of the racing runs won, and whether the puzzle came out at the level asked.
#include <benchmark/benchmark.h>

#include "app/puzzle/generation.h"
#include "app/puzzle/puzzle_ffi.h"
#include "bench/short_run.h"
#include "tests/support/test_support.h"

namespace {

using kivara::test::kSquareSolution;

// Builds the shared test board from the known square solution with every even-indexed cell cleared
// (indices 0, 2, ..., 80: 41 open cells, 40 clues). Each benchmark makes its own board, so no run
// sees another's state.
std::unique_ptr<PuzzleFFI> board() {
  auto b = std::make_unique<PuzzleFFI>();
  const auto groups = kivara::test::square_groups();
  std::vector<int> clues(kSquareSolution.begin(), kSquareSolution.end());
  for (int i = 0; i < 81; i += 2) clues[i] = 0;
  b->buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, clues,
                    std::vector<int>(kSquareSolution.begin(), kSquareSolution.end()),
                    std::vector<int>(groups.begin(), groups.end()), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  return b;
}

void BM_CellRead_Raw(benchmark::State& state) {
  auto b = board();
  // One record is reused for all 81 reads. Keeping it opaque only after the inner loop is enough
  // to keep those reads.
  _SudokuCellNative record{};
  for (auto _ : state) {
    for (int cell = 0; cell < 81; ++cell) sudoku_get_cell(b->handle(), cell, &record);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_CellRead_Raw)->Name("81 cell reads/raw C");

void BM_CellRead_Bridge(benchmark::State& state) {
  auto b = board();
  for (auto _ : state)
    for (int cell = 0; cell < 81; ++cell) benchmark::DoNotOptimize(b->getCell(cell));
}
BENCHMARK(BM_CellRead_Bridge)->Name("81 cell reads/bridge");

void BM_Snapshot_Raw(benchmark::State& state) {
  auto b = board();
  // The buffer is allocated once, outside the loop, so the raw case times only the copy out of the
  // handle.
  std::vector<std::uint8_t> bytes(5184);
  for (auto _ : state) {
    sudoku_get_puzzle_bytes(b->handle(), bytes.data());
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_Snapshot_Raw)->Name("snapshot/raw C");

void BM_Snapshot_Bridge(benchmark::State& state) {
  auto b = board();
  for (auto _ : state) benchmark::DoNotOptimize(b->snapshotBytes());
}
BENCHMARK(BM_Snapshot_Bridge)->Name("snapshot/bridge");

void BM_Restore_Raw(benchmark::State& state) {
  auto b = board();
  const QByteArray bytes = b->snapshotBytes();
  for (auto _ : state) {
    // Nothing checks the image here, while the bridge case checks it. The same snapshot is written
    // back each iteration, so every pass starts from the same board.
    sudoku_set_puzzle_bytes(b->handle(), reinterpret_cast<const std::uint8_t*>(bytes.constData()));
    sudoku_setup_loaded(b->handle(), 0, 0);
  }
}
BENCHMARK(BM_Restore_Raw)->Name("restore + set-up/raw C");

void BM_Restore_Bridge(benchmark::State& state) {
  auto b = board();
  const QByteArray bytes = b->snapshotBytes();
  for (auto _ : state) {
    b->restoreBytes(bytes);  // with the structural check of the image
    b->setupLoaded(SudokuMapType::square, SudokuAdjType::normal);
  }
}
BENCHMARK(BM_Restore_Bridge)->Name("restore + set-up/bridge (checked)");

// args: map, adjacency, level
void BM_RunGeneration(benchmark::State& state) {
  // Google Benchmark hands the arguments over as integers. ArgsProduct gives 2 x 2 x 10 = 40
  // cases, each cast back to its enum here.
  const auto map = static_cast<SudokuMapType>(state.range(0));
  const auto adj = static_cast<SudokuAdjType>(state.range(1));
  const auto level = static_cast<SudokuDifficulty>(state.range(2));
  int harvestWins = 0, rightLevel = 0, runs = 0;
  for (auto _ : state) {
    // A new handle each iteration makes every generation fill a fresh board.
    PuzzleFFI handle;
    auto run = runGeneration(handle.address(), map, adj, level);
    auto future = run->future();
    future.waitForFinished();
    const auto result = future.result();
    // Counting and classifying run with the clock paused, so only the wait for the generation run
    // is timed.
    state.PauseTiming();
    ++runs;
    // An empty result still counts in runs but in neither ratio. With 3 runs, 2 harvest wins and 1
    // empty result: harvest_won is 0.667, and right_level is at most 0.667.
    if (result) {
      if (result->path == GenerationPath::harvest) ++harvestWins;
      handle.setupLoaded(map, adj);
      const auto verdict = handle.classify(map, adj);
      if (verdict && verdict->unique && verdict->difficulty == level) ++rightLevel;
    }
    state.ResumeTiming();
  }
  state.counters["harvest_won"] = static_cast<double>(harvestWins) / runs;
  state.counters["right_level"] = static_cast<double>(rightLevel) / runs;
  state.SetLabel(toString(map).mid(14).toStdString() + "/" + toString(adj).mid(14).toStdString() + "/" +
                 label(level).toStdString());
}
// Real time is reported because the work happens on the generation runs, not on the benchmark
// thread, whose CPU time would leave it out.
BENCHMARK(BM_RunGeneration)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}})
    ->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
