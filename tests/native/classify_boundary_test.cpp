// ctest-labels: tsan
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "native/classifier.h"
#include "native/sudoku.h"
#include "tests/support/soundness.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

// One empty cell in each row, column and box of kSquareSolution: nine naked
// singles with 72 clues.
const int kSinglesCells[9] = {0, 12, 24, 28, 40, 52, 56, 68, 80};

// Copies kSquareSolution and blanks the nine cells of kSinglesCells, leaving 81 − 9 = 72 clues;
// GoldenRecord relies on that count and on every blank being forced by its own row, column and
// box.
Grid naked_singles_puzzle() {
  Grid g = kSquareSolution;
  for (int c : kSinglesCells) g[c] = 0;
  return g;
}

// r0c3 r0c4 r3c3 r3c4 of kSquareSolution empty: two solutions.
Grid two_solution_grid() {
  // A cell's index is row × 9 + column, so 3 and 4 are r0c3 and r0c4, and 30 and 31 are r3c3 and
  // r3c4; the tests expect has_solution 1 and unique 0 for this grid.
  Grid g = kSquareSolution;
  for (int c : {3, 4, 30, 31}) g[c] = 0;
  return g;
}

// Grades the clues through the entry and returns the record; the check on the return value is
// non-fatal, so a failed call still hands back the record for the caller's checks to reject.
_SudokuClassifyResultNative classify(const Grid& clues, const Grid& groups, int map, int adj) {
  _SudokuClassifyResultNative r;
  // A non-zero byte pattern goes in first, so a field the classifier never writes keeps that
  // pattern instead of zeros that could pass as a real verdict.
  std::memset(&r, 0x5a, sizeof(r));
  EXPECT_EQ(sudoku_classify_clues(clues.data(), groups.data(), map, adj, &r), 1);
  return r;
}

// Compares raw bytes, so two records count as equal only if every byte matches, including padding
// and the unused tails of the text arrays.
bool same_record(const _SudokuClassifyResultNative& a, const _SudokuClassifyResultNative& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The text fields are compared over their whole array sizes; the local arrays are zero-padded by
// their initialisers, so the bytes after each terminator must also have been overwritten with
// zeros.
TEST(ClassifyClues, GoldenRecord) {
  const Grid clues = naked_singles_puzzle();
  const _SudokuClassifyResultNative r = classify(clues, square_groups(), 0, 0);
  EXPECT_EQ(r.level_code, 0);
  EXPECT_EQ(r.hardest_level, 0);
  EXPECT_EQ(r.has_solution, 1);
  EXPECT_EQ(r.unique, 1);
  EXPECT_EQ(r.solved, 1);
  EXPECT_EQ(r.clue_count, 72);
  const char name[16] = "quickie";
  EXPECT_EQ(std::memcmp(r.level_name, name, sizeof(name)), 0);
  const char description[64] = "Quickie \xE2\x80\x94 Naked Singles only";
  EXPECT_EQ(std::memcmp(r.description, description, sizeof(description)), 0);
  // Given cells must carry flag 1 and technique code -2, open cells flag 0 and code 0, and digits
  // must hold the full solution for both kinds.
  for (int i = 0; i < 81; ++i) {
    const bool open = clues[i] == 0;
    EXPECT_EQ(r.given_flags[i], open ? 0 : 1) << i;
    EXPECT_EQ(r.technique_codes[i], open ? 0 : -2) << i;
    EXPECT_EQ(r.digits[i], kSquareSolution[i]) << i;
  }
}

// One expected verdict per puzzle: level code and the has_solution, unique and solved flags.
struct RecordCase {
  const char* name;
  Grid clues;
  int level_code, has_solution, unique, solved;
};

TEST(ClassifyClues, VerdictsAndTerminatedTexts) {
  Grid contradictory{};
  // Indices 0 and 5 both lie in row 0, so two 7s there let no grid complete the clues and
  // has_solution must be 0.
  contradictory[0] = contradictory[5] = 7;
  // The empty grid has many completions, so it counts as solvable but not unique and gets level
  // -1; the fully given grid is unique, solved and level 0.
  const RecordCase cases[] = {
      {"two solutions", two_solution_grid(), -1, 1, 0, 0},
      {"contradictory", contradictory, -1, 0, 0, 0},
      {"all given", kSquareSolution, 0, 1, 1, 1},
      {"empty", Grid{}, -1, 1, 0, 0},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    const _SudokuClassifyResultNative r = classify(c.clues, square_groups(), 0, 0);
    EXPECT_EQ(r.level_code, c.level_code);
    EXPECT_EQ(r.has_solution, c.has_solution);
    EXPECT_EQ(r.unique, c.unique);
    EXPECT_EQ(r.solved, c.solved);
    // Each text must have a terminator inside its array, which keeps the strlen below within
    // bounds even though the record started filled with non-zero bytes.
    EXPECT_NE(std::memchr(r.level_name, 0, sizeof(r.level_name)), nullptr);
    EXPECT_NE(std::memchr(r.description, 0, sizeof(r.description)), nullptr);
    EXPECT_GT(std::strlen(r.description), 0u);
  }
}

// Aliases share a code (moderate and medium 3, fiendish and expert 7, hell and ultimate 8,
// beyond_hell and bruteforce 9); "unsolvable", a capitalised name, the empty string and null all
// give -1, so matching is exact and case-sensitive.
TEST(ClassifyClues, LevelCodesWithAliases) {
  struct NameCode {
    const char* name;
    int code;
  };
  const NameCode table[] = {
      {"quickie", 0},  {"easy", 1},     {"moderately_easy", 2}, {"moderate", 3},    {"medium", 3},
      {"moderately_hard", 4}, {"hard", 5}, {"vicious", 6},      {"fiendish", 7},    {"expert", 7},
      {"hell", 8},     {"ultimate", 8}, {"beyond_hell", 9},     {"bruteforce", 9},  {"unsolvable", -1},
      {"Hard", -1},    {"", -1},
  };
  for (const NameCode& e : table) EXPECT_EQ(classify_level_code(e.name), e.code) << e.name;
  EXPECT_EQ(classify_level_code(nullptr), -1);
}

// Every entry returns 0 when any pointer argument is null; r and masks are never read here, so
// they are left uninitialised.
TEST(ClassifyBoundary, NullPointersGiveZero) {
  const Grid clues = naked_singles_puzzle();
  const Grid groups = square_groups();
  _SudokuClassifyResultNative r;
  int32_t masks[81];
  EXPECT_EQ(sudoku_classify_clues(nullptr, groups.data(), 0, 0, &r), 0);
  EXPECT_EQ(sudoku_classify_clues(clues.data(), nullptr, 0, 0, &r), 0);
  EXPECT_EQ(sudoku_classify_clues(clues.data(), groups.data(), 0, 0, nullptr), 0);
  EXPECT_EQ(sudoku_classify_handle(nullptr, 0, 0, &r), 0);
  EXPECT_EQ(sudoku_candidate_state_handle(nullptr, 0, 0, 1, masks), 0);
  SudokuHandle h = build_handle(clues, kSquareSolution, groups, false, false);
  EXPECT_EQ(sudoku_classify_handle(h, 0, 0, nullptr), 0);
  EXPECT_EQ(sudoku_candidate_state_handle(h, 0, 0, 1, nullptr), 0);
  sudoku_free(h);
}

// The handle's givens are graded; the player's answers (right or wrong, with
// auto-elimination changing the candidate marks) play no part.
TEST(ClassifyHandle, IgnoresPlayerAnswers) {
  const Grid clues = naked_singles_puzzle();
  SudokuHandle h = build_handle(clues, kSquareSolution, square_groups(), false, false);
  _SudokuClassifyResultNative before, after;
  ASSERT_EQ(sudoku_classify_handle(h, 0, 0, &before), 1);
  // The handle path and the clue path must produce byte-identical records for the same givens.
  EXPECT_TRUE(same_record(before, classify(clues, square_groups(), 0, 0)));
  sudoku_set_user_answer(h, kSinglesCells[0], kSquareSolution[kSinglesCells[0]], 0, 1);
  // `% 9 + 1` turns digit d into d + 1 and 9 into 1, so this answer always differs from the
  // solution, e.g. 4 becomes 5.
  sudoku_set_user_answer(h, kSinglesCells[1], kSquareSolution[kSinglesCells[1]] % 9 + 1, 0, 1);
  ASSERT_EQ(sudoku_classify_handle(h, 0, 0, &after), 1);
  EXPECT_TRUE(same_record(before, after));
  sudoku_free(h);
}

// A cancelled handle's classification declines and leaves the record
// alone; the grading of the same givens through the clues is unaffected.
TEST(ClassifyHandle, ACancelledHandleDeclines) {
  const Grid clues = two_solution_grid();
  SudokuHandle h = build_handle(clues, kSquareSolution, square_groups(), false, false);
  _SudokuClassifyResultNative r;
  // r is filled with a pattern and copied, so the byte comparison after the declined call shows
  // that no byte of it was written.
  std::memset(&r, 0x5a, sizeof(r));
  _SudokuClassifyResultNative untouched = r;
  sudoku_cancel(h);
  EXPECT_EQ(sudoku_classify_handle(h, 0, 0, &r), 0);
  EXPECT_TRUE(same_record(r, untouched));
  // The clue path takes no handle, so the cancel cannot reach it; the same givens still grade as
  // solvable.
  EXPECT_EQ(classify(clues, square_groups(), 0, 0).has_solution, 1);
  sudoku_free(h);
}

// A cancel ends the operation on the puzzle the handle held: once another
// puzzle is set up on the handle (built from clues, or loaded), it
// classifies again.
TEST(ClassifyHandle, ACancelEndsWithThePuzzleItWasFor) {
  // built is cancelled and then rebuilt from clues; loaded is cancelled before a puzzle image is
  // set on it and set up; both must then classify successfully.
  const Grid clues = two_solution_grid();
  _SudokuClassifyResultNative r;
  SudokuHandle built = build_handle(clues, kSquareSolution, square_groups(), false, false);
  sudoku_cancel(built);
  SudokuHandle loaded = sudoku_new();
  std::vector<uint8_t> bytes(sudoku_puzzle_byte_size());
  sudoku_get_puzzle_bytes(built, bytes.data());
  sudoku_cancel(loaded);
  sudoku_set_puzzle_bytes(loaded, bytes.data());
  sudoku_setup_loaded(loaded, 0, 0);
  const Grid groups = square_groups();
  int32_t c[81], s[81], g[81], colours[9] = {};
  // The build entry takes int32_t arrays, so the clues, solution and regions are copied into them;
  // colours stays all zero.
  for (int i = 0; i < 81; ++i) c[i] = clues[i], s[i] = kSquareSolution[i], g[i] = groups[i];
  ASSERT_EQ(sudoku_build_from_clues(built, 0, 0, 1, c, s, g, colours), 1);
  for (SudokuHandle h : {built, loaded}) {
    ASSERT_EQ(sudoku_classify_handle(h, 0, 0, &r), 1);
    EXPECT_EQ(r.has_solution, 1);
    sudoku_free(h);
  }
}

// Every fourth cell, 21 in all (indices 0, 4, …, 80), keeps its digit. A mask holds bit d for
// digit d, so each technique listed must leave the solution's bit set in every cell and reduce a
// given cell's mask to exactly its own bit.
TEST(CandidateStateHandle, MasksHoldTheSolution) {
  // A sparse irregular X puzzle: logic leaves several candidates open.
  Grid clues{};
  for (int i = 0; i < 81; i += 4) clues[i] = kIrregularXSolution[i];
  SudokuHandle h = build_handle(clues, kIrregularXSolution, kIrregularGroups, true, true);
  for (int technique : {0, 1, 3, 25, 26}) {
    int32_t masks[81];
    ASSERT_EQ(sudoku_candidate_state_handle(h, 1, 1, technique, masks), 1);
    for (int i = 0; i < 81; ++i) {
      EXPECT_NE(masks[i] & (1 << kIrregularXSolution[i]), 0) << "technique " << technique << " cell " << i;
      if (clues[i] != 0) EXPECT_EQ(masks[i], 1 << clues[i]) << i;
    }
  }
  sudoku_free(h);
}

// Threads each build handles and classify at once; every record equals the
// one made alone.
TEST(ClassifyBoundary, ConcurrentClassification) {
  // The expected records are made first on one thread. Each of the four threads then does two
  // rounds with k = (t + round) % 2, so thread 0 grades puzzle 0 then 1 and thread 1 grades 1 then
  // 0. Each thread writes only its own mismatches slot, which is read after the joins.
  const Grid puzzles[] = {naked_singles_puzzle(), two_solution_grid()};
  _SudokuClassifyResultNative expected[2];
  for (int k = 0; k < 2; ++k) expected[k] = classify(puzzles[k], square_groups(), 0, 0);

  constexpr int kThreads = 4;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        const int k = (t + round) % 2;
        SudokuHandle h = build_handle(puzzles[k], kSquareSolution, square_groups(), false, false);
        _SudokuClassifyResultNative a, b;
        // a and b start uninitialised, so matching the expected records also requires every byte
        // to have been written.
        sudoku_classify_handle(h, 0, 0, &a);
        sudoku_classify_clues(puzzles[k].data(), square_groups().data(), 0, 0, &b);
        if (!same_record(a, expected[k]) || !same_record(b, expected[k])) ++mismatches[t];
        sudoku_free(h);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace

namespace {

// Clues of a player's link that no grid completes, with regions that are the
// rows, or the columns (each region is also a line): the ladder reaches a
// position where some line holds a digit nowhere. The transposed clues go
// with the column regions.
const char kLinkClues[] =
    "32..457.875.....9...8...45......85..21.9..6.78.35..2196.1...97.5...8.13.4...9186.";

// Moves cell (r, c) to (c, r), e.g. index 1 (r0c1) to index 9 (r1c0), so the transposed clues line
// up with column_regions the way the originals line up with row_regions.
Grid transposed(const Grid& grid) {
  Grid t{};
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) t[c * 9 + r] = grid[r * 9 + c];
  return t;
}

TEST(ClassifyClues, RegionsThatAreLines) {
  const Grid clues = parse_grid(kLinkClues);
  struct LineMapCase {
    const char* name;
    Grid clues, groups;
    int map;
  };
  // The same regions are tried under both map codes; every case must give the unsolvable verdict
  // and name.
  const LineMapCase cases[] = {
      {"row regions, irregular", clues, row_regions(), 1},
      {"row regions, square", clues, row_regions(), 0},
      {"column regions, irregular", transposed(clues), column_regions(), 1},
      {"column regions, square", transposed(clues), column_regions(), 0},
  };
  for (const LineMapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const _SudokuClassifyResultNative r = classify(c.clues, c.groups, c.map, 0);
    EXPECT_EQ(r.level_code, -1);
    EXPECT_EQ(r.has_solution, 0);
    EXPECT_EQ(r.unique, 0);
    EXPECT_EQ(r.solved, 0);
    EXPECT_STREQ(r.level_name, "unsolvable");
  }
}

}  // namespace
