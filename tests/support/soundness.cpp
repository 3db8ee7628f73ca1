/*
 * Builds the test boards and corpora of unique puzzles and the checks that run solving code over
 * them. make_board and make_puzzle turn a Grid of groups into an engine Puzzle, and
 * random_solution draws a full grid from the engine. make_unique_puzzle then strips clues while a
 * counter of this file's own (CountBoard and count_solutions_from) still finds exactly one
 * completion. Each corpus seeds the engine's random source before its first draw and is cached in
 * a function-local static. The checks replay every corpus puzzle through the engine and report the
 * first lost solution digit or leftover chain mark, together with the puzzle's clue string.
 */
#include "tests/support/soundness.h"

#include <cstdio>
#include <stdexcept>

#include "engine/ladder.h"
#include "engine/solution.h"
#include "engine/util/random.h"

namespace kivara::test {

const Grid kIrregularGroupsB = parse_grid(
    "000111222000111222000114252333144552333444555336744558636747858666777888666777888");
const Grid kIrregularXSolutionB = parse_grid(
    "963418752241567398785391426398245671674932815152786943526879134417653289839124567");

// Built on the first call. Each CorpusPuzzle keeps a pointer to its Board, and this static vector
// keeps those Boards alive for the whole process.
const std::vector<Board>& board_kinds() {
  static const std::vector<Board> boards = {
      {"square", square_groups(), false, false},
      {"square X", square_groups(), false, true},
      {"irregular A", kIrregularGroups, true, false},
      {"irregular A X", kIrregularGroups, true, true},
      {"irregular B", kIrregularGroupsB, true, false},
      {"irregular B X", kIrregularGroupsB, true, true},
  };
  return boards;
}

Grid row_regions() {
  Grid g{};
  // A cell's region is its row, so cell 40 is in region 4.
  for (int i = 0; i < 81; ++i) g[i] = i / 9;
  return g;
}

Grid column_regions() {
  Grid g{};
  for (int i = 0; i < 81; ++i) g[i] = i % 9;
  return g;
}

const std::vector<Board>& line_region_boards() {
  static const std::vector<Board> boards = {
      {"row regions", row_regions(), true, false},
      {"row regions X", row_regions(), true, true},
      {"column regions", column_regions(), true, false},
      {"column regions X", column_regions(), true, true},
  };
  return boards;
}

PuzzlePtr make_board(const Grid& groups, bool x_board) {
  PuzzlePtr p(new Puzzle{});
  // The map type comes from comparing with the square map, not from Board::irregular, so row and
  // column regions are set up as irregular maps.
  p->mapType = groups == square_groups() ? MAP_SQUARE : MAP_IRREGULAR;
  p->adjacency_type = x_board ? ADJ_X : ADJ_NORMAL;
  p->setup(to_matrix(groups));
  p->define_are_neighbors_array();
  p->define_overlap_maps();
  return p;
}

PuzzlePtr make_puzzle(const Grid& groups, bool x_board, const Grid& solution, const Grid& clues) {
  PuzzlePtr p = make_board(groups, x_board);
  for (int i = 0; i < 81; ++i) {
    // answer holds the solution digit as a candidate bit, bit(d), not as the digit itself. given
    // is 1 for every non-zero clue entry.
    p->cells[i].answer = static_cast<std::int32_t>(bit(solution[i]));
    p->cells[i].given = clues[i] != 0 ? 1 : 0;
  }
  p->apply_mask();
  return p;
}

void eliminate_clue_digits(Puzzle& p) {
  // The loop body is empty: each call does one round, and the loop stops at the first round that
  // reports no change.
  while (p.one_round_of_elimination()) {
  }
  for (PUZZLE_CELL& c : p.cells) c.given &= 1;
}

// The builder restarts its search after a doubling step budget, so it needs
// no deadline; without one the grid depends only on the random draws, and a
// corpus made from a seed is the same on a loaded machine as on an idle one.
Grid random_solution(const Grid& groups, bool x_board) {
  PuzzlePtr p = make_board(groups, x_board);
  // Any result other than 1 throws, so a corpus never takes an unbuilt grid.
  if (construct_solution(*p) != 1) throw std::runtime_error("no solution grid for the board");
  Grid grid{};
  // single_digit turns the answer's candidate bit back into the digit 1-9.
  for (int i = 0; i < 81; ++i) grid[i] = single_digit(static_cast<unsigned>(p->cells[i].answer));
  return grid;
}

namespace {
// An independent counter (most-constrained cell first, house masks) that
// keeps the corpus cheap to make: the engine's brute force searches in plain
// cell order and is meant to run after the ladder has narrowed the state.
struct CountBoard {
  // house_of lists a cell's houses (row 0-8, column 9-17, group 18-26, diagonals 27 and 28), and
  // house_count says how many there are. members holds the nine cells of each house. used holds
  // bit(d) for each digit placed in a house. grid holds 0 for an empty cell.
  int house_of[81][5];
  int house_count[81];
  int members[29][9];
  int houses;
  int grid[81];
  unsigned used[29];
};

// Clearing with on == false is right because a digit is only placed where free_digits shows it
// unused. No house had that bit set before, so clearing restores the earlier mask.
void place(CountBoard& b, int cell, int digit, bool on) {
  b.grid[cell] = on ? digit : 0;
  for (int h = 0; h < b.house_count[cell]; ++h) {
    if (on)
      b.used[b.house_of[cell][h]] |= bit(digit);
    else
      b.used[b.house_of[cell][h]] &= ~bit(digit);
  }
}

unsigned free_digits(const CountBoard& b, int cell) {
  unsigned taken = 0;
  for (int h = 0; h < b.house_count[cell]; ++h) taken |= b.used[b.house_of[cell][h]];
  return kAllCandidates & ~taken;
}

// Branches on the cell with the fewest digits or on the house digit with the
// fewest places, whichever is smaller (naked and hidden singles both come first).
int count_solutions_from(CountBoard& b, int limit) {
  unsigned free[81];
  int best_cell = -1, best_n = 10;
  for (int i = 0; i < 81; ++i) {
    if (b.grid[i] != 0) continue;
    free[i] = free_digits(b, i);
    const int n = candidate_count(free[i]);
    // An empty cell with no digit left means no completion on this branch.
    if (n == 0) return 0;
    if (n < best_n) {
      best_n = n;
      best_cell = i;
    }
  }
  // Every cell is filled, so this branch is exactly one completion.
  if (best_cell < 0) return 1;
  int best_house = -1, best_digit = 0;
  // The house scan runs only when no naked single exists. The digit must go in exactly one of its
  // places, so summing over those places counts each completion once.
  if (best_n > 1) {
    for (int h = 0; h < b.houses; ++h) {
      for (int d = 1; d <= 9; ++d) {
        if (b.used[h] & bit(d)) continue;
        int places = 0;
        for (int m : b.members[h])
          if (b.grid[m] == 0 && (free[m] & bit(d))) ++places;
        if (places == 0) return 0;
        if (places < best_n) {
          best_n = places;
          best_house = h;
          best_digit = d;
        }
      }
    }
  }
  // Each recursive call gets only the budget still open, limit - total. With limit 2, once one
  // completion is found, the rest of the search looks for just one more and stops as soon as it
  // appears.
  int total = 0;
  if (best_house >= 0) {
    for (int m : b.members[best_house]) {
      if (total >= limit) break;
      if (b.grid[m] != 0 || (free[m] & bit(best_digit)) == 0) continue;
      place(b, m, best_digit, true);
      total += count_solutions_from(b, limit - total);
      place(b, m, best_digit, false);
    }
    return total;
  }
  for (int d = 1; d <= 9 && total < limit; ++d) {
    if ((free[best_cell] & bit(d)) == 0) continue;
    place(b, best_cell, d, true);
    total += count_solutions_from(b, limit - total);
    place(b, best_cell, d, false);
  }
  return total;
}
}  // namespace

int count_solutions(const Grid& groups, bool x_board, const Grid& clues, int limit) {
  CountBoard b{};
  b.houses = x_board ? 29 : 27;
  int filled[29] = {};
  for (int i = 0; i < 81; ++i) {
    int n = 0;
    b.house_of[i][n++] = i / 9;
    b.house_of[i][n++] = 9 + i % 9;
    b.house_of[i][n++] = 18 + groups[i];
    if (x_board && i / 9 == i % 9) b.house_of[i][n++] = 27;
    if (x_board && i / 9 + i % 9 == 8) b.house_of[i][n++] = 28;
    b.house_count[i] = n;
    // Cells are added in increasing order, so members lists each house's cells in that order.
    for (int h = 0; h < n; ++h) b.members[b.house_of[i][h]][filled[b.house_of[i][h]]++] = i;
  }
  // Clues are placed in cell order. A clue whose digit is already used in one of its houses is a
  // clash, which means zero completions.
  for (int i = 0; i < 81; ++i) {
    if (clues[i] == 0) continue;
    if (free_digits(b, i) & bit(clues[i]))
      place(b, i, clues[i], true);
    else
      return 0;
  }
  return count_solutions_from(b, limit);
}

bool has_unique_solution(const Grid& groups, bool x_board, const Grid& clues) {
  // A limit of 2 is enough to tell one completion from more than one without counting them all.
  return count_solutions(groups, x_board, clues, 2) == 1;
}

// Starts from all 81 clues and tries each cell once, in shuffled order. A removal is undone when
// uniqueness is lost. Fewer clues can only add completions, so a clue that was needed then is
// still needed at the end, and the result is minimal.
CorpusPuzzle make_unique_puzzle(const Board& board) {
  CorpusPuzzle puzzle{&board, random_solution(board.groups, board.x), {}};
  puzzle.clues = puzzle.solution;
  int order[81];
  for (int i = 0; i < 81; ++i) order[i] = i;
  kivara::shuffle(order, 81);
  for (int cell : order) {
    const int digit = puzzle.clues[cell];
    puzzle.clues[cell] = 0;
    if (!has_unique_solution(board.groups, board.x, puzzle.clues)) puzzle.clues[cell] = digit;
  }
  return puzzle;
}

std::vector<CorpusPuzzle> make_corpus(int per_board, std::uint64_t seed, int per_irregular_x) {
  // Seeding comes before any draw, and the boards are taken in board_kinds order, so the corpus
  // depends only on the seed and the counts.
  kivara::seed_random_for_tests(seed);
  std::vector<CorpusPuzzle> corpus;
  for (const Board& board : board_kinds()) {
    // Only the irregular X boards take per_irregular_x.
    const int count = board.irregular && board.x ? per_irregular_x : per_board;
    for (int n = 0; n < count; ++n) corpus.push_back(make_unique_puzzle(board));
  }
  return corpus;
}

const std::vector<CorpusPuzzle>& shared_corpus() {
  // This gives 4 boards × 24 + 2 irregular X boards × 6 = 108 puzzles.
  static const std::vector<CorpusPuzzle> corpus = make_corpus(24, 20240611, 6);
  return corpus;
}

const std::vector<CorpusPuzzle>& technique_corpus() {
  // This gives six board kinds × 5 = 30 puzzles.
  static const std::vector<CorpusPuzzle> corpus = make_corpus(5, 105, 5);
  return corpus;
}

const std::vector<CorpusPuzzle>& line_region_corpus() {
  static const std::vector<CorpusPuzzle> corpus = [] {
    // Seeds on its own, so the corpus does not depend on which other corpus was made first. Four
    // boards × 6 gives 24 puzzles.
    kivara::seed_random_for_tests(30);
    std::vector<CorpusPuzzle> made;
    for (const Board& board : line_region_boards())
      for (int n = 0; n < 6; ++n) made.push_back(make_unique_puzzle(board));
    return made;
  }();
  return corpus;
}

std::string first_unsound_cell(const Puzzle& p, const Grid& solution) {
  for (int i = 0; i < 81; ++i) {
    // elim_bits holds the cell's candidates. Rows and columns in the text count from 0, so cell 40
    // prints as r4c4.
    if ((p.cells[i].elim_bits & bit(solution[i])) == 0) {
      char text[96];
      std::snprintf(text, sizeof(text), "cell %d (r%dc%d) lost its solution digit %d, candidates 0x%x", i, i / 9,
                    i % 9, solution[i], p.cells[i].elim_bits);
      return text;
    }
  }
  return {};
}

namespace {
std::string describe(const CorpusPuzzle& puzzle, const std::string& what) {
  std::string clues;
  // Builds an 81-character clue string with '.' for each empty cell.
  for (int d : puzzle.clues) clues += static_cast<char>(d == 0 ? '.' : '0' + d);
  return std::string(puzzle.board->name) + " puzzle " + clues + ": " + what;
}
}  // namespace

std::string first_chain_mark(const Puzzle& p) {
  for (int i = 0; i < 81; ++i)
    if (p.cells[i].user_answer != 0) return "cell " + std::to_string(i) + " kept its chain mark";
  return {};
}

namespace {
// The first fault of the state: a lost solution digit, or a chain mark left.
std::string first_fault(const Puzzle& p, const Grid& solution) {
  std::string bad = first_unsound_cell(p, solution);
  // A lost solution digit is reported before any chain mark.
  return bad.empty() ? first_chain_mark(p) : bad;
}
}  // namespace

SoundnessResult check_ladder_level(const std::vector<CorpusPuzzle>& corpus, int level) {
  SoundnessResult result;
  for (const CorpusPuzzle& puzzle : corpus) {
    PuzzlePtr p = make_puzzle(puzzle.board->groups, puzzle.board->x, puzzle.solution, puzzle.clues);
    // A result of 0 counts as solved. The counts include the failing puzzle, and the first fault
    // ends the run.
    const int r = solve(*p, level);
    ++result.puzzles;
    if (r == 0) ++result.solved;
    result.steps += p->stats[level];
    const std::string bad = first_fault(*p, puzzle.solution);
    if (!bad.empty()) {
      result.failure = describe(puzzle, "solve(" + std::to_string(level) + "): " + bad);
      return result;
    }
  }
  return result;
}

SoundnessResult check_technique_steps(const std::vector<CorpusPuzzle>& corpus, int stuck_level,
                                      const std::function<bool(Puzzle&)>& step) {
  SoundnessResult result;
  for (const CorpusPuzzle& puzzle : corpus) {
    PuzzlePtr p = make_puzzle(puzzle.board->groups, puzzle.board->x, puzzle.solution, puzzle.clues);
    ++result.puzzles;
    // Rerunning the easier levels before every step lets them catch up on what the last step
    // opened. Checking the state before the step blames a fault on those levels rather than on the
    // step.
    for (int n = 1;; ++n) {
      const int r = solve_by_recursion(*p, stuck_level);
      const std::string before = first_fault(*p, puzzle.solution);
      if (!before.empty()) {
        result.failure = describe(puzzle, "the levels up to " + std::to_string(stuck_level) + ": " + before);
        return result;
      }
      if (r == 0) {
        ++result.solved;
        break;
      }
      const bool changed = step(*p);
      const std::string bad = first_fault(*p, puzzle.solution);
      if (!bad.empty()) {
        result.failure = describe(puzzle, "step " + std::to_string(n) + " after level " +
                                              std::to_string(stuck_level) + ": " + bad);
        return result;
      }
      // A step that changed nothing ends this puzzle without counting a step.
      if (!changed) break;
      ++result.steps;
      if (all_cells_single(*p)) {
        ++result.solved;
        break;
      }
    }
  }
  return result;
}

SoundnessResult check_simplify_code(const std::vector<CorpusPuzzle>& corpus, int code, int stuck_level) {
  // Any negative stuck_level, not only -1, selects the ladder predecessor of code.
  const int stuck = stuck_level >= 0 ? stuck_level : ladder_predecessor(code);
  return check_technique_steps(corpus, stuck, [code](Puzzle& p) { return simplify(p, code); });
}

PuzzlePtr layout_position(const char* const layout[9], unsigned filler, bool x_board) {
  PuzzlePtr p = make_board(square_groups(), x_board);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      const char ch = layout[r][c];
      // Any character other than 1-9 adds nothing. With filler 0 and '5' written at a cell, that
      // cell holds bit(5) alone.
      p->cells[r * 9 + c].elim_bits = filler | (ch >= '1' && ch <= '9' ? bit(ch - '0') : 0u);
    }
  return p;
}

std::string removed_candidates(const PuzzleBytes& before, const Puzzle& after) {
  std::string text;
  for (int i = 0; i < 81; ++i) {
    // Only lost digits are listed; a candidate that reappears is ignored. The list runs in cell
    // order, then digit order.
    const unsigned lost = before.cells[i].elim_bits & ~after.cells[i].elim_bits;
    for (int d = 1; d <= 9; ++d)
      if (lost & bit(d))
        text += (text.empty() ? "" : " ") + std::string("r") + std::to_string(i / 9) + "c" + std::to_string(i % 9) +
                "-" + std::to_string(d);
  }
  return text;
}

PuzzleBytes snapshot(const Puzzle& p) {
  PuzzleBytes bytes;
  // Only the cells are copied, and removed_candidates reads no more than their elim_bits.
  for (int i = 0; i < 81; ++i) bytes.cells[i] = p.cells[i];
  return bytes;
}

}  // namespace kivara::test
