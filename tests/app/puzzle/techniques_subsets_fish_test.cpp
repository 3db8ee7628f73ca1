// Locked candidates, subsets and fish at hand-built positions: each with its
// exact records, on square, irregular and X boards, and cases that are
// almost the pattern but must find nothing.
#include "app/puzzle/techniques_subsets_fish.h"

#include <gtest/gtest.h>

#include "tests/app/puzzle/step_solver_positions.h"

namespace {

using namespace kivara::test;
using Texts = std::vector<std::string>;

// Unit numbers in these records run rows 0 to 8, columns 9 to 17, then boxes or irregular groups
// from 18. So base [18] cover [0] reads as box 1 pointing along row 1: the 5s at r1c1 and r1c2
// remove 5 from the six cells r1c4 to r1c9.
TEST(LockedCandidates, PointingAndClaiming) {
  const LockedCandidates move;
  EXPECT_EQ(found(move, lockedCandidatesPosition()),
            records("Locked Candidates", 5, {rc(1, 4), rc(1, 5), rc(1, 6), rc(1, 7), rc(1, 8), rc(1, 9)},
                    "r1c1=5 r1c2=5", "chain none | base [18] cover [0]"));

  // Row 1 has 5 only in box 1: the rest of the box loses it.
  CandidateGrid claiming = seaGrid();
  // Claiming swaps the roles: row 1 (unit 0) is the base and box 1 (unit 18) the cover, so the
  // targets are the six box cells outside row 1.
  rowOnlyAt(claiming, 1, {1, 2, 3}, 5);
  EXPECT_EQ(found(move, claiming),
            records("Locked Candidates", 5, {rc(2, 1), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)},
                    "r1c1=5 r1c2=5 r1c3=5", "chain none | base [0] cover [18]"));
}

TEST(LockedCandidates, DiagonalsAndIrregularGroups) {
  const LockedCandidates move;
  // X board: box 1 has 5 only on the main diagonal.
  CandidateGrid x = seaGrid(true);
  // Of box 1 only r1c1 and r2c2 keep 5. Both lie on the main diagonal, unit 27 on an X board, so
  // the diagonal cells outside the box, r4c4 to r9c9, lose it; r3c3 is inside the box and is no
  // target.
  drop(x, {rc(1, 2), rc(1, 3), rc(2, 1), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)}, 5);
  EXPECT_EQ(found(move, x),
            records("Locked Candidates", 5, {rc(4, 4), rc(5, 5), rc(6, 6), rc(7, 7), rc(8, 8), rc(9, 9)},
                    "r1c1=5 r2c2=5", "chain none | base [18] cover [27]"));

  // Irregular group 0 reaches r4c1; its only spots r1c1 and r4c1 share column 1.
  CandidateGrid irregular = seaGrid(false, irregularGroups());
  // Unit 18 is irregular group 0 here, so the loop clears 5 from every cell of that group except
  // r1c1 and r4c1.
  for (int cell : irregular.units()[18])
    if (cell != rc(1, 1) && cell != rc(4, 1)) irregular.eliminate(cell, 5);
  // Cover [9] is column 1; the targets are the five column cells below r4c1, since the higher ones
  // are in the group and have already lost their 5.
  EXPECT_EQ(found(move, irregular), records("Locked Candidates", 5, {rc(5, 1), rc(6, 1), rc(7, 1), rc(8, 1), rc(9, 1)},
                                            "r1c1=5 r4c1=5", "chain none | base [18] cover [9]"));
}

TEST(LockedCandidates, NothingWithoutACommonSecondUnit) {
  const LockedCandidates move;
  // Three spots of box 1 in no common line.
  CandidateGrid corner = seaGrid();
  // Leaves r1c1, r1c2 and r2c1: no single row or column holds all three, so no second unit exists.
  drop(corner, {rc(1, 3), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)}, 5);
  EXPECT_TRUE(move.findAll(corner).empty());
  // Four spots of irregular group 0, all in column 1.
  CandidateGrid four = seaGrid(false, irregularGroups());
  // Cells are numbered row by row from 0, so cell % 9 == 0 is column 1. The test expects no record
  // for these four spots even though they share that column.
  for (int cell : four.units()[18])
    if (cell % 9 != 0) four.eliminate(cell, 5);
  EXPECT_TRUE(move.findAll(four).empty());
}

TEST(NakedSubset, PairTripleQuad) {
  const NakedSubset pair(2), triple(3), quad(4);
  EXPECT_EQ(pair.name(), "Naked Pair");
  EXPECT_EQ(triple.name(), "Naked Triple");
  EXPECT_EQ(quad.name(), "Naked Quad");

  // Row first, then box; each digit with its own literal list.
  const Texts pairs = found(pair, nakedPairPosition());
  // Row 1 gives 7 cells × 2 digits = 14 records and box 1 another 14. Row records come first and
  // r1c3 is in both units, so pairs[14] repeats the first text.
  ASSERT_EQ(pairs.size(), 28u);
  // Records run cell by cell, with the digits ascending within each cell.
  EXPECT_EQ(Texts(pairs.begin(), pairs.begin() + 4),
            (Texts{"erase 3 @ r1c3  [Naked Pair] | r1c1=3 r1c2=3 | chain none | base [] cover []",
                   "erase 7 @ r1c3  [Naked Pair] | r1c1=7 r1c2=7 | chain none | base [] cover []",
                   "erase 3 @ r1c4  [Naked Pair] | r1c1=3 r1c2=3 | chain none | base [] cover []",
                   "erase 7 @ r1c4  [Naked Pair] | r1c1=7 r1c2=7 | chain none | base [] cover []"}));
  EXPECT_EQ(pairs[14], "erase 3 @ r1c3  [Naked Pair] | r1c1=3 r1c2=3 | chain none | base [] cover []");
  EXPECT_EQ(pairs[16], "erase 3 @ r2c1  [Naked Pair] | r1c1=3 r1c2=3 | chain none | base [] cover []");

  const Texts triples = found(triple, nakedTriplePosition());
  // The three pair cells sit in different boxes, so only row 1 yields targets: 6 cells × 3 digits.
  ASSERT_EQ(triples.size(), 18u);  // six cells, three digits
  EXPECT_EQ(triples[0], "erase 1 @ r1c2  [Naked Triple] | r1c1=1 r1c4=1 r1c7=1 | chain none | base [] cover []");
  EXPECT_EQ(triples[1], "erase 2 @ r1c2  [Naked Triple] | r1c1=2 r1c4=2 r1c7=2 | chain none | base [] cover []");

  const Texts quads = found(quad, nakedQuadPosition());
  // 5 remaining row cells × 4 digits = 20. Index 3 is therefore the last of the four records at
  // r1c2.
  ASSERT_EQ(quads.size(), 20u);
  EXPECT_EQ(quads[3], "erase 4 @ r1c2  [Naked Quad] | r1c1=4 r1c3=4 r1c5=4 r1c7=4 | chain none | base [] cover []");
  // A triple finder is expected to find nothing anywhere in the quad position.
  EXPECT_TRUE(triple.findAll(nakedQuadPosition()).empty());
}

TEST(NakedSubset, InAnIrregularGroup) {
  // r1c3 and r4c1 share only irregular group 0.
  CandidateGrid grid = seaGrid(false, irregularGroups());
  keep(grid, rc(1, 3), {3, 7});
  keep(grid, rc(4, 1), {3, 7});
  // The expected records imply that group 0 here is r1c1 to r1c3, r2c1 to r2c3, r3c1, r3c2 and
  // r4c1. The seven cells other than the pair give 7 × 2 = 14 records, cell by cell.
  Texts want;
  for (int cell : {rc(1, 1), rc(1, 2), rc(2, 1), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2)})
    for (int d : {3, 7}) {
      const std::string pattern = "r1c3=" + std::to_string(d) + " r4c1=" + std::to_string(d);
      // records returns one text per target, so [0] takes the single record for this cell.
      want.push_back(records("Naked Pair", d, {cell}, pattern, "chain none | base [] cover []")[0]);
    }
  EXPECT_EQ(found(NakedSubset(2), grid), want);
}

TEST(NakedSubset, UnionsOfMoreDigitsThanCells) {
  CandidateGrid grid = seaGrid();
  // {3, 7} ∪ {3, 8} is three digits in two cells, so there is no pair. With no third narrowed cell
  // there is no triple either.
  keep(grid, rc(1, 1), {3, 7});
  keep(grid, rc(1, 5), {3, 8});
  EXPECT_TRUE(NakedSubset(2).findAll(grid).empty());
  EXPECT_TRUE(NakedSubset(3).findAll(grid).empty());
}

TEST(HiddenSubset, EachCellItsOwnLiteralsAndTheUnitAsBase) {
  const HiddenSubset pair(2), triple(3), quad(4);
  EXPECT_EQ(pair.name(), "Hidden Pair");
  EXPECT_EQ(triple.name(), "Hidden Triple");
  EXPECT_EQ(quad.name(), "Hidden Quad");

  // In row 1 (base [0]), 1 and 9 appear only at r1c1 and r1c5. Each of those cells loses the seven
  // other digits 2 to 8, giving 2 × 7 = 14 records. The pattern lists the cell's own kept digits,
  // not the other cell's.
  Texts want;
  for (int cell : {rc(1, 1), rc(1, 5)})
    for (int e = 2; e <= 8; ++e) {
      const std::string c = cellLabel(cell).toStdString();
      want.push_back(records("Hidden Pair", e, {cell}, c + "=1 " + c + "=9", "chain none | base [0] cover []")[0]);
    }
  EXPECT_EQ(found(pair, hiddenPairPosition()), want);

  const Texts triples = found(triple, hiddenTriplePosition());
  // 3 cells × 6 other digits = 18. triples[6] is therefore the first record of the second cell,
  // r1c5.
  ASSERT_EQ(triples.size(), 18u);
  EXPECT_EQ(triples[0], "erase 1 @ r1c2  [Hidden Triple] | r1c2=4 r1c2=5 r1c2=6 | chain none | base [0] cover []");
  EXPECT_EQ(triples[6], "erase 1 @ r1c5  [Hidden Triple] | r1c5=4 r1c5=5 r1c5=6 | chain none | base [0] cover []");

  const Texts quads = found(quad, hiddenQuadPosition());
  // 4 cells × 5 other digits = 20.
  ASSERT_EQ(quads.size(), 20u);
  EXPECT_EQ(quads[0], "erase 5 @ r1c1  [Hidden Quad] | r1c1=1 r1c1=2 r1c1=3 r1c1=4 | chain none | base [0] cover []");
}

TEST(HiddenSubset, OnADiagonal) {
  // The main diagonal has 1 and 9 only at its two ends.
  CandidateGrid grid = seaGrid(true);
  for (int d : {1, 9})
    for (int cell : grid.units()[27])
      if (cell != rc(1, 1) && cell != rc(9, 9)) grid.eliminate(cell, d);
  // The base is unit 27, the main diagonal: 2 end cells × 7 digits = 14 records.
  const Texts texts = found(HiddenSubset(2), grid);
  ASSERT_EQ(texts.size(), 14u);
  EXPECT_EQ(texts[0], "erase 2 @ r1c1  [Hidden Pair] | r1c1=1 r1c1=9 | chain none | base [27] cover []");
  EXPECT_EQ(texts[13], "erase 8 @ r9c9  [Hidden Pair] | r9c9=1 r9c9=9 | chain none | base [27] cover []");
}

TEST(HiddenSubset, AThirdSpotBreaksThePair) {
  CandidateGrid grid = seaGrid();
  // Digit 9 gets a third spot at r1c7, so 1 and 9 no longer share exactly two cells.
  rowOnlyAt(grid, 1, {1, 5}, 1);
  rowOnlyAt(grid, 1, {1, 5, 7}, 9);
  EXPECT_TRUE(HiddenSubset(2).findAll(grid).empty());
}

TEST(Fish, XWingSwordfishJellyfish) {
  const Fish xWing(2), swordfish(3), jellyfish(4);
  EXPECT_EQ(xWing.name(), "X-Wing");
  EXPECT_EQ(swordfish.name(), "Swordfish");
  EXPECT_EQ(jellyfish.name(), "Jellyfish");

  // Rows 1, 3, 4, 5, 7, 8, 9 (1-based), in each column 3 before column 7.
  std::vector<int> targets;
  for (int r : {1, 3, 4, 5, 7, 8, 9})
    for (int c : {3, 7}) targets.push_back(rc(r, c));
  // Rows 2 and 6 are units 1 and 5. Columns 3 and 7 are 9 + 2 = 11 and 9 + 6 = 15. The targets are
  // 7 other rows × 2 columns.
  EXPECT_EQ(found(xWing, xWingPosition()),
            records("X-Wing", 4, targets, "r2c3=4 r2c7=4 r6c3=4 r6c7=4", "chain none | base [1 5] cover [11 15]"));

  // Lines of two positions; cover lines in first-seen order.
  const Texts swords = found(swordfish, swordfishPosition());
  // 6 non-base rows × 3 cover columns = 18. Within each row the cover order holds: row 2 brings
  // columns 5 and 8 (units 13, 16), and row 5 adds column 2 (unit 10).
  ASSERT_EQ(swords.size(), 18u);
  EXPECT_EQ(Texts(swords.begin(), swords.begin() + 3),
            records("Swordfish", 7, {rc(1, 5), rc(1, 8), rc(1, 2)}, "r2c5=7 r2c8=7 r5c2=7 r5c5=7 r8c2=7 r8c8=7",
                    "chain none | base [1 4 7] cover [13 16 10]"));
  EXPECT_TRUE(xWing.findAll(swordfishPosition()).empty());

  const Texts jellies = found(jellyfish, jellyfishPosition());
  // 5 non-base rows × 4 covers = 20. The covers appear as first met along rows 1, 3, 5 and 7:
  // columns 1, 4, 7, 5, which are units 9, 12, 15, 13.
  ASSERT_EQ(jellies.size(), 20u);
  EXPECT_EQ(jellies[0],
            "erase 2 @ r2c1  [Jellyfish] | r1c1=2 r1c4=2 r3c4=2 r3c7=2 r5c5=2 r5c7=2 r7c1=2 r7c5=2 | chain none | "
            "base [0 2 4 6] cover [9 12 15 13]");
  EXPECT_TRUE(swordfish.findAll(jellyfishPosition()).empty());
}

TEST(Fish, ColumnBasesComeAfterEveryRowBaseOfTheDigit) {
  CandidateGrid grid = xWingPosition();
  // Columns 1 and 9 now hold 4 only in rows 4 and 8. This adds a column-based X-Wing: base units 9
  // and 17, cover rows 3 and 7.
  colOnlyAt(grid, 1, {4, 8}, 4);
  colOnlyAt(grid, 9, {4, 8}, 4);
  const auto all = Fish(2).findAll(grid);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().justification->baseUnits, (std::vector<int>{1, 5}));
  EXPECT_EQ(all.back().justification->baseUnits, (std::vector<int>{9, 17}));
  EXPECT_EQ(all.back().justification->coverUnits, (std::vector<int>{3, 7}));
  bool columns = false;
  for (const auto& e : all) {
    // A first base unit of 9 or more is a column. Once one column-based record has been seen, no
    // row-based record may follow.
    const bool isColumnBase = e.justification->baseUnits.front() >= 9;
    EXPECT_TRUE(isColumnBase || !columns) << e.toString().toStdString();
    columns = columns || isColumnBase;
  }
}

TEST(Fish, ThreeCoverPositionsAreNoXWing) {
  CandidateGrid grid = seaGrid();
  // Rows 2 and 6 spread over columns 3, 7 and 8: three covers for two base lines.
  rowOnlyAt(grid, 2, {3, 7}, 4);
  rowOnlyAt(grid, 6, {3, 8}, 4);
  EXPECT_TRUE(Fish(2).findAll(grid).empty());
}

TEST(FinnedFish, OneOrTwoFinsInOneGroup) {
  const FinnedFish xWing(2), swordfish(3), jellyfish(4);
  EXPECT_EQ(xWing.name(), "Finned X-Wing");
  EXPECT_EQ(swordfish.name(), "Finned Swordfish");
  EXPECT_EQ(jellyfish.name(), "Finned Jellyfish");
  // The fin r6c9 lies in box 6: only the cover cells in that box go.
  EXPECT_EQ(found(xWing, finnedXWingPosition()),
            records("Finned X-Wing", 6, {rc(4, 8), rc(5, 8)}, "r2c2=6 r2c8=6 r6c2=6 r6c8=6 r6c9=6",
                    "chain none | base [1 5] cover [10 16]"));
  EXPECT_EQ(found(swordfish, finnedSwordfishPosition()),
            records("Finned Swordfish", 9, {rc(7, 9), rc(9, 9)}, "r2c1=9 r2c5=9 r5c5=9 r5c9=9 r8c1=9 r8c7=9 r8c9=9",
                    "chain none | base [1 4 7] cover [9 13 17]"));
  EXPECT_EQ(found(jellyfish, finnedJellyfishPosition()),
            records("Finned Jellyfish", 2, {rc(8, 3)}, "r2c3=2 r2c5=2 r4c4=2 r4c5=2 r4c7=2 r7c1=2 r7c7=2 r9c2=2 r9c4=2",
                    "chain none | base [1 3 6 8] cover [11 13 12 15]"));
}

TEST(FinnedFish, FinsInAnIrregularGroup) {
  // Rows 1 and 3 hold 6 at {1, 5} and {2, 5}. The fin of cover {1, 5} is
  // r3c2, the fin of cover {5, 2} is r1c1; both lie in irregular group 0,
  // which also holds r2c1, r4c1 and r2c2.
  CandidateGrid grid = seaGrid(false, irregularGroups());
  rowOnlyAt(grid, 1, {1, 5}, 6);
  rowOnlyAt(grid, 3, {2, 5}, 6);
  // The first record takes columns 1 and 5 with fin r3c2; the second takes columns 5 and 2 with
  // fin r1c1. Only cover-column cells in group 0, off rows 1 and 3, are targets.
  Texts want = records("Finned X-Wing", 6, {rc(2, 1), rc(4, 1)}, "r1c1=6 r1c5=6 r3c2=6 r3c5=6",
                       "chain none | base [0 2] cover [9 13]");
  want.push_back(records("Finned X-Wing", 6, {rc(2, 2)}, "r1c1=6 r1c5=6 r3c2=6 r3c5=6",
                         "chain none | base [0 2] cover [13 10]")[0]);
  EXPECT_EQ(found(FinnedFish(2), grid), want);
}

TEST(FinnedFish, FinsInTwoGroupsOrThreeFinsGiveNothing) {
  CandidateGrid twoGroups = seaGrid();
  rowOnlyAt(twoGroups, 2, {2, 8}, 6);
  // Row 6 has the two extra spots c5 and c9, which fall in boxes 5 and 6.
  rowOnlyAt(twoGroups, 6, {2, 5, 8, 9}, 6);
  EXPECT_TRUE(FinnedFish(2).findAll(twoGroups).empty());

  CandidateGrid threeFins = seaGrid();
  rowOnlyAt(threeFins, 1, {2, 8, 9}, 6);
  // Whichever two columns are chosen as covers, rows 1 and 2 leave three spots outside them.
  rowOnlyAt(threeFins, 2, {2, 7, 8, 9}, 6);
  EXPECT_TRUE(FinnedFish(2).findAll(threeFins).empty());

  // A fish without a fin is no finned fish.
  EXPECT_TRUE(FinnedFish(2).findAll(xWingPosition()).empty());
}

}  // namespace
