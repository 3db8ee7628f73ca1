// The step solver's engine: the fixed order of its moves (the first move
// that finds anything wins), `step` applying every pattern of the winner,
// `hintStep` reporting the first pattern's group, and `hintPlacement`
// stepping ahead to the next placement with its premises.
#include "app/puzzle/arrow_engine.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/app/puzzle/step_solver_positions.h"

namespace {

using namespace kivara::test;

// The expected names of engine.moves(), position by position. Naked Single and Hidden Single are
// not in this list, yet hintStep reports them ahead of every move, as kOrder below shows.
const char* const kMoveOrder[] = {"Locked Candidates",
                                  "Naked Pair",
                                  "Hidden Pair",
                                  "Naked Triple",
                                  "Hidden Triple",
                                  "X-Wing",
                                  "Naked Quad",
                                  "Hidden Quad",
                                  "Swordfish",
                                  "Jellyfish",
                                  "XY-Wing",
                                  "XYZ-Wing",
                                  "W-Wing",
                                  "Empty Rectangle",
                                  "Finned X-Wing",
                                  "Finned Swordfish",
                                  "Finned Jellyfish",
                                  "X-Chain",
                                  "XY-Chain",
                                  "Almost Locked Set",
                                  "Forcing Net",
                                  "Brute Force"};

TEST(ArrowEngine, MovesStandInTheirFixedOrder) {
  const ArrowEngine engine;
  // Asserting the size first keeps the indexed loop from reading past the end of moves(); the
  // streamed index names the position that differs.
  ASSERT_EQ(engine.moves().size(), std::size(kMoveOrder));
  for (size_t i = 0; i < std::size(kMoveOrder); ++i) EXPECT_EQ(engine.moves()[i]->name(), kMoveOrder[i]) << i;
}

// Cuts r5c5 down to the one candidate 6. The placement test below expects "place 6 @ r5c5  [Naked
// Single]" from it.
CandidateGrid nakedSinglePosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(5, 5), {6});
  return g;
}
CandidateGrid hiddenSinglePosition() {
  CandidateGrid g = seaGrid();
  // Row 1 keeps 7 only in column 9, so r1c9 is a hidden single in its row.
  rowOnlyAt(g, 1, {9}, 7);
  return g;
}

// Pairs the name the engine must report with a builder for a position whose first finder is that
// technique. std::function lets an entry be a plain function or a lambda.
struct OrderCase {
  const char* name;
  std::function<CandidateGrid()> position;
};
// Same order as kMoveOrder, with the two singles in front. Each builder is called anew for each
// case, so one case's step never changes another case's grid.
const OrderCase kOrder[] = {
    {"Naked Single", nakedSinglePosition},
    {"Hidden Single", hiddenSinglePosition},
    {"Locked Candidates", lockedCandidatesPosition},
    {"Naked Pair", nakedPairPosition},
    {"Hidden Pair", hiddenPairPosition},
    {"Naked Triple", nakedTriplePosition},
    {"Hidden Triple", hiddenTriplePosition},
    {"X-Wing", xWingPosition},
    {"Naked Quad", nakedQuadPosition},
    {"Hidden Quad", hiddenQuadPosition},
    {"Swordfish", swordfishPosition},
    {"Jellyfish", jellyfishPosition},
    {"XY-Wing", xyWingPosition},
    {"XYZ-Wing", xyzWingPosition},
    {"W-Wing", wWingPosition},
    {"Empty Rectangle", emptyRectanglePosition},
    {"Finned X-Wing", [] { return finnedXWingPosition(); }},
    {"Finned Swordfish", finnedSwordfishPosition},
    {"Finned Jellyfish", finnedJellyfishPosition},
    {"X-Chain", xChainPosition},
    {"XY-Chain", xyChainPosition},
    {"Almost Locked Set", almostLockedSetPosition},
    {"Forcing Net", forcingNetPosition},
    {"Brute Force", bruteForcePosition},
};

TEST(ArrowEngine, TheFirstMoveThatFindsSomethingWins) {
  const ArrowEngine engine;
  for (const auto& c : kOrder) {
    SCOPED_TRACE(c.name);
    CandidateGrid grid = c.position();
    const auto hint = engine.hintStep(grid);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->name, c.name);
    // Only eliminating hints get this check. A single is not in moves(), so the break would never
    // fire and every move, Brute Force included, would have to find nothing.
    if (!hint->placement)
      for (const auto& move : engine.moves()) {
        // Stopping at the winner means only the moves ranked ahead of it must come up empty.
        if (move->name() == c.name) break;
        EXPECT_TRUE(move->findAll(grid).empty()) << move->name().toStdString();
      }
    // step runs on the same grid after hintStep and findAll have read it. It must credit the same
    // technique: through its placement if it places, otherwise through the justification of its
    // first elimination.
    const auto step = engine.step(grid);
    ASSERT_TRUE(step);
    if (step->placement)
      EXPECT_EQ(step->placement->name, c.name);
    else
      EXPECT_EQ(step->eliminations.front().justification->name, c.name);
  }
}

TEST(ArrowEngine, StepClearsEveryPatternHintStepShowsTheFirst) {
  // Two pointing patterns: 5 in box 1 along row 1, 6 in box 9 along row 9.
  CandidateGrid grid = lockedCandidatesPosition();
  // Box 9 is r7-r9 by c7-c9. With these seven cells cleared, 6 is left only at r9c8 and r9c9,
  // which points along row 9 and clears 6 from r9c1-r9c6.
  drop(grid, {rc(7, 7), rc(7, 8), rc(7, 9), rc(8, 7), rc(8, 8), rc(8, 9), rc(9, 7)}, 6);
  const ArrowEngine engine;
  const auto hint = engine.hintStep(grid);
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->name, "Locked Candidates");
  EXPECT_EQ(literalsText(hint->pattern), "r1c1=5 r1c2=5");
  // Unit numbers are rows 0-8, columns 9-17 and boxes 18-26. The pointing box 1 is unit 18 and row
  // 1 is unit 0.
  EXPECT_EQ(hint->baseUnits, (std::vector<int>{18}));
  EXPECT_EQ(hint->coverUnits, (std::vector<int>{0}));
  EXPECT_FALSE(hint->chain);
  // The first group alone: 5 leaves columns 4 to 9 of row 1, which is 6 cells.
  ASSERT_EQ(hint->eliminations.size(), 6u);
  EXPECT_EQ(hint->eliminations.front().toString(), "erase 5 @ r1c4  [Locked Candidates]");

  const auto step = engine.step(grid);
  ASSERT_TRUE(step);
  EXPECT_FALSE(step->placement);
  // Both groups are applied, 6 + 6 = 12, in hint order. Index 6 is the first elimination of the
  // box 9 group.
  ASSERT_EQ(step->eliminations.size(), 12u);
  EXPECT_EQ(step->eliminations[6].toString(), "erase 6 @ r9c1  [Locked Candidates]");
  // These loops show that step changed the caller's grid; it did not work on a copy.
  for (int c = 4; c <= 9; ++c) EXPECT_FALSE(grid.has(rc(1, c), 5));
  for (int c = 1; c <= 6; ++c) EXPECT_FALSE(grid.has(rc(9, c), 6));
}

TEST(ArrowEngine, OneDigitOfANakedPairIsOneGroupAcrossItsUnits) {
  const ArrowEngine engine;
  CandidateGrid grid = nakedPairPosition();
  const auto hint = engine.hintStep(grid);
  ASSERT_TRUE(hint);
  EXPECT_EQ(literalsText(hint->pattern), "r1c1=3 r1c2=3");
  std::vector<std::string> targets;
  // Each elimination's full text is kept, so the comparison also checks the technique tag.
  for (const auto& e : hint->eliminations) targets.push_back(e.toString().toStdString());
  // The row's cells, then the box's (r1c3 comes once).
  EXPECT_EQ(targets, (std::vector<std::string>{
                         "erase 3 @ r1c3  [Naked Pair]", "erase 3 @ r1c4  [Naked Pair]", "erase 3 @ r1c5  [Naked Pair]",
                         "erase 3 @ r1c6  [Naked Pair]", "erase 3 @ r1c7  [Naked Pair]", "erase 3 @ r1c8  [Naked Pair]",
                         "erase 3 @ r1c9  [Naked Pair]", "erase 3 @ r2c1  [Naked Pair]", "erase 3 @ r2c2  [Naked Pair]",
                         "erase 3 @ r2c3  [Naked Pair]", "erase 3 @ r3c1  [Naked Pair]", "erase 3 @ r3c2  [Naked Pair]",
                         "erase 3 @ r3c3  [Naked Pair]"}));
  const auto step = engine.step(grid);
  ASSERT_TRUE(step);
  // Digit 3 alone gives 7 row cells (r1c3-r1c9) plus 6 box cells not already in row 1, which is
  // 13. The second digit gives 13 more, for 26.
  EXPECT_EQ(step->eliminations.size(), 26u);  // both digits, each candidate once
}

TEST(ArrowEngine, AMergedGroupTakesTheUnitsOfItsLastJoiner) {
  // Rows 2 and 6 hold 6 at {3, 8} and {3, 9}: two finned X-Wings with the
  // same base cells, covers {3, 8} (fin r6c9) and {3, 9} (fin r2c8).
  CandidateGrid grid = seaGrid();
  rowOnlyAt(grid, 2, {3, 8}, 6);
  rowOnlyAt(grid, 6, {3, 9}, 6);
  const ArrowEngine engine;
  const auto hint = engine.hintStep(grid);
  ASSERT_TRUE(hint);
  // Both finned X-Wings share base rows 2 and 6 (units 1 and 5) and the same four pattern cells,
  // so they are one group. Each elimination keeps its own covers: columns 3 and 8 are units 11 and
  // 16, and columns 3 and 9 are units 11 and 17.
  EXPECT_EQ(hint->name, "Finned X-Wing");
  EXPECT_EQ(
      describeAll(hint->eliminations),
      (std::vector<std::string>{
          "erase 6 @ r4c8  [Finned X-Wing] | r2c3=6 r2c8=6 r6c3=6 r6c9=6 | chain none | base [1 5] cover [11 16]",
          "erase 6 @ r5c8  [Finned X-Wing] | r2c3=6 r2c8=6 r6c3=6 r6c9=6 | chain none | base [1 5] cover [11 16]",
          "erase 6 @ r1c9  [Finned X-Wing] | r2c3=6 r2c8=6 r6c3=6 r6c9=6 | chain none | base [1 5] cover [11 17]",
          "erase 6 @ r3c9  [Finned X-Wing] | r2c3=6 r2c8=6 r6c3=6 r6c9=6 | chain none | base [1 5] cover [11 17]"}));
  EXPECT_EQ(literalsText(hint->pattern), "r2c3=6 r2c8=6 r6c3=6 r6c9=6");
  EXPECT_EQ(hint->baseUnits, (std::vector<int>{1, 5}));
  // The group reports the covers of the pattern that joined it last, {11, 17}, not those of the
  // first.
  EXPECT_EQ(hint->coverUnits, (std::vector<int>{11, 17}));
}

TEST(ArrowEngine, HintPlacementStepsToTheNextPlacement) {
  const ArrowEngine engine;
  // A single at once: no premises.
  const CandidateGrid single = nakedSinglePosition();
  // hintPlacement takes a const grid. When a single is available right away, it is reported with
  // no chain of premises.
  auto hint = engine.hintPlacement(single);
  ASSERT_TRUE(hint && hint->placement);
  EXPECT_EQ(hint->placement->toString(), "place 6 @ r5c5  [Naked Single]");
  EXPECT_FALSE(hint->chain);

  // Pointing clears 5 from r1c4-r1c9; column 9 then has 5 only in r9c9.
  CandidateGrid grid = lockedCandidatesPosition();
  // Column 9 keeps 5 only at r1c9 and r9c9. Pointing in box 1 removes r1c9, which leaves the
  // hidden single at r9c9.
  colOnlyAt(grid, 9, {1, 9}, 5);
  const auto before = grid.cands();
  hint = engine.hintPlacement(grid);
  // The look-ahead runs on its own copy: the caller's candidates come back unchanged.
  EXPECT_EQ(grid.cands(), before);
  ASSERT_TRUE(hint && hint->placement);
  EXPECT_EQ(hint->placement->toString(), "place 5 @ r9c9  [Hidden Single]");
  EXPECT_EQ(hint->name, "Hidden Single");
  // Unit 17 is column 9, the house where the hidden single is found.
  EXPECT_EQ(hint->baseUnits, (std::vector<int>{17}));
  ASSERT_TRUE(hint->chain);
  // The chain holds the six eliminations that had to happen first, in the order pointing made
  // them.
  EXPECT_EQ(literalsText(*hint->chain), "r1c4=5 r1c5=5 r1c6=5 r1c7=5 r1c8=5 r1c9=5");
}

TEST(ArrowEngine, NothingToDoOnASolvedGrid) {
  const std::vector<int> solved(kSquareSolution.begin(), kSquareSolution.end());
  // Every cell is filled, so no candidate is left to remove. All three entry points return nothing
  // rather than a step.
  CandidateGrid grid(solved, boxGroups(), false);
  const ArrowEngine engine;
  EXPECT_FALSE(engine.hintStep(grid));
  EXPECT_FALSE(engine.hintPlacement(grid));
  EXPECT_FALSE(engine.step(grid));
}

}  // namespace
