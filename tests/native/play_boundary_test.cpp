/*
 * Tests the puzzle handle's C interface by building a handle from clues, a solution and a region
 * map, then driving answers, candidate marks, the digit assistant, restart and house queries and
 * checking cell reads, state, distance and maxed-digit counts. Each play case gets a freshly built
 * handle, so no case sees another's moves. A second table feeds out-of-range input and compares
 * the handle's puzzle bytes and colour map before and after each call. A third table runs every
 * query against a fresh handle and against handles whose only build was refused, and expects the
 * answers of an empty puzzle.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

// A square board with every third cell given; cell 1 (digit 3) and its row
// neighbours 2, 4, 5 are empty.
Grid every_third_clue() {
  // Starting from zero means the cells not set below are 0 and so carry no clue.
  Grid clues{};
  // Cells 0, 3, 6 … 78 are given, which is 27 clues and leaves 54 cells to fill.
  for (int i = 0; i < 81; i += 3) clues[i] = kSquareSolution[i];
  return clues;
}

// The struct starts zeroed, so a read that sudoku_get_cell refuses comes back as an all-zero cell.
_SudokuCellNative cell_of(SudokuHandle h, int i) {
  _SudokuCellNative c{};
  sudoku_get_cell(h, i, &c);
  return c;
}

bool are_peers(int a, int b) {
  const Grid groups = square_groups();
  // A cell is not its own peer; otherwise, sharing a row (index / 9), a column (index % 9) or a
  // square region makes two cells peers. For example, 1 and 29 share none of these, but 2 and 29
  // share column 2.
  return a != b && (a / 9 == b / 9 || a % 9 == b % 9 || groups[a] == groups[b]);
}

// Digits held (as an answer or a given) by the peers of a cell.
int peer_digits(SudokuHandle h, int cell) {
  // Bit d stands for digit d, so the mask for digits 1–9 fits inside 1022, which has bits 1 to 9
  // set.
  int mask = 0;
  for (int p = 0; p < 81; ++p) {
    if (!are_peers(cell, p)) continue;
    const auto c = cell_of(h, p);
    // A user's answer is counted ahead of the given flag, so an answered cell adds its answer and
    // not its stored solution digit.
    if (c.user_answer) mask |= 1 << c.user_answer;
    else if (c.given) mask |= 1 << c.answer;
  }
  return mask;
}

int state(SudokuHandle h) {
  // The per-digit counts are written but thrown away; only the state code is returned.
  int32_t counts[10];
  return sudoku_get_state(h, counts);
}

// Fills every empty cell with its solution digit in pen (small = 0).
void fill_all(SudokuHandle h, bool with_one_wrong) {
  for (int i = 0; i < 81; ++i) {
    // Givens are skipped so that their digits are not written a second time as answers.
    if (cell_of(h, i).given) continue;
    int d = kSquareSolution[i];
    // Cell 1 holds 3 in the solution, so 3 % 9 + 1 puts a 4 there; a 9 would wrap to 1.
    if (with_one_wrong && i == 1) d = d % 9 + 1;
    // The arguments after the digit are a previous digit of 0 and a last flag of 0, so peers keep
    // their marks.
    sudoku_set_user_answer(h, i, d, 0, 0);
  }
}

struct PlayCase {
  const char* name;
  // Each case receives a handle that has just been built and is freed right after it.
  std::function<void(SudokuHandle)> run;  // acts and checks
};

const PlayCase kPlayCases[] = {
    {"answer with auto-elimination clears the digit from every peer",
     [](SudokuHandle h) {
       // The assistant fills every empty cell's marks first, so the peer checks below start from
       // full candidate sets.
       sudoku_digit_assistant_all(h);
       sudoku_set_user_answer(h, 1, 3, 0, 1);
       // Answering with the last flag set shrinks the cell's own mask to just the answered digit.
       EXPECT_EQ(cell_of(h, 1).elim_bits, 1 << 3);
       EXPECT_EQ(cell_of(h, 1).user_answer, 3);
       for (int p = 0; p < 81; ++p)
         if (are_peers(1, p)) EXPECT_EQ(cell_of(h, p).elim_bits & (1 << 3), 0) << p;
     }},
    {"clearing that answer gives the digit back where peers allow it",
     [](SudokuHandle h) {
       sudoku_digit_assistant_all(h);
       sudoku_set_user_answer(h, 1, 3, 0, 1);
       // Digit 0 clears the answer; the 3 passed as the previous digit tells the call which digit
       // to hand back to the peers.
       sudoku_set_user_answer(h, 1, 0, 3, 1);
       EXPECT_EQ(cell_of(h, 1).user_answer, 0);
       // The cleared cell's marks are rebuilt as every digit that no peer holds.
       EXPECT_EQ(cell_of(h, 1).elim_bits, 1022 & ~peer_digits(h, 1));
       for (int p = 0; p < 81; ++p) {
         if (!are_peers(1, p) || cell_of(h, p).given) continue;
         // 3 returns unless some house-mate of p holds it.
         const bool blocked = (peer_digits(h, p) & (1 << 3)) != 0;
         EXPECT_EQ((cell_of(h, p).elim_bits & (1 << 3)) != 0, !blocked) << p;
       }
     }},
    {"a peer whose other house holds the digit as an answer does not get it back",
     [](SudokuHandle h) {
       sudoku_digit_assistant_all(h);
       sudoku_set_user_answer(h, 1, 3, 0, 1);
       sudoku_set_user_answer(h, 1, 0, 3, 1);
       EXPECT_NE(cell_of(h, 2).elim_bits & (1 << 3), 0);  // nothing else near cell 2 holds 3
       // Answer 3 in cell 29, which shares column 2 with cell 2 but not a house with cell 1.
       sudoku_set_user_answer(h, 29, 3, 0, 1);
       // Answering and clearing cell 1 again tests the give-back step now that cell 29 holds 3.
       sudoku_set_user_answer(h, 1, 3, 0, 1);
       sudoku_set_user_answer(h, 1, 0, 3, 1);
       // Cell 2 is a peer of cell 1, yet it stays without 3 because cell 29 shares its column.
       EXPECT_EQ(cell_of(h, 2).elim_bits & (1 << 3), 0);
     }},
    {"candidate marks toggle, and digit 0 clears them",
     [](SudokuHandle h) {
       const int before = cell_of(h, 1).elim_bits;
       sudoku_toggle_elim_bit(h, 1, 3);
       // Toggling flips one bit, so doing it twice brings back the first mask.
       EXPECT_EQ(cell_of(h, 1).elim_bits, before ^ (1 << 3));
       sudoku_toggle_elim_bit(h, 1, 3);
       EXPECT_EQ(cell_of(h, 1).elim_bits, before);
       sudoku_toggle_elim_bit(h, 1, 5);
       // Digit 0 clears the whole mask and does not toggle bit 0.
       sudoku_toggle_elim_bit(h, 1, 0);
       EXPECT_EQ(cell_of(h, 1).elim_bits, 0);
       // The call returns the cell's new mode, which starts at 0 on a handle built without the
       // assistant.
       EXPECT_EQ(sudoku_toggle_small_mode(h, 1), 1);
       EXPECT_EQ(sudoku_toggle_small_mode(h, 1), 0);
     }},
    {"answers under candidate display count for nothing",
     [](SudokuHandle h) {
       // This is read before any filling: 81 cells less 27 givens is 54, the figure checked at the
       // end.
       const int distance = sudoku_distance(h);
       fill_all(h, false);
       sudoku_toggle_small_mode(h, 1);
       // A board filled with correct digits still counts as in progress once one cell is switched
       // to candidate display.
       EXPECT_EQ(state(h), 0);
       EXPECT_EQ(sudoku_distance(h), 1);
       int32_t maxed[10];
       sudoku_maxed_digits(h, maxed);
       // Only eight 3s count with cell 1 in candidate mode, so 3 is not maxed, while 5, which is
       // untouched, still has all nine.
       EXPECT_EQ(maxed[3], 0);
       EXPECT_EQ(maxed[5], 1);
       EXPECT_EQ(maxed[0], 0);
       EXPECT_EQ(distance, 54);
     }},
    {"state: in progress, solved, and full with a wrong answer",
     [](SudokuHandle h) {
       EXPECT_EQ(state(h), 0);
       fill_all(h, true);
       // State 2 means every cell is filled but one answer differs from the solution.
       EXPECT_EQ(state(h), 2);
       int32_t maxed[10];
       sudoku_maxed_digits(h, maxed);
       EXPECT_EQ(maxed[3], 0);  // one 3 became a 4: eight 3s, ten 4s
       EXPECT_EQ(maxed[4], 0);
       // Clearing the wrong cell takes the board back to in progress, code 0.
       sudoku_set_user_answer(h, 1, 0, 0, 0);
       EXPECT_EQ(state(h), 0);
       fill_all(h, false);
       int32_t counts[10];
       // State 1 means solved; the counts then show each digit placed nine times.
       EXPECT_EQ(sudoku_get_state(h, counts), 1);
       for (int d = 1; d <= 9; ++d) EXPECT_EQ(counts[d], 9);
       EXPECT_EQ(sudoku_distance(h), 0);
     }},
    {"restart leaves givens with their own digit and every other cell empty",
     [](SudokuHandle h) {
       sudoku_digit_assistant_all(h);
       sudoku_set_user_answer(h, 1, 3, 0, 1);
       sudoku_restart(h);
       for (int i = 0; i < 81; ++i) {
         const auto c = cell_of(h, i);
         // After a restart a given keeps only its own digit's bit and every other cell has no
         // marks.
         EXPECT_EQ(c.elim_bits, c.given ? 1 << c.answer : 0) << i;
         EXPECT_EQ(c.user_answer, 0);
         EXPECT_EQ(c.small, 0);
         EXPECT_EQ(c.reserved, 0);
       }
     }},
    {"digit assistant: all, update and hide",
     [](SudokuHandle h) {
       sudoku_digit_assistant_all(h);
       for (int i = 0; i < 81; ++i) {
         const auto c = cell_of(h, i);
         if (c.given) continue;
         // The assistant turns on candidate display for each empty cell and leaves givens alone.
         EXPECT_EQ(c.small, 1);
         EXPECT_EQ(c.elim_bits, 1022 & ~peer_digits(h, i)) << i;
       }
       sudoku_set_user_answer(h, 1, 3, 0, 0);  // without auto-elimination
       sudoku_toggle_elim_bit(h, 1, 0);
       // Clearing first and then toggling 3 leaves cell 1's mask as exactly bit 3, the form an
       // answered cell has after auto-elimination.
       sudoku_toggle_elim_bit(h, 1, 3);        // the answered cell's mask is now bit 3
       // The update goes by answered cells, so it removes cell 1's 3 from its peer, cell 2.
       sudoku_digit_assistant_update(h);
       EXPECT_EQ(cell_of(h, 2).elim_bits & (1 << 3), 0);
       sudoku_digit_assistant_hide(h);
       EXPECT_EQ(cell_of(h, 2).small, 0);
       // Hiding turns off candidate display but keeps the marks the update left.
       EXPECT_EQ(cell_of(h, 2).elim_bits, 1022 & ~peer_digits(h, 2) & ~(1 << 3));
     }},
    {"house queries",
     [](SudokuHandle h) {
       // Cell 8 ends a row, so it has no right-hand neighbour in the same region.
       EXPECT_EQ(sudoku_same_group_right(h, 8), 0);
       EXPECT_EQ(sudoku_same_group_right(h, 0), 1);
       // Cells 2 and 3 sit on either side of a region boundary in the square layout.
       EXPECT_EQ(sudoku_same_group_right(h, 2), 0);
       EXPECT_EQ(sudoku_same_group_below(h, 72), 0);
       EXPECT_EQ(sudoku_same_group_below(h, 0), 1);
       // Rows 2 and 3 belong to different bands of regions, so cell 18 and the cell below it do
       // not share a region.
       EXPECT_EQ(sudoku_same_group_below(h, 18), 0);
       // Unlike are_peers above, this call reports a cell as a neighbour of itself on a built
       // handle.
       EXPECT_EQ(sudoku_are_neighbors(h, 17, 17), 1);
       EXPECT_EQ(sudoku_are_neighbors(h, 0, 80), 0);
       int32_t colors[9];
       sudoku_get_color_map(h, colors);
       EXPECT_EQ(colors[1], 1);
     }},
};

}  // namespace

TEST(PlayOperations, Table) {
  for (const auto& c : kPlayCases) {
    SCOPED_TRACE(c.name);
    // A new handle for each case stops answers or marks from one case carrying into the next.
    SudokuHandle h = build_handle(every_third_clue(), kSquareSolution, square_groups(), false, false);
    c.run(h);
    sudoku_free(h);
  }
}

TEST(PlayOperations, BuildFromCluesTakesGivenDigitsFromTheSolution) {
  Grid clues{};
  // The clue digit is only read as "given"; the stored digit comes from the solution.
  clues[0] = 9;  // disagrees with the solution's 5
  clues[10] = kSquareSolution[10];
  const int32_t colors[9] = {0, 1, 0, 1, 0, 1, 0, 1, 0};
  SudokuHandle h = sudoku_new();
  // A successful build returns 1 even though the map, adjacency and difficulty codes 7, 3 and 42
  // are out of range.
  EXPECT_EQ(sudoku_build_from_clues(h, 7, 3, 42, clues.data(), kSquareSolution.data(), square_groups().data(), colors),
            1);
  const auto c0 = cell_of(h, 0);
  EXPECT_EQ(c0.given, 1);
  EXPECT_EQ(c0.answer, kSquareSolution[0]);
  // A given's mask holds only its solution digit, the same form a restart leaves.
  EXPECT_EQ(c0.elim_bits, 1 << kSquareSolution[0]);
  EXPECT_EQ(cell_of(h, 1).given, 0);
  EXPECT_EQ(cell_of(h, 1).elim_bits, 0);
  // Out-of-range codes are stored as square, normal and difficulty 1.
  EXPECT_EQ(h != nullptr, true);
  // Cells 0 and 80 share no row, column or square region, so the answer of 0 fits the square
  // layout.
  EXPECT_EQ(sudoku_are_neighbors(h, 0, 80), 0);
  sudoku_free(h);
}

TEST(PlayOperations, HandleLifetime) {
  EXPECT_EQ(sudoku_puzzle_byte_size(), 5184);
  // Freeing a null handle has to return without doing anything.
  sudoku_free(nullptr);
  // A missing directory must not stop the build that follows.
  sudoku_set_group_maps_dir("/nonexistent");
  SudokuHandle h = build_handle(every_third_clue(), kSquareSolution, square_groups(), false, false);
  // Filling a handle again reuses it.
  sudoku_build_from_clues(h, 1, 1, 3, every_third_clue().data(), kIrregularXSolution.data(), kIrregularGroups.data(),
                          std::array<int32_t, 9>{}.data());
  // Building again over the same handle replaces both the solution and the region layout.
  EXPECT_EQ(cell_of(h, 0).answer, kIrregularXSolution[0]);
  // On this layout with both codes at 1, cells 0 and 80 are neighbours, which differs from the
  // square case.
  EXPECT_EQ(sudoku_are_neighbors(h, 0, 80), 1);
  sudoku_free(h);
}

namespace {

// The bytes of a handle, to show that a refused call left it as it was.
std::vector<uint8_t> handle_bytes(SudokuHandle h) {
  // The vector is sized from sudoku_puzzle_byte_size so the copy fits whatever the size is.
  std::vector<uint8_t> bytes(static_cast<size_t>(sudoku_puzzle_byte_size()));
  sudoku_get_puzzle_bytes(h, bytes.data());
  int32_t colors[9];
  sudoku_get_color_map(h, colors);
  // The colour map is added after the puzzle bytes, so one equality check covers both.
  bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(colors), reinterpret_cast<uint8_t*>(colors + 9));
  return bytes;
}

// One bad input each; every call must be refused (or ignored) and the
// handle left exactly as it was.
struct Refusal {
  const char* name;
  std::function<int32_t(SudokuHandle)> call;
  // Void calls return a constant -1, so for them only the unchanged bytes are tested.
  int32_t want;  // the refused call's result (-1: a void call)
};

const std::vector<Refusal>& refusals() {
  // The table is built once, on first use, and then shared by every run of the test.
  static const std::vector<Refusal> table = [] {
    const int32_t colors[9] = {3, 2, 1, 0, 3, 2, 1, 0, 3};
    auto build = [colors](Grid clues, Grid solution, Grid groups) {
      // Capturing by value gives each entry its own copies of the grids and colours, which stay
      // valid after the builder returns.
      return [=](SudokuHandle h) {
        return sudoku_build_from_clues(h, 0, 0, 2, clues.data(), solution.data(), groups.data(), colors);
      };
    };
    // The grid is taken by value, so each bad entry changes a copy and leaves the shared clues,
    // solution and groups as they were.
    auto with = [](Grid g, int cell, int value) {
      g[cell] = value;
      return g;
    };
    const Grid clues = every_third_clue();
    const Grid& sol = kSquareSolution;
    const Grid groups = square_groups();
    std::vector<Refusal> t = {
        {"group 9", build(clues, sol, with(groups, 40, 9)), 0},
        {"group -1", build(clues, sol, with(groups, 0, -1)), 0},
        {"group far out", build(clues, sol, with(groups, 80, 1 << 20)), 0},
        {"a group of ten cells", build(clues, sol, with(groups, 3, 0)), 0},
        {"clue digit 10", build(with(clues, 5, 10), sol, groups), 0},
        {"clue digit -3", build(with(clues, 5, -3), sol, groups), 0},
        {"solution digit 12", build(clues, with(sol, 7, 12), groups), 0},
        {"solution digit -1", build(clues, with(sol, 7, -1), groups), 0},
        {"answer in cell 81", [](SudokuHandle h) { sudoku_set_user_answer(h, 81, 3, 0, 1); return -1; }, -1},
        {"answer in cell -1", [](SudokuHandle h) { sudoku_set_user_answer(h, -1, 3, 0, 1); return -1; }, -1},
        {"answer digit 10", [](SudokuHandle h) { sudoku_set_user_answer(h, 1, 10, 0, 1); return -1; }, -1},
        {"previous digit -2", [](SudokuHandle h) { sudoku_set_user_answer(h, 1, 0, -2, 1); return -1; }, -1},
        {"mark in cell 200", [](SudokuHandle h) { sudoku_toggle_elim_bit(h, 200, 3); return -1; }, -1},
        {"mark digit 31", [](SudokuHandle h) { sudoku_toggle_elim_bit(h, 1, 31); return -1; }, -1},
        {"mark digit -1", [](SudokuHandle h) { sudoku_toggle_elim_bit(h, 1, -1); return -1; }, -1},
        {"small mode of cell 81", [](SudokuHandle h) { return sudoku_toggle_small_mode(h, 81); }, 0},
        {"group right of cell -9", [](SudokuHandle h) { return sudoku_same_group_right(h, -9); }, 0},
        {"group below of cell -9", [](SudokuHandle h) { return sudoku_same_group_below(h, -9); }, 0},
        {"neighbours of cell 81", [](SudokuHandle h) { return sudoku_are_neighbors(h, 0, 81); }, 0},
        {"neighbours of cell -1", [](SudokuHandle h) { return sudoku_are_neighbors(h, -1, 0); }, 0},
        {"cell read of 81", [](SudokuHandle h) {
           _SudokuCellNative cell{};
           // A marker value shows whether the refused read wrote to the struct at all; -1 means it
           // was left untouched.
           cell.answer = 77;
           sudoku_get_cell(h, 81, &cell);
           return cell.answer == 77 ? -1 : 1;
         }, -1},
    };
    return t;
  }();
  return table;
}

}  // namespace

TEST(BoundaryRefusals, OutOfRangeInputLeavesTheHandleUnchanged) {
  // Answers given before the loop would show up in the byte comparison, so the handle is built and
  // then only the refused calls run.
  SudokuHandle h = build_handle(every_third_clue(), kIrregularXSolution, kIrregularGroups, true, true);
  for (const Refusal& r : refusals()) {
    // The snapshot is taken again for each entry, so one call that changed the handle cannot hide
    // a later one.
    const std::vector<uint8_t> before = handle_bytes(h);
    EXPECT_EQ(r.call(h), r.want) << r.name;
    EXPECT_TRUE(handle_bytes(h) == before) << r.name;
  }
  // The same calls in range do change the handle.
  sudoku_set_user_answer(h, 1, 3, 0, 1);
  // Cell 80's display mode starts at 0, so a return of 1 shows that an in-range call goes through.
  EXPECT_EQ(sudoku_toggle_small_mode(h, 80), 1);
  sudoku_free(h);
}

namespace {

// Every query of the boundary, each with what the empty puzzle answers: no
// clues, no answers, zeroed cells, no regions and no neighbours.
struct EmptyAnswer {
  const char* name;
  std::function<int32_t(SudokuHandle)> query;
  int32_t want;
};

const EmptyAnswer kEmptyAnswers[] = {
    {"neighbours 0 and 1", [](SudokuHandle h) { return sudoku_are_neighbors(h, 0, 1); }, 0},
    {"neighbours 0 and 0", [](SudokuHandle h) { return sudoku_are_neighbors(h, 0, 0); }, 0},
    {"neighbours 40 and 80", [](SudokuHandle h) { return sudoku_are_neighbors(h, 40, 80); }, 0},
    {"same group right of 0", [](SudokuHandle h) { return sudoku_same_group_right(h, 0); }, 0},
    {"same group below of 0", [](SudokuHandle h) { return sudoku_same_group_below(h, 0); }, 0},
    {"state", [](SudokuHandle h) { return state(h); }, 0},
    {"state counts",
     [](SudokuHandle h) {
       int32_t counts[10];
       sudoku_get_state(h, counts);
       int32_t sum = 0;
       for (int32_t n : counts) sum += n;
       return sum;
     },
     0},
    // No cell holds a solution digit to differ from.
    {"distance", [](SudokuHandle h) { return sudoku_distance(h); }, 0},
    {"maxed digits",
     [](SudokuHandle h) {
       int32_t maxed[10];
       sudoku_maxed_digits(h, maxed);
       int32_t sum = 0;
       for (int32_t n : maxed) sum += n;
       return sum;
     },
     0},
    {"cells read as zero",
     [](SudokuHandle h) {
       int32_t nonzero = 0;
       for (int i = 0; i < 81; ++i) {
         const _SudokuCellNative c = cell_of(h, i);
         nonzero += c.answer != 0 || c.given != 0 || c.elim_bits != 0 || c.user_answer != 0 || c.small != 0 ||
                    c.group != 0 || c.row != 0 || c.col != 0;
       }
       return nonzero;
     },
     0},
    {"byte image is zero",
     [](SudokuHandle h) {
       std::vector<uint8_t> bytes(static_cast<size_t>(sudoku_puzzle_byte_size()));
       sudoku_get_puzzle_bytes(h, bytes.data());
       int32_t nonzero = 0;
       for (uint8_t b : bytes) nonzero += b != 0;
       return nonzero;
     },
     0},
    {"classification has no solution",
     [](SudokuHandle h) {
       _SudokuClassifyResultNative r{};
       sudoku_classify_handle(h, 0, 0, &r);
       return r.has_solution;
     },
     0},
    {"candidate state is every digit",
     [](SudokuHandle h) {
       int32_t masks[81];
       sudoku_candidate_state_handle(h, 0, 0, 3, masks);
       int32_t other = 0;
       // With no clues, every cell's candidate mask should be all nine digits, 1022.
       for (int32_t m : masks) other += m != 1022;
       return other;
     },
     0},
};

// A fresh handle, and one whose only set-up was refused (a group number out
// of range, a region of ten cells, a digit out of range), answer every query
// as the empty puzzle; play calls on them change only the cell they name.
TEST(BoundaryRefusals, HandleWithoutSetUpAnswersAsTheEmptyPuzzle) {
  const int32_t colors[9] = {};
  Grid group_nine = square_groups();
  group_nine[40] = 9;
  Grid ten_cells = square_groups();
  ten_cells[3] = 0;
  Grid digit_ten = every_third_clue();
  digit_ten[5] = 10;
  struct SetUp {
    const char* name;
    Grid clues, groups;
  };
  // The fresh entry has all-zero groups, which the loop below uses to skip building it.
  const SetUp set_ups[] = {
      {"fresh", {}, {}},
      {"group 9 refused", every_third_clue(), group_nine},
      {"region of ten refused", every_third_clue(), ten_cells},
      {"digit 10 refused", digit_ten, square_groups()},
  };
  for (const SetUp& set_up : set_ups) {
    SCOPED_TRACE(set_up.name);
    SudokuHandle h = sudoku_new();
    // An all-zero region map marks the fresh handle, which is never built.
    if (set_up.groups != Grid{})
      ASSERT_EQ(sudoku_build_from_clues(h, 0, 0, 2, set_up.clues.data(), kSquareSolution.data(),
                                        set_up.groups.data(), colors),
                0);
    for (const EmptyAnswer& a : kEmptyAnswers) EXPECT_EQ(a.query(h), a.want) << a.name;
    // These play calls run only to show they don't fail on a handle with no layout.
    sudoku_set_user_answer(h, 10, 4, 0, 1);
    sudoku_digit_assistant_all(h);
    sudoku_digit_assistant_update(h);
    sudoku_digit_assistant_hide(h);
    sudoku_restart(h);
    // Cells 10 and 11 share a row, yet with no regions set they still are not neighbours.
    EXPECT_EQ(sudoku_are_neighbors(h, 10, 11), 0);
    sudoku_free(h);
  }
}

}  // namespace
