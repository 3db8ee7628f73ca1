// The level of what on-demand generation makes: the easier levels, won by
// the engine's making or a harvest, on both map types. (Every level on every
// board kind is measured in the generation benchmark.)
#include "app/puzzle/generation.h"

#include <gtest/gtest.h>

#include "app/puzzle/puzzle_ffi.h"

namespace {

std::optional<GenerationResult> wait(const std::shared_ptr<GenerationRun>& run) {
  QFuture<std::optional<GenerationResult>> future = run->future();
  future.waitForFinished();
  return future.result();
}

TEST(GenerationLevels, TheEasierLevelsComeOutAtTheLevelAsked) {
  for (SudokuMapType map : {SudokuMapType::square, SudokuMapType::irregular})
    for (int level = 0; level <= 3; ++level) {
      const auto difficulty = static_cast<SudokuDifficulty>(level);
      SCOPED_TRACE(toString(map).toStdString() + " " + toString(difficulty).toStdString());
      PuzzleFFI board;
      const auto result = wait(runGeneration(board.address(), map, SudokuAdjType::normal, difficulty));
      ASSERT_TRUE(result.has_value());
      board.setupLoaded(map, SudokuAdjType::normal);
      const auto verdict = board.classify(map, SudokuAdjType::normal);
      ASSERT_TRUE(verdict.has_value());
      EXPECT_TRUE(verdict->unique);
      EXPECT_EQ(verdict->difficulty, difficulty);
    }
}

}  // namespace
