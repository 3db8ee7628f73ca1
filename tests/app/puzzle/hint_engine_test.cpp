// The hint decision on the current game: mistakes before techniques, the
// solver grid of the position the player sees, the step-mode cache with its
// look-ahead and its bounds, and placement mode computing afresh.
#include "app/puzzle/hint_engine.h"

#include <gtest/gtest.h>

#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/support/app_fixtures.h"

using namespace kivara::test;

namespace {
// Names of this file's own: the files of its folder compile together as one unit.
namespace hint_engine_test {

// Facts of kSquarePuzzle: r1c3 (cell 2) is empty with solution 4 and the
// candidates 1, 2, 4; its row mate r1c4 (cell 3) holds 2, 4 and 6; the first
// single is 5 at r5c5 (cell 40), and singles solve the whole puzzle.
constexpr int kCell = 2, kRight = 4, kWrong = 2, kOther = 3, kFirstSingle = 40;

std::vector<int> solution() { return toVector(kSquareSolution); }

void loadSquare(PuzzleEngine& engine, bool digitAssistant) {
  engine.setMapType(SudokuMapType::square);
  engine.setAdjType(SudokuAdjType::normal);
  engine.loadFromFFI(squareBoard(), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  if (digitAssistant) engine.toggleDigitAssistant();
}

HintRef hintOf(PuzzleEngine& engine, const HintLookAhead& lookAhead = {}) {
  return computeHint(engine, solution(), !engine.digitAssistant(), lookAhead);
}

TEST(HintDecision, MistakesComeBeforeTechniques) {
  PuzzleEngine engine;
  loadSquare(engine, true);
  engine.toggleElimBit(kCell, kRight);
  HintRef hint = hintOf(engine);
  ASSERT_TRUE(hint && hint->mistake());
  EXPECT_EQ(hint->mistake()->cell, kCell);
  EXPECT_EQ(hint->mistake()->digit, kRight) << "the erased candidate";
  EXPECT_TRUE(engine.arrowHintCache().isEmpty()) << "the solver did not run";

  engine.toggleElimBit(kCell, kRight);
  engine.setUserAnswer(kOther, 2);
  hint = hintOf(engine);
  ASSERT_TRUE(hint && hint->mistake());
  EXPECT_EQ(hint->mistake()->cell, kOther);
  EXPECT_EQ(hint->mistake()->digit, 0) << "a wrong answer";
}

TEST(HintDecision, TheGridIsThePositionThePlayerSees) {
  PuzzleEngine engine;
  loadSquare(engine, false);
  engine.setUserAnswer(kFirstSingle, 5);
  engine.commitEliminations({kCell * 16 + kWrong, kFirstSingle * 16 + 5});
  CandidateGrid grid = buildHintGrid(engine, solution());
  EXPECT_EQ(grid.value(0), 5) << "a given";
  EXPECT_EQ(grid.value(kFirstSingle), 5) << "an answer";
  EXPECT_FALSE(grid.has(kCell, kWrong)) << "an applied hint's elimination stays applied without marks";
  EXPECT_TRUE(grid.has(kCell, 1));
  EXPECT_TRUE(grid.has(kFirstSingle, 5)) << "a committed code on a filled cell changes nothing";

  // With the assistant on the marks narrow the grid, but never take the
  // solution digit and never add what the givens exclude.
  engine.toggleDigitAssistant();
  engine.toggleElimBit(kOther, 2);
  engine.toggleElimBit(kCell, kRight);
  engine.toggleElimBit(kCell, 9);  // set, though the box holds a 9
  grid = buildHintGrid(engine, solution());
  EXPECT_FALSE(grid.has(kOther, 2));
  EXPECT_TRUE(grid.has(kOther, 6));
  EXPECT_TRUE(grid.has(kCell, kRight)) << "the solution digit stays whatever the marks say";
  EXPECT_FALSE(grid.has(kCell, 9));
  EXPECT_FALSE(grid.has(kCell, kWrong));

  const QString signature = gridSignature(grid);
  ASSERT_EQ(signature.size(), 162);
  EXPECT_EQ(signature[0].unicode(), 5);
  EXPECT_EQ(signature[1].unicode(), 1 << 5);
  EXPECT_EQ(signature[2 * kCell].unicode(), 0);
  EXPECT_EQ(signature[2 * kCell + 1].unicode(), grid.mask(kCell));
}

TEST(HintDecision, StepModeAnswersAPositionSeenBeforeFromTheCache) {
  PuzzleEngine engine;
  loadSquare(engine, true);
  const HintRef first = hintOf(engine);
  const HintRef again = hintOf(engine);
  ASSERT_TRUE(first && first->technique());
  EXPECT_NE(first, again) << "every request yields a new hint";
  EXPECT_EQ(first->technique(), again->technique()) << "around the same cached technique";

  const HintCandidate placed = *first->technique()->placement;
  engine.setUserAnswer(placed.cell, placed.digit);
  const HintRef next = hintOf(engine);
  EXPECT_NE(next->technique(), first->technique());
  engine.undo();
  EXPECT_EQ(hintOf(engine)->technique(), first->technique()) << "revisited by undo";
  engine.redo();
  EXPECT_EQ(hintOf(engine)->technique(), next->technique()) << "and by redo";
}

TEST(HintDecision, PlacementModeComputesAfresh) {
  PuzzleEngine engine;
  loadSquare(engine, false);
  const HintRef first = hintOf(engine);
  const HintRef again = hintOf(engine);
  ASSERT_TRUE(first && first->technique() && again && again->technique());
  EXPECT_NE(first->technique(), again->technique());
  EXPECT_EQ(first->technique()->placement, again->technique()->placement);
  EXPECT_EQ(first->technique()->placement, (HintCandidate{kFirstSingle, 5}));
  EXPECT_TRUE(engine.arrowHintCache().isEmpty());
}

TEST(HintDecision, TheLookAheadStaysWithinItsBounds) {
  PuzzleEngine engine;
  loadSquare(engine, true);
  hintOf(engine);
  EXPECT_EQ(engine.arrowHintCache().size(), 1 + 24) << "the puzzle's own 51 singles go further";

  // Along the solver's path the next request is already answered.
  const HintRef first = hintOf(engine);
  const HintCandidate placed = *first->technique()->placement;
  engine.setUserAnswer(placed.cell, placed.digit);
  const QString reached = gridSignature(buildHintGrid(engine, solution()));
  ASSERT_TRUE(engine.arrowHintCache().contains(reached));
  EXPECT_EQ(hintOf(engine)->technique(), engine.arrowHintCache().value(reached));
  EXPECT_EQ(engine.arrowHintCache().size(), 25) << "no solver run, no look-ahead";

  PuzzleEngine fewer;
  loadSquare(fewer, true);
  hintOf(fewer, {3, std::chrono::milliseconds(250)});
  EXPECT_EQ(fewer.arrowHintCache().size(), 1 + 3);

  PuzzleEngine late;
  loadSquare(late, true);
  hintOf(late, {24, std::chrono::milliseconds(-1)});
  EXPECT_EQ(late.arrowHintCache().size(), 1) << "past its time the look-ahead takes no step";
}

TEST(HintDecision, AFullHouseNamesTheHouseItCompletes) {
  PuzzleEngine engine;
  loadSquare(engine, false);
  // Row 1 is 5 3 . . 7 . . . .: fill all of it but r1c9.
  for (int cell = 0; cell < 8; ++cell)
    if (kSquarePuzzle[cell] == 0) engine.setUserAnswer(cell, kSquareSolution[cell]);
  const HintRef hint = hintOf(engine);
  ASSERT_TRUE(hint && hint->technique());
  const HintTechnique& t = *hint->technique();
  EXPECT_EQ(t.atom, atoms::kFullHouse);
  EXPECT_EQ(t.placement, (HintCandidate{8, kSquareSolution[8]}));
  EXPECT_EQ(t.houses, (std::vector<HintHouse>{{HintHouseType::row, 0}}));
}

}  // namespace hint_engine_test
}  // namespace
