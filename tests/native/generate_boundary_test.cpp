#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/brute_force.h"
#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "engine/puzzle_making.h"
#include "engine/util/clock.h"
#include "engine/util/random.h"
#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

struct GeneratedBoard {
  int map, adj;
};
const GeneratedBoard kBoards[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

std::string board_name(const GeneratedBoard& b, int level) {
  return "map " + std::to_string(b.map) + " adj " + std::to_string(b.adj) + " level " + std::to_string(level);
}

// A scratch puzzle holding only the clues of a generated handle, answers as
// candidate bits and masks fresh, ready for the brute force or the ladder.
struct FreshState {
  Puzzle* p;
  explicit FreshState(const Puzzle& made) : p(sudoku_new()) {
    Matrix<int, 9> groups;
    for (int i = 0; i < 81; ++i) groups.at(i) = made.cells[i].group;
    p->mapType = made.mapType;
    p->adjacency_type = made.adjacency_type;
    p->difficulty = made.difficulty;
    p->setup(groups);
    for (int i = 0; i < 81; ++i) {
      p->cells[i].answer = static_cast<int32_t>(bit(made.cells[i].answer));
      p->cells[i].given = made.cells[i].given & 1;
    }
    p->define_are_neighbors_array();
    p->define_overlap_maps();
    p->apply_mask();
  }
  ~FreshState() { sudoku_free(p); }
};

void expect_symmetric(const Puzzle& made, const std::string& where) {
  if (made.symmetry == 2) return;
  for (int i = 0; i < 81; ++i) {
    const int r = i / 9;
    const int c = i % 9;
    const int partner = made.symmetry == 0 ? r * 9 + 8 - c : (8 - r) * 9 + 8 - c;
    EXPECT_EQ(made.cells[i].given, made.cells[partner].given) << where << " cell " << i;
  }
}

// The byte image loads into a fresh handle and plays through to the solved state.
void expect_plays_through(SudokuHandle made, const GeneratedBoard& b, const std::string& where) {
  std::vector<uint8_t> image(sudoku_puzzle_byte_size());
  sudoku_get_puzzle_bytes(made, image.data());
  SudokuHandle h = sudoku_new();
  sudoku_set_puzzle_bytes(h, image.data());
  sudoku_setup_loaded(h, b.map, b.adj);
  int32_t counts[10];
  EXPECT_EQ(sudoku_get_state(h, counts), 0) << where;
  for (int i = 0; i < 81; ++i) {
    _SudokuCellNative c{};
    sudoku_get_cell(h, i, &c);
    if (!c.given) sudoku_set_user_answer(h, i, c.answer, 0, 1);
  }
  EXPECT_EQ(sudoku_get_state(h, counts), 1) << where;
  EXPECT_EQ(sudoku_distance(h), 0) << where;
  sudoku_free(h);
}

// The easy levels run their whole try loops here; the hard ones are
// measured by the generation benchmark. The draws are seeded, so the shipped
// maps the irregular boards get, and the time their grids take, are the same
// on every run.
TEST(GenerateBoundary, EasyLevelsOnEveryBoardMakeUniqueLadderSolvablePuzzles) {
  kivara::seed_random_for_tests(20251216);
  for (const GeneratedBoard& b : kBoards) {
    for (int level = 0; level <= 3; ++level) {
      const std::string where = board_name(b, level);
      SudokuHandle h = sudoku_new();
      ASSERT_EQ(sudoku_generate(h, b.map, b.adj, level, 1), 1) << where;
      const Puzzle& made = *h;
      EXPECT_EQ(made.mapType, b.map);
      EXPECT_EQ(made.adjacency_type, b.adj);
      EXPECT_EQ(made.difficulty, level);
      EXPECT_EQ(made.are_neighbors != nullptr, true) << where;
      Grid solution{};
      Grid groups{};
      int clues = 0;
      for (int i = 0; i < 81; ++i) {
        const PUZZLE_CELL& c = made.cells[i];
        solution[i] = c.answer;
        groups[i] = c.group;
        ASSERT_TRUE(c.given == 0 || c.given == 1) << where;
        EXPECT_EQ(c.elim_bits, c.given ? bit(c.answer) : 0u) << where;
        EXPECT_EQ(c.user_answer, 0);
        clues += c.given;
      }
      EXPECT_TRUE(is_valid_solution(solution, groups, b.adj == 1)) << where;
      const auto& option = current_option(made);
      EXPECT_GE(clues, option.min_clues) << where;
      EXPECT_LE(clues, option.max_clues) << where;
      expect_symmetric(made, where);

      // The search takes the clues' digits out of their peers' masks first.
      FreshState unique(made);
      for (PUZZLE_CELL& c : unique.p->cells)
        if (c.given) unique.p->simplify_by_elimination_using_cell(&c);
      EXPECT_TRUE(solve_by_brute_force(*unique.p, nullptr, 0)) << where;
      FreshState ladder(made);
      solve(*ladder.p, option.technique);
      EXPECT_EQ(ladder.p->stats[STAT_UNSOLVED], 0) << where;
      EXPECT_TRUE(uses_accepted_technique(*ladder.p, ladder.p->stats)) << where;

      expect_plays_through(h, b, where);
      sudoku_free(h);
    }
  }
}

TEST(GenerateBoundary, CancelBeforeGenerationIsClearedAndHasNoEffect) {
  SudokuHandle h = sudoku_new();
  sudoku_cancel(h);
  EXPECT_TRUE(h->cancelled());
  EXPECT_TRUE(h->stopped());
  EXPECT_EQ(sudoku_generate(h, 0, 0, 0, 1), 1);
  EXPECT_FALSE(h->cancelled());
  EXPECT_FALSE(h->stopped());
  sudoku_free(h);
}

TEST(GenerateBoundary, DifficultyOutOfRangeIsMadeAsEasy) {
  SudokuHandle h = sudoku_new();
  EXPECT_EQ(sudoku_generate(h, 0, 0, 12, 1), 1);
  EXPECT_EQ(h->difficulty, 1);
  sudoku_free(h);
}

// A level whose technique a random clue set almost never satisfies fails
// within one try; the failure is reported after the try loop's own lines.
TEST(GenerateBoundary, FailedClueRemovalReportsAndReturnsZero) {
  set_tries_override(1);
  SudokuHandle h = sudoku_new();
  std::string err;
  int result = 1;
  for (int attempt = 0; attempt < 20 && result == 1; ++attempt) {
    testing::internal::CaptureStderr();
    result = sudoku_generate(h, 0, 0, 4, 1);
    err = testing::internal::GetCapturedStderr();
  }
  set_tries_override(0);
  ASSERT_EQ(result, 0);
  EXPECT_NE(err.find("make_puzzle FAILED -3: itries=1/1 "), std::string::npos) << err;
  const std::string last = "sudoku_generate: construct_puzzle failed\n";
  ASSERT_GE(err.size(), last.size());
  EXPECT_EQ(err.substr(err.size() - last.size()), last);
  sudoku_free(h);
}

// Without a deadline; seeded, so the build on each board is the same bounded search on every run.
TEST(GenerateBoundary, SolutionGridOnEveryBoard) {
  kivara::seed_random_for_tests(20251217);
  for (const GeneratedBoard& b : kBoards) {
    SudokuHandle h = sudoku_new();
    sudoku_set_deadline_ms(h, 0);
    ASSERT_EQ(sudoku_generate_solution(h, b.map, b.adj), 1) << board_name(b, 1);
    EXPECT_EQ(h->difficulty, 1);
    Grid solution{};
    Grid groups{};
    for (int i = 0; i < 81; ++i) {
      solution[i] = h->cells[i].answer;
      groups[i] = h->cells[i].group;
      EXPECT_EQ(h->cells[i].given, 0);
      EXPECT_EQ(h->cells[i].elim_bits, 0u);
    }
    EXPECT_TRUE(is_valid_solution(solution, groups, b.adj == 1)) << board_name(b, 1);
    sudoku_free(h);
  }
}

TEST(GenerateBoundary, DeadlineIsSetFromTheSteadyClockAndClearedByZeroOrLess) {
  SudokuHandle h = sudoku_new();
  const int64_t before = kivara::steady_ms();
  sudoku_set_deadline_ms(h, 5000);
  EXPECT_GE(h->deadline_ms, before + 5000);
  EXPECT_LE(h->deadline_ms, kivara::steady_ms() + 5000);
  sudoku_set_deadline_ms(h, -3);
  EXPECT_EQ(h->deadline_ms, 0);
  sudoku_set_deadline_ms(h, 5000);
  sudoku_set_deadline_ms(h, 0);
  EXPECT_EQ(h->deadline_ms, 0);
  sudoku_free(h);
}

}  // namespace
