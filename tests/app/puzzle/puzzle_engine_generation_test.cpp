// ctest-labels: tsan
// On-demand generation through the current game, stopped early: cancelled,
// superseded by a newer request, and the game disposed while its worker is
// still inside the engine. Every run here ends before the harvests that race
// the engine's making start, which keeps the file quick under
// ThreadSanitizer; generations that run to the end are tested with the
// current game's scenarios.
#include "app/puzzle/puzzle_engine.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/app/support/app_fixtures.h"

namespace {

constexpr int kWaitMs = 30000;

bool finishes(const QFuture<bool>& future) {
  return QTest::qWaitFor([&] { return future.isFinished(); }, kWaitMs);
}

class Generating : public testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&engine_, &PuzzleEngine::changed, [this] { ++notifications_; });
  }

  PuzzleEngine engine_;
  int notifications_ = 0;
};

TEST_F(Generating, ACancelledGenerationLeavesNoPuzzle) {
  QFuture<bool> made =
      engine_.generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::moderate, SudokuMapType::square);
  // The making is inside the engine by now; the harvests that race it have
  // not started (they give it a head start), so the run ends at once.
  QThread::msleep(10);
  engine_.cancelGeneration();
  EXPECT_EQ(notifications_, 1) << "cancelling does not notify";
  ASSERT_TRUE(finishes(made));
  EXPECT_FALSE(made.result());
  EXPECT_EQ(notifications_, 2);
  EXPECT_FALSE(engine_.generating());
  EXPECT_EQ(engine_.distance(), 81);
  EXPECT_EQ(engine_.snapshotBytes(), std::nullopt);
  EXPECT_EQ(engine_.generatingFfi(), nullptr);
  engine_.cancelGeneration();  // nothing runs: nothing happens
}

TEST_F(Generating, ANewRequestCancelsTheRunningOne) {
  QFuture<bool> first =
      engine_.generateNewPuzzle(SudokuAdjType::xSudoku, SudokuDifficulty::hell, SudokuMapType::square);
  const PuzzleFFI* firstHandle = engine_.generatingFfi();
  QFuture<bool> second =
      engine_.generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::moderate, SudokuMapType::square);
  EXPECT_NE(engine_.generatingFfi(), firstHandle);
  EXPECT_TRUE(engine_.generating());
  QThread::msleep(10);
  engine_.cancelGeneration();
  ASSERT_TRUE(finishes(first));
  ASSERT_TRUE(finishes(second));
  EXPECT_FALSE(first.result());
  EXPECT_FALSE(second.result());
  EXPECT_EQ(notifications_, 3) << "two starts, one end";
  EXPECT_FALSE(engine_.generating());
  EXPECT_EQ(engine_.ffi(), nullptr);
  EXPECT_EQ(engine_.generatingFfi(), nullptr);
}

TEST_F(Generating, APuzzleLoadedMeanwhileIsNeverReplacedByTheGeneration) {
  QFuture<bool> made =
      engine_.generateNewPuzzle(SudokuAdjType::xSudoku, SudokuDifficulty::hell, SudokuMapType::square);
  QThread::msleep(10);
  auto board = kivara::test::squareBoard();
  const PuzzleFFI* loaded = board.get();
  engine_.loadFromFFI(std::move(board), {});
  EXPECT_FALSE(engine_.generating());
  EXPECT_EQ(engine_.generatingFfi(), nullptr);
  ASSERT_TRUE(finishes(made));
  EXPECT_FALSE(made.result());
  EXPECT_EQ(engine_.ffi(), loaded);
  EXPECT_EQ(engine_.distance(), 51);
}

TEST_F(Generating, EveryReplacementOfAPuzzleIsAnnouncedWhileItIsStillThere) {
  std::vector<int> distancesSeen;
  QObject::connect(&engine_, &PuzzleEngine::aboutToReplacePuzzle,
                   [this, &distancesSeen] { distancesSeen.push_back(engine_.distance()); });
  engine_.loadFromFFI(kivara::test::squareBoard(), {});  // nothing to replace yet
  EXPECT_TRUE(distancesSeen.empty());
  engine_.setUserAnswer(2, 4);  // r1c3 gets its solution digit
  engine_.loadFromFFI(kivara::test::squareBoard(), {});
  QFuture<bool> made =
      engine_.generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::moderate, SudokuMapType::square);
  EXPECT_EQ(distancesSeen, (std::vector<int>{50, 51}));
  engine_.cancelGeneration();
  ASSERT_TRUE(finishes(made));
}

TEST(GeneratingDisposed, DisposingMidRunWaitsForTheWorkerAndFreesTheHandles) {
  auto engine = std::make_unique<PuzzleEngine>();
  QFuture<bool> first =
      engine->generateNewPuzzle(SudokuAdjType::xSudoku, SudokuDifficulty::hell, SudokuMapType::square);
  QFuture<bool> second =
      engine->generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::moderate, SudokuMapType::square);
  QThread::msleep(10);
  engine.reset();  // dispose, then the object
  EXPECT_TRUE(first.isFinished());
  EXPECT_TRUE(second.isFinished());
  EXPECT_FALSE(first.result());
  EXPECT_FALSE(second.result());
}

TEST(GeneratingDisposed, NoGenerationStartsAfterDispose) {
  PuzzleEngine engine;
  engine.dispose();
  QFuture<bool> made = engine.generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::easy, SudokuMapType::square);
  EXPECT_TRUE(made.isFinished());
  EXPECT_FALSE(made.result());
  EXPECT_FALSE(engine.generating());
}

}  // namespace
