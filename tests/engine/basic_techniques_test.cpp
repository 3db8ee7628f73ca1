#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "tests/support/soundness.h"
#include "tests/support/test_support.h"

namespace kivara::test {
namespace {

// Candidate states built by hand: every cell starts with all nine candidates
// and a fixture takes some away, so no cell is solved and each technique's
// pattern stands alone.
struct Removal {
  std::vector<int> cells;
  int digit;
};

PuzzlePtr open_board(const Grid& groups, bool x_board, const std::vector<Removal>& removals) {
  PuzzlePtr p = make_board(groups, x_board);
  for (PUZZLE_CELL& c : p->cells) c.elim_bits = kAllCandidates;
  for (const Removal& r : removals)
    for (int cell : r.cells) p->cells[cell].elim_bits &= ~bit(r.digit);
  return p;
}

std::vector<int> row_cells(int row, std::vector<int> skip_cols = {}) {
  std::vector<int> out;
  for (int c = 0; c < 9; ++c) {
    bool skip = false;
    for (int s : skip_cols) skip |= s == c;
    if (!skip) out.push_back(row * 9 + c);
  }
  return out;
}

// The masks a step changed, as (cell, removed bits).
std::vector<std::pair<int, unsigned>> removed_since(const PuzzleBytes& before, const Puzzle& p) {
  std::vector<std::pair<int, unsigned>> out;
  for (int i = 0; i < 81; ++i)
    if (before.cells[i].elim_bits != p.cells[i].elim_bits)
      out.emplace_back(i, before.cells[i].elim_bits & ~p.cells[i].elim_bits);
  return out;
}

// The level below `code` finds nothing on the state, and one step of `code`
// makes exactly the expected removals.
void expect_single_step(Puzzle& p, int code, const std::vector<std::pair<int, unsigned>>& want) {
  PuzzleBytes before;
  std::memcpy(&before, p.cells, sizeof(before));
  EXPECT_NE(solve_by_recursion(p, ladder_predecessor(code)), 0);
  EXPECT_TRUE(removed_since(before, p).empty()) << "the level below code " << code << " is not stuck";
  std::memset(p.stats, 0, sizeof(p.stats));
  EXPECT_TRUE(simplify(p, code));
  EXPECT_EQ(removed_since(before, p), want);
}

std::vector<std::pair<int, unsigned>> each(const std::vector<int>& cells, unsigned bits) {
  std::vector<std::pair<int, unsigned>> out;
  for (int c : cells) out.emplace_back(c, bits);
  return out;
}

TEST(HiddenSingle, InAGroup) {
  // Digit 5 of box 0 fits only r1c1.
  PuzzlePtr p = open_board(square_groups(), false, {{{0, 1, 2, 9, 11, 18, 19, 20}, 5}});
  expect_single_step(*p, METHOD_HIDDEN_SINGLE, {{10, kAllCandidates & ~bit(5)}});
  EXPECT_EQ(p->stats[STAT_HIDDEN_SINGLE_GROUP], 1);
  EXPECT_EQ(p->stats[STAT_HIDDEN_SINGLE_LINE], 0);
}

TEST(HiddenSingle, InARow) {
  // Digit 7 of row 4 fits only r4c4; its box and column still have other places.
  PuzzlePtr p = open_board(square_groups(), false, {{row_cells(4, {4}), 7}});
  expect_single_step(*p, METHOD_HIDDEN_SINGLE, {{40, kAllCandidates & ~bit(7)}});
  EXPECT_EQ(p->stats[STAT_HIDDEN_SINGLE_LINE], 1);
  EXPECT_EQ(p->stats[STAT_HIDDEN_SINGLE_GROUP], 0);
}

TEST(HiddenSingle, OnTheDiagonalOnlyOnXBoards) {
  const std::vector<int> diagonal_but_centre = {0, 10, 20, 30, 50, 60, 70, 80};
  PuzzlePtr x = open_board(square_groups(), true, {{diagonal_but_centre, 3}});
  expect_single_step(*x, METHOD_HIDDEN_SINGLE, {{40, kAllCandidates & ~bit(3)}});
  EXPECT_EQ(x->stats[STAT_HIDDEN_SINGLE_LINE], 1);
  PuzzlePtr normal = open_board(square_groups(), false, {{diagonal_but_centre, 3}});
  EXPECT_FALSE(simplify(*normal, METHOD_HIDDEN_SINGLE));
}

TEST(HiddenSingle, LadderCountsTheStepAndItsAtom) {
  PuzzlePtr p = open_board(square_groups(), false, {{{0, 1, 2, 9, 11, 18, 19, 20}, 5}});
  solve(*p, METHOD_HIDDEN_SINGLE);
  EXPECT_EQ(p->stats[METHOD_HIDDEN_SINGLE], 1);
  EXPECT_EQ(p->stats[STAT_HIDDEN_SINGLE_GROUP], 1);
}

TEST(Intersection, Claiming) {
  // Row 0 holds 4 only inside box 0: the rest of box 0 loses it.
  PuzzlePtr p = open_board(square_groups(), false, {{row_cells(0, {0, 1, 2}), 4}});
  expect_single_step(*p, METHOD_INTERSECTION, each({9, 10, 11, 18, 19, 20}, bit(4)));
  EXPECT_EQ(p->stats[STAT_CLAIMING], 1);
  EXPECT_EQ(p->stats[STAT_POINTING], 0);
}

TEST(Intersection, Pointing) {
  // Box 0 holds 6 only on row 0: the rest of row 0 loses it.
  PuzzlePtr p = open_board(square_groups(), false, {{{9, 10, 11, 18, 19, 20}, 6}});
  expect_single_step(*p, METHOD_INTERSECTION, each({3, 4, 5, 6, 7, 8}, bit(6)));
  EXPECT_EQ(p->stats[STAT_POINTING], 1);
  EXPECT_EQ(p->stats[STAT_CLAIMING], 0);
}

TEST(Subsets, HiddenPairCountsSizeTwo) {
  // Digits 1 and 2 of row 0 fit only r0c0 and r0c3, in different boxes.
  PuzzlePtr p = open_board(square_groups(), false, {{row_cells(0, {0, 3}), 1}, {row_cells(0, {0, 3}), 2}});
  expect_single_step(*p, METHOD_SUBSETS, each({0, 3}, kAllCandidates & ~(bit(1) | bit(2))));
  EXPECT_EQ(p->stats[METHOD_SUBSETS], 1);
  EXPECT_EQ(p->stats[STAT_SUBSET_2], 1);
}

TEST(Subsets, LadderStepOfSizeTwoCountsTwice) {
  PuzzlePtr p = open_board(square_groups(), false, {{row_cells(0, {0, 3}), 1}, {row_cells(0, {0, 3}), 2}});
  solve(*p, METHOD_SUBSETS);
  EXPECT_EQ(p->stats[METHOD_SUBSETS], 2);
  EXPECT_EQ(p->stats[STAT_SUBSET_2], 1);
}

TEST(Subsets, HiddenTripleCountsSizeThree) {
  const std::vector<int> others = row_cells(0, {0, 3, 6});
  PuzzlePtr p = open_board(square_groups(), false, {{others, 1}, {others, 2}, {others, 3}});
  expect_single_step(*p, METHOD_SUBSETS, each({0, 3, 6}, kAllCandidates & ~(bit(1) | bit(2) | bit(3))));
  EXPECT_EQ(p->stats[STAT_SUBSET_3], 1);
  EXPECT_EQ(p->stats[STAT_SUBSET_2], 0);
}

TEST(Subsets, HouseWithThreeOpenCellsIsNotSearched) {
  // Row 0: r0c0 and r0c3 are a naked pair {1,2} beside r0c6 {1,2,3}; the
  // other six cells are solved, so only three cells of the row are open.
  PuzzlePtr p = open_board(square_groups(), false, {});
  p->cells[0].elim_bits = bit(1) | bit(2);
  p->cells[3].elim_bits = bit(1) | bit(2);
  p->cells[6].elim_bits = bit(1) | bit(2) | bit(3);
  const int solved[] = {1, 2, 4, 5, 7, 8};
  for (int i = 0; i < 6; ++i) p->cells[solved[i]].elim_bits = bit(4 + i);
  EXPECT_FALSE(simplify(*p, METHOD_SUBSETS));
  EXPECT_EQ(p->cells[6].elim_bits, bit(1) | bit(2) | bit(3));
}

TEST(DoubleRestriction, TwoRowsConfinedToTwoGroups) {
  // Irregular map: rows 0 and 1 meet groups 0, 1 and 2. Digit 1 is kept out
  // of group 2 on both rows, so the two rows' 1s are the 1s of groups 0 and
  // 1, and those groups lose 1 off the two rows. Group 2's 1s are spread over
  // two lines, so no intersection sees it.
  const Grid& groups = kIrregularGroups;
  std::vector<int> rows_in_group_2;
  for (int i = 0; i < 18; ++i)
    if (groups[i] == 2) rows_in_group_2.push_back(i);
  PuzzlePtr p = open_board(groups, false, {{rows_in_group_2, 1}});
  std::vector<int> off_rows;
  for (int i = 18; i < 81; ++i)
    if (groups[i] == 0 || groups[i] == 1) off_rows.push_back(i);
  expect_single_step(*p, METHOD_DOUBLE_RESTRICTION, each(off_rows, bit(1)));
  for (int i = 30; i < 53; ++i) EXPECT_EQ(p->stats[i], 0) << "no fine counter belongs to double restriction";
}

TEST(DoubleRestriction, SoundOnTheIrregularCorpus) {
  std::vector<CorpusPuzzle> irregular;
  for (const CorpusPuzzle& puzzle : shared_corpus())
    if (puzzle.board->irregular) irregular.push_back(puzzle);
  const SoundnessResult result = check_simplify_code(irregular, METHOD_DOUBLE_RESTRICTION);
  EXPECT_EQ(result.failure, "");
}

}  // namespace
}  // namespace kivara::test
