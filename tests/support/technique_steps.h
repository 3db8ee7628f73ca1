// Drives one solving technique at the positions where an easier ladder level
// is stuck, over a corpus of unique puzzles, and checks every single step:
// no cell loses its solution digit and no chain mark (user_answer) is left
// behind. Used by the technique tests and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/puzzle.h"
#include "engine/util/random.h"
#include "tests/support/soundness.h"

namespace kivara::test {

struct TechniqueSteps {
  int puzzles = 0;
  int steps = 0;         // steps that removed a candidate
  std::string failure;   // empty when every step was sound and left no mark
};

// Whether the clues have exactly one completion. The basic levels of the
// ladder narrow the candidates first so that the brute force stays small; a
// count that hits the node limit counts as not unique.
inline bool unique_after_basic_levels(const Board& board, const Grid& solution, const Grid& clues) {
  PuzzlePtr p = make_puzzle(board.groups, board.x, solution, clues);
  if (p->solve(METHOD_DOUBLE_RESTRICTION) == 0) return true;
  return p->solve_by_brute_force(nullptr, 20000);
}

// Minimal unique puzzles (every clue tried for removal in random order),
// `per_board` on each board kind, reproducible from `seed`.
inline std::vector<CorpusPuzzle> make_technique_corpus(int per_board, std::uint64_t seed) {
  kivara::seed_random_for_tests(seed);
  std::vector<CorpusPuzzle> corpus;
  for (const Board& board : board_kinds()) {
    for (int n = 0; n < per_board; ++n) {
      CorpusPuzzle puzzle{&board, random_solution(board.groups, board.x), {}};
      puzzle.clues = puzzle.solution;
      int order[81];
      for (int i = 0; i < 81; ++i) order[i] = i;
      for (int i = 80; i > 0; --i) std::swap(order[i], order[kivara::random_below(i + 1)]);
      for (int cell : order) {
        const int digit = puzzle.clues[cell];
        puzzle.clues[cell] = 0;
        if (!unique_after_basic_levels(board, puzzle.solution, puzzle.clues)) puzzle.clues[cell] = digit;
      }
      corpus.push_back(puzzle);
    }
  }
  return corpus;
}

// A hand-made candidate state on a square board: every cell holds `filler`,
// and the cells marked in `layout` (nine rows of nine characters, '.' for
// none) also hold the digit written there.
inline PuzzlePtr layout_position(const char* const layout[9], unsigned filler, bool x_board = false) {
  PuzzlePtr p = make_board(square_groups(), x_board);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      const char ch = layout[r][c];
      p->cells[r * 9 + c].elim_bits = filler | (ch >= '1' && ch <= '9' ? bit(ch - '0') : 0u);
    }
  return p;
}

// The digits each cell lost between two candidate states, as "r0c8-3 ..."
inline std::string removed_candidates(const PuzzleBytes& before, const Puzzle& after) {
  std::string text;
  for (int i = 0; i < 81; ++i) {
    const unsigned lost = before.cells[i].elim_bits & ~after.cells[i].elim_bits;
    for (int d = 1; d <= 9; ++d)
      if (lost & bit(d))
        text += (text.empty() ? "" : " ") + std::string("r") + std::to_string(i / 9) + "c" + std::to_string(i % 9) +
                "-" + std::to_string(d);
  }
  return text;
}

inline PuzzleBytes snapshot(const Puzzle& p) {
  PuzzleBytes bytes;
  for (int i = 0; i < 81; ++i) bytes.cells[i] = p.cells[i];
  return bytes;
}

inline std::string first_chain_mark(const Puzzle& p) {
  for (int i = 0; i < 81; ++i)
    if (p.cells[i].user_answer != 0) return "cell " + std::to_string(i) + " kept its chain mark";
  return {};
}

// Runs the ladder up to `stuck_level`, then one `step`, again and again
// until the step finds nothing or the puzzle is solved.
inline TechniqueSteps count_technique_steps(const std::vector<CorpusPuzzle>& corpus, int stuck_level,
                                            const std::function<bool(Puzzle&)>& step) {
  TechniqueSteps result;
  for (const CorpusPuzzle& puzzle : corpus) {
    PuzzlePtr p = make_puzzle(puzzle.board->groups, puzzle.board->x, puzzle.solution, puzzle.clues);
    ++result.puzzles;
    for (;;) {
      if (p->solve_by_recursion(stuck_level) == 0) break;
      const bool changed = step(*p);
      std::string bad = first_unsound_cell(*p, puzzle.solution);
      if (bad.empty()) bad = first_chain_mark(*p);
      if (!bad.empty()) {
        std::string clues;
        for (int d : puzzle.clues) clues += static_cast<char>(d == 0 ? '.' : '0' + d);
        result.failure = std::string(puzzle.board->name) + " " + clues + ": " + bad;
        return result;
      }
      if (!changed) break;
      ++result.steps;
    }
  }
  return result;
}

inline TechniqueSteps count_simplify_steps(const std::vector<CorpusPuzzle>& corpus, int stuck_level, int code) {
  return count_technique_steps(corpus, stuck_level, [code](Puzzle& p) { return p.simplify(code); });
}

// solve(level) on each puzzle: the final candidates keep every solution digit
// and no chain mark is left.
inline TechniqueSteps check_solve_level(const std::vector<CorpusPuzzle>& corpus, int level) {
  TechniqueSteps result;
  for (const CorpusPuzzle& puzzle : corpus) {
    PuzzlePtr p = make_puzzle(puzzle.board->groups, puzzle.board->x, puzzle.solution, puzzle.clues);
    p->solve(level);
    ++result.puzzles;
    result.steps += p->stats[level];
    std::string bad = first_unsound_cell(*p, puzzle.solution);
    if (bad.empty()) bad = first_chain_mark(*p);
    if (!bad.empty()) {
      result.failure = std::string(puzzle.board->name) + ": " + bad;
      return result;
    }
  }
  return result;
}

}  // namespace kivara::test
