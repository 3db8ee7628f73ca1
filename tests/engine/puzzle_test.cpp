/*
 * Tests the Puzzle board engine: the five rings each cell belongs to, the neighbour table, copying
 * and moving that table, the overlap maps, the digit bit tables, one elimination round and the
 * byte image of a board. make_puzzle builds every board on the heap through setup and then
 * define_are_neighbors_array, so neighbour reads have a table. The ring tests walk the next
 * offsets with step and compare them against hand-worked tables. The byte-image test writes the
 * expected bytes itself with put_le, so the struct is checked against the file layout, and then
 * reloads the image into a fresh handle.
 */
#include "engine/puzzle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

// Expected values for one cell of the square X board. next is read in the order group, row,
// column, diagonal, anti-diagonal, each entry the index offset to the next cell of that ring, and
// 0 off a diagonal. diag and anti_diag are 0 on the line and -1 off it. For cell 8 (row 0, column
// 8): +7 to cell 15 in box 2, -8 back to cell 0 in its row, +9 down its column, and +8 to cell 16
// on the anti-diagonal.
struct RingCase {
  int cell;
  int group, diag, anti_diag;
  int next[5];
};

// Square boxes: group rings step +1, +1, +7 and close with -20.
const RingCase kSquareRings[] = {
    {0, 0, 0, -1, {1, 1, 9, 10, 0}},
    {8, 2, -1, 0, {7, -8, 9, 0, 8}},
    {40, 4, 0, 0, {1, 1, 9, 10, 8}},
    {72, 6, -1, 0, {1, 1, -72, 0, -64}},
    {80, 8, 0, -1, {-20, -8, -72, -80, 0}},
};

// adjacency_type 1 makes an X board, on which the diagonals also link cells, and 0 makes a normal
// one. The neighbour table is built after setup has laid out the rings.
Puzzle* make_puzzle(const Grid& groups, bool x_board) {
  auto* p = new Puzzle;
  p->adjacency_type = x_board ? 1 : 0;
  p->setup(to_matrix(groups));
  p->define_are_neighbors_array();
  return p;
}

void free_puzzle(Puzzle* p) { delete p; }

// Writes one 64-byte record the way the file format lays it out, independently
// of the struct, so the struct layout is checked against the format.
void put_le(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t v) {
  // v is cast to unsigned before shifting, so -1 is written as four 0xFF bytes with the lowest
  // byte first.
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
}

}  // namespace

// Checks the golden cells, then walks every box ring from its first cell.
TEST(PuzzleSetup, SquareRingsAtCornersAndCentre) {
  Puzzle* p = make_puzzle(square_groups(), true);
  for (const auto& c : kSquareRings) {
    const PUZZLE_CELL& cell = p->cells[c.cell];
    EXPECT_EQ(cell.group, c.group) << c.cell;
    EXPECT_EQ(cell.diag, c.diag) << c.cell;
    EXPECT_EQ(cell.anti_diag, c.anti_diag) << c.cell;
    for (int d = 0; d < 5; ++d) EXPECT_EQ(cell.next[d], c.next[d]) << "cell " << c.cell << " dim " << d;
  }
  // Every box ring reads +1, +1, +7, +1, +1, +7, +1, +1, -20.
  const int box_steps[9] = {1, 1, 7, 1, 1, 7, 1, 1, -20};
  // Box 0 runs 0,1,2 then +7 to 9, and so on to 20, which closes with -20 back to cell 0.
  for (int g = 0; g < 9; ++g) {
    const PUZZLE_CELL* cell = p->first_in_dim[DIM_GROUP][g];
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(cell->next[DIM_GROUP], box_steps[k]) << g << " " << k;
      cell = cell->step(DIM_GROUP);
    }
  }
  free_puzzle(p);
}

// Both maps are built as X boards, so the two diagonal rings exist too.
TEST(PuzzleSetup, EveryRingClosesAfterNineSteps) {
  for (const Grid& groups : {square_groups(), kIrregularGroups}) {
    Puzzle* p = make_puzzle(groups, true);
    for (int dim = 0; dim < 5; ++dim) {
      // Each diagonal is a single ring of nine cells, so only house 0 is walked for dimensions 3
      // and 4.
      const int houses = dim < 3 ? 9 : 1;
      for (int h = 0; h < houses; ++h) {
        const PUZZLE_CELL* start = p->first_in_dim[dim][h];
        const PUZZLE_CELL* cell = start;
        std::vector<bool> seen(81, false);
        for (int k = 0; k < 9; ++k) {
          ASSERT_TRUE(p->in_dimension(cell, dim));
          if (dim == DIM_GROUP) ASSERT_EQ(cell->group, h);
          if (dim == DIM_ROW) ASSERT_EQ(cell->row, h);
          if (dim == DIM_COL) ASSERT_EQ(cell->col, h);
          // Returning to start after nine steps is not enough on its own: a ring of three cells
          // would also be back at its start after nine steps. The seen check catches a cell that
          // repeats.
          ASSERT_FALSE(seen[p->index_of(cell)]) << "ring " << dim << "/" << h << " repeats a cell";
          seen[p->index_of(cell)] = true;
          cell = cell->step(dim);
        }
        EXPECT_EQ(cell, start) << "ring " << dim << "/" << h;
      }
    }
    free_puzzle(p);
  }
}

// On an irregular map, a group ring visits its members in ascending cell index and starts at the
// lowest one. Diagonals play no part here, so a normal board is used.
TEST(PuzzleSetup, IrregularGroupRingRunsInCellOrder) {
  Puzzle* p = make_puzzle(kIrregularGroups, false);
  for (int g = 0; g < 9; ++g) {
    std::vector<int> members;
    for (int i = 0; i < 81; ++i)
      if (kIrregularGroups[i] == g) members.push_back(i);
    const PUZZLE_CELL* cell = p->first_in_dim[DIM_GROUP][g];
    for (int m : members) {
      EXPECT_EQ(p->index_of(cell), m);
      cell = cell->step(DIM_GROUP);
    }
    EXPECT_EQ(p->first_in_dim[DIM_GROUP][g], &p->cells[members.front()]);
  }
  free_puzzle(p);
}

TEST(PuzzleSetup, NeighboursFollowTheBoardKind) {
  Puzzle* normal = make_puzzle(square_groups(), false);
  Puzzle* x = make_puzzle(square_groups(), true);
  EXPECT_FALSE(normal->neighbors(0, 80));
  EXPECT_TRUE(x->neighbors(0, 80));
  EXPECT_TRUE(x->neighbors(8, 72));
  EXPECT_FALSE(x->neighbors(0, 74));  // (8,2) is on neither diagonal
  EXPECT_TRUE(x->neighbors(40, 0) && x->neighbors(40, 8));  // the centre lies on both diagonals
  for (int i = 0; i < 81; ++i) EXPECT_TRUE(normal->neighbors(i, i));
  int count = 0;
  // Cell 10 is at row 1, column 1. Its peers are 8 in its row, 8 in its column and the 4 cells of
  // box 0 outside both.
  for (int b = 0; b < 81; ++b) count += normal->neighbors(10, b);
  EXPECT_EQ(count, 21);  // itself and its 20 peers
  free_puzzle(normal);
  free_puzzle(x);
}

namespace {

// Whether every pointer of `p` into cells or clue list points into p itself,
// at the place `original` points into its own.
void expect_pointers_match(const Puzzle& p, const Puzzle& original, const char* what) {
  // Turns a pointer into an index within its owner's cells, with -1 for null. This lets pointers
  // held in two different objects be compared by position.
  auto offset = [](const PUZZLE_CELL* c, const Puzzle& owner) { return c == nullptr ? -1L : c - owner.cells; };
  for (int d = 0; d < 5; ++d)
    for (int h = 0; h < 9; ++h)
      EXPECT_EQ(offset(p.first_in_dim[d][h], p), offset(original.first_in_dim[d][h], original)) << what;
  // Covers all 82 slots of ordered_ptrs.
  for (int i = 0; i < 82; ++i) EXPECT_EQ(offset(p.ordered_ptrs[i], p), offset(original.ordered_ptrs[i], original)) << what;
  for (int i = 0; i < 81; ++i) EXPECT_EQ(offset(p.clue_list[i], p), offset(original.clue_list[i], original)) << what;
  EXPECT_EQ(p.next_clue - p.clue_list, original.next_clue - original.clue_list) << what;
  // A copy's clue_list_start must point at its own clue_list, not at the source's.
  EXPECT_EQ(p.clue_list_start, p.clue_list) << what;
}

}  // namespace

// A copy owns a table of its own with the same entries and works on its own
// cells; it outlives the original (the sanitizers see any shared block).
TEST(PuzzleOwnership, CopyAndMoveOwnTheirTableAndPointIntoThemselves) {
  // The reversed fill and the (i * 7) % 81 clue order give every pointer a distinct position that
  // a copy must carry over. For example, clue_list[2] points to cells[14]. Because 7 and 81 share
  // no factor, each cell appears exactly once.
  Puzzle* original = make_puzzle(kIrregularGroups, true);
  for (int i = 0; i < 81; ++i) {
    original->ordered_ptrs[i] = &original->cells[80 - i];
    original->clue_list[i] = &original->cells[(i * 7) % 81];
  }
  original->clue_list_start = original->clue_list;
  // next_clue points into the middle of the list, so its offset is checked as well.
  original->next_clue = original->clue_list + 12;

  Puzzle copy = *original;
  ASSERT_NE(copy.are_neighbors, nullptr);
  EXPECT_NE(copy.are_neighbors, original->are_neighbors);
  EXPECT_EQ(std::memcmp(copy.are_neighbors, original->are_neighbors, kNeighborTableSize), 0);
  expect_pointers_match(copy, *original, "copy");
  Puzzle assigned;
  assigned = *original;
  expect_pointers_match(assigned, *original, "copy assignment");
  // The reference hides the self-assignment. The table must survive it, and neighbors(0, 80) on
  // this X board reads that table.
  Puzzle& same = assigned;  // a self-assignment the compiler cannot see
  assigned = same;
  EXPECT_TRUE(assigned.neighbors(0, 80));
  free_puzzle(original);

  // The original is freed by now. Writing through the copy's row pointer must land in the copy's
  // own cells[0].
  copy.first_in_dim[DIM_ROW][0]->elim_bits = 6;
  EXPECT_EQ(copy.cells[0].elim_bits, 6u);
  EXPECT_TRUE(copy.neighbors(0, 80));
  const std::uint8_t* table = copy.are_neighbors;
  // A move hands over the same table and leaves the source without one.
  Puzzle moved = std::move(copy);
  EXPECT_EQ(moved.are_neighbors, table);
  EXPECT_EQ(copy.are_neighbors, nullptr);
  EXPECT_EQ(moved.first_in_dim[DIM_ROW][0], &moved.cells[0]);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.are_neighbors, table);
  // ordered_ptrs[0] was set to cells[80]. After move-assignment it still points into the receiving
  // object's own cells.
  EXPECT_EQ(assigned.ordered_ptrs[0], &assigned.cells[80]);

  // A copy of a puzzle without a table has none; assigning it drops ours.
  Puzzle bare;
  assigned = bare;
  EXPECT_EQ(assigned.are_neighbors, nullptr);
}

// reset() zeroes every field as a fresh Puzzle has them but keeps the table.
TEST(PuzzleOwnership, ResetKeepsTheTable) {
  Puzzle* p = make_puzzle(square_groups(), false);
  const std::uint8_t* table = p->are_neighbors;
  p->stats[3] = 7;
  p->reset();
  EXPECT_EQ(p->are_neighbors, table);
  EXPECT_EQ(p->stats[3], 0);
  EXPECT_EQ(p->first_in_dim[DIM_ROW][0], nullptr);
  // Cell 40 is in row 4 after setup. After reset it reads 0, like a fresh Puzzle.
  EXPECT_EQ(p->cells[40].row, 0);
  free_puzzle(p);
}

// The expected entries mark which boxes a line crosses. Row 0 touches box 0 but not box 3, column
// 4 touches box 7 but not box 0, the main diagonal crosses boxes 0, 4 and 8, and the anti-diagonal
// crosses boxes 2, 4 and 6.
TEST(PuzzleSetup, OverlapMaps) {
  Puzzle* p = make_puzzle(square_groups(), true);
  p->define_overlap_maps();
  EXPECT_EQ(p->overlap_maps[0][0][0], 1);
  EXPECT_EQ(p->overlap_maps[0][0][3], 0);
  EXPECT_EQ(p->overlap_maps[1][4][0], 0);
  EXPECT_EQ(p->overlap_maps[1][4][7], 1);
  for (int g = 0; g < 9; ++g) {
    EXPECT_EQ(p->overlap_maps[2][0][g], g % 4 == 0 ? 1 : 0);
    EXPECT_EQ(p->overlap_maps[3][0][g], (g == 2 || g == 4 || g == 6) ? 1 : 0);
  }
  free_puzzle(p);
}

// bit_2_digit_array gives d only for the single-bit mask bit(d). It gives 0 for an empty mask, for
// bit 0 alone and for two bits. set_bit_array[1023] is 10 because 1023 has ten bits set.
TEST(PuzzleTables, BitTables) {
  EXPECT_EQ(bit_2_digit_array[0], 0);
  EXPECT_EQ(bit_2_digit_array[1], 0);
  EXPECT_EQ(bit_2_digit_array[bit(3) | bit(4)], 0);
  for (int d = 1; d <= 9; ++d) EXPECT_EQ(bit_2_digit_array[bit(d)], d);
  EXPECT_EQ(candidate_count(kAllCandidates), 9);
  EXPECT_EQ(candidate_count(bit(2) | bit(9)), 2);
  EXPECT_EQ(set_bit_array[1023], 10);
}

// Cell 40 holds only 5 and no other cell holds 5, so the single removes nothing and the round
// reports no change, though it still sets bit 2 of given. Once cell 41, in the same row and box,
// also holds 5, the round removes it and reports a change.
TEST(PuzzleElimination, SingleWithoutEffectReportsNoChange) {
  Puzzle* p = make_puzzle(square_groups(), false);
  for (auto& c : p->cells) c.elim_bits = kAllCandidates & ~bit(5);
  p->cells[40].elim_bits = bit(5);
  EXPECT_FALSE(p->one_round_of_elimination());
  EXPECT_EQ(p->cells[40].given & 2, 2);
  p->cells[40].given = 0;
  p->cells[41].elim_bits |= bit(5);
  EXPECT_TRUE(p->one_round_of_elimination());
  EXPECT_EQ(p->cells[41].elim_bits & bit(5), 0u);
  free_puzzle(p);
}

TEST(PuzzleBytes, ImageMatchesTheFileLayout) {
  for (bool irregular : {false, true}) {
    const Grid groups = irregular ? kIrregularGroups : square_groups();
    const Grid solution = irregular ? kIrregularXSolution : kSquareXSolution;
    Grid clues{};
    // Every fourth cell becomes a clue: cells 0, 4, …, 80, which is 21 clues.
    for (int i = 0; i < 81; i += 4) clues[i] = solution[i];
    SudokuHandle h = build_handle(clues, solution, groups, irregular, true);
    sudoku_set_user_answer(h, 1, solution[1], 0, 1);
    sudoku_toggle_small_mode(h, 2);
    std::vector<std::uint8_t> image(kPuzzleBytesSize);
    sudoku_get_puzzle_bytes(h, image.data());

    std::vector<std::uint8_t> want(kPuzzleBytesSize, 0);
    for (int i = 0; i < 81; ++i) {
      const PUZZLE_CELL& c = h->cells[i];
      const std::size_t at = static_cast<std::size_t>(i) * 64;
      // A cell is on the main diagonal when its row equals its column, as for cell 40, and on the
      // anti-diagonal when row plus column is 8, as for cell 8.
      const bool on_diag = i / 9 == i % 9;
      const bool on_anti = i / 9 + i % 9 == 8;
      put_le(want, at + 0, groups[i]);
      put_le(want, at + 4, i / 9);
      put_le(want, at + 8, i % 9);
      put_le(want, at + 12, on_diag ? 0 : -1);
      put_le(want, at + 16, on_anti ? 0 : -1);
      for (int d = 0; d < 5; ++d) put_le(want, at + 20 + 4 * d, c.next[d]);
      put_le(want, at + 40, solution[i]);
      put_le(want, at + 44, clues[i] ? 1 : 0);
      // A clue carries only the bit of its solution, so a solution of 7 is written as 128. Any
      // other cell carries its current elim_bits.
      put_le(want, at + 48, clues[i] ? (1 << solution[i]) : static_cast<std::int32_t>(c.elim_bits));
      put_le(want, at + 52, i == 1 ? solution[1] : 0);
      // Only cell 2 had small mode toggled. Bytes 57 to 63 of each record stay zero.
      want[at + 56] = i == 2 ? 1 : 0;
    }
    EXPECT_EQ(image, want) << (irregular ? "irregular" : "square X");

    // Ring offsets of the golden cells, by hand for the square X board.
    if (!irregular) {
      for (const auto& c : kSquareRings)
        for (int d = 0; d < 5; ++d) EXPECT_EQ(h->cells[c.cell].next[d], c.next[d]);
    }

    // Restored into a fresh handle it answers every cell and neighbour read alike.
    SudokuHandle copy = sudoku_new();
    sudoku_set_puzzle_bytes(copy, image.data());
    // The loaded bytes are followed by sudoku_setup_loaded before the handle is read.
    sudoku_setup_loaded(copy, irregular ? 1 : 0, 1);
    for (int i = 0; i < 81; ++i) {
      _SudokuCellNative a{}, b{};
      sudoku_get_cell(h, i, &a);
      sudoku_get_cell(copy, i, &b);
      // Both records start zeroed, so bytes the getter leaves untouched compare equal.
      EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
      for (int j = 0; j < 81; ++j) ASSERT_EQ(sudoku_are_neighbors(h, i, j), sudoku_are_neighbors(copy, i, j));
    }
    sudoku_free(copy);
    sudoku_free(h);
  }
}
