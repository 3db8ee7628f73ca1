// Counts the completions of the current candidate state, stopping at two.
// Cells are tried in cell order; each placed digit is removed from the later
// neighbours, so a branch dies as soon as some later cell has no candidate.
// Clue cells are never searched: the search relies on the clues' digits
// having been eliminated from their peers already (as the ladder and
// apply_mask plus elimination leave them), and checks the clues against each
// other once, up front, since it never compares two clues itself.
//
// The count is bounded by an optional node limit and a wall-clock limit;
// either one stops the count as "not unique" and sets bf_limit_hit.
#include <atomic>

#include "engine/puzzle.h"
#include "engine/util/clock.h"

namespace {
constexpr int kDefaultTimeLimitSeconds = 20;
std::atomic<int> g_time_limit_seconds{kDefaultTimeLimitSeconds};
}  // namespace

void Puzzle::set_brute_force_time_limit(int seconds) { g_time_limit_seconds.store(seconds); }
int Puzzle::brute_force_time_limit() { return g_time_limit_seconds.load(); }

bool Puzzle::solve_by_brute_force(std::FILE* stream, std::int64_t node_limit) {
  bf_solutions = 0;
  bf_node_limit = node_limit;
  bf_nodes = 0;
  bf_limit_hit = 0;
  if (clues_conflict()) return false;
  brute_force(0, kivara::wall_seconds() + brute_force_time_limit(), stream);
  if (bf_solutions == 1) stats[STAT_UNSOLVED] = 0;
  return bf_solutions == 1;
}

bool Puzzle::clues_conflict() const {
  for (int dim = 0; dim < dimension_count(); ++dim) {
    const int houses = dim < 3 ? 9 : 1;
    for (int h = 0; h < houses; ++h) {
      const PUZZLE_CELL* first = first_in_dim[dim][h];
      unsigned seen = 0;
      const PUZZLE_CELL* c = first;
      do {
        if (c->given & 1) {
          const unsigned mask = c->elim_bits & kAllCandidates;
          if (mask == 0) return true;
          if (candidate_count(mask) == 1) {
            if (seen & mask) return true;
            seen |= mask;
          }
        }
        c = c->step(dim);
      } while (c != first);
    }
  }
  return false;
}

void Puzzle::brute_force(int first_cell, std::int64_t deadline_s, std::FILE* stream) {
  if (bf_solutions > 1) return;
  if (bf_node_limit > 0) {
    const std::int64_t n = bf_nodes++;
    if (n >= bf_node_limit) {
      bf_limit_hit = 1;
      bf_solutions = 2;
      return;
    }
  }
  int open = first_cell;
  while (open < 81 && (cells[open].given & 1)) ++open;
  if (open == 81) {
    ++bf_solutions;
    if (stream != nullptr) {
      std::fputs("solved puzzle:\n", stream);
      for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) std::fprintf(stream, "%3d ", single_digit(cells[r * 9 + c].elim_bits));
        std::fputs("\n", stream);
      }
      std::fflush(stream);
    }
    return;
  }
  // Running out of time is a limit like the node limit: the count cannot
  // tell unique from ambiguous, so it must never read as unique.
  if (kivara::wall_seconds() > deadline_s) {
    bf_limit_hit = 1;
    bf_solutions = 2;
    return;
  }
  PUZZLE_CELL* cell = &cells[open];
  const std::uint32_t kept = cell->elim_bits;
  // The forward removal only ever narrows the masks of later cells, so those
  // masks are all a branch needs to restore.
  std::uint32_t saved[81];
  for (int i = open + 1; i < 81; ++i) saved[i] = cells[i].elim_bits;
  for (int d = 1; d <= 9; ++d) {
    if ((kept & bit(d)) == 0) continue;
    cell->elim_bits = bit(d);
    if (disallow_in_future_neighbors(cell)) brute_force(open + 1, deadline_s, stream);
    for (int i = open + 1; i < 81; ++i) cells[i].elim_bits = saved[i];
    if (bf_solutions > 1) break;
  }
  cell->elim_bits = kept;
}

bool Puzzle::disallow_in_future_neighbors(PUZZLE_CELL* cell) {
  const std::uint32_t mask = cell->elim_bits;
  for (int dim = 0; dim < dimension_count(); ++dim) {
    if (!in_dimension(cell, dim)) continue;
    for (PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim)) {
      if (p <= cell || (p->elim_bits & mask) == 0) continue;
      p->elim_bits &= ~mask;
      if ((p->elim_bits & kAllCandidates) == 0) return false;
    }
  }
  return true;
}
