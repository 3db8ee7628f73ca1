// Chains. An X-chain follows one digit through alternating strong links (a
// house with exactly two cells holding the digit) and weak links (two cells
// of one house); starting and ending with a strong link, one of its two ends
// holds the digit, so any other cell seeing both ends loses it. Code 25 keeps
// the chain to four cells (the turbot family: skyscraper, two-string kite,
// turbot through a group).
//
// An XY-chain walks bivalue cells: if the first cell is not its target digit,
// each link forces the next cell, and the last cell becomes the target; cells
// seeing both ends lose the target.
//
// The cells on the current chain carry user_answer = 1 while the search runs
// and are cleared on the way back, so a cell is never added twice.
#include "engine/chains.h"
#include "engine/puzzle.h"

namespace {

// A bivalue cell with the house kinds it belongs to (0 kinds = empty slot).
struct CHAIN_NODE {
  std::int64_t cell;
  std::int32_t n_dims;
  std::int32_t dims[5];
};

constexpr int kXChainCellLimit = 10;
constexpr int kXYChainDepthLimit = 8;

bool holds(const PUZZLE_CELL* cell, unsigned digit_bit) { return (cell->elim_bits & digit_bit) != 0; }
bool is_bivalue(const PUZZLE_CELL* cell) { return candidate_count(cell->elim_bits) == 2; }
bool on_chain(const PUZZLE_CELL* cell) { return cell->user_answer != 0; }
void mark(PUZZLE_CELL* cell) { cell->user_answer = 1; }
void unmark(PUZZLE_CELL* cell) { cell->user_answer = 0; }

// Counts the cells of the house of kind `dim` through `member` that hold the
// digit; `other` receives one of them other than `member`.
int count_in_house(PUZZLE_CELL* member, int dim, unsigned digit_bit, PUZZLE_CELL** other) {
  int count = 0;
  PUZZLE_CELL* c = member;
  do {
    if (holds(c, digit_bit)) {
      ++count;
      if (c != member) *other = c;
    }
    c = c->step(dim);
  } while (c != member);
  return count;
}

int turbot_shape_counter(int first_dim, int last_dim) {
  const bool first_line = first_dim == DIM_ROW || first_dim == DIM_COL;
  const bool last_line = last_dim == DIM_ROW || last_dim == DIM_COL;
  if (!first_line || !last_line) return STAT_TURBOT_SHAPE_3;
  return first_dim == last_dim ? STAT_TURBOT_SHAPE_1 : STAT_TURBOT_SHAPE_2;
}

bool x_chain_extend(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* start, int first_link_dim, int length_limit,
                    int length, PUZZLE_CELL* end, bool weak_next);
void find_possible_nodes(const Puzzle& puzzle, CHAIN_NODE nodes[81]);
bool are_strongly_linked(const Puzzle& puzzle, const PUZZLE_CELL* a, const PUZZLE_CELL* b, unsigned digit_bit);
bool do_xy_chain(Puzzle& puzzle, const CHAIN_NODE nodes[81], PUZZLE_CELL* from, PUZZLE_CELL* to);
bool do_next_xy_chain_link(Puzzle& puzzle, const CHAIN_NODE nodes[81], PUZZLE_CELL* start, unsigned target_bit,
                           PUZZLE_CELL* current, unsigned link_bit, int depth);

}  // namespace

bool simplify_x_chain_torvel(Puzzle& puzzle, int length_limit) {
  const int limit = length_limit > 0 ? length_limit : kXChainCellLimit;
  for (int d = 1; d <= 9; ++d) {
    const unsigned digit_bit = bit(d);
    for (int dim = 0; dim < puzzle.dimension_count(); ++dim) {
      for (int h = 0; h < (dim < 3 ? 9 : 1); ++h) {
        PUZZLE_CELL* first = puzzle.first_in_dim[dim][h];
        PUZZLE_CELL* ends[2];
        int count = 0;
        PUZZLE_CELL* c = first;
        do {
          if (holds(c, digit_bit) && count++ < 2) ends[count - 1] = c;
          c = c->step(dim);
        } while (c != first);
        if (count != 2) continue;
        for (int s = 0; s < 2; ++s) {
          PUZZLE_CELL* start = ends[s];
          PUZZLE_CELL* end = ends[1 - s];
          mark(start);
          mark(end);
          const bool found = x_chain_extend(puzzle, digit_bit, start, dim, limit, 2, end, true);
          unmark(start);
          unmark(end);
          if (found) return true;
        }
      }
    }
  }
  return false;
}

namespace {

// `length` cells are on the chain, the last being `end`. A weak next link
// may go to any open cell of end's houses; a strong one only to the other
// cell of a house where the digit is down to two.
bool x_chain_extend(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* start, int first_link_dim, int length_limit,
                    int length, PUZZLE_CELL* end, bool weak_next) {
  if (length >= length_limit) return false;
  // A cell met again through another house of `end` has the same subtree,
  // which already failed: it is skipped.
  PUZZLE_CELL* tried[5 * 9];
  int n_tried = 0;
  auto already_tried = [&](PUZZLE_CELL* c) {
    for (int i = 0; i < n_tried; ++i)
      if (tried[i] == c) return true;
    tried[n_tried++] = c;
    return false;
  };
  for (int dim = 0; dim < puzzle.dimension_count(); ++dim) {
    if (!puzzle.in_dimension(end, dim)) continue;
    if (weak_next) {
      for (PUZZLE_CELL* p = end->step(dim); p != end; p = p->step(dim)) {
        if (on_chain(p) || !holds(p, digit_bit) || already_tried(p)) continue;
        mark(p);
        const bool found = x_chain_extend(puzzle, digit_bit, start, first_link_dim, length_limit, length + 1, p, false);
        unmark(p);
        if (found) return true;
      }
      continue;
    }
    PUZZLE_CELL* other = nullptr;
    if (count_in_house(end, dim, digit_bit, &other) != 2 || on_chain(other) || already_tried(other)) continue;
    // One of start and other holds the digit: cells seeing both cannot.
    bool removed = false;
    for (int i = 0; i < 81; ++i) {
      PUZZLE_CELL* c = &puzzle.cells[i];
      if (c == start || c == other || !holds(c, digit_bit)) continue;
      if (!puzzle.neighbors(puzzle.index_of(start), i) || !puzzle.neighbors(puzzle.index_of(other), i)) continue;
      c->elim_bits &= ~digit_bit;
      removed = true;
    }
    if (removed) {
      if (length == 3) ++puzzle.stats[turbot_shape_counter(first_link_dim, dim)];
      return true;
    }
    mark(other);
    const bool found = x_chain_extend(puzzle, digit_bit, start, first_link_dim, length_limit, length + 1, other, true);
    unmark(other);
    if (found) return true;
  }
  return false;
}

void find_possible_nodes(const Puzzle& puzzle, CHAIN_NODE nodes[81]) {
  for (int i = 0; i < 81; ++i) {
    CHAIN_NODE& node = nodes[i];
    node.cell = i;
    node.n_dims = 0;
    if (!is_bivalue(&puzzle.cells[i])) continue;
    for (int dim = 0; dim < puzzle.dimension_count(); ++dim)
      if (puzzle.in_dimension(&puzzle.cells[i], dim)) node.dims[node.n_dims++] = dim;
  }
}

// Whether the first house kind that a and b share (group, row, column,
// diagonals) holds the digit in exactly those two cells.
bool are_strongly_linked(const Puzzle& puzzle, const PUZZLE_CELL* a, const PUZZLE_CELL* b, unsigned digit_bit) {
  int shared = -1;
  if (a->group == b->group)
    shared = DIM_GROUP;
  else if (a->row == b->row)
    shared = DIM_ROW;
  else if (a->col == b->col)
    shared = DIM_COL;
  else if (puzzle.is_x() && a->diag == 0 && b->diag == 0)
    shared = DIM_DIAG;
  else if (puzzle.is_x() && a->anti_diag == 0 && b->anti_diag == 0)
    shared = DIM_ANTI_DIAG;
  if (shared < 0) return false;
  int count = 0;
  const PUZZLE_CELL* c = a;
  do {
    if (holds(c, digit_bit)) ++count;
    c = c->step(shared);
  } while (c != a);
  return count == 2;
}

}  // namespace

bool simplify_x_xy_chain(Puzzle& puzzle) {
  CHAIN_NODE nodes[81];
  find_possible_nodes(puzzle, nodes);
  for (int a = 0; a < 80; ++a) {
    if (nodes[a].n_dims == 0) continue;
    PUZZLE_CELL* first = &puzzle.cells[a];
    mark(first);
    for (int b = a + 1; b < 81; ++b) {
      PUZZLE_CELL* second = &puzzle.cells[b];
      if (nodes[b].n_dims == 0 || !puzzle.neighbors(a, b) || (first->elim_bits & second->elim_bits) == 0) continue;
      mark(second);
      const bool found = do_xy_chain(puzzle, nodes, first, second) || do_xy_chain(puzzle, nodes, second, first);
      unmark(second);
      if (found) {
        unmark(first);
        return true;
      }
    }
    unmark(first);
  }
  return false;
}

namespace {

bool do_xy_chain(Puzzle& puzzle, const CHAIN_NODE nodes[81], PUZZLE_CELL* from, PUZZLE_CELL* to) {
  const unsigned common = from->elim_bits & to->elim_bits & kAllCandidates;
  for (int x = 1; x <= 9; ++x) {
    const unsigned x_bit = bit(x);
    if (!(common & x_bit)) continue;
    const unsigned target_bit = from->elim_bits & kAllCandidates & ~x_bit;
    const unsigned next_bit = to->elim_bits & kAllCandidates & ~x_bit;
    if (do_next_xy_chain_link(puzzle, nodes, from, target_bit, to, next_bit, 2)) return true;
  }
  return false;
}

// `current` is forced to `link_bit` when `start` is not its target; the next
// cell sees `current` and holds that digit, so it is forced to its other one.
bool do_next_xy_chain_link(Puzzle& puzzle, const CHAIN_NODE nodes[81], PUZZLE_CELL* start, unsigned target_bit,
                           PUZZLE_CELL* current, unsigned link_bit, int depth) {
  if (depth > kXYChainDepthLimit) return false;
  const CHAIN_NODE& node = nodes[puzzle.index_of(current)];
  for (int k = 0; k < node.n_dims; ++k) {
    const int dim = node.dims[k];
    for (PUZZLE_CELL* p = current->step(dim); p != current; p = p->step(dim)) {
      if (on_chain(p) || !is_bivalue(p) || !holds(p, link_bit)) continue;
      if (depth % 2 == 0 && !are_strongly_linked(puzzle, current, p, link_bit)) continue;
      const unsigned other_bit = p->elim_bits & kAllCandidates & ~link_bit;
      if (depth % 2 == 1 && depth >= 3 && other_bit == target_bit) {
        // start or p holds the target. The cells of the chain, p included,
        // are the pattern itself and keep their candidates.
        bool removed = false;
        const CHAIN_NODE& end_node = nodes[puzzle.index_of(p)];
        for (int e = 0; e < end_node.n_dims; ++e) {
          const int end_dim = end_node.dims[e];
          for (PUZZLE_CELL* c = p->step(end_dim); c != p; c = c->step(end_dim)) {
            if (on_chain(c) || !holds(c, target_bit) || !puzzle.neighbors(puzzle.index_of(start), puzzle.index_of(c)))
              continue;
            c->elim_bits &= ~target_bit;
            removed = true;
          }
        }
        if (removed) return true;
      }
      mark(p);
      const bool found = do_next_xy_chain_link(puzzle, nodes, start, target_bit, p, other_bit, depth + 1);
      unmark(p);
      if (found) return true;
    }
  }
  return false;
}

}  // namespace
