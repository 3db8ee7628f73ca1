// Wings, the empty rectangle and the chains at hand-built positions: exact
// records, the order they come in, and near misses that must find nothing.
#include "app/puzzle/techniques_wings_chains.h"

#include <gtest/gtest.h>

#include "tests/app/puzzle/step_solver_positions.h"

namespace {

using namespace kivara::test;
using Texts = std::vector<std::string>;

TEST(XYWing, TargetsSeeBothWings) {
  EXPECT_EQ(found(XYWing(), xyWingPosition()), records("XY-Wing", 5, {rc(5, 5)}, "r1c5=5 r5c1=5"));

  // Pivot and wings in one box: the wings see each other and hold 5, yet
  // only the other cells of the box are targets.
  CandidateGrid box = seaGrid();
  keep(box, rc(1, 1), {1, 2});
  keep(box, rc(1, 2), {1, 5});
  keep(box, rc(2, 1), {2, 5});
  const Texts texts = found(XYWing(), box);
  ASSERT_GE(texts.size(), 6u);
  EXPECT_EQ(Texts(texts.begin(), texts.begin() + 6),
            records("XY-Wing", 5, {rc(1, 3), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)}, "r1c2=5 r2c1=5"));
}

TEST(XYWing, AWingMustSeeThePivot) {
  CandidateGrid grid = seaGrid();
  keep(grid, rc(1, 1), {1, 2});
  keep(grid, rc(1, 5), {1, 5});
  keep(grid, rc(5, 2), {2, 5});
  EXPECT_TRUE(XYWing().findAll(grid).empty());
}

TEST(XYZWing, TargetsSeeThePivotToo) {
  // r2c5 sees both wings but not the pivot: it keeps its 5.
  EXPECT_EQ(found(XYZWing(), xyzWingPosition()), records("XYZ-Wing", 5, {rc(1, 2), rc(1, 3)}, "r1c1=5 r1c5=5 r2c2=5"));
  CandidateGrid four = seaGrid();
  keep(four, rc(1, 1), {1, 2, 5, 7});
  keep(four, rc(1, 5), {1, 5});
  keep(four, rc(2, 2), {2, 5});
  EXPECT_TRUE(XYZWing().findAll(four).empty());
}

TEST(WWing, PairJoinedByAStrongLink) {
  EXPECT_EQ(found(WWing(), wWingPosition()), records("W-Wing", 4, {rc(1, 5), rc(5, 1)}, "r1c1=4 r5c5=4"));
  // Joined through two rows: the eliminations come once for each.
  CandidateGrid twice = wWingPosition();
  rowOnlyAt(twice, 8, {1, 5}, 8);
  EXPECT_EQ(found(WWing(), twice).size(), 4u);
}

TEST(WWing, NearMisses) {
  // The two cells see each other.
  CandidateGrid seeing = seaGrid();
  keep(seeing, rc(1, 1), {4, 8});
  keep(seeing, rc(1, 5), {4, 8});
  rowOnlyAt(seeing, 9, {1, 5}, 8);
  EXPECT_TRUE(WWing().findAll(seeing).empty());
  // The link r5c1-r5c9: r5c1 sees both cells of the pair.
  CandidateGrid bothSeen = seaGrid();
  keep(bothSeen, rc(1, 1), {4, 8});
  keep(bothSeen, rc(5, 5), {4, 8});
  rowOnlyAt(bothSeen, 5, {1, 5, 9}, 8);
  EXPECT_TRUE(WWing().findAll(bothSeen).empty());
}

TEST(EmptyRectangle, RowAndColumnLinks) {
  EXPECT_EQ(found(EmptyRectangle(), emptyRectanglePosition()),
            records("Empty Rectangle", 3, {rc(1, 6)}, "r1c1=3 r1c2=3 r2c1=3 r5c1=3 r5c6=3",
                    "chain none | base [18 0 9] cover []"));
  // The same box with a column link: column 6 has 3 only in r1c6 and r6c6.
  CandidateGrid column = seaGrid();
  drop(column, {rc(1, 3), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)}, 3);
  colOnlyAt(column, 6, {1, 6}, 3);
  EXPECT_EQ(found(EmptyRectangle(), column),
            records("Empty Rectangle", 3, {rc(6, 1)}, "r1c1=3 r1c2=3 r2c1=3 r1c6=3 r6c6=3",
                    "chain none | base [18 0 9] cover []"));
}

TEST(EmptyRectangle, IrregularGroupsUpToFiveSpots) {
  // Irregular group 1 is row 1 from column 4 to 7 plus column 4 down to row
  // 3. Row 6 has 3 only in columns 4 and 9.
  CandidateGrid grid = seaGrid(false, irregularGroups());
  drop(grid, {rc(2, 5), rc(2, 6), rc(3, 5)}, 3);
  rowOnlyAt(grid, 6, {4, 9}, 3);
  EXPECT_TRUE(EmptyRectangle().findAll(grid).empty());  // six spots
  grid.eliminate(rc(1, 6), 3);
  EXPECT_EQ(found(EmptyRectangle(), grid),
            records("Empty Rectangle", 3, {rc(1, 9)}, "r1c4=3 r1c5=3 r1c7=3 r2c4=3 r3c4=3 r6c4=3 r6c9=3",
                    "chain none | base [19 0 12] cover []"));
}

TEST(EmptyRectangle, SpotsInOneRowAreNoRectangle) {
  CandidateGrid grid = seaGrid();
  drop(grid, {rc(1, 3), rc(2, 1), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)}, 3);
  rowOnlyAt(grid, 5, {1, 6}, 3);
  EXPECT_TRUE(EmptyRectangle().findAll(grid).empty());
}

TEST(XChain, AKiteFromBothEnds) {
  EXPECT_EQ(
      found(XChain(), xChainPosition()),
      (Texts{"erase 1 @ r8c7  [X-Chain] | r1c7=1 r8c1=1 | chain [r1c7=1 r1c2=1 r2c1=1 r8c1=1] | base [] cover []",
             "erase 1 @ r8c7  [X-Chain] | r8c1=1 r1c7=1 | chain [r8c1=1 r2c1=1 r1c2=1 r1c7=1] | base [] cover []"}));
}

TEST(XChain, OneStrongLink) {
  // Row 1 has 1 only in r1c1 and r1c2, which share box 1 as well.
  CandidateGrid grid = seaGrid();
  rowOnlyAt(grid, 1, {1, 2}, 1);
  const Texts texts = found(XChain(), grid);
  ASSERT_EQ(texts.size(), 12u);
  EXPECT_EQ(texts[0], "erase 1 @ r2c1  [X-Chain] | r1c1=1 r1c2=1 | chain [r1c1=1 r1c2=1] | base [] cover []");
  EXPECT_EQ(texts[6], "erase 1 @ r2c1  [X-Chain] | r1c2=1 r1c1=1 | chain [r1c2=1 r1c1=1] | base [] cover []");
  EXPECT_TRUE(XChain().findAll(seaGrid()).empty());
}

TEST(XYChain, ALoopOfFourCells) {
  const std::string forward = "r1c1=1 r1c1=2 r1c5=2 r1c5=3 r5c5=3 r5c5=4 r5c9=4 r5c9=1";
  const std::string backward = "r5c9=1 r5c9=4 r5c5=4 r5c5=3 r1c5=3 r1c5=2 r1c1=2 r1c1=1";
  Texts want =
      records("XY-Chain", 1, {rc(1, 9), rc(5, 1)}, "r1c1=1 r5c9=1", "chain [" + forward + "] | base [] cover []");
  const Texts back =
      records("XY-Chain", 1, {rc(1, 9), rc(5, 1)}, "r5c9=1 r1c1=1", "chain [" + backward + "] | base [] cover []");
  want.insert(want.end(), back.begin(), back.end());
  EXPECT_EQ(found(XYChain(), xyChainPosition()), want);
}

TEST(XYChain, TwoEqualCellsThatSeeEachOther) {
  CandidateGrid grid = seaGrid();
  keep(grid, rc(1, 1), {3, 6});
  keep(grid, rc(1, 5), {3, 6});
  const Texts texts = found(XYChain(), grid);
  ASSERT_EQ(texts.size(), 28u);
  EXPECT_EQ(texts[0],
            "erase 3 @ r1c2  [XY-Chain] | r1c1=3 r1c5=3 | chain [r1c1=3 r1c1=6 r1c5=6 r1c5=3] | base [] cover []");
  EXPECT_EQ(texts[7],
            "erase 6 @ r1c2  [XY-Chain] | r1c1=6 r1c5=6 | chain [r1c1=6 r1c1=3 r1c5=3 r1c5=6] | base [] cover []");
}

// Bivalue cells r1c1 {1, 2}, r1c4 {2, 3}, r4c4 {3, 4}, r4c7 {4, 5}, r7c7
// {5, 6}, r7c9 {6, 7}, r9c9 {7, 8}, each seeing the next, then an end cell.
CandidateGrid longChain(int endCell, std::initializer_list<int> endDigits, bool ninth) {
  CandidateGrid grid = seaGrid();
  const int cells[] = {rc(1, 1), rc(1, 4), rc(4, 4), rc(4, 7), rc(7, 7), rc(7, 9), rc(9, 9)};
  for (int i = 0; i < 7; ++i) keep(grid, cells[i], {i + 1, i + 2});
  if (ninth) keep(grid, rc(9, 2), {8, 9});
  keep(grid, endCell, endDigits);
  return grid;
}

TEST(XYChain, PathsOfAtMostEightCells) {
  // Eight cells, r9c2 {8, 1} last: 1 goes from the cells that see r1c1 and
  // r9c2, from both ends.
  const auto eight = XYChain().findAll(longChain(rc(9, 2), {8, 1}, false));
  ASSERT_EQ(eight.size(), 12u);
  std::vector<std::string> targets;
  for (int i = 0; i < 6; ++i) targets.push_back(eight[i].toString().toStdString());
  EXPECT_EQ(targets, (std::vector<std::string>{"erase 1 @ r1c2  [XY-Chain]", "erase 1 @ r2c2  [XY-Chain]",
                                               "erase 1 @ r3c2  [XY-Chain]", "erase 1 @ r7c1  [XY-Chain]",
                                               "erase 1 @ r8c1  [XY-Chain]", "erase 1 @ r9c1  [XY-Chain]"}));
  EXPECT_EQ(eight[0].justification->chain->size(), 16u);
  // Nine cells, r9c2 {8, 9} then r5c2 {9, 1}: too long.
  EXPECT_TRUE(XYChain().findAll(longChain(rc(5, 2), {9, 1}, true)).empty());
}

}  // namespace
