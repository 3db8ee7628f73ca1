// Counts the completions of the current candidate state, stopping at two.
// Cells are tried in cell order; each placed digit is removed from the later
// neighbours, so a branch dies as soon as some later cell has no candidate.
// Clue cells are never searched: the search relies on the clues' digits
// having been eliminated from their peers already (as the ladder and
// apply_mask plus elimination leave them), and checks the clues against each
// other once, up front, since it never compares two clues itself.
//
// The count is bounded by an optional node limit and a wall-clock limit;
// either one, like a cancel, stops the count as "not unique" and sets
// bf_limit_hit.
#include <atomic>
#include <cstring>

#include "engine/brute_force.h"
#include "engine/puzzle.h"
#include "engine/util/clock.h"

namespace {
constexpr int kDefaultTimeLimitSeconds = 20;
std::atomic<int> g_time_limit_seconds{kDefaultTimeLimitSeconds};

void brute_force(Puzzle& puzzle, int first_cell, std::int64_t deadline_s, std::FILE* stream);
bool disallow_in_future_neighbors(Puzzle& puzzle, PUZZLE_CELL* cell);

}  // namespace

void set_brute_force_time_limit(int seconds) { g_time_limit_seconds.store(seconds); }
int brute_force_time_limit() { return g_time_limit_seconds.load(); }

bool solve_by_brute_force(Puzzle& puzzle, std::FILE* stream, std::int64_t node_limit) {
  puzzle.bf_solutions = 0;
  puzzle.bf_node_limit = node_limit;
  puzzle.bf_nodes = 0;
  puzzle.bf_limit_hit = 0;
  if (clues_conflict(puzzle)) return false;
  brute_force(puzzle, 0, kivara::wall_seconds() + brute_force_time_limit(), stream);
  if (puzzle.bf_solutions == 1) puzzle.stats[STAT_UNSOLVED] = 0;
  return puzzle.bf_solutions == 1;
}

bool clues_conflict(const Puzzle& puzzle) {
  for (int dim = 0; dim < puzzle.dimension_count(); ++dim) {
    const int houses = dim < 3 ? 9 : 1;
    for (int h = 0; h < houses; ++h) {
      const PUZZLE_CELL* first = puzzle.first_in_dim[dim][h];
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

namespace {

void brute_force(Puzzle& puzzle, int first_cell, std::int64_t deadline_s, std::FILE* stream) {
  if (puzzle.bf_solutions > 1) return;
  if (puzzle.bf_node_limit > 0) {
    const std::int64_t n = puzzle.bf_nodes++;
    if (n >= puzzle.bf_node_limit) {
      puzzle.bf_limit_hit = 1;
      puzzle.bf_solutions = 2;
      return;
    }
  }
  int open = first_cell;
  while (open < 81 && (puzzle.cells[open].given & 1)) ++open;
  if (open == 81) {
    ++puzzle.bf_solutions;
    if (stream != nullptr) {
      std::fputs("solved puzzle:\n", stream);
      for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) std::fprintf(stream, "%3d ", single_digit(puzzle.cells[r * 9 + c].elim_bits));
        std::fputs("\n", stream);
      }
      std::fflush(stream);
    }
    return;
  }
  // Running out of time, or being cancelled, is a limit like the node
  // limit: the count cannot tell unique from ambiguous, so it must never
  // read as unique.
  if (puzzle.cancelled() || kivara::wall_seconds() > deadline_s) {
    puzzle.bf_limit_hit = 1;
    puzzle.bf_solutions = 2;
    return;
  }
  PUZZLE_CELL* cell = &puzzle.cells[open];
  const std::uint32_t kept = cell->elim_bits;
  // The forward removal only ever narrows the masks of later cells, so those
  // masks are all a branch needs to restore.
  std::uint32_t saved[81];
  for (int i = open + 1; i < 81; ++i) saved[i] = puzzle.cells[i].elim_bits;
  for (int d = 1; d <= 9; ++d) {
    if ((kept & bit(d)) == 0) continue;
    cell->elim_bits = bit(d);
    if (disallow_in_future_neighbors(puzzle, cell)) brute_force(puzzle, open + 1, deadline_s, stream);
    for (int i = open + 1; i < 81; ++i) puzzle.cells[i].elim_bits = saved[i];
    if (puzzle.bf_solutions > 1) break;
  }
  cell->elim_bits = kept;
}

bool disallow_in_future_neighbors(Puzzle& puzzle, PUZZLE_CELL* cell) {
  const std::uint32_t mask = cell->elim_bits;
  for (int dim = 0; dim < puzzle.dimension_count(); ++dim) {
    if (!puzzle.in_dimension(cell, dim)) continue;
    for (PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim)) {
      if (p <= cell || (p->elim_bits & mask) == 0) continue;
      p->elim_bits &= ~mask;
      if ((p->elim_bits & kAllCandidates) == 0) return false;
    }
  }
  return true;
}

// The peers of every cell on the puzzle's board: its group, row and column,
// and on X boards the diagonals it lies on. The centre of an irregular X
// board has the most: 8 in each of its four lines and up to 8 more in its
// group.
constexpr int kMostPeers = 40;
struct PeerLists {
  std::uint8_t peers[81][kMostPeers];
  int count[81];
};

void fill_peer_lists(const Puzzle& p, PeerLists& lists) {
  for (int i = 0; i < 81; ++i) {
    int n = 0;
    for (int j = 0; j < 81; ++j)
      if (j != i && p.neighbors(i, j)) lists.peers[i][n++] = static_cast<std::uint8_t>(j);
    lists.count[i] = n;
  }
}

// Search of the fewest-candidates-first count: the masks of the cells, with
// kPlaced marking the open cells already decided.
constexpr std::uint32_t kPlaced = 1u << 10;

struct FewestFirstSearch {
  Puzzle& p;
  const PeerLists& lists;
  const bool* open;  // the cells the search decides (not clues)
  std::int64_t deadline_s;
  std::FILE* stream;

  void count(const std::uint32_t masks[81]) {
    if (p.bf_solutions > 1) return;
    int best = -1;
    int best_n = 10;
    for (int i = 0; i < 81; ++i) {
      if (!open[i] || (masks[i] & kPlaced)) continue;
      const int n = candidate_count(masks[i]);
      if (n < best_n) {
        best_n = n;
        best = i;
        if (n <= 1) break;
      }
    }
    if (best < 0) {
      ++p.bf_solutions;
      if (stream != nullptr) print(masks);
      return;
    }
    if (best_n == 0) return;
    if (p.cancelled() || kivara::wall_seconds() > deadline_s) {
      p.bf_limit_hit = 1;
      p.bf_solutions = 2;
      return;
    }
    for (int d = 1; d <= 9 && p.bf_solutions <= 1; ++d) {
      if ((masks[best] & bit(d)) == 0) continue;
      std::uint32_t next[81];
      std::memcpy(next, masks, sizeof(next));
      next[best] = bit(d) | kPlaced;
      bool dead = false;
      for (int k = 0; k < lists.count[best] && !dead; ++k) {
        const int q = lists.peers[best][k];
        if (!open[q] || (next[q] & kPlaced)) continue;
        next[q] &= ~bit(d);
        dead = (next[q] & kAllCandidates) == 0;
      }
      if (!dead) count(next);
    }
  }

  void print(const std::uint32_t masks[81]) {
    std::fputs("solved puzzle:\n", stream);
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < 9; ++c) std::fprintf(stream, "%3d ", single_digit(masks[r * 9 + c] & kAllCandidates));
      std::fputs("\n", stream);
    }
    std::fflush(stream);
  }
};

}  // namespace

// The same count as solve_by_brute_force, in another order: each node
// decides the open cell with the fewest candidates left, and placing a digit
// removes it from every undecided peer. The completions found are the same
// (every assignment of the open cells' candidates in which no two peers
// agree), so the count up to two and the printed solution are too; only the
// time to reach them differs, by orders of magnitude on sparse grids and on
// grids without a solution. No node limit: the callers that need one count
// in cell order.
bool solve_by_brute_force_fewest_first(Puzzle& puzzle, std::FILE* stream) {
  puzzle.bf_solutions = 0;
  puzzle.bf_node_limit = 0;
  puzzle.bf_nodes = 0;
  puzzle.bf_limit_hit = 0;
  if (clues_conflict(puzzle)) return false;
  PeerLists lists;
  fill_peer_lists(puzzle, lists);
  bool open[81];
  std::uint32_t masks[81];
  for (int i = 0; i < 81; ++i) {
    open[i] = (puzzle.cells[i].given & 1) == 0;
    masks[i] = puzzle.cells[i].elim_bits & kAllCandidates;
  }
  FewestFirstSearch search{puzzle, lists, open, kivara::wall_seconds() + brute_force_time_limit(), stream};
  search.count(masks);
  if (puzzle.bf_solutions == 1) puzzle.stats[STAT_UNSOLVED] = 0;
  return puzzle.bf_solutions == 1;
}
