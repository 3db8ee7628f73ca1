/*
 * Tests the puzzle-making stages one at a time on handles from sudoku_new: drawing the target clue
 * count, building the symmetric cell pool and the initial clue list, adding clue pairs, making a
 * try solvable, rating by per-level weights, removing clues under a time limit, and
 * construct_puzzle's try loop with its stderr lines. solved() brings a handle to the state the
 * maker reaches once a solution exists: groups, answer bits, and neighbour and overlap tables. The
 * stages are called in the maker's order: set_n_clues, build_sym_pool (skipped for symmetry 2),
 * set_initial_clues or make_solvable_puzzle, then remove_clues_returning_rating. The TriesOverride
 * fixture restores the default try count after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "engine/puzzle_making.h"
#include "engine/util/clock.h"
#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

// Handles come from sudoku_new, so they are released through sudoku_free. This local PuzzlePtr
// hides the one from the test support header.
struct PuzzleDeleter {
  void operator()(Puzzle* p) const { sudoku_free(p); }
};
using PuzzlePtr = std::unique_ptr<Puzzle, PuzzleDeleter>;

// A handle holding a known solution grid with answers as candidate bits, as
// puzzle making finds it after the solution has been built.
PuzzlePtr solved(int difficulty, int map = 0, int adj = 0) {
  PuzzlePtr p(sudoku_new());
  // Irregular maps always use the irregular X solution. Square maps pick the X or normal solution
  // by adj.
  const Grid groups = map == 1 ? kIrregularGroups : square_groups();
  const Grid& solution = map == 1 ? kIrregularXSolution : (adj == 1 ? kSquareXSolution : kSquareSolution);
  p->mapType = map;
  p->adjacency_type = adj;
  p->difficulty = difficulty;
  p->setup(to_matrix(groups));
  // answer stores the digit as its candidate bit, not as the digit itself.
  for (int i = 0; i < 81; ++i) p->cells[i].answer = static_cast<int32_t>(bit(solution[i]));
  p->define_are_neighbors_array();
  p->define_overlap_maps();
  return p;
}

// Symmetry 0 mirrors the column (c to 8-c); any other value is the half-turn. For example, cell 10
// (r1c1) pairs with 16 under symmetry 0 and with 70 under the half-turn.
int partner(int symmetry, int cell) {
  const int r = cell / 9;
  const int c = cell % 9;
  return symmetry == 0 ? r * 9 + 8 - c : (8 - r) * 9 + 8 - c;
}

// Clues per house: nine groups, nine rows, nine columns, two diagonals.
int most_clues_in_a_house(const Puzzle& p, bool with_diagonals) {
  int most = 0;
  for (int h = 0; h < 9; ++h) {
    int g = 0, r = 0, c = 0;
    for (int i = 0; i < 81; ++i) {
      // Bit 0 of given marks a clue; higher bits are ignored here.
      const int clue = p.cells[i].given & 1;
      if (p.cells[i].group == h) g += clue;
      if (i / 9 == h) r += clue;
      if (i % 9 == h) c += clue;
    }
    most = std::max({most, g, r, c});
  }
  if (with_diagonals) {
    int d = 0, a = 0;
    for (int k = 0; k < 9; ++k) {
      // Cell k*10 walks the main diagonal, and k*9+8-k walks the anti-diagonal from r0c8 to r8c0.
      d += p.cells[k * 10].given & 1;
      a += p.cells[k * 9 + 8 - k].given & 1;
    }
    most = std::max({most, d, a});
  }
  return most;
}

class TriesOverride : public ::testing::Test {
 protected:
  // The override is global state, so resetting it to 0 keeps later tests on the default try count.
  void TearDown() override { set_tries_override(0); }
};

// --- Target clue count. ---

struct DrawCase {
  // mode is passed straight to set_n_clues; allowed bounds every draw, and must_appear lists
  // counts that have to show up within 2000 draws.
  int difficulty, map, adj, mode;
  std::set<int> allowed;
  std::set<int> must_appear;
};
const DrawCase kDraws[] = {
    // Quickie on a square normal board: 34 or 35 only.
    {0, 0, 0, 2, {34, 35}, {34, 35}},
    // Non-monotone weights 13 27 33 39 34 over 19-23 never give 23.
    {6, 1, 0, 2, {19, 20, 21, 22}, {19, 20, 21, 22}},
    {3, 1, 1, 2, {27, 28, 29, 30}, {27, 28, 29, 30}},
    // Mode 0 on the harder levels always takes the maximum.
    {4, 0, 0, 0, {26}, {26}},
    {3, 0, 0, 0, {27, 28, 29, 30}, {27, 30}},
    // Mode 1 on the harder levels lifts the two smallest counts by two.
    {4, 0, 0, 1, {25, 26}, {25, 26}},
    {3, 0, 0, 1, {27, 28, 29, 30}, {27, 28}},
};

TEST(SetNClues, DrawsOnlyCountsTheWeightsAllow) {
  for (const DrawCase& c : kDraws) {
    PuzzlePtr p = solved(c.difficulty, c.map, c.adj);
    std::map<int, int> seen;
    for (int i = 0; i < 2000; ++i) {
      set_n_clues(*p, c.mode);
      ++seen[p->target_nclues];
    }
    for (const auto& [count, times] : seen)
      EXPECT_TRUE(c.allowed.count(count)) << "difficulty " << c.difficulty << " drew " << count;
    for (int count : c.must_appear) EXPECT_GT(seen[count], 0) << "difficulty " << c.difficulty << " never drew " << count;
  }
}

TEST(SetNClues, QuickieDrawsItsTwoCountsEvenly) {
  PuzzlePtr p = solved(0);
  int low = 0;
  // With p = 1/2 over 4000 draws, the standard deviation is sqrt(1000), about 31.6, so four
  // deviations are about 126. The tolerance of 130 covers that.
  const int draws = 4000;
  for (int i = 0; i < draws; ++i) {
    set_n_clues(*p, 2);
    low += p->target_nclues == 34;
  }
  // Probability 16/32 each; four standard deviations either side.
  EXPECT_NEAR(low, draws / 2, 130);
}

// --- Symmetry, initial clues and added clues. ---

TEST(BuildSymPool, ListsTheCellsThatLeadTheirPair) {
  PuzzlePtr p = solved(0);
  p->symmetry = 0;
  build_sym_pool(*p);
  // Under the column mirror, the pair leaders are columns 0-3 of each row: 9 x 4 = 36 cells,
  // listed row by row. The centre column has no partner and is left out.
  ASSERT_EQ(p->sym_pool_count, 36);
  for (int i = 0; i < 36; ++i) EXPECT_EQ(p->sym_pool[i], (i / 4) * 9 + i % 4);
  p->symmetry = 1;
  build_sym_pool(*p);
  ASSERT_EQ(p->sym_pool_count, 40);
  // Under the half-turn, cells 0-39 lead their pairs (cell i with 80-i), and the centre cell 40 is
  // left out.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(p->sym_pool[i], i);
}

struct InitialCase {
  int symmetry, target, count, adj;
};
// Fields are symmetry, target, count and adj. For {0, 27, 41, 0}: 41/2 = 20 pair picks give 40
// clues, plus one on the axis because 27 is odd, for 41. For {1, 24, 24, 1}: 12 picks give 24
// clues with no centre clue.
const InitialCase kInitial[] = {
    {0, 27, 41, 0}, {0, 26, 40, 0}, {1, 27, 41, 0}, {1, 24, 24, 1}, {1, 25, 25, 0},
    {0, 21, 21, 1}, {2, 27, 40, 0}, {2, 23, 23, 1},
};

TEST(SetInitialClues, SymmetricClueSetsWithoutLongRuns) {
  for (const InitialCase& c : kInitial) {
    PuzzlePtr p = solved(2, 0, c.adj);
    p->symmetry = c.symmetry;
    p->target_nclues = c.target;
    if (c.symmetry != 2) build_sym_pool(*p);
    for (int round = 0; round < 40; ++round) {
      set_initial_clues(*p, c.count);
      const std::string where = "symmetry " + std::to_string(c.symmetry) + " count " + std::to_string(c.count);
      // An odd target puts one clue on the symmetry axis: the centre cell under the half-turn, or
      // one centre-column cell under the mirror.
      const bool odd_centre = c.symmetry != 2 && (c.target & 1);
      const int expected = c.symmetry == 2 ? c.count : (c.count / 2) * 2 + (odd_centre ? 1 : 0);
      ASSERT_EQ(p->count_mask(), expected) << where;
      EXPECT_EQ(p->n_initial_picks, c.symmetry == 2 ? c.count : c.count / 2) << where;
      // No house may hold more than seven clues; eight would be a long run.
      EXPECT_LE(most_clues_in_a_house(*p, c.adj == 1), 7) << where;
      // next_clue points just past the initial picks. The rest of the list is kept for clues added
      // later.
      EXPECT_EQ(p->next_clue, p->clue_list + p->n_initial_picks) << where;
      EXPECT_EQ(p->clue_list_start, p->clue_list) << where;
      // The list holds each pool cell once; the first picks are the clues.
      std::set<int> listed;
      for (int i = 0; i < clue_list_length(*p); ++i) {
        const int cell = p->index_of(p->clue_list[i]);
        listed.insert(cell);
        EXPECT_EQ(p->cells[cell].given & 1, i < p->n_initial_picks ? 1 : 0) << where;
        // Only pair leaders are listed; each listed cell must lie before its partner.
        if (c.symmetry != 2) EXPECT_LT(cell, partner(c.symmetry, cell)) << where;
      }
      EXPECT_EQ(static_cast<int>(listed.size()), clue_list_length(*p)) << where;
      for (int i = 0; i < 81; ++i) {
        const PUZZLE_CELL& cell = p->cells[i];
        if (c.symmetry != 2) EXPECT_EQ(cell.given, p->cells[partner(c.symmetry, i)].given) << where;
        // Clue cells keep only their answer bit as candidates, while every other cell holds all
        // nine candidates.
        EXPECT_EQ(cell.elim_bits, cell.given ? static_cast<uint32_t>(cell.answer) : kAllCandidates) << where;
      }
      if (c.symmetry == 1) EXPECT_EQ(p->cells[40].given, odd_centre ? 1 : 0) << where;
      if (c.symmetry == 0) {
        int centre_column = 0;
        for (int r = 0; r < 9; ++r) centre_column += p->cells[r * 9 + 4].given;
        EXPECT_EQ(centre_column, odd_centre ? 1 : 0) << where;
      }
    }
  }
}

TEST(LongRunOfClues, EightCluesInAHouse) {
  PuzzlePtr normal = solved(0, 0, 0);
  PuzzlePtr x = solved(0, 0, 1);
  for (Puzzle* p : {normal.get(), x.get()}) {
    for (PUZZLE_CELL& c : p->cells) c.given = 0;
    // Seven clues in row 3 (cells 27-33) are allowed, and an eighth makes a long run.
    for (int k = 0; k < 7; ++k) p->cells[9 * 3 + k].given = 1;
    EXPECT_FALSE(long_run_of_clues(*p));
    p->cells[9 * 3 + 7].given = 1;
    EXPECT_TRUE(long_run_of_clues(*p));
    for (PUZZLE_CELL& c : p->cells) c.given = 0;
    // Eight clues on the main diagonal count as a run only on an X board, where the diagonal is a
    // house.
    for (int k = 0; k < 8; ++k) p->cells[k * 10].given = 1;
    EXPECT_EQ(long_run_of_clues(*p), p->is_x());
  }
}

TEST(AddAClueOrTwo, AddsTheNextListedCellAndItsPartner) {
  PuzzlePtr p = solved(2);
  p->symmetry = 1;
  p->target_nclues = 28;
  build_sym_pool(*p);
  // Forty initial clues come from 20 picks, and the even target adds no centre clue. One addition
  // therefore moves next_clue to entry 21 and brings the count to 42.
  set_initial_clues(*p, 40);
  PUZZLE_CELL* next = *p->next_clue;
  const int cell = p->index_of(next);
  add_a_clue_or_two(*p);
  EXPECT_EQ(p->next_clue, p->clue_list + 21);
  EXPECT_EQ(p->cells[cell].given, 1);
  EXPECT_EQ(p->cells[partner(1, cell)].given, 1);
  EXPECT_EQ(p->cells[partner(1, cell)].elim_bits, static_cast<uint32_t>(p->cells[partner(1, cell)].answer));
  EXPECT_EQ(p->count_mask(), 42);
}

// --- Making a try solvable. ---

TEST(MakeSolvablePuzzle, EasyTechniquesAddCluesUntilSolvedWithinTheList) {
  // Each symmetry is run ten times, alternating between normal and X boards.
  for (int symmetry = 0; symmetry < 3; ++symmetry) {
    for (int round = 0; round < 10; ++round) {
      PuzzlePtr p = solved(2, 0, round % 2);
      p->symmetry = symmetry;
      set_n_clues(*p, 2);
      if (symmetry != 2) build_sym_pool(*p);
      make_solvable_puzzle(*p);
      EXPECT_EQ(p->stats[STAT_UNSOLVED], 0) << symmetry;
      EXPECT_LE(p->next_clue, p->clue_list + clue_list_length(*p));
      EXPECT_GE(p->count_mask(), 40);
    }
  }
}

TEST(MakeSolvablePuzzle, HardTechniquesTakeTheTargetAsDrawn) {
  PuzzlePtr p = solved(4);
  p->symmetry = 1;
  build_sym_pool(*p);
  for (int round = 0; round < 10; ++round) {
    set_n_clues(*p, 2);
    make_solvable_puzzle(*p);
    // At difficulty 4 the try ends holding exactly the drawn target, and the solve's clue count
    // agrees with it.
    EXPECT_EQ(p->count_mask(), p->target_nclues);
    EXPECT_EQ(p->stats[STAT_CLUE_COUNT], p->target_nclues);
  }
}

// Every solve ends unsolved once a cancel has arrived, so the clue-adding
// loop must end on the cancel rather than walk on past the list.
TEST(MakeSolvablePuzzle, CancelEndsClueAddition) {
  for (int difficulty : {0, 2, 5}) {
    for (int symmetry = 0; symmetry < 3; ++symmetry) {
      PuzzlePtr p = solved(difficulty);
      p->symmetry = symmetry;
      set_n_clues(*p, 2);
      if (symmetry != 2) build_sym_pool(*p);
      p->set_cancel_flag(1);
      make_solvable_puzzle(*p);
      EXPECT_EQ(p->stats[STAT_UNSOLVED], 1);
      // next_clue still sits at the initial picks, so no clue was added after the cancel.
      EXPECT_EQ(p->next_clue, p->clue_list + p->n_initial_picks) << difficulty << " " << symmetry;
    }
  }
}

// --- Rating. ---

struct RateCase {
  int difficulty, map, adj;
  std::map<int, int> counters;  // stats index -> value; 29 is the clue count
  int want;
};
// Example for the first case: 6 x 100000 = 600000, then 2 hidden singles x -1 = -2, 1 intersection
// x -10 = -10, and 3 subsets x -10 = -30, giving 599958.
const RateCase kRatings[] = {
    // Row 0: 6 x 100000, hidden singles -1, intersections -10, subsets -10.
    {0, 0, 0, {{29, 34}, {1, 2}, {2, 1}, {3, 3}}, 599958},
    // Above the level's maximum (38) the rating is 0.
    {0, 0, 0, {{29, 39}, {0, 5}}, 0},
    // Row 1: a finned fish weighs against.
    {2, 0, 0, {{29, 30}, {1, 4}, {18, 2}}, 895004},
    // Row 2; brute force (27) carries no weight.
    {6, 0, 0, {{29, 25}, {4, 1}, {7, 2}, {27, 5}}, 1514000},
    // Row 5 with the ALS variants (last weighted counter 23).
    {8, 1, 1, {{29, 16}, {5, 1}, {21, 1}, {23, 2}}, 24 * 90000 + 310000 + 620000},
    // Row 7 with a negative total.
    {8, 1, 0, {{29, 23}, {18, 100}}, 17 * 90000 - 3000000},
};

TEST(RatePuzzle, WeighsCluesAndCountersByTheLevelsRow) {
  for (const RateCase& c : kRatings) {
    PuzzlePtr p = solved(c.difficulty, c.map, c.adj);
    int32_t counters[STAT_COUNT] = {};
    for (const auto& [index, value] : c.counters) counters[index] = value;
    // rate_puzzle reads the clue count from counter 29 and weighs the other counters by the row
    // that belongs to the handle's difficulty, map and adjacency.
    EXPECT_EQ(rate_puzzle(*p, counters), c.want) << "difficulty " << c.difficulty;
  }
}

TEST(RemoveCluesReturningRating, PassPastItsTimeLimitRatesZero) {
  PuzzlePtr p = solved(2);
  p->symmetry = 2;
  set_n_clues(*p, 2);
  make_solvable_puzzle(*p);
  ASSERT_GT(p->count_mask(), p->target_nclues);
  // A deadline already in the past ends the pass at once with a rating of 0.
  EXPECT_EQ(remove_clues_returning_rating(*p, kivara::wall_seconds() - 1, 1), 0);
}

TEST(RemoveCluesReturningRating, KeepsTheBestSolvableState) {
  int rated = 0;
  for (int round = 0; round < 30; ++round) {
    const int symmetry = round % 3;
    PuzzlePtr p = solved(3);
    p->symmetry = symmetry;
    set_n_clues(*p, 2);
    if (symmetry != 2) build_sym_pool(*p);
    make_solvable_puzzle(*p);
    const int before = p->count_mask();
    const int r = remove_clues_returning_rating(*p, kivara::wall_seconds() + 600, 2);
    // A rating of 0 means this try produced nothing to check, so it is skipped.
    if (r == 0) continue;
    ++rated;
    const int clues = p->count_mask();
    EXPECT_LT(clues, before);
    EXPECT_GE(clues, p->target_nclues);
    EXPECT_EQ(p->stats[STAT_CLUE_COUNT], clues);
    EXPECT_EQ(p->stats[STAT_UNSOLVED], 0);
    EXPECT_EQ(r, rate_puzzle(*p, p->stats));
    // The kept counters are those of a fresh solve of the kept clues.
    int32_t kept[STAT_COUNT];
    std::copy(std::begin(p->stats), std::end(p->stats), kept);
    // apply_mask resets the cells to the kept clues, so the fresh solve below starts from those
    // clues alone.
    p->apply_mask();
    solve(*p, METHOD_HIDDEN_SINGLE);
    EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), std::begin(p->stats)));
  }
  EXPECT_GT(rated, 0);
}

// --- The try loop and its diagnostic lines. ---

TEST_F(TriesOverride, SuccessLineNamesTheBestTry) {
  set_tries_override(1);
  for (int attempt = 0; attempt < 20; ++attempt) {
    PuzzlePtr p = solved(0);
    testing::internal::CaptureStderr();
    const int result = construct_puzzle(*p, 1, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Tries that fail are retried on a new handle; only a successful try is checked, and its
    // result equals the target clue count.
    if (result < 1) continue;
    EXPECT_EQ(result, p->target_nclues);
    char want[128];
    std::snprintf(want, sizeof want, "make_puzzle: itries=1/1 rating=%d nclues=%d x_wing=%d\n",
                  rate_puzzle(*p, p->stats), p->count_mask(), p->stats[METHOD_X_WING]);
    EXPECT_EQ(err, want);
    // The neighbour table is released by the end of the try loop.
    EXPECT_EQ(p->are_neighbors, nullptr);
    // Only the clue bit of given may remain set once the loop ends.
    for (const PUZZLE_CELL& c : p->cells) EXPECT_EQ(c.given & ~1, 0);
    return;
  }
  FAIL() << "no quickie try succeeded in 20 attempts";
}

// With subsets as the technique, a random set of 23-26 clues is almost never
// solved, so a single try fails and the failure is described.
TEST_F(TriesOverride, FailureLinesDescribeTheTries) {
  set_tries_override(1);
  for (int attempt = 0; attempt < 20; ++attempt) {
    PuzzlePtr p = solved(4);
    testing::internal::CaptureStderr();
    const int result = construct_puzzle(*p, 1, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the -3 outcome is checked; any other outcome leads to another attempt.
    if (result != -3) continue;
    const int clues = p->count_mask();
    // Whether a technique was accepted decides which of the wrong_technique and no_removable
    // counts in the line is 1.
    const bool accepted = uses_accepted_technique(*p, p->stats);
    char want[512];
    std::snprintf(want, sizeof want,
                  "make_puzzle FAILED -3: itries=1/1 timeout=no technique=3 difficulty=4 too_many_clues={ } "
                  "wrong_technique=%d no_removable=%d min_clues=%d max_allowed=26\n"
                  "  technique_totals: by_mult=%d dbl_restr=%d x_wing=%d x_chain=%d xy_chain=%d als=%d\n",
                  accepted ? 0 : 1, accepted ? 1 : 0, clues, p->stats[3], p->stats[4], p->stats[7], p->stats[10],
                  p->stats[11], p->stats[5]);
    EXPECT_EQ(err, want);
    EXPECT_EQ(clues, p->target_nclues);
    return;
  }
  FAIL() << "every moderately hard try succeeded";
}

TEST_F(TriesOverride, CancelBeforeTheLoopEndsItQuietly) {
  set_tries_override(3);
  PuzzlePtr p = solved(2);
  p->set_cancel_flag(1);
  testing::internal::CaptureStderr();
  // A cancel before the first try gives -4 and prints nothing.
  EXPECT_EQ(construct_puzzle(*p, 2, 0), -4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(p->are_neighbors, nullptr);
}

TEST(ConstructPuzzle, MapTypeMustMatchTheHandle) {
  // The threadsafe style re-runs the test binary for the death test, which suits a process with
  // threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The third argument, 1, disagrees with the handle's mapType of 0 set by solved(0), so the
  // assertion on that pair must fire.
  EXPECT_DEATH(
      {
        PuzzlePtr p = solved(0);
        construct_puzzle(*p, 2, 1);
      },
      "map_type == mapType");
}

}  // namespace
