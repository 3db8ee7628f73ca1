// ctest-labels: tsan
// The queue store with the engine's own harvest on its worker threads: an
// empty queue is filled to its desired depth with puzzles that the
// classifier confirms, and stopping during a harvest waits for the worker
// to leave the engine.
#include <gtest/gtest.h>

#include <set>

#include "app/models/puzzle_queue_store.h"
#include "tests/app/models/puzzle_queue_fixtures.h"

namespace {

using namespace kivara::test;

constexpr auto kMap = SudokuMapType::square;
constexpr auto kAdj = SudokuAdjType::normal;
constexpr auto kQuickie = SudokuDifficulty::quickie;

// The clue digits of a puzzle image, as the engine reads them back.
std::vector<int> cluesOf(const QByteArray& bytes) {
  PuzzleFFI board;
  board.restoreBytes(bytes);
  board.setupLoaded(kMap, kAdj);
  std::vector<int> clues;
  for (int cell = 0; cell < 81; ++cell) clues.push_back(board.getCell(cell).given);
  return clues;
}

TEST(QueueWorkersWithTheEngine, FillAnEmptyQueueWithClassifiedUniquePuzzles) {
  DebugLines lines;
  GamesFolder folder;
  // Every other queue at its desired depth (with stand-in puzzles), the
  // square quickies empty, and no stock to refill them.
  folder.writeQueues({{queueKey(kMap, kAdj, kQuickie), 0}});
  PuzzleQueueStoreSetup setup;
  setup.assetPath = folder.path() + "/no-stock.z";
  PuzzleQueueStore store(std::move(setup));
  ASSERT_TRUE(waitFor(store.load()));
  ASSERT_EQ(store.depth(kMap, kAdj, kQuickie), 0);
  std::set<QByteArray> standIns;
  for (int level = 0; level < kDifficultyCount; ++level)
    for (const PuzzleQueueEntry& e : store.entries(kMap, kAdj, static_cast<SudokuDifficulty>(level)))
      standIns.insert(e.puzzleBytes);

  store.startWorkers();
  const int desired = sudokuDesiredQueueDepth(code(kMap), code(kAdj), code(kQuickie));
  ASSERT_TRUE(waitUntil([&] { return store.depth(kMap, kAdj, kQuickie) >= desired; }, 120000));

  // Stopping while the engine harvests: the store waits for the worker to
  // come out, and its answer is never handled.
  ASSERT_TRUE(store.dequeue(kMap, kAdj, kQuickie).has_value());
  ASSERT_EQ(store.activeCount(), 1);
  QTest::qWait(20);
  const int harvestedBefore = static_cast<int>(lines.startingWith("queue 0_0_0: harvested").size());
  store.stopWorkers();
  QTest::qWait(50);
  EXPECT_EQ(lines.startingWith("queue 0_0_0: harvested").size(), harvestedBefore);
  EXPECT_EQ(store.activeCount(), 0);
  EXPECT_EQ(store.readyWorkerCount(), 0);

  // Every harvested puzzle of the board kind is unique, differs from every
  // other, and stands in the queue of its own level.
  std::set<std::vector<int>> clueSets;
  int harvested = 0;
  for (int level = 0; level < kDifficultyCount; ++level) {
    const auto d = static_cast<SudokuDifficulty>(level);
    for (const PuzzleQueueEntry& e : store.entries(kMap, kAdj, d)) {
      if (standIns.count(e.puzzleBytes) != 0) continue;
      ++harvested;
      SCOPED_TRACE("level " + std::to_string(level));
      EXPECT_EQ(e.difficulty, d);
      EXPECT_EQ(puzzleBytesProblem(e.puzzleBytes), std::nullopt);
      PuzzleFFI board;
      board.restoreBytes(e.puzzleBytes);
      board.setupLoaded(kMap, kAdj);
      const auto verdict = board.classify(kMap, kAdj);
      ASSERT_TRUE(verdict.has_value());
      EXPECT_TRUE(verdict->unique);
      EXPECT_EQ(verdict->difficulty, d);
      EXPECT_TRUE(clueSets.insert(cluesOf(e.puzzleBytes)).second) << "a puzzle came twice";
    }
  }
  EXPECT_GE(harvested, desired - 1);
}

}  // namespace
