// ctest-labels: tsan
// On-demand generation: the race between the engine's making and harvests,
// cancelled at once and mid-run, and the level of what it makes.
#include "app/puzzle/generation.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "app/puzzle/puzzle_ffi.h"

namespace {

QStringList g_messages;
void _collect(QtMsgType, const QMessageLogContext&, const QString& message) { g_messages.append(message); }

class Generation : public testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    previous_ = qInstallMessageHandler(_collect);
  }
  void TearDown() override {
    qInstallMessageHandler(previous_);
    for (const QString& m : g_messages) EXPECT_FALSE(m.startsWith("Generation isolate error: ")) << m.toStdString();
  }
  static std::optional<GenerationResult> wait(const std::shared_ptr<GenerationRun>& run) {
    QFuture<std::optional<GenerationResult>> future = run->future();
    future.waitForFinished();
    return future.result();
  }

  QtMessageHandler previous_ = nullptr;
};

TEST_F(Generation, CancelledAtOnceEndsWithNone) {
  PuzzleFFI board;
  auto run = runGeneration(board.address(), SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hell);
  run->cancel();
  EXPECT_EQ(wait(run), std::nullopt);
}

TEST_F(Generation, CancelledMidRunEndsWithNoneSoon) {
  PuzzleFFI board;
  // Square boards keep the racing harvests short, so the test ends soon after.
  // On a fast machine a harvest can win before the cancel arrives; such a run
  // says nothing about cancelling, so the test starts another.
  std::shared_ptr<GenerationRun> run;
  for (int attempt = 0; attempt < 5; ++attempt) {
    run = runGeneration(board.address(), SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hell);
    QThread::msleep(100);
    if (!run->future().isFinished()) break;
    wait(run);
  }
  ASSERT_FALSE(run->future().isFinished()) << "every run ended before it could be cancelled";
  QElapsedTimer timer;
  timer.start();
  run->cancel();
  EXPECT_EQ(wait(run), std::nullopt);
  // Natively well under a second; the bound leaves room for sanitizers on a
  // busy machine while a run that ignored the cancel would take minutes.
  EXPECT_LT(timer.elapsed(), 30000) << "the engine's making stops within a ladder step";
  // The handle is free again: the engine makes an easy puzzle on it at once.
  auto next = runGeneration(board.address(), SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie);
  EXPECT_TRUE(wait(next).has_value());
}

TEST_F(Generation, MakesAPuzzleThatRestoresWithItsColours) {
  PuzzleFFI board;
  auto run = runGeneration(board.address(), SudokuMapType::square, SudokuAdjType::xSudoku,
                           SudokuDifficulty::quickie);
  const auto result = wait(run);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->bytes, board.snapshotBytes()) << "the puzzle is built on the caller's handle";
  ASSERT_EQ(result->colorMap.size(), 9u);
  for (int colour : result->colorMap) EXPECT_TRUE(colour >= 0 && colour <= 3);
  PuzzleFFI copy;
  copy.restoreBytes(result->bytes);
  copy.setupLoaded(SudokuMapType::square, SudokuAdjType::xSudoku);
  EXPECT_GT(copy.distance(), 0);
}

}  // namespace
