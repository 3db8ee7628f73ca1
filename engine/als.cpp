// Almost locked sets: n cells of one house holding n + 1 digits. Three forms,
// tried in this order:
//
// Twin cells: two cells with the same two or three digits that do not see
// each other. When one twin's line has those digits (apart from the twin)
// only inside the other twin's group, the other twin and those line cells
// take all of them, so the rest of that group loses them; the same with the
// roles of line and group swapped.
//
// Single-cell set (ALS-XZ): a bivalue cell {x, y} and a set in a line whose
// y-cells all see it. If the cell is not x it is y, the set loses y and
// locks x in; so x is in the cell or in the set, and cells seeing both lose x.
//
// Two-cell set: two cells of a group holding three digits, joined to a set
// in a line through the group by both digits they do not share. Each set then
// takes all its other digits, which clears those digits (and the two linking
// ones) from the cells around.
//
// The cells of the sets are the pattern itself and never lose a candidate.
#include "engine/als.h"
#include "engine/puzzle.h"
#include "engine/util/combinations.h"
#include "engine/util/engine_assert.h"

namespace {

// n cells of one house holding n + 1 digits between them.
struct ALMOST_LOCKED_SET {
  std::uint32_t elim_bits;
  std::int32_t n_cells;
  PUZZLE_CELL* cells[9];
};

bool holds(const PUZZLE_CELL* cell, unsigned digits) { return (cell->elim_bits & digits) != 0; }
bool is_open(const PUZZLE_CELL* cell) { return candidate_count(cell->elim_bits) > 1; }
unsigned digits_of(const PUZZLE_CELL* cell) { return cell->elim_bits & kAllCandidates; }

bool in_set(const PUZZLE_CELL* cell, const ALMOST_LOCKED_SET& als) {
  for (int i = 0; i < als.n_cells; ++i)
    if (als.cells[i] == cell) return true;
  return false;
}

bool same_line(const PUZZLE_CELL* a, const PUZZLE_CELL* b, int line_kind) {
  return line_kind == DIM_ROW ? a->row == b->row : a->col == b->col;
}

// Removes the digits from each open cell of the house through `along` for
// which `keep` is false; true when a candidate went.
template <typename Keep>
bool remove_in_house(PUZZLE_CELL* along, int dim, unsigned digits, Keep keep) {
  bool removed = false;
  PUZZLE_CELL* c = along;
  do {
    if (is_open(c) && holds(c, digits) && !keep(c)) {
      c->elim_bits &= ~digits;
      removed = true;
    }
    c = c->step(dim);
  } while (c != along);
  return removed;
}

bool als3(Puzzle& puzzle);
bool simplify_ALS_XZ(Puzzle& puzzle, PUZZLE_CELL* single_cell);
bool do_ALS_in_dim_with_restricted_common_in_grp(Puzzle& puzzle, PUZZLE_CELL* single_cell, PUZZLE_CELL* partner,
                                                 int line_kind);
bool remove_from_elim_bits_in_neighbors(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* single_cell,
                                        const ALMOST_LOCKED_SET& als);
bool cell_sees_all_z_candidates(const Puzzle& puzzle, const PUZZLE_CELL* cell, const ALMOST_LOCKED_SET& als,
                                unsigned digit_bit);
bool simplify_ALS_XZ(Puzzle& puzzle, PUZZLE_CELL* first, PUZZLE_CELL* second);
bool do_ALS_in_dim_with_restricted_common_in_grp(PUZZLE_CELL* first, PUZZLE_CELL* second, PUZZLE_CELL* q,
                                                 PUZZLE_CELL* r);

}  // namespace

bool simplify_almost_locked_sets(Puzzle& puzzle) {
  if (als3(puzzle)) return true;
  for (PUZZLE_CELL& c : puzzle.cells) {
    if (candidate_count(c.elim_bits) == 2 && simplify_ALS_XZ(puzzle, &c)) {
      ++puzzle.stats[METHOD_ALS_VARIANT_1];
      return true;
    }
  }
  for (PUZZLE_CELL& c : puzzle.cells) {
    const int n = candidate_count(c.elim_bits);
    if (n != 2 && n != 3) continue;
    for (PUZZLE_CELL* p = c.step(DIM_GROUP); p > &c; p = p->step(DIM_GROUP)) {
      const unsigned both = digits_of(&c) | digits_of(p);
      if (candidate_count(both) != 3 || candidate_count(digits_of(&c) & digits_of(p)) != 1) continue;
      if (simplify_ALS_XZ(puzzle, &c, p)) {
        ++puzzle.stats[METHOD_ALS_VARIANT_2];
        return true;
      }
    }
  }
  return false;
}

namespace {

bool als3(Puzzle& puzzle) {
  for (int i = 0; i < 80; ++i) {
    PUZZLE_CELL* first = &puzzle.cells[i];
    const int n = candidate_count(first->elim_bits);
    if (n != 2 && n != 3) continue;
    for (int j = i + 1; j < 81; ++j) {
      PUZZLE_CELL* second = &puzzle.cells[j];
      if (digits_of(second) != digits_of(first) || puzzle.neighbors(i, j)) continue;
      const unsigned digits = digits_of(first);
      for (int order = 0; order < 2; ++order) {
        PUZZLE_CELL* c = order == 0 ? first : second;
        PUZZLE_CELL* d = order == 0 ? second : first;
        for (int line : {DIM_ROW, DIM_COL}) {
          // (a) c's line needs the digits inside d's group.
          bool line_in_group = true;
          for (PUZZLE_CELL* p = c->step(line); p != c && line_in_group; p = p->step(line))
            line_in_group = !holds(p, digits) || p->group == d->group;
          bool removed = false;
          if (line_in_group) {
            for (PUZZLE_CELL* p = d->step(DIM_GROUP); p != d; p = p->step(DIM_GROUP)) {
              if (same_line(p, c, line) || !holds(p, digits)) continue;
              p->elim_bits &= ~digits;
              removed = true;
            }
          }
          // (b) c's group needs the digits on d's line.
          if (!removed) {
            bool group_on_line = true;
            for (PUZZLE_CELL* p = c->step(DIM_GROUP); p != c && group_on_line; p = p->step(DIM_GROUP))
              group_on_line = !holds(p, digits) || same_line(p, d, line);
            if (group_on_line) {
              for (PUZZLE_CELL* p = d->step(line); p != d; p = p->step(line)) {
                if (p->group == c->group || !holds(p, digits)) continue;
                p->elim_bits &= ~digits;
                removed = true;
              }
            }
          }
          if (removed) {
            ++puzzle.stats[n == 2 ? METHOD_ALS_VARIANT_3 : METHOD_ALS_VARIANT_4];
            return true;
          }
        }
      }
    }
  }
  return false;
}

bool simplify_ALS_XZ(Puzzle& puzzle, PUZZLE_CELL* single_cell) {
  PUZZLE_CELL* first = puzzle.first_in_dim[DIM_GROUP][single_cell->group];
  PUZZLE_CELL* p = first;
  do {
    if (p != single_cell && candidate_count(digits_of(p) & digits_of(single_cell)) == 1) {
      if (p->row != single_cell->row && do_ALS_in_dim_with_restricted_common_in_grp(puzzle, single_cell, p, DIM_ROW))
        return true;
      if (p->col != single_cell->col && do_ALS_in_dim_with_restricted_common_in_grp(puzzle, single_cell, p, DIM_COL))
        return true;
    }
    p = p->step(DIM_GROUP);
  } while (p != first);
  return false;
}

// The set is `partner` plus cells of its line whose y-candidates (if any)
// lie in the group, so every y of the set sees the single cell.
bool do_ALS_in_dim_with_restricted_common_in_grp(Puzzle& puzzle, PUZZLE_CELL* single_cell, PUZZLE_CELL* partner,
                                                 int line_kind) {
  const unsigned y = digits_of(single_cell) & digits_of(partner);
  const unsigned digit_to_eliminate = digits_of(single_cell) & ~y;
  PUZZLE_CELL* single_cell_als_in_group = single_cell;
  PUZZLE_CELL* pool[8];
  int n_pool = 0;
  for (PUZZLE_CELL* c = partner->step(line_kind); c != partner; c = c->step(line_kind))
    if (is_open(c) && (c->group == partner->group || !holds(c, y))) pool[n_pool++] = c;
  for (int size = 1; size <= n_pool; ++size) {
    for (int k = 0; k < n_combs[n_pool][size]; ++k) {
      const int* pick = combs_for_n_k[n_pool][size][k];
      ALMOST_LOCKED_SET als{digits_of(partner), 1, {partner}};
      for (int i = 0; i < size; ++i) {
        als.cells[als.n_cells++] = pool[pick[i]];
        als.elim_bits |= digits_of(pool[pick[i]]);
      }
      if (candidate_count(als.elim_bits) != size + 2 || !(als.elim_bits & digit_to_eliminate)) continue;
      engine_assert(digit_to_eliminate & single_cell_als_in_group->elim_bits);
      if (remove_from_elim_bits_in_neighbors(puzzle, digit_to_eliminate, single_cell, als)) return true;
    }
  }
  return false;
}

// Removes the digit from the cells of the single cell's houses that are
// outside the set and see every cell of the set holding the digit.
bool remove_from_elim_bits_in_neighbors(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* single_cell,
                                        const ALMOST_LOCKED_SET& als) {
  bool removed = false;
  for (int dim : {DIM_GROUP, DIM_ROW, DIM_COL}) {
    for (PUZZLE_CELL* c = single_cell->step(dim); c != single_cell; c = c->step(dim)) {
      if (!holds(c, digit_bit) || in_set(c, als) || !cell_sees_all_z_candidates(puzzle, c, als, digit_bit)) continue;
      c->elim_bits &= ~digit_bit;
      removed = true;
    }
  }
  return removed;
}

bool cell_sees_all_z_candidates(const Puzzle& puzzle, const PUZZLE_CELL* cell, const ALMOST_LOCKED_SET& als,
                                unsigned digit_bit) {
  for (int i = 0; i < als.n_cells; ++i)
    if (holds(als.cells[i], digit_bit) && !puzzle.neighbors(puzzle.index_of(cell), puzzle.index_of(als.cells[i])))
      return false;
  return true;
}

bool simplify_ALS_XZ(Puzzle& puzzle, PUZZLE_CELL* first, PUZZLE_CELL* second) {
  const unsigned unshared = (digits_of(first) ^ digits_of(second));
  PUZZLE_CELL* start = puzzle.first_in_dim[DIM_GROUP][first->group];
  PUZZLE_CELL* q = start;
  do {
    if (q != first && q != second && holds(q, unshared)) {
      for (PUZZLE_CELL* r = q->step(DIM_GROUP); r != start; r = r->step(DIM_GROUP)) {
        if (r == first || r == second) continue;
        if (candidate_count(digits_of(q) & digits_of(r) & unshared) != 2) continue;
        if (q->row != r->row && q->col != r->col) continue;
        if (do_ALS_in_dim_with_restricted_common_in_grp(first, second, q, r)) return true;
      }
    }
    q = q->step(DIM_GROUP);
  } while (q != start);
  return false;
}

// {first, second} and the set through q and r share the two unshared digits
// of the pair, every copy of them inside the group: both are restricted
// commons, so each set takes all of its remaining digits.
bool do_ALS_in_dim_with_restricted_common_in_grp(PUZZLE_CELL* first, PUZZLE_CELL* second, PUZZLE_CELL* q,
                                                 PUZZLE_CELL* r) {
  const unsigned unshared = digits_of(first) ^ digits_of(second);
  const unsigned shared = digits_of(first) & digits_of(second);
  const int line_kind = q->row == r->row ? DIM_ROW : DIM_COL;
  const int other_kind = line_kind == DIM_ROW ? DIM_COL : DIM_ROW;
  PUZZLE_CELL* pool[7];
  int n_pool = 0;
  for (PUZZLE_CELL* c = q->step(line_kind); c != q; c = c->step(line_kind)) {
    if (c == r || c == first || c == second || !is_open(c)) continue;
    if (c->group == first->group || !holds(c, unshared)) pool[n_pool++] = c;
  }
  for (int size = 1; size <= n_pool; ++size) {
    for (int k = 0; k < n_combs[n_pool][size]; ++k) {
      const int* pick = combs_for_n_k[n_pool][size][k];
      ALMOST_LOCKED_SET als{digits_of(q) | digits_of(r), 2, {q, r}};
      for (int i = 0; i < size; ++i) {
        als.cells[als.n_cells++] = pool[pick[i]];
        als.elim_bits |= digits_of(pool[pick[i]]);
      }
      if (candidate_count(als.elim_bits) != als.n_cells + 1) continue;
      auto in_pattern = [&](const PUZZLE_CELL* c) { return c == first || c == second || in_set(c, als); };
      bool changed = remove_in_house(first, DIM_GROUP, digits_of(first) | digits_of(second), in_pattern);
      if (same_line(first, second, other_kind)) changed |= remove_in_house(first, other_kind, shared, in_pattern);
      changed |= remove_in_house(q, line_kind, als.elim_bits & ~unshared, in_pattern);
      if (changed) return true;
    }
  }
  return false;
}

}  // namespace
