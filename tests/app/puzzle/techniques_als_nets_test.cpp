// Almost locked sets, the cell forcing net with its forcing path, and the
// brute-force elimination with and without a known solution.
#include "app/puzzle/techniques_als_nets.h"

#include <gtest/gtest.h>

#include "app/puzzle/step_search.h"
#include "tests/app/puzzle/step_solver_positions.h"
#include "tests/app/support/app_fixtures.h"

namespace {

using namespace kivara::test;
using Texts = std::vector<std::string>;

TEST(AlsXz, OneCellAgainstThreeCells) {
  // A = r1c1 {1, 2}; B = r1c4, r2c5, r3c6 {1, 2, 3, 4}; x = 1 (r1c1 sees
  // r1c4), z = 2 from the cells that see r1c1 and r2c5.
  const Texts texts = found(AlsXz(), almostLockedSetPosition());
  // Expected records for eliminating 2 from the five cells that see both r1c1 and r2c5, with the
  // pattern literals listed r1c1 first.
  const Texts first =
      records("Almost Locked Set", 2, {rc(1, 5), rc(1, 6), rc(2, 1), rc(2, 2), rc(2, 3)}, "r1c1=2 r2c5=2");
  // The same eliminations with the two pattern literals in reverse order, as reported when the
  // pair is found the other way round.
  const Texts swapped =
      records("Almost Locked Set", 2, {rc(1, 5), rc(1, 6), rc(2, 1), rc(2, 2), rc(2, 3)}, "r2c5=2 r1c1=2");
  // r1c1 is listed from its row, column and box, each paired both ways.
  ASSERT_EQ(texts.size(), 30u);
  // Only entries 0–4, 10–14 and 15–19 are pinned; entries 5–9 and 20–29 are covered by the size
  // check alone.
  EXPECT_EQ(Texts(texts.begin(), texts.begin() + 5), first);
  EXPECT_EQ(Texts(texts.begin() + 10, texts.begin() + 15), first);
  EXPECT_EQ(Texts(texts.begin() + 15, texts.begin() + 20), swapped);
}

// Two cells in row 1 with the same two candidates are an ALS pair each way: either digit can serve
// as x, removing the other digit from the rest of row 1.
TEST(AlsXz, TwoEqualBivalueCells) {
  CandidateGrid grid = seaGrid();
  keep(grid, rc(1, 1), {1, 2});
  keep(grid, rc(1, 5), {1, 2});
  const std::vector<int> row{rc(1, 2), rc(1, 3), rc(1, 4), rc(1, 6), rc(1, 7), rc(1, 8), rc(1, 9)};
  Texts want = records("Almost Locked Set", 2, row, "r1c1=2 r1c5=2");        // x = 1
  const Texts ones = records("Almost Locked Set", 1, row, "r1c1=1 r1c5=1");  // x = 2
  want.insert(want.end(), ones.begin(), ones.end());
  const Texts texts = found(AlsXz(), grid);
  // Only the leading records are pinned, x = 1 before x = 2; further records may follow them.
  ASSERT_GE(texts.size(), want.size());
  EXPECT_EQ(Texts(texts.begin(), texts.begin() + want.size()), want);
}

// Sharing only digit 2 leaves no second common digit to act as x, so no elimination is found.
TEST(AlsXz, OneCommonDigitIsNotEnough) {
  CandidateGrid grid = seaGrid();
  keep(grid, rc(1, 1), {1, 2});
  keep(grid, rc(1, 5), {2, 3});
  EXPECT_TRUE(AlsXz().findAll(grid).empty());
}

// r1c1 {1, 2}, r1c2 {1, 3}, r2c1 {1, 3}: 1 in r1c1 leaves 3 for both others.
CandidateGrid netPosition() {
  CandidateGrid grid = seaGrid();
  keep(grid, rc(1, 1), {1, 2});
  keep(grid, rc(1, 2), {1, 3});
  keep(grid, rc(2, 1), {1, 3});
  return grid;
}

TEST(CellForcingNet, AContradictionBySinglesWithItsPath) {
  const CandidateGrid grid = netPosition();
  const auto all = CellForcingNet().findAll(grid);
  ASSERT_FALSE(all.empty());
  // The chain lists the assumption and then the singles it forces; r1c2 and r2c1 both becoming 3
  // in the same column of one box is the contradiction.
  EXPECT_EQ(describe(all[0]),
            "erase 1 @ r1c1  [Forcing Net] | r1c1=1 | chain [r1c1=1 r1c2=3 r2c1=3] | base [] cover []");
  // Placements that only lead on by singles are kept.
  for (const auto& e : all)
    for (const Literal kept : {Literal{rc(1, 1), 2}, {rc(1, 2), 1}, {rc(1, 2), 3}, {rc(2, 1), 1}, {rc(2, 1), 3}})
      EXPECT_FALSE(e.cell == kept.cell && e.digit == kept.digit) << e.toString().toStdString();
  // forcingPath returns the chain from the assumed literal through the forced singles. For r1c1=2
  // it yields an empty optional, since no contradiction follows.
  EXPECT_EQ(forcingPath(grid, rc(1, 1), 1), (std::vector<Literal>{{rc(1, 1), 1}, {rc(1, 2), 3}, {rc(2, 1), 3}}));
  EXPECT_FALSE(forcingPath(grid, rc(1, 1), 2));
  // The plain grid without the restricted candidates gives no net.
  EXPECT_TRUE(CellForcingNet().findAll(seaGrid()).empty());
}

TEST(CellForcingNet, EveryPathEndsAtItsContradiction) {
  const CandidateGrid grid = forcingNetPosition();
  const auto all = CellForcingNet().findAll(grid);
  ASSERT_FALSE(all.empty());
  for (const auto& e : all) {
    ASSERT_TRUE(e.justification->chain) << e.toString().toStdString();
    // Every chain begins with the eliminated candidate itself, which is also its only pattern
    // literal.
    EXPECT_EQ(e.justification->chain->front(), (Literal{e.cell, e.digit}));
    EXPECT_EQ(e.justification->literals, (std::vector<Literal>{{e.cell, e.digit}}));
  }
}

// With a solution, one elimination is made at the first empty cell whose solution digit is known,
// taking the first listed wrong candidate. Both scans assume empty cells exist from cell 0 upward.
TEST(BruteForceElim, WithAKnownSolutionOneWrongCandidate) {
  CandidateGrid grid(toVector(kSquarePuzzle), boxGroups(), false);
  std::vector<int> solution = toVector(kSquareSolution);
  // Cells whose solution digit is unknown (0) are passed over.
  int first = 0, second = 0;
  while (!grid.isEmpty(first)) ++first;
  second = first + 1;
  while (!grid.isEmpty(second)) ++second;
  solution[first] = 0;
  grid.setSolution(solution);
  const auto all = BruteForceElim().findAll(grid);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].cell, second);
  EXPECT_NE(all[0].digit, kSquareSolution[second]);
  EXPECT_EQ(all[0].digit, digitsOf(grid.mask(second) & ~(1 << kSquareSolution[second])).front());
  EXPECT_EQ(literalsText(all[0].justification->literals), Literal({second, all[0].digit}).toString().toStdString());
  EXPECT_FALSE(all[0].justification->chain);
}

// Without a solution, every candidate of every empty cell that differs from the solution is
// eliminated, in cell order and then digitsOf order.
TEST(BruteForceElim, WithoutASolutionEveryCandidateNoCompletionUses) {
  const CandidateGrid grid(toVector(kSquarePuzzle), boxGroups(), false);
  std::vector<std::pair<int, int>> want, got;
  for (int cell = 0; cell < 81; ++cell)
    if (grid.isEmpty(cell))
      for (int d : digitsOf(grid.mask(cell)))
        if (d != kSquareSolution[cell]) want.push_back({cell, d});
  for (const auto& e : BruteForceElim().findAll(grid)) got.push_back({e.cell, e.digit});
  EXPECT_EQ(got, want);
}

}  // namespace
