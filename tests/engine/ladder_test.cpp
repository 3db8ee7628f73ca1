#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "tests/support/soundness.h"
#include "tests/support/test_support.h"

namespace kivara::test {
namespace {

// The ladder as the game defines it, written out once here to check the
// engine's table against.
TEST(Ladder, PredecessorTable) {
  const int main_ladder[] = {0, 1, 2, 3, 4, 7, 8, 25, 12, 51, 9, 10, 11, 5, 17, 26, 27};
  ASSERT_EQ(kLadderLevelCount, 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(kLadder[i].code, main_ladder[i]) << i;
  for (int i = 1; i < 17; ++i) EXPECT_EQ(ladder_predecessor(main_ladder[i]), main_ladder[i - 1]) << main_ladder[i];
  const int side[][2] = {{18, 17}, {19, 17}, {6, 5}, {15, 14}, {13, 12}, {14, 13}, {16, 15}, {20, 19}, {24, 23}};
  for (const auto& pair : side) EXPECT_EQ(ladder_predecessor(pair[0]), pair[1]) << pair[0];
}

TEST(Ladder, AllCluesGiveResultTwoAndCountAsUnsolved) {
  PuzzlePtr p = make_puzzle(square_groups(), false, kSquareSolution, kSquareSolution);
  EXPECT_EQ(solve(*p, METHOD_DOUBLE_RESTRICTION), 2);
  EXPECT_EQ(p->stats[STAT_UNSOLVED], 1);
  EXPECT_EQ(p->stats[STAT_CLUE_COUNT], 81);
  EXPECT_TRUE(all_cells_single(*p));
}

TEST(Ladder, NakedSinglesSolveAtLevelZero) {
  Grid clues = kSquareSolution;
  for (int c = 0; c < 9; ++c) clues[c] = 0;
  PuzzlePtr p = make_puzzle(square_groups(), false, kSquareSolution, clues);
  EXPECT_EQ(solve(*p, METHOD_ELIMINATION), 0);
  EXPECT_EQ(p->stats[METHOD_ELIMINATION], 1);
  EXPECT_EQ(p->stats[STAT_UNSOLVED], 0);
  EXPECT_EQ(p->stats[STAT_CLUE_COUNT], 72);
  EXPECT_EQ(first_unsound_cell(*p, kSquareSolution), "");
  // The working mark of eliminated cells does not outlive the solve.
  for (const PUZZLE_CELL& c : p->cells) EXPECT_EQ(c.given & ~1, 0);
}

TEST(Ladder, CancelEndsTheSolveAsUnsolved) {
  Grid clues = kSquareSolution;
  for (int c = 0; c < 9; ++c) clues[c] = 0;
  PuzzlePtr p = make_puzzle(square_groups(), false, kSquareSolution, clues);
  p->set_cancel_flag(1);
  EXPECT_EQ(solve(*p, METHOD_SUBSETS), 5);
  EXPECT_EQ(p->stats[STAT_UNSOLVED], 1);
}

TEST(LadderDeathTest, CodeThatNamesNoTechniqueExitsWithFive) {
  PuzzlePtr p = make_puzzle(square_groups(), false, kSquareSolution, kSquareSolution);
  for (int code : {13, 14, 16, 20, 24, 28, -1}) EXPECT_EXIT(simplify(*p, code), testing::ExitedWithCode(5), "") << code;
}

// Brute force decides uniqueness but removes no candidate; the ladder at its
// top ends with the result of the level below instead of counting forever.
TEST(Ladder, BruteForceLevelEndsAndRecordsTheCount) {
  const CorpusPuzzle& puzzle = shared_corpus().front();
  PuzzlePtr p = make_puzzle(puzzle.board->groups, puzzle.board->x, puzzle.solution, puzzle.clues);
  const int r = solve(*p, METHOD_BRUTE_FORCE);
  if (r != 0) {
    EXPECT_EQ(p->bf_solutions, 1);
    EXPECT_EQ(p->stats[METHOD_BRUTE_FORCE], 0);
  }
  EXPECT_EQ(first_unsound_cell(*p, puzzle.solution), "");
}

// Every level of the basic ladder, on square and irregular boards, normal and
// X: no step removes a solution digit. The techniques above it may still be
// placeholders; their levels must be sound as well.
TEST(LadderSoundness, EveryLevelKeepsTheSolution) {
  for (int level : kSolveLevels) {
    const SoundnessResult result = check_ladder_level(shared_corpus(), level);
    EXPECT_EQ(result.failure, "") << "level " << level;
    EXPECT_EQ(result.puzzles, static_cast<int>(shared_corpus().size()));
  }
}

TEST(LadderSoundness, BasicTechniquesStepByStep) {
  for (int code : {1, 2, 3, 4}) {
    const SoundnessResult result = check_simplify_code(shared_corpus(), code);
    EXPECT_EQ(result.failure, "") << "code " << code;
    if (code != METHOD_DOUBLE_RESTRICTION) EXPECT_GT(result.steps, 0) << "code " << code << " never fired";
  }
}

// Regions that are rows or columns (a Latin square) make each region a line
// too: every level and every technique must stay sound there, and the fish
// must find their unsolved lines of both kinds in step.
TEST(LadderSoundness, RegionsThatAreLines) {
  for (int level : kSolveLevels) {
    const SoundnessResult result = check_ladder_level(line_region_corpus(), level);
    EXPECT_EQ(result.failure, "") << "level " << level;
  }
  // Each technique from the level below it; larger fish (off the ladder)
  // from the wings, the finned fish from the Franken fish.
  struct Reach {
    int stuck, code;
  };
  std::vector<Reach> reaches;
  for (std::size_t i = 1; i < kSolveLevels.size(); ++i) reaches.push_back({kSolveLevels[i - 1], kSolveLevels[i]});
  reaches.insert(reaches.end(), {{METHOD_XY_WING, METHOD_LARGER_FISH},
                                 {METHOD_FRANKEN_FISH, METHOD_FINNED_FISH},
                                 {METHOD_FRANKEN_FISH, METHOD_FINNED_FISH_SECOND_FIN}});
  for (const Reach& reach : reaches) {
    const SoundnessResult result = check_simplify_code(line_region_corpus(), reach.code, reach.stuck);
    EXPECT_EQ(result.failure, "") << "code " << reach.code;
    std::printf("code %d: %d eliminating steps over %d puzzles\n", reach.code, result.steps, result.puzzles);
  }
}

TEST(LadderSoundness, HigherLevelsSolveMore) {
  int previous = -1;
  for (int level : {0, 1, 2, 3, 4}) {
    const SoundnessResult result = check_ladder_level(shared_corpus(), level);
    EXPECT_GE(result.solved, previous) << level;
    previous = result.solved;
  }
  EXPECT_GT(previous, 0);
}

}  // namespace
}  // namespace kivara::test
