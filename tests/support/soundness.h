// The soundness harness of the solving techniques: a corpus of unique puzzles
// made on the spot (random grid, clues removed one by one in random order
// while an independent counter, not the engine under test, still finds
// exactly one completion) on square and irregular boards, normal and X, and
// checks that a ladder level, or one technique called step by step, never
// removes a cell's solution digit and leaves no chain mark behind.
//
// Candidates only ever shrink while solving, so a cell that still holds its
// solution digit at the end never lost it on the way, and a cell reduced to
// one candidate then holds the solution digit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/puzzle.h"
#include "tests/support/test_support.h"

namespace kivara::test {

struct Board {
  const char* name;
  Grid groups;
  bool irregular;
  bool x;
};

// Square normal, square X, and each irregular map normal and X.
const std::vector<Board>& board_kinds();
// Irregular boards whose regions are the rows, or the columns, normal and X:
// Latin squares, where every region is also a line.
const std::vector<Board>& line_region_boards();
Grid row_regions();
Grid column_regions();
// A second irregular map (besides kIrregularGroups) and a grid valid on it
// with both diagonals.
extern const Grid kIrregularGroupsB;
extern const Grid kIrregularXSolutionB;

using PuzzlePtr = std::unique_ptr<Puzzle>;

// A set-up puzzle on the board, with its neighbour table and overlap maps,
// and nothing filled in.
PuzzlePtr make_board(const Grid& groups, bool x_board);
// A puzzle ready to solve: answers are the solution's candidate bits, the
// clues (non-zero entries) are marked given, and apply_mask has run.
PuzzlePtr make_puzzle(const Grid& groups, bool x_board, const Grid& solution, const Grid& clues);
// The candidate state the brute force expects: clues' digits eliminated from
// their peers (elimination run to its fixed point).
void eliminate_clue_digits(Puzzle& p);

// A random complete grid from the engine's construct_solution.
Grid random_solution(const Grid& groups, bool x_board);
// Completions of a clue grid, counted up to `limit` by a search of its own
// (independent of the engine); 0 when clues clash.
int count_solutions(const Grid& groups, bool x_board, const Grid& clues, int limit);
bool has_unique_solution(const Grid& groups, bool x_board, const Grid& clues);

struct CorpusPuzzle {
  const Board* board;
  Grid solution;
  Grid clues;
};

// A minimal unique puzzle: every clue was tried for removal in random order
// and stayed out while the puzzle kept exactly one completion.
CorpusPuzzle make_unique_puzzle(const Board& board);
// `per_board` puzzles on each board kind, `per_irregular_x` on the irregular
// X boards (their minimal puzzles are the slowest to make), reproducible
// from `seed`.
std::vector<CorpusPuzzle> make_corpus(int per_board, std::uint64_t seed, int per_irregular_x);
// One corpus per process (made on first use), shared by the tests of a file:
// 24 puzzles per board kind, 6 on irregular X boards.
const std::vector<CorpusPuzzle>& shared_corpus();
// The corpus of the technique tests, made once per process: five puzzles on
// every board kind.
const std::vector<CorpusPuzzle>& technique_corpus();
// Six puzzles on each board whose regions are lines, made once per process.
const std::vector<CorpusPuzzle>& line_region_corpus();

// Empty when every cell still holds its solution digit; else a description
// of the first cell that lost it.
std::string first_unsound_cell(const Puzzle& p, const Grid& solution);

// Empty when no cell carries a chain mark (user_answer); else the first one.
std::string first_chain_mark(const Puzzle& p);

struct SoundnessResult {
  int puzzles = 0;
  int solved = 0;  // puzzles solved completely
  int steps = 0;   // steps of the code under test that removed a candidate
  std::string failure;  // empty when sound
};

// Runs solve(level) on each puzzle and checks the final candidates and marks.
SoundnessResult check_ladder_level(const std::vector<CorpusPuzzle>& corpus, int level);
// Drives the ladder by hand: exhausts `stuck_level`, then takes one `step`,
// again and again until the step finds nothing or the puzzle is solved,
// checking the state after the easier levels and after every single step.
SoundnessResult check_technique_steps(const std::vector<CorpusPuzzle>& corpus, int stuck_level,
                                      const std::function<bool(Puzzle&)>& step);
// The same with simplify(code) as the step, from the level `stuck_level`
// (the ladder predecessor of `code` when -1).
SoundnessResult check_simplify_code(const std::vector<CorpusPuzzle>& corpus, int code, int stuck_level = -1);

// --- Hand-made positions. ---
// A candidate state on a square board: every cell holds `filler`, and the
// cells marked in `layout` (nine rows of nine characters, '.' for none) also
// hold the digit written there.
PuzzlePtr layout_position(const char* const layout[9], unsigned filler, bool x_board = false);
// The digits each cell lost between two candidate states, as "r0c8-3 ...".
std::string removed_candidates(const PuzzleBytes& before, const Puzzle& after);
PuzzleBytes snapshot(const Puzzle& p);

}  // namespace kivara::test
