// A soundness harness for the solving techniques: a corpus of unique puzzles
// made on the spot (random grid, clues removed one by one in random order
// while the brute force still finds exactly one completion) on square and
// irregular boards, normal and X, and checks that a ladder level, or one
// technique called step by step, never removes a cell's solution digit.
//
// Candidates only ever shrink while solving, so a cell that still holds its
// solution digit at the end never lost it on the way, and a cell reduced to
// one candidate then holds the solution digit.
#pragma once

#include <cstdint>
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
// A second irregular map (besides kIrregularGroups) and a grid valid on it
// with both diagonals.
extern const Grid kIrregularGroupsB;
extern const Grid kIrregularXSolutionB;

struct PuzzleDeleter {
  void operator()(Puzzle* p) const;
};
using PuzzlePtr = std::unique_ptr<Puzzle, PuzzleDeleter>;

// A set-up puzzle on the board, with its neighbour table and overlap maps,
// and nothing filled in.
PuzzlePtr make_board(const Grid& groups, bool x_board);
// A puzzle ready to solve: answers are the solution's candidate bits, the
// clues (non-zero entries) are marked given, and apply_mask has run.
PuzzlePtr make_puzzle(const Grid& groups, bool x_board, const Grid& solution, const Grid& clues);
// The candidate state the brute force expects: clues' digits eliminated from
// their peers (elimination run to its fixed point).
void eliminate_clue_digits(Puzzle& p);

// A random complete grid from the engine's construct_solution (attempts
// under a short deadline, retried until one succeeds).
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
// `per_board` puzzles on each board kind (a quarter as many on irregular X
// boards), reproducible from `seed`.
std::vector<CorpusPuzzle> make_corpus(int per_board, std::uint64_t seed);
// One corpus per process (made on first use), shared by the tests of a file.
const std::vector<CorpusPuzzle>& shared_corpus();

// Empty when every cell still holds its solution digit; else a description
// of the first cell that lost it.
std::string first_unsound_cell(const Puzzle& p, const Grid& solution);

struct SoundnessResult {
  int puzzles = 0;
  int solved = 0;  // puzzles the level solved completely
  int steps = 0;   // steps taken by the code under test
  std::string failure;  // empty when sound
};

// Runs solve(level) on each puzzle and checks the final candidates.
SoundnessResult check_ladder_level(const std::vector<CorpusPuzzle>& corpus, int level);
// Drives the ladder by hand: exhausts the predecessor of `code`, then calls
// simplify(code), checking after every single step of that technique.
SoundnessResult check_simplify_code(const std::vector<CorpusPuzzle>& corpus, int code);

}  // namespace kivara::test
