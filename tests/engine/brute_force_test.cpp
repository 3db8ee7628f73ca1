#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/brute_force.h"
#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "tests/support/soundness.h"
#include "tests/support/test_support.h"

namespace kivara::test {
namespace {

// The state the brute force is given by its callers: clues from apply_mask,
// their digits eliminated from the peers.
PuzzlePtr prepared(const Grid& groups, bool x_board, const Grid& solution, const Grid& clues) {
  Grid answers = solution;
  for (int i = 0; i < 81; ++i)
    if (clues[i] != 0) answers[i] = clues[i];
  PuzzlePtr p = make_puzzle(groups, x_board, answers, clues);
  eliminate_clue_digits(*p);
  return p;
}

// Clears the four cells of a rectangle whose digits can be swapped without
// breaking any house: the puzzle then has exactly two solutions.
Grid with_deadly_rectangle(const Grid& solution) {
  const Grid groups = square_groups();
  for (int r1 = 0; r1 < 9; ++r1)
    for (int r2 = r1 + 1; r2 < 9; ++r2)
      for (int c1 = 0; c1 < 9; ++c1)
        for (int c2 = c1 + 1; c2 < 9; ++c2) {
          const int a = r1 * 9 + c1, b = r1 * 9 + c2, c = r2 * 9 + c1, d = r2 * 9 + c2;
          const bool swappable = solution[a] == solution[d] && solution[b] == solution[c];
          const bool two_groups = groups[a] == groups[c] && groups[b] == groups[d] && groups[a] != groups[b];
          if (!swappable || !two_groups) continue;
          Grid clues = solution;
          clues[a] = clues[b] = clues[c] = clues[d] = 0;
          return clues;
        }
  return solution;
}

std::string solution_text(const Grid& grid) {
  std::string text = "solved puzzle:\n";
  char field[8];
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      std::snprintf(field, sizeof(field), "%3d ", grid[r * 9 + c]);
      text += field;
    }
    text += "\n";
  }
  return text;
}

// Runs the count with an in-memory stream over a 2048-byte buffer, as the
// classifier does, and returns what was written.
std::string count_with_stream(Puzzle& p, std::int64_t node_limit, bool* unique) {
  char buffer[2048] = {};
  std::FILE* stream = fmemopen(buffer, sizeof(buffer), "w+");
  EXPECT_NE(stream, nullptr);
  *unique = solve_by_brute_force(p, stream, node_limit);
  const long written = std::ftell(stream);
  std::fclose(stream);
  return std::string(buffer, written > 0 ? static_cast<std::size_t>(written) : 0);
}

Grid first_row_blank(const Grid& solution) {
  Grid clues = solution;
  for (int c = 0; c < 9; ++c) clues[c] = 0;
  return clues;
}

Grid two_equal_in_a_row() {
  Grid clues{};
  clues[0] = 5;
  clues[8] = 5;
  return clues;
}

struct EdgeCase {
  const char* name;
  Grid clues;
  std::int64_t node_limit;
  bool unique;
  int solutions;
  bool limit_hit;
  bool prints;
};

TEST(BruteForce, EdgeCases) {
  const Grid& s = kSquareSolution;
  const EdgeCase cases[] = {
      {"complete grid, all clues", s, 0, true, 1, false, true},
      {"one row to fill", first_row_blank(s), 0, true, 1, false, true},
      {"two solutions", with_deadly_rectangle(s), 0, false, 2, false, false},
      {"node limit 1 with an open cell", first_row_blank(s), 1, false, 2, true, false},
      {"two equal clues in a row", two_equal_in_a_row(), 0, false, 0, false, false},
  };
  for (const EdgeCase& c : cases) {
    PuzzlePtr p = prepared(square_groups(), false, s, c.clues);
    PuzzleBytes before;
    std::memcpy(&before, p->cells, sizeof(before));
    bool unique = false;
    const std::string text = count_with_stream(*p, c.node_limit, &unique);
    EXPECT_EQ(unique, c.unique) << c.name;
    EXPECT_EQ(p->bf_solutions, c.solutions) << c.name;
    EXPECT_EQ(p->bf_limit_hit != 0, c.limit_hit) << c.name;
    if (c.prints)
      EXPECT_EQ(text, solution_text(s)) << c.name;
    EXPECT_EQ(std::memcmp(&before, p->cells, sizeof(before)), 0) << c.name << ": the cells must be left as found";
  }
}

TEST(BruteForce, OutputHasTenLinesOfFixedWidthFields) {
  PuzzlePtr p = prepared(square_groups(), false, kSquareSolution, first_row_blank(kSquareSolution));
  bool unique = false;
  const std::string text = count_with_stream(*p, 0, &unique);
  ASSERT_TRUE(unique);
  ASSERT_EQ(text.size(), std::strlen("solved puzzle:\n") + 9 * (9 * 4 + 1));
  int lines = 0;
  for (char ch : text) lines += ch == '\n';
  EXPECT_EQ(lines, 10);
  EXPECT_EQ(text.substr(15, 5), "  5  ");
}

TEST(BruteForce, UniqueCountClearsTheUnsolvedFlag) {
  PuzzlePtr p = prepared(square_groups(), false, kSquareSolution, first_row_blank(kSquareSolution));
  p->stats[STAT_UNSOLVED] = 1;
  EXPECT_TRUE(solve_by_brute_force(*p, nullptr, 0));
  EXPECT_EQ(p->stats[STAT_UNSOLVED], 0);

  PuzzlePtr ambiguous = prepared(square_groups(), false, kSquareSolution, with_deadly_rectangle(kSquareSolution));
  ambiguous->stats[STAT_UNSOLVED] = 1;
  EXPECT_FALSE(solve_by_brute_force(*ambiguous, nullptr, 0));
  EXPECT_EQ(ambiguous->stats[STAT_UNSOLVED], 1);
}

// The search never compares two clues, so clues that clash must be caught
// before it: each pair below shares exactly one house.
struct ConflictCase {
  const char* name;
  int cell_a, cell_b;
  bool x_board;
  bool conflict;
};

TEST(BruteForce, ConflictingCluesHaveNoSolutionByHouseKind) {
  const ConflictCase cases[] = {
      {"row", 0, 8, false, true},
      {"column", 0, 72, false, true},
      {"group", 1, 9, false, true},
      {"main diagonal on X", 0, 80, true, true},
      {"anti-diagonal on X", 8, 72, true, true},
      {"main diagonal on a normal board", 0, 80, false, false},
  };
  for (const ConflictCase& c : cases) {
    Grid clues{};
    clues[c.cell_a] = 5;
    clues[c.cell_b] = 5;
    // Eliminate the clues' digits from the open peers only, leaving both
    // clue masks intact: the state the search would otherwise accept.
    PuzzlePtr p = make_puzzle(square_groups(), c.x_board, clues, clues);
    for (int i = 0; i < 81; ++i)
      if (!(p->cells[i].given & 1) && (p->neighbors(i, c.cell_a) || p->neighbors(i, c.cell_b)))
        p->cells[i].elim_bits &= ~bit(5);
    EXPECT_EQ(clues_conflict(*p), c.conflict) << c.name;
    EXPECT_FALSE(solve_by_brute_force(*p, nullptr, 0)) << c.name;
    if (c.conflict)
      EXPECT_EQ(p->bf_solutions, 0) << c.name;
    else
      EXPECT_EQ(p->bf_solutions, 2) << c.name;
  }
}

TEST(BruteForce, ClueLeftWithoutCandidateHasNoSolution) {
  PuzzlePtr p = prepared(square_groups(), false, kSquareSolution, two_equal_in_a_row());
  EXPECT_FALSE(solve_by_brute_force(*p, nullptr, 0));
  EXPECT_EQ(p->bf_solutions, 0);
}

TEST(BruteForce, IrregularAndXBoards) {
  const Grid& s = kIrregularXSolution;
  for (bool x_board : {false, true}) {
    PuzzlePtr p = prepared(kIrregularGroups, x_board, s, first_row_blank(s));
    EXPECT_TRUE(solve_by_brute_force(*p, nullptr, 0)) << x_board;
  }
  // A grid whose diagonals hold repeats is fine on a normal board but breaks the X houses.
  PuzzlePtr normal = prepared(square_groups(), false, kSquareSolution, kSquareSolution);
  EXPECT_TRUE(solve_by_brute_force(*normal, nullptr, 0));
  PuzzlePtr x = prepared(square_groups(), true, kSquareSolution, kSquareSolution);
  EXPECT_FALSE(solve_by_brute_force(*x, nullptr, 0));
  EXPECT_EQ(x->bf_solutions, 0);
}

TEST(BruteForce, TimeLimitIsReportedAndNeverReadsAsUnique) {
  ASSERT_EQ(brute_force_time_limit(), 20);
  set_brute_force_time_limit(-1);
  for (const Grid& clues : {first_row_blank(kSquareSolution), [] {
         Grid one_open = kSquareSolution;
         one_open[40] = 0;
         return one_open;
       }()}) {
    PuzzlePtr p = prepared(square_groups(), false, kSquareSolution, clues);
    EXPECT_FALSE(solve_by_brute_force(*p, nullptr, 0));
    EXPECT_NE(p->bf_limit_hit, 0);
    EXPECT_EQ(p->bf_solutions, 2);
  }
  set_brute_force_time_limit(20);
}

// A cancel, of the puzzle itself or of the one it takes its cancel from,
// ends either order's count at once as a limit, never as unique.
TEST(BruteForce, ACancelStopsTheCountAsALimit) {
  for (const bool fewest_first : {false, true}) {
    for (const bool through_source : {false, true}) {
      PuzzlePtr p = prepared(square_groups(), false, kSquareSolution, first_row_blank(kSquareSolution));
      Puzzle source;
      if (through_source) {
        p->cancel_source = &source.cancel_flag;
        source.set_cancel_flag(1);
      } else {
        p->set_cancel_flag(1);
      }
      const bool unique =
          fewest_first ? solve_by_brute_force_fewest_first(*p, nullptr) : solve_by_brute_force(*p, nullptr, 0);
      const std::string where = std::string(fewest_first ? "fewest first" : "cell order") +
                                (through_source ? ", through the source" : ", itself");
      EXPECT_FALSE(unique) << where;
      EXPECT_NE(p->bf_limit_hit, 0) << where;
      EXPECT_EQ(p->bf_solutions, 2) << where;
    }
  }
}

TEST(BruteForce, NodesAreCountedOnlyUnderALimit) {
  PuzzlePtr p = prepared(square_groups(), false, kSquareSolution, first_row_blank(kSquareSolution));
  EXPECT_TRUE(solve_by_brute_force(*p, nullptr, 1000));
  EXPECT_EQ(p->bf_node_limit, 1000);
  EXPECT_GT(p->bf_nodes, 0);
  EXPECT_EQ(p->bf_limit_hit, 0);
  EXPECT_TRUE(solve_by_brute_force(*p, nullptr, 0));
  EXPECT_EQ(p->bf_nodes, 0);
}

// The corpus is made with an independent counter; the engine agrees once the
// basic ladder has narrowed the candidates, as in the classifier. A dozen
// clues are given back so that the plain cell-order search stays short.
TEST(BruteForce, CorpusPuzzlesAreUniqueAndSolveToTheirGrid) {
  for (CorpusPuzzle puzzle : make_corpus(3, 7, 1)) {
    for (int i = 0, added = 0; i < 81 && added < 12; i += 7)
      if (puzzle.clues[i] == 0) {
        puzzle.clues[i] = puzzle.solution[i];
        ++added;
      }
    PuzzlePtr p = make_puzzle(puzzle.board->groups, puzzle.board->x, puzzle.solution, puzzle.clues);
    solve(*p, METHOD_DOUBLE_RESTRICTION);
    bool unique = false;
    const std::string text = count_with_stream(*p, 0, &unique);
    EXPECT_TRUE(unique) << puzzle.board->name;
    EXPECT_EQ(text, solution_text(puzzle.solution)) << puzzle.board->name;
  }
}

// The fewest-candidates-first count agrees with the cell-order count on
// every corpus grid, dug deeper and given wrong digits, on all board kinds:
// the same count up to two and, for a unique grid, the same printed text.
// Grids that the cell order does not answer within a second are passed over:
// only what it answers has a count to agree with.
TEST(BruteForceFewestFirst, AgreesWithCellOrder) {
  set_brute_force_time_limit(1);
  int unique = 0, several = 0, none = 0;
  for (CorpusPuzzle puzzle : make_corpus(1, 11, 1)) {
    for (int variant = 0; variant < 4; ++variant) {
      Grid clues = puzzle.clues;
      if (variant >= 1)  // thinner: several solutions
        for (int i = variant; i < 81; i += 5) clues[i] = 0;
      if (variant == 3) {  // two thirds of the grid with one digit wrong: none
        for (int i = 0; i < 81; ++i) clues[i] = i % 3 == 2 ? 0 : puzzle.solution[i];
        clues[0] = puzzle.solution[0] % 9 + 1;
      }
      // The clue cells take their digits from `answers`, the wrong one included.
      Grid answers = puzzle.solution;
      for (int i = 0; i < 81; ++i)
        if (clues[i] != 0) answers[i] = clues[i];
      PuzzlePtr a = make_puzzle(puzzle.board->groups, puzzle.board->x, answers, clues);
      solve(*a, METHOD_FRANKEN_FISH);
      PuzzlePtr b = std::make_unique<Puzzle>(*a);
      bool cell_order_unique = false;
      const std::string cell_order_text = count_with_stream(*a, 0, &cell_order_unique);
      char buffer[2048] = {};
      std::FILE* stream = fmemopen(buffer, sizeof(buffer), "w+");
      const bool fewest_unique = solve_by_brute_force_fewest_first(*b, stream);
      const long written = std::ftell(stream);
      std::fclose(stream);
      const std::string where = std::string(puzzle.board->name) + " variant " + std::to_string(variant);
      if (a->bf_limit_hit) continue;
      EXPECT_EQ(b->bf_limit_hit, 0) << where;
      EXPECT_EQ(fewest_unique, cell_order_unique) << where;
      EXPECT_EQ(b->bf_solutions, a->bf_solutions) << where;
      if (cell_order_unique) EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(written)), cell_order_text) << where;
      unique += a->bf_solutions == 1;
      several += a->bf_solutions == 2;
      none += a->bf_solutions == 0;
    }
  }
  set_brute_force_time_limit(20);
  EXPECT_GT(unique, 0);
  EXPECT_GT(several, 0);
  EXPECT_GT(none, 0);
}

}  // namespace
}  // namespace kivara::test
