// The basic techniques of the ladder: hidden singles, intersections (pointing
// and claiming), subsets and double restriction. Each call takes one step and
// reports whether a candidate was removed; the ladder re-runs the easier
// levels after every step. All of them work on candidate masks only.
#include "engine/basic_techniques.h"
#include "engine/puzzle.h"
#include "engine/util/combinations.h"

namespace {
// Whether `cell` lies on the line of kind `dim` (row, column or a diagonal)
// through `through`.
bool on_same_line(const PUZZLE_CELL* cell, const PUZZLE_CELL* through, int dim) {
  switch (dim) {
    case DIM_ROW: return cell->row == through->row;
    case DIM_COL: return cell->col == through->col;
    case DIM_DIAG: return cell->diag == through->diag;
    default: return cell->anti_diag == through->anti_diag;
  }
}

// Whether no cell of the house of kind `dim` through `cell`, other than the
// cell itself, holds the digit as a candidate.
bool digit_only_here(const PUZZLE_CELL* cell, int dim, unsigned digit_bit) {
  for (const PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim))
    if (p->elim_bits & digit_bit) return false;
  return true;
}

bool simplify_cell_using_digits(Puzzle& puzzle, PUZZLE_CELL* cell);
bool simplify_cell_by_restriction(Puzzle& puzzle, PUZZLE_CELL* cell);
bool restriction_for_cell_and_dim(Puzzle& puzzle, PUZZLE_CELL* cell, int dim);
bool double_restriction_for_lines_and_groups(Puzzle& puzzle, int line_dim, int line1, int line2, int group1, int group2,
                                             unsigned digit_bit);

}  // namespace

bool simplify_once_by_cells(Puzzle& puzzle, int code) {
  for (PUZZLE_CELL& c : puzzle.cells) {
    if (candidate_count(c.elim_bits) == 1) continue;
    const bool changed = code == METHOD_HIDDEN_SINGLE ? simplify_cell_using_digits(puzzle, &c)
                                                      : simplify_cell_by_restriction(puzzle, &c);
    if (changed) return true;
  }
  return false;
}

namespace {

// Hidden single: a digit that no other cell of one of the cell's houses can
// take must go here.
bool simplify_cell_using_digits(Puzzle& puzzle, PUZZLE_CELL* cell) {
  const std::uint32_t mask = cell->elim_bits;
  for (int d = 1; d <= 9; ++d) {
    if ((mask & bit(d)) == 0) continue;
    for (int dim = DIM_GROUP; dim <= DIM_COL; ++dim) {
      if (!digit_only_here(cell, dim, bit(d))) continue;
      cell->elim_bits = bit(d);
      ++puzzle.stats[dim == DIM_GROUP ? STAT_HIDDEN_SINGLE_GROUP : STAT_HIDDEN_SINGLE_LINE];
      return true;
    }
  }
  if (!puzzle.is_x()) return false;
  for (int dim = DIM_DIAG; dim <= DIM_ANTI_DIAG; ++dim) {
    if (!puzzle.in_dimension(cell, dim)) continue;
    for (int d = 1; d <= 9; ++d) {
      if ((mask & bit(d)) == 0 || !digit_only_here(cell, dim, bit(d))) continue;
      cell->elim_bits = bit(d);
      ++puzzle.stats[STAT_HIDDEN_SINGLE_LINE];
      return true;
    }
  }
  return false;
}

bool simplify_cell_by_restriction(Puzzle& puzzle, PUZZLE_CELL* cell) {
  for (int dim = DIM_ROW; dim < puzzle.dimension_count(); ++dim) {
    if (!puzzle.in_dimension(cell, dim)) continue;
    if (restriction_for_cell_and_dim(puzzle, cell, dim)) return true;
  }
  return false;
}

// Intersection of the cell's group with its line of kind `dim`. Claiming: a
// digit the line can place only inside the group is removed from the rest of
// the group. Pointing: a digit the group can place only on the line is
// removed from the rest of the line.
//
// Both tests of a digit only read where the other cells hold it, so the
// digits are judged together: the digits held on the line outside the group,
// and those held in the group off the line. A digit that claims cannot point
// (and the other way round), and a removal of one digit changes no other.
bool restriction_for_cell_and_dim(Puzzle& puzzle, PUZZLE_CELL* cell, int dim) {
  std::uint32_t line_outside_group = 0;
  for (const PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim))
    if (p->group != cell->group) line_outside_group |= p->elim_bits;
  std::uint32_t group_off_line = 0;
  for (const PUZZLE_CELL* p = cell->step(DIM_GROUP); p != cell; p = p->step(DIM_GROUP))
    if (!on_same_line(p, cell, dim)) group_off_line |= p->elim_bits;
  const std::uint32_t mask = cell->elim_bits & kAllCandidates;
  const std::uint32_t claiming = mask & ~line_outside_group & group_off_line;
  const std::uint32_t pointing = mask & ~group_off_line & line_outside_group;
  for (int d = 1; d <= 9; ++d) {
    const unsigned digit_bit = bit(d);
    if (claiming & digit_bit) {
      for (PUZZLE_CELL* p = cell->step(DIM_GROUP); p != cell; p = p->step(DIM_GROUP))
        if (!on_same_line(p, cell, dim)) p->elim_bits &= ~digit_bit;
      ++puzzle.stats[STAT_CLAIMING];
    }
    if (pointing & digit_bit) {
      for (PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim))
        if (p->group != cell->group) p->elim_bits &= ~digit_bit;
      ++puzzle.stats[STAT_POINTING];
    }
  }
  return (claiming | pointing) != 0;
}

}  // namespace

// Subsets. In a house whose k unsolved cells share exactly k digits, any b of
// those digits confined to b cells (a hidden subset) clear those cells of the
// other digits; the remaining k - b cells then form the complementary naked
// subset, so hidden subsets of size 2..k-2 cover both kinds.
bool simplify_once_over_dim(Puzzle& puzzle, int) {
  for (int dim = 0; dim < puzzle.dimension_count(); ++dim) {
    const int houses = dim < 3 ? 9 : 1;
    for (int h = 0; h < houses; ++h) {
      PUZZLE_CELL* open[9];
      int k = 0;
      std::uint32_t present = 0;
      PUZZLE_CELL* first = puzzle.first_in_dim[dim][h];
      PUZZLE_CELL* c = first;
      do {
        if (candidate_count(c->elim_bits) > 1) {
          open[k++] = c;
          present |= c->elim_bits & kAllCandidates;
        }
        c = c->step(dim);
      } while (c != first);
      int digits[9];
      int l = 0;
      for (int d = 1; d <= 9; ++d)
        if (present & bit(d)) digits[l++] = d;
      if (k <= 3 || k != l) continue;
      // held_by[j]: the open cells (as bits by their place in `open`) that hold digits[j].
      int held_by[9] = {};
      for (int j = 0; j < l; ++j)
        for (int i = 0; i < k; ++i)
          if (open[i]->elim_bits & bit(digits[j])) held_by[j] |= 1 << i;

      for (int b = 2; b <= k - 2; ++b) {
        for (int n = 0; n < n_combs[l][b]; ++n) {
          const int* comb = combs_for_n_k[l][b][n];
          int holders = 0;
          for (int i = 0; i < b; ++i) holders |= held_by[comb[i]];
          if (set_bit_array[holders] != b) continue;
          std::uint32_t subset = 0;
          for (int i = 0; i < b; ++i) subset |= bit(digits[comb[i]]);
          bool changed = false;
          for (int i = 0; i < k; ++i) {
            if ((open[i]->elim_bits & subset) && (open[i]->elim_bits & ~subset)) {
              open[i]->elim_bits &= subset;
              changed = true;
            }
          }
          if (!changed) continue;
          ++puzzle.stats[METHOD_SUBSETS];
          if (b == 2) ++puzzle.stats[STAT_SUBSET_2];
          if (b == 3) ++puzzle.stats[STAT_SUBSET_3];
          if (b == 4) ++puzzle.stats[STAT_SUBSET_4];
          return true;
        }
      }
    }
  }
  return false;
}

// Double restriction: two lines that each meet the same two groups. When both
// lines can place a digit only inside those two groups, the lines' two copies
// are the groups' two copies, and the rest of both groups loses the digit; in
// the mirrored case (both groups confined to the two lines) the rest of both
// lines loses it.
//
// The patterns are judged on masks made once per step: for each digit, the
// groups in which each line holds it and the lines on which each group holds
// it. Only a pattern that removes something is walked cell by cell.
bool double_restriction(Puzzle& puzzle) {
  for (int line_dim = DIM_ROW; line_dim <= DIM_COL; ++line_dim) {
    const auto& overlap = puzzle.overlap_maps[line_dim - 1];
    // [digit][line]: groups holding the digit on the line; [digit][group]:
    // lines holding it in the group.
    int line_groups[10][9] = {}, group_lines[10][9] = {};
    for (const PUZZLE_CELL& c : puzzle.cells) {
      const int line = line_dim == DIM_ROW ? c.row : c.col;
      for (int d = 1; d <= 9; ++d) {
        if ((c.elim_bits & bit(d)) == 0) continue;
        line_groups[d][line] |= 1 << c.group;
        group_lines[d][c.group] |= 1 << line;
      }
    }
    for (int l1 = 0; l1 < 9; ++l1)
      for (int g1 = 0; g1 < 9; ++g1) {
        if (!overlap[l1][g1]) continue;
        for (int l2 = l1 + 1; l2 < 9; ++l2) {
          if (!overlap[l2][g1]) continue;
          for (int g2 = g1 + 1; g2 < 9; ++g2) {
            if (!overlap[l1][g2] || !overlap[l2][g2]) continue;
            const int both_groups = 1 << g1 | 1 << g2, both_lines = 1 << l1 | 1 << l2;
            for (int d = 1; d <= 9; ++d) {
              const int in1 = line_groups[d][l1], in2 = line_groups[d][l2];
              if ((in1 & both_groups) != both_groups || (in2 & both_groups) != both_groups) continue;
              const bool lines_outside = ((in1 | in2) & ~both_groups) != 0;
              const bool groups_outside = ((group_lines[d][g1] | group_lines[d][g2]) & ~both_lines) != 0;
              if (lines_outside == groups_outside) continue;
              if (double_restriction_for_lines_and_groups(puzzle, line_dim, l1, l2, g1, g2, bit(d))) return true;
            }
          }
        }
      }
  }
  return false;
}

namespace {

bool double_restriction_for_lines_and_groups(Puzzle& puzzle, int line_dim, int line1, int line2, int group1, int group2,
                                             unsigned digit_bit) {
  const int lines[2] = {line1, line2};
  const int groups[2] = {group1, group2};
  auto line_of = [line_dim](const PUZZLE_CELL* c) { return line_dim == DIM_ROW ? c->row : c->col; };
  auto on_lines = [&](const PUZZLE_CELL* c) { return line_of(c) == line1 || line_of(c) == line2; };
  auto in_groups = [&](const PUZZLE_CELL* c) { return c->group == group1 || c->group == group2; };

  // meets[i][j]: line i holds the digit inside group j.
  bool meets[2][2] = {};
  bool line_outside[2] = {};
  bool group_outside[2] = {};
  for (int i = 0; i < 2; ++i) {
    PUZZLE_CELL* first = puzzle.first_in_dim[line_dim][lines[i]];
    PUZZLE_CELL* c = first;
    do {
      if (c->elim_bits & digit_bit) {
        if (c->group == group1)
          meets[i][0] = true;
        else if (c->group == group2)
          meets[i][1] = true;
        else
          line_outside[i] = true;
      }
      c = c->step(line_dim);
    } while (c != first);
  }
  for (int j = 0; j < 2; ++j) {
    PUZZLE_CELL* first = puzzle.first_in_dim[DIM_GROUP][groups[j]];
    PUZZLE_CELL* c = first;
    do {
      if ((c->elim_bits & digit_bit) && !on_lines(c)) group_outside[j] = true;
      c = c->step(DIM_GROUP);
    } while (c != first);
  }
  if (!(meets[0][0] && meets[0][1] && meets[1][0] && meets[1][1])) return false;

  auto clear_outside = [&](PUZZLE_CELL* first, int dim, auto outside) {
    PUZZLE_CELL* c = first;
    do {
      if (outside(c)) c->elim_bits &= ~digit_bit;
      c = c->step(dim);
    } while (c != first);
  };
  if (!line_outside[0] && !line_outside[1]) {
    if (!group_outside[0] && !group_outside[1]) return false;
    for (int j = 0; j < 2; ++j)
      if (group_outside[j])
        clear_outside(puzzle.first_in_dim[DIM_GROUP][groups[j]], DIM_GROUP,
                      [&](const PUZZLE_CELL* c) { return !on_lines(c); });
    return true;
  }
  if (!group_outside[0] && !group_outside[1]) {
    for (int i = 0; i < 2; ++i)
      if (line_outside[i])
        clear_outside(puzzle.first_in_dim[line_dim][lines[i]], line_dim,
                      [&](const PUZZLE_CELL* c) { return !in_groups(c); });
    return true;
  }
  return false;
}

}  // namespace
