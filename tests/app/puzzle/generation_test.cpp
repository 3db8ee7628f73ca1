// ctest-labels: tsan
// On-demand generation: the race between the engine's making and harvests,
// cancelled at once and mid-run, and the level of what it makes.
#include "app/puzzle/generation.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>

#include "app/puzzle/puzzle_ffi.h"
#include "tests/app/support/wait_for.h"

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
  // Every puzzle found is refused, so the run goes on until it is
  // cancelled, however fast the machine. Once the harvests have found some
  // the run is well under way: they run beside the engine's making, which
  // at this level stays inside the engine far longer than a harvest.
  auto harvestsFound = std::make_shared<std::atomic<int>>(0);
  setGenerationAcceptorForTests([harvestsFound](GenerationPath path) {
    if (path == GenerationPath::harvest) ++*harvestsFound;
    return false;
  });
  auto run = runGeneration(board.address(), SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hell);
  // However the test leaves, the run ends before the handle goes and later
  // runs take what they find.
  struct EndRun {
    std::shared_ptr<GenerationRun> run;
    ~EndRun() {
      run->cancel();
      QFuture<std::optional<GenerationResult>> future = run->future();
      future.waitForFinished();
      setGenerationAcceptorForTests(nullptr);
    }
  } endRun{run};
  ASSERT_EVENTUALLY(*harvestsFound >= 2, 60000);
  ASSERT_FALSE(run->future().isFinished()) << "a run whose every puzzle is refused ended by itself";
  QElapsedTimer timer;
  timer.start();
  run->cancel();
  EXPECT_EQ(wait(run), std::nullopt);
  // Natively well under a second; the bound leaves room for sanitizers on a
  // busy machine while a run that ignored the cancel would never end.
  EXPECT_LT(timer.elapsed(), 30000) << "the engine's making stops within a ladder step";
  // The handle is free again: the engine makes an easy puzzle on it at once.
  setGenerationAcceptorForTests(nullptr);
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
