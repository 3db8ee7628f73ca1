// Wings: short patterns of bivalue cells around a pivot or a strong link.
//
// XY-wing: a bivalue pivot {x, y} sees wings {x, z} and {y, z}; whichever
// digit the pivot takes, one wing is z, so cells seeing both wings lose z.
// XYZ-wing: the pivot is {x, y, z} and also holds z, so the cells losing z
// must see the pivot as well.
// W-wing: two cells with the same pair {w, z} that do not see each other,
// joined by a strong link on w whose ends each see one of them: one of the
// two cells is z, so cells seeing both lose z.
#include "engine/wings.h"
#include "engine/puzzle.h"

namespace {

bool holds(const PUZZLE_CELL* cell, unsigned digit_bit) { return (cell->elim_bits & digit_bit) != 0; }
bool is_bivalue(const PUZZLE_CELL* cell) { return candidate_count(cell->elim_bits) == 2; }
unsigned digits_of(const PUZZLE_CELL* cell) { return cell->elim_bits & kAllCandidates; }

bool simplify_XY_wing(Puzzle& puzzle, PUZZLE_CELL* pivot);
bool remove_from_elim_bits_in_neighbors(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* a, PUZZLE_CELL* b);
bool simplify_XYZ_wing(Puzzle& puzzle, PUZZLE_CELL* pivot);
bool remove_from_elim_bits_in_group_neighbors(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* pivot,
                                              PUZZLE_CELL* group_wing, PUZZLE_CELL* line_wing);

}  // namespace

bool simplify_XY_XYZ_wing(Puzzle& puzzle) {
  for (PUZZLE_CELL& pivot : puzzle.cells) {
    const int n = candidate_count(pivot.elim_bits);
    if (n == 3 && simplify_XYZ_wing(puzzle, &pivot)) {
      ++puzzle.stats[METHOD_XYZ_WING_FOUND];
      return true;
    }
    if (n == 2 && simplify_XY_wing(puzzle, &pivot)) {
      ++puzzle.stats[METHOD_XY_WING_FOUND];
      return true;
    }
  }
  return false;
}

namespace {

bool simplify_XY_wing(Puzzle& puzzle, PUZZLE_CELL* pivot) {
  int kinds[5] = {DIM_ROW, DIM_COL, DIM_GROUP};
  int n_kinds = 3;
  if (puzzle.is_x() && pivot->diag == 0) kinds[n_kinds++] = DIM_DIAG;
  if (puzzle.is_x() && pivot->anti_diag == 0) kinds[n_kinds++] = DIM_ANTI_DIAG;
  const unsigned pivot_digits = digits_of(pivot);
  auto is_wing = [&](const PUZZLE_CELL* c) {
    return is_bivalue(c) && candidate_count(digits_of(c) & pivot_digits) == 1;
  };
  for (int i = 0; i < n_kinds; ++i) {
    for (int j = i + 1; j < n_kinds; ++j) {
      for (PUZZLE_CELL* w1 = pivot->step(kinds[i]); w1 != pivot; w1 = w1->step(kinds[i])) {
        if (!is_wing(w1)) continue;
        for (PUZZLE_CELL* w2 = pivot->step(kinds[j]); w2 != pivot; w2 = w2->step(kinds[j])) {
          if (!is_wing(w2) || (digits_of(w1) & pivot_digits) == (digits_of(w2) & pivot_digits)) continue;
          const unsigned z = digits_of(w1) & digits_of(w2);
          if (z == 0) continue;
          if (remove_from_elim_bits_in_neighbors(puzzle, z, w1, w2)) return true;
        }
      }
    }
  }
  return false;
}

// Removes the digit from the cells other than a and b that lie in a house
// of a and see b (on X boards the diagonal of a, or else of b, as well).
bool remove_from_elim_bits_in_neighbors(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* a, PUZZLE_CELL* b) {
  bool removed = false;
  auto sweep = [&](PUZZLE_CELL* along, int dim, const PUZZLE_CELL* seen) {
    for (PUZZLE_CELL* c = along->step(dim); c != along; c = c->step(dim)) {
      if (c == a || c == b || !holds(c, digit_bit) || !puzzle.neighbors(puzzle.index_of(c), puzzle.index_of(seen)))
        continue;
      c->elim_bits &= ~digit_bit;
      removed = true;
    }
  };
  for (int dim : {DIM_GROUP, DIM_ROW, DIM_COL}) sweep(a, dim, b);
  if (puzzle.is_x()) {
    for (int dim : {DIM_DIAG, DIM_ANTI_DIAG}) {
      if (puzzle.in_dimension(a, dim))
        sweep(a, dim, b);
      else if (puzzle.in_dimension(b, dim))
        sweep(b, dim, a);
    }
  }
  return removed;
}

bool simplify_XYZ_wing(Puzzle& puzzle, PUZZLE_CELL* pivot) {
  const unsigned pivot_digits = digits_of(pivot);
  auto is_wing = [&](const PUZZLE_CELL* c) { return is_bivalue(c) && (digits_of(c) & ~pivot_digits) == 0; };
  int lines[4] = {DIM_ROW, DIM_COL};
  int n_lines = 2;
  if (puzzle.is_x() && pivot->diag == 0) lines[n_lines++] = DIM_DIAG;
  if (puzzle.is_x() && pivot->anti_diag == 0) lines[n_lines++] = DIM_ANTI_DIAG;
  for (PUZZLE_CELL* w1 = pivot->step(DIM_GROUP); w1 != pivot; w1 = w1->step(DIM_GROUP)) {
    if (!is_wing(w1)) continue;
    for (int k = 0; k < n_lines; ++k) {
      for (PUZZLE_CELL* w2 = pivot->step(lines[k]); w2 != pivot; w2 = w2->step(lines[k])) {
        if (!is_wing(w2) || digits_of(w2) == digits_of(w1)) continue;
        if (remove_from_elim_bits_in_group_neighbors(puzzle, digits_of(w1) & digits_of(w2), pivot, w1, w2)) return true;
      }
    }
  }
  return false;
}

bool remove_from_elim_bits_in_group_neighbors(Puzzle& puzzle, unsigned digit_bit, PUZZLE_CELL* pivot,
                                              PUZZLE_CELL* group_wing, PUZZLE_CELL* line_wing) {
  bool removed = false;
  for (PUZZLE_CELL* c = pivot->step(DIM_GROUP); c != pivot; c = c->step(DIM_GROUP)) {
    if (c == group_wing || c == line_wing || !holds(c, digit_bit)) continue;
    if (!puzzle.neighbors(puzzle.index_of(c), puzzle.index_of(line_wing))) continue;
    c->elim_bits &= ~digit_bit;
    removed = true;
  }
  return removed;
}

}  // namespace

bool simplify_w_wing(Puzzle& puzzle) {
  PUZZLE_CELL* pairs[81];
  int n = 0;
  for (PUZZLE_CELL& c : puzzle.cells)
    if (is_bivalue(&c)) pairs[n++] = &c;
  for (int i = 0; i < n; ++i) {
    PUZZLE_CELL* q = pairs[i];
    for (int j = i + 1; j < n; ++j) {
      PUZZLE_CELL* r = pairs[j];
      if (digits_of(q) != digits_of(r) || puzzle.neighbors(puzzle.index_of(q), puzzle.index_of(r))) continue;
      const unsigned lower = digits_of(q) & (~digits_of(q) + 1);
      const unsigned higher = digits_of(q) & ~lower;
      for (unsigned w : {lower, higher}) {
        const unsigned z = digits_of(q) & ~w;
        for (int dim = 0; dim < puzzle.dimension_count(); ++dim) {
          for (int h = 0; h < (dim < 3 ? 9 : 1); ++h) {
            PUZZLE_CELL* first = puzzle.first_in_dim[dim][h];
            PUZZLE_CELL* link[2];
            int count = 0;
            PUZZLE_CELL* c = first;
            do {
              if (c != q && c != r && holds(c, w) && count++ < 2) link[count - 1] = c;
              c = c->step(dim);
            } while (c != first);
            if (count != 2) continue;
            auto sees = [&](const PUZZLE_CELL* a, const PUZZLE_CELL* b) {
              return puzzle.neighbors(puzzle.index_of(a), puzzle.index_of(b));
            };
            const bool forward = sees(link[0], q) && !sees(link[0], r) && sees(link[1], r) && !sees(link[1], q);
            const bool backward = sees(link[0], r) && !sees(link[0], q) && sees(link[1], q) && !sees(link[1], r);
            if (!forward && !backward) continue;
            bool removed = false;
            for (int k = 0; k < 81; ++k) {
              PUZZLE_CELL* t = &puzzle.cells[k];
              if (t == q || t == r || !holds(t, z) || !sees(t, q) || !sees(t, r)) continue;
              t->elim_bits &= ~z;
              removed = true;
            }
            if (removed) return true;
          }
        }
      }
    }
  }
  return false;
}
