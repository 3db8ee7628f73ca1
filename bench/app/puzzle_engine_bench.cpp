// The current game's costs per move: one play operation with its undo
// snapshot and its notification (with and without the digit assistant's
// neighbour refresh), and a saved game's 1000-entry undo stack written to
// JSON text and read back.
#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include "app/puzzle/puzzle_engine.h"
#include "bench/short_run.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

constexpr int kCell = 0;  // empty in the board below
constexpr int kStackSize = 1000;

// kSquareSolution with every third cell empty.
std::unique_ptr<PuzzleFFI> _board() {
  std::vector<int> clues(kSquareSolution.begin(), kSquareSolution.end());
  for (int i = 0; i < 81; i += 3) clues[i] = 0;
  const Grid groups = square_groups();
  auto board = std::make_unique<PuzzleFFI>();
  board->buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, clues,
                        std::vector<int>(kSquareSolution.begin(), kSquareSolution.end()),
                        std::vector<int>(groups.begin(), groups.end()), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  return board;
}

void _load(PuzzleEngine& engine, bool digitAssistant) {
  engine.loadFromFFI(_board(), {}, {.digitAssistant = digitAssistant});
  if (digitAssistant) engine.resetElimination();
}

// Places and clears one digit in turn, as a long game does: every move adds
// a snapshot to the undo stack, so a run is a fixed number of moves.
void BM_PlayOperation(benchmark::State& state) {
  const bool digitAssistant = state.range(0) != 0;
  PuzzleEngine engine;
  int notifications = 0;
  QObject::connect(&engine, &PuzzleEngine::changed, [&] { notifications += engine.selectedCell() + 2; });
  _load(engine, digitAssistant);
  int moves = 0;
  for (auto _ : state) engine.setUserAnswer(kCell, moves++ % 2 == 0 ? kSquareSolution[kCell] : 0);
  benchmark::DoNotOptimize(notifications);
  state.SetLabel(digitAssistant ? "digit assistant on" : "digit assistant off");
}
BENCHMARK(BM_PlayOperation)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kivara::bench::iterations(kStackSize * 4))
    ->Repetitions(kivara::bench::repetitions(5));

std::vector<UndoEntryRef> _playedStack() {
  PuzzleEngine engine;
  _load(engine, true);
  for (int i = 0; i < kStackSize; ++i) engine.setUserAnswer(kCell, i % 2 == 0 ? kSquareSolution[kCell] : 0);
  return engine.undoStack();
}

std::string _serialise(const std::vector<UndoEntryRef>& stack) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const UndoEntryRef& entry : stack) list.push_back(entry->toJson());
  return list.dump();
}

void BM_SerialiseUndoStack(benchmark::State& state) {
  const std::vector<UndoEntryRef> stack = _playedStack();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = _serialise(stack);
    bytes += text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_SerialiseUndoStack)->Unit(benchmark::kMillisecond);

void BM_RestoreUndoStack(benchmark::State& state) {
  const std::string text = _serialise(_playedStack());
  for (auto _ : state) {
    std::vector<UndoEntryRef> stack;
    stack.reserve(kStackSize);
    for (const auto& json : nlohmann::ordered_json::parse(text))
      stack.push_back(std::make_shared<const UndoEntry>(UndoEntry::fromJson(json)));
    benchmark::DoNotOptimize(stack.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RestoreUndoStack)->Unit(benchmark::kMillisecond);

}  // namespace
