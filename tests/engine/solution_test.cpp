#include <gtest/gtest.h>

#include "engine/puzzle.h"
#include "engine/solution.h"
#include "engine/util/clock.h"
#include "engine/util/random.h"
#include "tests/support/soundness.h"
#include "tests/support/test_support.h"

namespace kivara::test {
namespace {

Grid answers_of(const Puzzle& p) {
  Grid grid{};
  for (int i = 0; i < 81; ++i) grid[i] = single_digit(static_cast<unsigned>(p.cells[i].answer));
  return grid;
}

// Irregular maps now and then send the fill into a long search; each attempt
// gets a short deadline, as the generator's callers give it.
PuzzlePtr build_grid(const Board& board) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    PuzzlePtr p = make_board(board.groups, board.x);
    p->deadline_ms = kivara::steady_ms() + 20;
    p->fill_steps = 0;
    if (construct_solution(*p) == 1) return p;
    EXPECT_TRUE(p->stopped()) << board.name << ": a failed fill must be a deadline stop";
  }
  return nullptr;
}

TEST(ConstructSolution, RandomGridsAreValidOnEveryBoardKind) {
  for (const Board& board : board_kinds()) {
    for (int n = 0; n < 20; ++n) {
      PuzzlePtr p = build_grid(board);
      ASSERT_NE(p, nullptr) << board.name;
      const Grid grid = answers_of(*p);
      EXPECT_TRUE(is_valid_solution(grid, board.groups, board.x)) << board.name;
      for (int i = 0; i < 81; ++i) {
        EXPECT_EQ(p->cells[i].given, 0) << board.name << " cell " << i;
        EXPECT_EQ(p->cells[i].answer, static_cast<int>(bit(grid[i]))) << board.name << " cell " << i;
      }
      // The group start pointers were reordered for the build and are current again.
      PuzzlePtr fresh = make_board(board.groups, board.x);
      for (int g = 0; g < 9; ++g)
        EXPECT_EQ(p->index_of(p->first_in_dim[DIM_GROUP][g]), fresh->index_of(fresh->first_in_dim[DIM_GROUP][g]));
    }
  }
}

TEST(ConstructSolution, HandMadeIrregularMapsHaveXSolutions) {
  EXPECT_TRUE(is_valid_solution(kIrregularXSolutionB, kIrregularGroupsB, true));
}

TEST(ConstructSolution, GridsDiffer) {
  PuzzlePtr a = make_board(square_groups(), false);
  PuzzlePtr b = make_board(square_groups(), false);
  ASSERT_EQ(construct_solution(*a), 1);
  ASSERT_EQ(construct_solution(*b), 1);
  EXPECT_NE(answers_of(*a), answers_of(*b));
}

// The fill order holds every cell once, starts with a whole group of the
// highest restriction and ends with a null pointer.
TEST(ConstructSolution, FillOrderStartsWithTheMostRestrictedGroup) {
  for (const Board& board : board_kinds()) {
    PuzzlePtr p = build_grid(board);
    ASSERT_NE(p, nullptr) << board.name;
    bool seen[81] = {};
    for (int i = 0; i < 81; ++i) {
      ASSERT_NE(p->ordered_ptrs[i], nullptr);
      const int c = p->index_of(p->ordered_ptrs[i]);
      EXPECT_FALSE(seen[c]);
      seen[c] = true;
    }
    EXPECT_EQ(p->ordered_ptrs[81], nullptr);
    const int first_group = p->ordered_ptrs[0]->group;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(p->ordered_ptrs[i]->group, first_group) << board.name;
    if (board.groups == square_groups()) EXPECT_EQ(first_group, 0);
  }
}

TEST(ConstructSolution, PassedDeadlineStopsAtThe1024thStep) {
  PuzzlePtr p = make_board(square_groups(), true);
  p->deadline_ms = kivara::steady_ms() - 1;
  p->fill_steps = 1023;
  EXPECT_EQ(construct_solution(*p), 0);
  EXPECT_TRUE(p->stopped());
}

TEST(ConstructSolution, DeadlineIsOnlyReadEvery1024Steps) {
  // A passed deadline is not seen before the 1024th step, and no deadline
  // is never seen at all.
  PuzzlePtr early = make_board(square_groups(), false);
  early->deadline_ms = kivara::steady_ms() - 1;
  early->fill_steps = 0;
  EXPECT_EQ(construct_solution(*early), 1);
  EXPECT_FALSE(early->stopped());

  PuzzlePtr none = make_board(square_groups(), false);
  none->deadline_ms = 0;
  none->fill_steps = 1023;
  EXPECT_EQ(construct_solution(*none), 1);
  EXPECT_FALSE(none->stopped());
}

// Runs of a build get budgets of 1, 1, 2, 1, 1, 2, 4, ... times 1024 steps,
// so short runs come back however long the build has been searching.
TEST(ConstructSolution, RestartBudgetsFollowTheLubySequence) {
  const int expected[] = {1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8, 1};
  for (int run = 1; run <= 16; ++run) EXPECT_EQ(restart_budget(run), 1024 * expected[run - 1]) << run;
  EXPECT_EQ(restart_budget(255), 1024 * 128);
}

// A shipped map (mir06, the file's first) whose fill order leads into dead
// ends on a normal board: with budgets that only grow, a build took minutes
// there. Seeded builds are counted in steps, so the bound is the same on any
// machine; the deadline only keeps a failing build from running on.
TEST(ConstructSolution, MapWithDeadEndsBuildsInFewSteps) {
  const Grid groups = parse_grid("000012222001012122001111122333444555334444455333647555366687775666687777688888887");
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    seed_random_for_tests(seed);
    PuzzlePtr p = make_board(groups, false);
    p->deadline_ms = kivara::steady_ms() + 20000;
    p->fill_steps = 0;
    ASSERT_EQ(construct_solution(*p), 1) << "seed " << seed;
    EXPECT_LT(p->fill_steps, 1000000) << "seed " << seed;
    EXPECT_TRUE(is_valid_solution(answers_of(*p), groups, false)) << "seed " << seed;
  }
}

TEST(ConstructSolution, StopFlagEndsTheBuild) {
  PuzzlePtr p = make_board(kIrregularGroups, true);
  p->set_stop_flag(1);
  EXPECT_EQ(construct_solution(*p), 0);
}

}  // namespace
}  // namespace kivara::test
