// The solver's grid: values remove their digit from empty peers only, a grid
// only loses candidates and gains values, and copies share the geometry,
// units and solution while owning their masks.
#include "app/puzzle/candidate_grid.h"

#include <gtest/gtest.h>

#include "tests/app/puzzle/step_solver_positions.h"

namespace {

using namespace kivara::test;

TEST(CandidateGrid, ValuesClearTheirDigitFromEmptyPeers) {
  std::vector<int> values(81, 0);
  values[rc(1, 1)] = 5;
  values[rc(5, 5)] = 3;
  const CandidateGrid grid(values, boxGroups(), false);
  EXPECT_EQ(grid.value(rc(1, 1)), 5);
  // Digit d is bit d of the mask, so a placed 5 leaves just 1 << 5.
  EXPECT_EQ(grid.mask(rc(1, 1)), 1 << 5);
  EXPECT_EQ(grid.mask(rc(1, 9)), CandidateGrid::kAllCandidates & ~(1 << 5));
  EXPECT_EQ(grid.mask(rc(9, 1)), CandidateGrid::kAllCandidates & ~(1 << 5));
  EXPECT_EQ(grid.mask(rc(3, 3)), CandidateGrid::kAllCandidates & ~(1 << 5));
  // r1c5 sees r1c1 along row 1 and r5c5 down column 5, so it loses both 5 and 3.
  EXPECT_EQ(grid.mask(rc(1, 5)), CandidateGrid::kAllCandidates & ~(1 << 5) & ~(1 << 3));
  EXPECT_EQ(grid.mask(rc(9, 9)), CandidateGrid::kAllCandidates);  // no diagonals here
  EXPECT_TRUE(grid.isEmpty(rc(9, 9)));
  // A grid has no solution until setSolution is called.
  EXPECT_EQ(grid.solution(), nullptr);
  EXPECT_EQ(grid.units().size(), 27u);

  const CandidateGrid x(values, boxGroups(), true);
  // With diagonals, r9c9 shares the main diagonal with r1c1 and r5c5, so it loses both digits.
  EXPECT_EQ(x.mask(rc(9, 9)), CandidateGrid::kAllCandidates & ~(1 << 5) & ~(1 << 3));
  EXPECT_EQ(x.units().size(), 29u);
}

// The constructor does not reject a clash. Both cells keep 5, and their shared row still removes 5
// from cell 2.
TEST(CandidateGrid, ConflictingValuesAreBothWritten) {
  std::vector<int> values(81, 0);
  values[0] = 5;
  values[1] = 5;
  const CandidateGrid grid(values, boxGroups(), false);
  EXPECT_EQ(grid.value(0), 5);
  EXPECT_EQ(grid.value(1), 5);
  EXPECT_EQ(grid.mask(0), 1 << 5);
  EXPECT_EQ(grid.mask(1), 1 << 5);
  EXPECT_FALSE(grid.has(2, 5));
}

TEST(CandidateGrid, ConfirmPlacesOnlyAHeldDigit) {
  CandidateGrid grid = seaGrid();
  keep(grid, 10, {2, 4});
  const auto before = grid.cands();
  // 7 is not held by cell 10, so confirm refuses and leaves every mask as it was.
  EXPECT_FALSE(grid.confirm(10, 7));
  EXPECT_EQ(grid.cands(), before);
  EXPECT_TRUE(grid.isEmpty(10));

  EXPECT_TRUE(grid.confirm(10, 4));
  EXPECT_EQ(grid.value(10), 4);
  EXPECT_EQ(grid.mask(10), 1 << 4);
  // Cell 11 is a row mate and cell 0 a box mate of cell 10; cell 80 sees neither, so it keeps 4.
  EXPECT_FALSE(grid.has(11, 4));
  EXPECT_FALSE(grid.has(0, 4));
  EXPECT_TRUE(grid.has(80, 4));

  // A filled cell confirms its own digit only, and nothing changes.
  const auto placed = grid.cands();
  EXPECT_TRUE(grid.confirm(10, 4));
  EXPECT_FALSE(grid.confirm(10, 2));
  EXPECT_EQ(grid.cands(), placed);
  EXPECT_EQ(grid.value(10), 4);
}

TEST(CandidateGrid, EliminateTakesCandidatesOfEmptyCellsOnly) {
  CandidateGrid grid = seaGrid();
  EXPECT_TRUE(grid.eliminate(3, 6));
  EXPECT_FALSE(grid.has(3, 6));
  EXPECT_FALSE(grid.eliminate(3, 6));
  ASSERT_TRUE(grid.confirm(4, 1));
  // A filled cell's mask is its value alone, and eliminate leaves it as it is.
  EXPECT_FALSE(grid.eliminate(4, 1));
  EXPECT_EQ(grid.mask(4), 1 << 1);
}

TEST(CandidateGrid, ClonesOwnTheirMasksAndShareTheRest) {
  CandidateGrid grid = seaGrid(true);
  grid.setSolution({kSquareXSolution.begin(), kSquareXSolution.end()});
  // The clone shares geometry, units and solution with the original, which the address checks
  // show. Changes after this point reach only the copy.
  CandidateGrid copy = grid.clone();
  EXPECT_EQ(&copy.geometry(), &grid.geometry());
  EXPECT_EQ(&copy.units(), &grid.units());
  EXPECT_EQ(copy.solution(), grid.solution());
  ASSERT_TRUE(copy.confirm(40, 9));
  copy.eliminate(0, 1);
  EXPECT_TRUE(grid.isEmpty(40));
  EXPECT_TRUE(grid.has(0, 1));
  EXPECT_TRUE(grid.has(0, 9));
  EXPECT_FALSE(copy.has(0, 9));  // cell 0 shares the main diagonal with cell 40
}

}  // namespace
