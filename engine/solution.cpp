// Random complete solution grids for any group map, with or without the two
// long diagonals as houses.
//
// Randomised depth-first search with forward checking over a fixed cell
// order. The most constrained group goes first and is filled with a random
// permutation without search; after it, each position of the order takes the
// cell that sees the most cells already ordered, so the cells with the fewest
// choices are decided early and backtracking stays rare. Placing a digit
// removes it from the later neighbours (listed once per build for each
// position of the order); a later neighbour left with no candidate ends that
// branch at once. Each level saves the masks of the later neighbours before
// it places a digit and restores them by copy when the digit fails, and a
// level that gives up leaves its own cell's mask as it found it, so every
// level sees exactly the masks a save of all later cells would give it.
//
// While the grid is built, `answer` holds the candidate bit of the cell's
// digit and `given` is a scratch count of the ordered cells a cell sees.
//
// On square maps a grid takes about a hundred steps. On irregular maps the
// fixed order can lead the search into a dead end that costs minutes to
// leave (the time to a solution is heavy-tailed), so the search restarts
// with fresh random choices after a step budget. The budgets follow the Luby
// sequence (1, 1, 2, 1, 1, 2, 4, 1, 1, 2, ... times a unit of steps): short
// runs keep coming back however long the build has taken, which a budget
// that only grows would stop doing, and the longest run still doubles, so
// the search stays complete. Every first group extends to a solution
// (relabel the digits of any solution), so a restart loses nothing.
#include <cstddef>
#include <memory>

#include "engine/puzzle.h"
#include "engine/solution.h"
#include "engine/util/clock.h"
#include "engine/util/combinations.h"
#include "engine/util/engine_assert.h"
#include "engine/util/random.h"

namespace {
// Saved masks per recursion level: at most the 72 cells after the first group.
constexpr int kSaveSlice = 72;
constexpr int kSaveAreaSize = 81 * 64;
constexpr int kDeadlineCheckInterval = 1024;
// Steps of the shortest run: a square grid needs about a hundred, an easy
// irregular one a few hundred. The first run gets as many steps as the
// budget of the first run always had.
constexpr std::int64_t kRestartUnit = 1024;

// Term i (from 1) of the Luby sequence: 2^(k-1) when i = 2^k - 1, else the
// term at i - (2^(k-1) - 1) for the k with 2^(k-1) <= i < 2^k - 1.
std::int64_t luby(std::int64_t i) {
  for (;;) {
    int k = 1;
    while ((std::int64_t{1} << k) - 1 < i) ++k;
    if (i == (std::int64_t{1} << k) - 1) return std::int64_t{1} << (k - 1);
    i -= (std::int64_t{1} << (k - 1)) - 1;
  }
}

void order_groups_by_restriction(Puzzle& puzzle);
void compare_to_first_group(Puzzle& puzzle);
void sort_ordered_ptrs(Puzzle& puzzle);
void initialize_first_group(Puzzle& puzzle);
bool initialize_rest_of_array(Puzzle& puzzle);
bool set_value(PUZZLE_CELL* cell);
bool exclude_value_from_future_cell(Puzzle& puzzle, const PUZZLE_CELL* placed, PUZZLE_CELL* later);
bool recursively_fill_cells(Puzzle& puzzle, int position, std::int32_t* save_area);

}  // namespace

std::int64_t restart_budget(std::int64_t run) { return kRestartUnit * luby(run); }

int construct_solution(Puzzle& puzzle) {
  order_groups_by_restriction(puzzle);
  int n = 0;
  for (int g = 0; g < 9; ++g) {
    PUZZLE_CELL* first = puzzle.first_in_dim[DIM_GROUP][g];
    PUZZLE_CELL* c = first;
    do {
      puzzle.ordered_ptrs[n++] = c;
      c = c->step(DIM_GROUP);
    } while (c != first);
  }
  engine_assert(n == 81);
  puzzle.ordered_ptrs[81] = nullptr;
  compare_to_first_group(puzzle);
  sort_ordered_ptrs(puzzle);
  auto later_neighbors = std::make_unique<std::uint8_t[][73]>(81);
  for (int p = 9; p < 81; ++p) {
    std::uint8_t* list = later_neighbors[p];
    list[0] = 0;
    const int cell = puzzle.index_of(puzzle.ordered_ptrs[p]);
    for (int q = p + 1; q < 81; ++q)
      if (puzzle.neighbors(cell, puzzle.index_of(puzzle.ordered_ptrs[q])))
        list[++list[0]] = static_cast<std::uint8_t>(q);
  }
  puzzle.fill_neighbors = later_neighbors.get();
  auto save_area = std::make_unique<std::int32_t[]>(kSaveAreaSize);
  bool filled = false;
  for (std::int64_t run = 1;; ++run) {
    initialize_first_group(puzzle);
    if (!initialize_rest_of_array(puzzle)) break;
    puzzle.fill_budget = restart_budget(run);
    puzzle.fill_restart = 0;
    filled = recursively_fill_cells(puzzle, 9, save_area.get());
    if (filled || !puzzle.fill_restart) break;
  }
  puzzle.fill_budget = 0;
  puzzle.fill_restart = 0;
  puzzle.fill_neighbors = nullptr;
  puzzle.setup_ptrs_first_in_dims();
  return filled ? 1 : 0;
}

namespace {

// A group's restriction is the most of its cells that share one line; groups
// with long runs on a line constrain each other most and are placed first.
void order_groups_by_restriction(Puzzle& puzzle) {
  int keys[9];
  for (int g = 0; g < 9; ++g) {
    int in_row[9] = {}, in_col[9] = {}, on_diag = 0, on_anti = 0;
    for (const PUZZLE_CELL& c : puzzle.cells) {
      if (c.group != g) continue;
      ++in_row[c.row];
      ++in_col[c.col];
      if (c.diag == 0) ++on_diag;
      if (c.anti_diag == 0) ++on_anti;
    }
    int most = 0;
    for (int i = 0; i < 9; ++i) {
      if (in_row[i] > most) most = in_row[i];
      if (in_col[i] > most) most = in_col[i];
    }
    if (puzzle.is_x()) {
      if (on_diag > most) most = on_diag;
      if (on_anti > most) most = on_anti;
    }
    keys[g] = most;
  }
  // first_in_dim[0] is still in group order here, so keys[g] belongs to entry g.
  sort_by_insertion(keys, 9, reinterpret_cast<void**>(puzzle.first_in_dim[DIM_GROUP]));
}

void compare_to_first_group(Puzzle& puzzle) {
  for (int i = 0; i < 81; ++i) puzzle.ordered_ptrs[i]->given = 0;
  for (int i = 9; i < 81; ++i) {
    const int c = puzzle.index_of(puzzle.ordered_ptrs[i]);
    int seen = 0;
    for (int j = 0; j < 9; ++j)
      if (puzzle.neighbors(c, puzzle.index_of(puzzle.ordered_ptrs[j]))) ++seen;
    puzzle.ordered_ptrs[i]->given = seen;
  }
}

// Each position from 9 on takes the remaining cell that sees the most cells
// ordered so far (the earliest on ties); the rest stay sorted by that count,
// stably, so ties keep the group order.
void sort_ordered_ptrs(Puzzle& puzzle) {
  int keys[81];
  for (int i = 9; i < 81; ++i) {
    const int remaining = 81 - i;
    for (int j = 0; j < remaining; ++j) keys[j] = puzzle.ordered_ptrs[i + j]->given;
    sort_by_insertion(keys, remaining, reinterpret_cast<void**>(&puzzle.ordered_ptrs[i]));
    const int placed = puzzle.index_of(puzzle.ordered_ptrs[i]);
    for (int j = i + 1; j < 81; ++j)
      if (puzzle.neighbors(placed, puzzle.index_of(puzzle.ordered_ptrs[j]))) ++puzzle.ordered_ptrs[j]->given;
  }
  puzzle.ordered_ptrs[81] = nullptr;
}

void initialize_first_group(Puzzle& puzzle) {
  int digits[9];
  for (int i = 0; i < 9; ++i) digits[i] = i + 1;
  const int* drawn = random_combination(9, 9, digits);
  for (int i = 0; i < 9; ++i) {
    PUZZLE_CELL* c = puzzle.ordered_ptrs[i];
    c->answer = static_cast<std::int32_t>(bit(drawn[i]));
    c->elim_bits = bit(drawn[i]);
    c->given = 0;
  }
}

bool initialize_rest_of_array(Puzzle& puzzle) {
  for (int i = 9; i < 81; ++i) {
    PUZZLE_CELL* c = puzzle.ordered_ptrs[i];
    c->answer = 0;
    c->given = 0;
    c->elim_bits = kAllCandidates;
    const int ci = puzzle.index_of(c);
    for (int j = 0; j < 9; ++j)
      if (puzzle.neighbors(ci, puzzle.index_of(puzzle.ordered_ptrs[j])))
        c->elim_bits &= ~puzzle.ordered_ptrs[j]->elim_bits;
    if (c->elim_bits == 0) return false;
  }
  return true;
}

bool set_value(PUZZLE_CELL* cell) {
  const int count = candidate_count(cell->elim_bits);
  if (count == 0) return false;
  int pick = kivara::random_below(count);
  for (int d = 1; d <= 9; ++d) {
    if ((cell->elim_bits & bit(d)) == 0) continue;
    if (pick-- == 0) {
      cell->answer = static_cast<std::int32_t>(bit(d));
      return true;
    }
  }
  return false;
}

bool exclude_value_from_future_cell(Puzzle& puzzle, const PUZZLE_CELL* placed, PUZZLE_CELL* later) {
  if (!puzzle.neighbors(puzzle.index_of(placed), puzzle.index_of(later))) return true;
  later->elim_bits &= ~static_cast<std::uint32_t>(placed->answer);
  return later->elim_bits != 0;
}

bool recursively_fill_cells(Puzzle& puzzle, int position, std::int32_t* save_area) {
  if (puzzle.stopped()) return false;
  if (puzzle.deadline_ms > 0) {
    ++puzzle.fill_steps;
    if (puzzle.fill_steps % kDeadlineCheckInterval == 0 && kivara::steady_ms() >= puzzle.deadline_ms) {
      puzzle.set_stop_flag(1);
      return false;
    }
  }
  if (puzzle.fill_budget > 0 && --puzzle.fill_budget == 0) {
    puzzle.fill_restart = 1;
    return false;
  }
  PUZZLE_CELL* pcell = puzzle.ordered_ptrs[position];
  engine_assert(NULL != pcell);
  if (puzzle.ordered_ptrs[position + 1] == nullptr) {
    const int n_bits_left = candidate_count(pcell->elim_bits);
    engine_assert(n_bits_left == 1);
    pcell->answer = static_cast<std::int32_t>(pcell->elim_bits);
    return true;
  }

  const std::uint32_t mask_on_entry = pcell->elim_bits;
  const std::uint8_t* later = puzzle.fill_neighbors[position];
  while (set_value(pcell)) {
    int saved = 0;
    bool emptied = false;
    while (saved < later[0] && !emptied) {
      PUZZLE_CELL* f = puzzle.ordered_ptrs[later[saved + 1]];
      save_area[saved++] = static_cast<std::int32_t>(f->elim_bits);
      emptied = !exclude_value_from_future_cell(puzzle, pcell, f);
    }
    if (!emptied && recursively_fill_cells(puzzle, position + 1, save_area + kSaveSlice)) return true;
    if (puzzle.stopped() || puzzle.fill_restart) return false;
    pcell->elim_bits &= ~static_cast<std::uint32_t>(pcell->answer);
    for (int i = 0; i < saved; ++i)
      puzzle.ordered_ptrs[later[i + 1]]->elim_bits = static_cast<std::uint32_t>(save_area[i]);
  }
  pcell->elim_bits = mask_on_entry;
  return false;
}

}  // namespace
