// Single-digit fish. A fish has a base set of houses and a cover set: when
// every cell of the base houses that holds the digit lies in a cover house,
// the base houses' copies of the digit fill the cover houses, so the digit
// goes from the cover houses' other cells.
//
// Basic fish (X-wing, swordfish, jellyfish and larger) use rows and columns
// only; Franken fish mix lines and groups after the pattern table below;
// finned fish allow one or two extra cells (fins) in one group and eliminate
// only where that group also rules the digit out.
#include <algorithm>
#include <cstring>

#include "engine/puzzle.h"
#include "engine/util/combinations.h"
#include "engine/util/engine_assert.h"

namespace {

// {base lines, base groups, cover lines, cover groups}, tried in this order.
constexpr int FRANKEN_PATTERN[10][4] = {
    {3, 0, 1, 2}, {3, 0, 2, 1}, {2, 1, 3, 0}, {1, 2, 3, 0}, {4, 0, 1, 3},
    {4, 0, 2, 2}, {4, 0, 3, 1}, {3, 1, 4, 0}, {2, 2, 4, 0}, {1, 3, 4, 0},
};

constexpr int kLargestFinnedFish = 5;

bool contains(const int* values, int count, int value) {
  for (int i = 0; i < count; ++i)
    if (values[i] == value) return true;
  return false;
}

int mask_of(const int* values, const int* picks, int count) {
  int mask = 0;
  for (int i = 0; i < count; ++i) mask |= 1 << values[picks[i]];
  return mask;
}

int other_line_kind(int kind) { return kind == DIM_ROW ? DIM_COL : DIM_ROW; }

int line_of(const PUZZLE_CELL* cell, int kind) { return kind == DIM_ROW ? cell->row : cell->col; }

bool holds(const PUZZLE_CELL& cell, unsigned digit_bit) { return (cell.elim_bits & digit_bit) != 0; }
bool is_open(const PUZZLE_CELL& cell) { return candidate_count(cell.elim_bits) != 1; }

}  // namespace

void Puzzle::sort_unsolved_digits(int* digits, int* counts) const { sort_unsolved_digits(digits, counts, -1); }

void Puzzle::sort_unsolved_digits(int* digits, int* counts, int group) const {
  int n = 0;
  for (; digits[n] != 0; ++n) {
    counts[n] = 0;
    for (const PUZZLE_CELL& c : cells)
      if ((group < 0 || c.group == group) && is_open(c) && holds(c, bit(digits[n]))) ++counts[n];
  }
  sort_by_insertion_ascending(counts, n, digits);
}

void Puzzle::determine_unsolved_houses_for_digit(unsigned digit_bit, int* groups, int& n_groups, int* rows,
                                                 int& n_rows, int* cols, int& n_cols) const {
  bool group_open[9] = {}, row_open[9] = {}, col_open[9] = {};
  for (const PUZZLE_CELL& c : cells) {
    if (candidate_count(c.elim_bits) <= 1 || !holds(c, digit_bit)) continue;
    group_open[c.group] = row_open[c.row] = col_open[c.col] = true;
  }
  n_groups = n_rows = n_cols = 0;
  for (int i = 0; i < 9; ++i) {
    if (group_open[i]) groups[n_groups++] = i;
    if (row_open[i]) rows[n_rows++] = i;
    if (col_open[i]) cols[n_cols++] = i;
  }
}

// Digits with few open cells first; a digit with four or fewer open cells
// cannot form a fish worth a step here.
bool Puzzle::simplify_once_fish_methods(int code) {
  if (code == METHOD_FISH_PLACEHOLDER) return false;
  int digits[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  int counts[9];
  sort_unsolved_digits(digits, counts);
  for (int i = 0; i < 9; ++i) {
    if (counts[i] <= 4) continue;
    if (code == METHOD_FRANKEN_FISH && counts[i] < 9) continue;
    const unsigned digit_bit = bit(digits[i]);
    int groups[9], rows[9], cols[9];
    int n_unsolved_groups, n_unsolved_rows, n_unsolved_cols;
    determine_unsolved_houses_for_digit(digit_bit, groups, n_unsolved_groups, rows, n_unsolved_rows, cols,
                                        n_unsolved_cols);
    engine_assert(n_unsolved_rows == n_unsolved_cols);
    if (code == METHOD_FRANKEN_FISH) {
      if (simplify_once_franken_fish_for_digit(digit_bit, groups, n_unsolved_groups, rows, cols, n_unsolved_rows))
        return true;
    } else if (simplify_once_rows_and_cols_for_digit(code, digit_bit, rows, cols, n_unsolved_rows)) {
      return true;
    }
  }
  return false;
}

bool Puzzle::simplify_once_rows_and_cols_for_digit(int code, unsigned digit_bit, const int* unsolved_rows,
                                                   const int* unsolved_cols, int n_unsolved) {
  int smallest = 0, largest = -1;
  switch (code) {
    case METHOD_X_WING:
      if (n_unsolved >= 3) smallest = largest = 2;
      break;
    case METHOD_SWORDFISH: smallest = largest = 3; break;
    case METHOD_JELLYFISH: smallest = largest = 4; break;
    case METHOD_LARGER_FISH:
      if (n_unsolved >= 6) smallest = 3, largest = n_unsolved / 2;
      break;
    default: break;
  }
  for (int size = smallest; size <= largest && size <= n_unsolved; ++size) {
    // A fish of half the open lines has its complement as the column form.
    const bool columns_too =
        code != METHOD_JELLYFISH && !(code == METHOD_LARGER_FISH && size == largest && n_unsolved % 2 == 0);
    const int n_combos = n_combs[n_unsolved][size];
    for (int rc = 0; rc < n_combos; ++rc) {
      int rows[9];
      for (int i = 0; i < size; ++i) rows[i] = unsolved_rows[combs_for_n_k[n_unsolved][size][rc][i]];
      for (int cc = 0; cc < n_combos; ++cc) {
        int cols[9];
        for (int i = 0; i < size; ++i) cols[i] = unsolved_cols[combs_for_n_k[n_unsolved][size][cc][i]];
        if (rows_and_cols_for_digit(digit_bit, DIM_ROW, DIM_COL, rows, cols, size)) return true;
        if (columns_too && rows_and_cols_for_digit(digit_bit, DIM_COL, DIM_ROW, cols, rows, size)) return true;
      }
    }
  }
  return false;
}

bool Puzzle::rows_and_cols_for_digit(unsigned digit_bit, int base_kind, int cover_kind, const int* base_lines,
                                     const int* cover_lines, int size) {
  for (int b = 0; b < size; ++b)
    for (int pos = 0; pos < 9; ++pos)
      if (!contains(cover_lines, size, pos) && holds(*line_cell(base_kind, base_lines[b], pos), digit_bit))
        return false;
  return remove_from_elim_bits_in_other_dim(size, digit_bit, cover_kind, cover_lines, base_lines);
}

bool Puzzle::remove_from_elim_bits_in_other_dim(int count, unsigned digit_bit, int dim, const int* houses,
                                                const int* keep_positions) {
  bool changed = false;
  for (int h = 0; h < count; ++h) {
    for (int pos = 0; pos < 9; ++pos) {
      if (contains(keep_positions, count, pos)) continue;
      PUZZLE_CELL* c = line_cell(dim, houses[h], pos);
      if (holds(*c, digit_bit)) {
        c->elim_bits &= ~digit_bit;
        changed = true;
      }
    }
  }
  return changed;
}

// Franken fish: the pattern walk stops at the first row whose base would
// need as many lines as are open.
bool Puzzle::simplify_once_franken_fish_for_digit(unsigned digit_bit, const int* groups, int n_groups,
                                                  const int* rows, const int* cols, int n_lines) {
  for (const auto& pattern : FRANKEN_PATTERN) {
    if (pattern[0] >= n_lines) return false;
    for (int base_kind : {DIM_ROW, DIM_COL}) {
      const int* base_list = base_kind == DIM_ROW ? rows : cols;
      const int* cover_list = base_kind == DIM_ROW ? cols : rows;
      const bool found =
          pattern[1] == 0
              ? simplify_franken_defining_lines_only(digit_bit, pattern, base_kind, base_list, cover_list, n_lines,
                                                     groups, n_groups)
              : simplify_franken_secondary_lines_only(digit_bit, pattern, base_kind, base_list, cover_list, n_lines,
                                                      groups, n_groups);
      if (found) return true;
    }
  }
  return false;
}

// Base: lines only. Cover: lines of the other kind plus groups, none of the
// cover lines meeting a cover group, so the cover houses are disjoint.
bool Puzzle::simplify_franken_defining_lines_only(unsigned digit_bit, const int* pattern, int base_kind,
                                                  const int* base_list, const int* cover_list, int n_lines,
                                                  const int* groups, int n_groups) {
  const int n_base = pattern[0], n_cover_lines = pattern[2], n_cover_groups = pattern[3];
  if (n_base > n_lines || n_cover_lines > n_lines || n_cover_groups > n_groups) return false;
  const int cover_kind = other_line_kind(base_kind);
  const int overlap = cover_kind == DIM_ROW ? 0 : 1;
  int meets[9] = {};  // groups met by each line of the cover kind, as a mask
  for (int line = 0; line < 9; ++line)
    for (int g = 0; g < 9; ++g)
      if (overlap_maps[overlap][line][g]) meets[line] |= 1 << g;

  for (int bc = 0; bc < n_combs[n_lines][n_base]; ++bc) {
    const int* base_pick = combs_for_n_k[n_lines][n_base][bc];
    const int base_mask = mask_of(base_list, base_pick, n_base);
    // The base cells holding the digit: their cover-kind line and group, as masks.
    int cell_line[36], cell_group[36], n_cells = 0;
    for (int b = 0; b < n_base; ++b) {
      for (int pos = 0; pos < 9; ++pos) {
        const PUZZLE_CELL* c = line_cell(base_kind, base_list[base_pick[b]], pos);
        if (!holds(*c, digit_bit)) continue;
        cell_line[n_cells] = 1 << pos;
        cell_group[n_cells++] = 1 << c->group;
      }
    }
    for (int lc = 0; lc < n_combs[n_lines][n_cover_lines]; ++lc) {
      const int* line_pick = combs_for_n_k[n_lines][n_cover_lines][lc];
      const int line_mask = mask_of(cover_list, line_pick, n_cover_lines);
      int met_groups = 0;
      for (int i = 0; i < n_cover_lines; ++i) met_groups |= meets[cover_list[line_pick[i]]];
      for (int gc = 0; gc < n_combs[n_groups][n_cover_groups]; ++gc) {
        const int* group_pick = combs_for_n_k[n_groups][n_cover_groups][gc];
        const int group_mask = mask_of(groups, group_pick, n_cover_groups);
        if (met_groups & group_mask) continue;
        bool covered = true;
        for (int i = 0; i < n_cells && covered; ++i) covered = (cell_line[i] & line_mask) || (cell_group[i] & group_mask);
        if (!covered) continue;
        bool changed = false;
        for (PUZZLE_CELL& c : cells) {
          const bool in_cover = (line_mask >> line_of(&c, cover_kind) & 1) || (group_mask >> c.group & 1);
          if (!in_cover || (base_mask >> line_of(&c, base_kind) & 1) || !holds(c, digit_bit)) continue;
          c.elim_bits &= ~digit_bit;
          changed = true;
        }
        if (changed) return true;
      }
    }
  }
  return false;
}

// Base: lines plus groups, no base line meeting a base group. Cover: lines
// of the other kind only.
bool Puzzle::simplify_franken_secondary_lines_only(unsigned digit_bit, const int* pattern, int base_kind,
                                                   const int* base_list, const int* cover_list, int n_lines,
                                                   const int* groups, int n_groups) {
  const int n_base_lines = pattern[0], n_base_groups = pattern[1], n_cover = pattern[2];
  if (n_base_lines > n_lines || n_base_groups > n_groups || n_cover > n_lines) return false;
  const int cover_kind = other_line_kind(base_kind);
  const int overlap = base_kind == DIM_ROW ? 0 : 1;

  for (int bc = 0; bc < n_combs[n_lines][n_base_lines]; ++bc) {
    const int* base_pick = combs_for_n_k[n_lines][n_base_lines][bc];
    const int base_mask = mask_of(base_list, base_pick, n_base_lines);
    for (int gc = 0; gc < n_combs[n_groups][n_base_groups]; ++gc) {
      const int* group_pick = combs_for_n_k[n_groups][n_base_groups][gc];
      const int group_mask = mask_of(groups, group_pick, n_base_groups);
      bool disjoint = true;
      for (int b = 0; b < n_base_lines && disjoint; ++b)
        for (int g = 0; g < n_base_groups && disjoint; ++g)
          disjoint = overlap_maps[overlap][base_list[base_pick[b]]][groups[group_pick[g]]] == 0;
      if (!disjoint) continue;
      // Cover-kind lines of the base cells holding the digit.
      int needed = 0;
      for (const PUZZLE_CELL& c : cells) {
        const bool in_base = (base_mask >> line_of(&c, base_kind) & 1) || (group_mask >> c.group & 1);
        if (in_base && holds(c, digit_bit)) needed |= 1 << line_of(&c, cover_kind);
      }
      for (int lc = 0; lc < n_combs[n_lines][n_cover]; ++lc) {
        const int line_mask = mask_of(cover_list, combs_for_n_k[n_lines][n_cover][lc], n_cover);
        if (needed & ~line_mask) continue;
        bool changed = false;
        for (PUZZLE_CELL& c : cells) {
          if (!(line_mask >> line_of(&c, cover_kind) & 1) || !holds(c, digit_bit)) continue;
          if ((base_mask >> line_of(&c, base_kind) & 1) || (group_mask >> c.group & 1)) continue;
          c.elim_bits &= ~digit_bit;
          changed = true;
        }
        if (changed) return true;
      }
    }
  }
  return false;
}

int Puzzle::find_fin_candidates(int* digits) const {
  int sorted[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  int counts[9];
  sort_unsolved_digits(sorted, counts);
  int first = 0;
  while (first < 9 && counts[first] < 6) ++first;
  const int n = 9 - first;
  for (int i = 0; i < n; ++i) digits[i] = sorted[first + i];
  digits[n] = 0;
  return n;
}

// Finned fish: for each group, the cells holding a digit there are tried as
// one fin or as a pair of fins. A fin pair on one line is tried with that
// line kind as the base; any other cell first as a single fin.
bool Puzzle::simplify_fins_rows_cols(int) {
  int candidates[10];
  const int n_candidates = find_fin_candidates(candidates);
  if (n_candidates == 0) return false;
  // One working copy serves every attempt of this step; each attempt starts
  // it from the puzzle's current cells.
  Puzzle copy = *this;
  for (int g = 0; g < 9; ++g) {
    int digits[10], counts[9];
    std::copy(candidates, candidates + n_candidates + 1, digits);
    sort_unsolved_digits(digits, counts, g);
    for (int i = 0; i < n_candidates; ++i) {
      if (counts[i] < 2) continue;
      const unsigned digit_bit = bit(digits[i]);
      PUZZLE_CELL* list[9];
      int n = 0;
      PUZZLE_CELL* first = first_in_dim[DIM_GROUP][g];
      PUZZLE_CELL* c = first;
      do {
        if (is_open(*c) && holds(*c, digit_bit)) list[n++] = c;
        c = c->step(DIM_GROUP);
      } while (c != first);
      bool tried[9] = {};
      for (int qi = 0; qi < n; ++qi) {
        for (int ri = 0; ri < n; ++ri) {
          if (ri == qi) continue;
          PUZZLE_CELL* q = list[qi];
          PUZZLE_CELL* r = list[ri];
          bool pair_allowed = n > 2 && q < r;
          if (pair_allowed) {
            pair_allowed = false;
            for (int t = 0; t < n && !pair_allowed; ++t) {
              const PUZZLE_CELL* third = list[t];
              pair_allowed = third != q && third != r && third->row != q->row && third->row != r->row &&
                             third->col != q->col && third->col != r->col;
            }
          }
          if (q->row == r->row) {
            if (pair_allowed && fins_rows_cols(copy, digit_bit, DIM_ROW, q, r)) return true;
          } else if (q->col == r->col || tried[qi]) {
            if (pair_allowed && fins_rows_cols(copy, digit_bit, DIM_COL, q, r)) return true;
          } else {
            if (fins_rows_cols(copy, digit_bit, DIM_ROW, q)) return true;
            if (fins_rows_cols(copy, digit_bit, DIM_COL, q)) return true;
            tried[qi] = true;
          }
        }
      }
    }
  }
  return false;
}

bool Puzzle::fins_rows_cols(Puzzle& copy, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin) {
  return rows_and_cols_with_fins_for_digit(copy, digit_bit, base_kind, fin, nullptr);
}

bool Puzzle::fins_rows_cols(Puzzle& copy, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin,
                            PUZZLE_CELL* second_fin) {
  if (!rows_and_cols_with_fins_for_digit(copy, digit_bit, base_kind, fin, second_fin)) return false;
  ++stats[METHOD_FINNED_FISH_SECOND_FIN];
  return true;
}

// The fish is searched in a copy of the puzzle (`copy`, a Puzzle of its own
// whose cells are set from this one's here) with the digit taken out of
// the fin(s). If the fish holds there, either a fin holds the digit, and then
// the rest of the fin's group cannot, or no fin does and the fish's
// eliminations are true: either way the fin's group loses what the copy lost
// there. The copy's other eliminations are not carried over.
bool Puzzle::rows_and_cols_with_fins_for_digit(Puzzle& copy, unsigned digit_bit, int base_kind,
                                               const PUZZLE_CELL* fin, const PUZZLE_CELL* second_fin) {
  std::memcpy(copy.cells, cells, sizeof(cells));
  copy.cells[index_of(fin)].elim_bits &= ~digit_bit;
  if (second_fin != nullptr) copy.cells[index_of(second_fin)].elim_bits &= ~digit_bit;

  int groups[9], rows[9], cols[9], n_groups, n_rows, n_cols;
  copy.determine_unsolved_houses_for_digit(digit_bit, groups, n_groups, rows, n_rows, cols, n_cols);
  const int cover_kind = other_line_kind(base_kind);
  int* base = base_kind == DIM_ROW ? rows : cols;
  int n_base = base_kind == DIM_ROW ? n_rows : n_cols;
  const int* open_cover = base_kind == DIM_ROW ? cols : rows;
  const int n_open_cover = base_kind == DIM_ROW ? n_cols : n_rows;

  // The fin's line leads the base.
  int* fin_line = std::find(base, base + n_base, line_of(fin, base_kind));
  engine_assert_text(fin_line != base + n_base, "false");
  std::rotate(base, fin_line, fin_line + 1);

  // Cover lines: not through a fin; those meeting the fin's group first.
  int cover[9], n_cover = 0;
  for (int i = 0; i < n_open_cover; ++i) {
    const int line = open_cover[i];
    if (line == line_of(fin, cover_kind)) continue;
    if (second_fin != nullptr && line == line_of(second_fin, cover_kind)) continue;
    cover[n_cover++] = line;
  }
  engine_assert_text(n_cover != 0, "false");
  const int overlap = cover_kind == DIM_ROW ? 0 : 1;
  auto meets_fin_group = [&](int line) { return overlap_maps[overlap][line][fin->group] != 0; };
  int ordered[9], n_meeting = 0;
  for (int i = 0; i < n_cover; ++i)
    if (meets_fin_group(cover[i])) ordered[n_meeting++] = cover[i];
  for (int i = 0, n = n_meeting; i < n_cover; ++i)
    if (!meets_fin_group(cover[i])) ordered[n++] = cover[i];
  std::copy(ordered, ordered + n_cover, cover);
  engine_assert_text(n_meeting != 0, "false");

  bool changed = false;
  const int smallest_side = std::min(n_base, n_cover);
  for (int size = 3; size <= std::min(smallest_side, kLargestFinnedFish) && !changed; ++size) {
    const int n_further = n_base - 1;
    for (int bc = 0; bc < n_combs[n_further][size - 1] && !changed; ++bc) {
      int base_lines[kLargestFinnedFish];
      base_lines[0] = base[0];
      for (int i = 0; i < size - 1; ++i) base_lines[i + 1] = base[1 + combs_for_n_k[n_further][size - 1][bc][i]];
      for (int cc = 0; cc < n_combs[n_cover][size] && !changed; ++cc) {
        const int* pick = combs_for_n_k[n_cover][size][cc];
        if (pick[0] >= n_meeting) break;
        int cover_lines[kLargestFinnedFish];
        for (int i = 0; i < size; ++i) cover_lines[i] = cover[pick[i]];
        if (!copy.rows_and_cols_for_digit(digit_bit, base_kind, cover_kind, base_lines, cover_lines, size)) continue;
        PUZZLE_CELL* first = first_in_dim[DIM_GROUP][fin->group];
        PUZZLE_CELL* c = first;
        do {
          if (c != fin && c != second_fin) {
            const std::uint32_t reduced = copy.cells[index_of(c)].elim_bits;
            if (reduced != c->elim_bits) changed = true;
            c->elim_bits = reduced;
          }
          c = c->step(DIM_GROUP);
        } while (c != first);
      }
    }
  }
  return changed;
}
