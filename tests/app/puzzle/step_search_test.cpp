// The solver's shared routines: which single comes first and what it
// carries, the contradiction test, propagation, the solvability test and
// combinations.
#include "app/puzzle/step_search.h"

#include <gtest/gtest.h>

#include "tests/app/puzzle/step_solver_positions.h"
#include "tests/app/support/app_fixtures.h"

namespace {

using namespace kivara::test;

std::vector<int> digitsOfGrid(const Grid& grid) { return {grid.begin(), grid.end()}; }

TEST(FindSingle, NakedBeforeHiddenAndTheirUnits) {
  // r5c5 has one candidate; row 1 has 7 only in r1c9 (a hidden single in an
  // earlier unit, at a later cell).
  CandidateGrid grid = seaGrid(true);
  keep(grid, rc(5, 5), {6});
  rowOnlyAt(grid, 1, {9}, 7);
  auto single = findSingle(grid);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->toString(), "place 6 @ r5c5  [Naked Single]");
  EXPECT_EQ(single->literals, (std::vector<Literal>{{rc(5, 5), 6}}));
  EXPECT_EQ(single->units, (std::vector<int>{4, 13, 22, 27, 28}));  // both diagonals

  ASSERT_TRUE(grid.confirm(rc(5, 5), 6));
  single = findSingle(grid);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->toString(), "place 7 @ r1c9  [Hidden Single]");
  EXPECT_EQ(single->units, (std::vector<int>{0}));
}

TEST(FindSingle, NakedSingleUnitsOffTheDiagonals) {
  CandidateGrid grid = seaGrid();
  keep(grid, rc(2, 3), {4});
  EXPECT_EQ(findSingle(grid)->units, (std::vector<int>{1, 11, 18}));
  CandidateGrid x = seaGrid(true);
  keep(x, rc(3, 3), {4});
  EXPECT_EQ(findSingle(x)->units, (std::vector<int>{2, 11, 18, 27}));
}

TEST(FindSingle, HiddenSinglesUseTheGeometrysHouses) {
  // Irregular group 0 holds r4c1; 8 only there within the group.
  CandidateGrid irregular = seaGrid(false, irregularGroups());
  for (int cell : irregular.units()[18])
    if (cell != rc(4, 1)) irregular.eliminate(cell, 8);
  auto single = findSingle(irregular);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->toString(), "place 8 @ r4c1  [Hidden Single]");
  EXPECT_EQ(single->units, (std::vector<int>{18}));

  // The anti-diagonal has 2 only in r9c1.
  CandidateGrid x = seaGrid(true);
  for (int cell : x.units()[28])
    if (cell != rc(9, 1)) x.eliminate(cell, 2);
  single = findSingle(x);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->toString(), "place 2 @ r9c1  [Hidden Single]");
  EXPECT_EQ(single->units, (std::vector<int>{28}));
}

TEST(FindSingle, AnEmptyCellWithoutCandidatesIsNoSingle) {
  CandidateGrid grid = seaGrid();
  keep(grid, 0, {});
  EXPECT_FALSE(findSingle(grid));
  EXPECT_TRUE(hasContradiction(grid));
}

TEST(HasContradiction, ADigitWithoutAHomeInAUnit) {
  CandidateGrid grid = seaGrid();
  EXPECT_FALSE(hasContradiction(grid));
  rowOnlyAt(grid, 4, {}, 9);
  EXPECT_TRUE(hasContradiction(grid));
  const CandidateGrid solved(digitsOfGrid(kSquareSolution), boxGroups(), false);
  EXPECT_FALSE(hasContradiction(solved));
}

TEST(Propagate, SolvesBySinglesOrReportsTheContradiction) {
  CandidateGrid puzzle(digitsOfGrid(kSquarePuzzle), boxGroups(), false);
  EXPECT_FALSE(propagate(puzzle));
  for (int cell = 0; cell < 81; ++cell) EXPECT_EQ(puzzle.value(cell), kSquareSolution[cell]);

  // Two cells of one row left with the same single candidate.
  CandidateGrid broken = seaGrid();
  keep(broken, 0, {4});
  keep(broken, 1, {4});
  EXPECT_TRUE(propagate(broken));
}

TEST(Brute, CompletesSolvableGridsOnly) {
  CandidateGrid solved(digitsOfGrid(kSquareSolution), boxGroups(), false);
  EXPECT_TRUE(brute(solved));
  // The unique puzzle without its solution digit in its first empty cell.
  CandidateGrid puzzle(digitsOfGrid(kSquarePuzzle), boxGroups(), false);
  int empty = 0;
  while (!puzzle.isEmpty(empty)) ++empty;
  ASSERT_TRUE(puzzle.eliminate(empty, kSquareSolution[empty]));
  EXPECT_FALSE(brute(puzzle));
  CandidateGrid dead = seaGrid();
  keep(dead, 5, {});
  EXPECT_FALSE(brute(dead));
  CandidateGrid sea = seaGrid(true, irregularGroups());
  EXPECT_TRUE(brute(sea));
}

TEST(Combos, LexicographicByPosition) {
  const std::vector<int> list{10, 11, 12, 13};
  EXPECT_EQ(combos(list, 2),
            (std::vector<std::vector<int>>{{10, 11}, {10, 12}, {10, 13}, {11, 12}, {11, 13}, {12, 13}}));
  EXPECT_EQ(combos(list, 4), (std::vector<std::vector<int>>{{10, 11, 12, 13}}));
  EXPECT_TRUE(combos(list, 5).empty());
  EXPECT_EQ(combos(std::vector<int>{1, 2, 3, 4, 5}, 3).size(), 10u);
}

TEST(Bits, PopcountAndDigits) {
  EXPECT_EQ(popcount(CandidateGrid::kAllCandidates), 9);
  EXPECT_EQ(popcount(0), 0);
  EXPECT_EQ(digitsOf((1 << 2) | (1 << 7) | (1 << 9)), (std::vector<int>{2, 7, 9}));
  EXPECT_TRUE(digitsOf(0).empty());
}

}  // namespace
