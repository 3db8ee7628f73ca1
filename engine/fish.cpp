// Single-digit fish. A fish has a base set of houses and a cover set: when
// every cell of the base houses that holds the digit lies in a cover house,
// the base houses' copies of the digit fill the cover houses, so the digit
// goes from the cover houses' other cells.
//
// Basic fish (X-wing, swordfish, jellyfish and larger) use rows and columns
// only; Franken fish mix lines and groups after the pattern table below;
// finned fish allow one or two extra cells (fins) in one group and eliminate
// only where that group also rules the digit out.
//
// The searches test their patterns on bit masks: for the digit, each line's
// positions holding it, and each group's lines, as 9-bit sets, so a choice of
// base and cover houses is judged with a few ands and ors instead of a walk
// over their cells. The choices are visited in the same order as a walk
// would take them, and the first one that removes a candidate is the step.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/fish.h"
#include "engine/puzzle.h"
#include "engine/util/combinations.h"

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

// Index of a line kind in the masks of DigitPlane: rows 0, columns 1.
int kind_index(int kind) { return kind == DIM_ROW ? 0 : 1; }

// The largest number of combinations of k out of at most nine: C(9, 4).
constexpr int kMaxCombinations = 126;

// The house masks of every combination of k of the n values, in
// combination-number order; returns their number (0 when k is 0 or above n).
int combination_masks(const int* values, int n, int k, int* masks) {
  const int count = k >= 1 && k <= n ? n_combs[n][k] : 0;
  for (int i = 0; i < count; ++i) masks[i] = mask_of(values, combs_for_n_k[n][k][i], k);
  return count;
}

// The union of table[i] over the bits i of `set`.
int union_over(const int* table, int set) {
  int out = 0;
  for (; set != 0; set &= set - 1) out |= table[__builtin_ctz(static_cast<unsigned>(set))];
  return out;
}

// For each line of one kind (its overlap table with the groups), the groups
// it meets as a mask.
void groups_met_by_lines(const std::uint8_t (&overlap)[9][9], int* meets) {
  for (int line = 0; line < 9; ++line) {
    meets[line] = 0;
    for (int g = 0; g < 9; ++g)
      if (overlap[line][g]) meets[line] |= 1 << g;
  }
}

// The cell at `position` along line `line` of kind DIM_ROW or DIM_COL.
PUZZLE_CELL* line_cell(Puzzle& puzzle, int line_kind, int line, int position) {
  return line_kind == DIM_ROW ? &puzzle.cells[line * 9 + position] : &puzzle.cells[position * 9 + line];
}

// For one digit: positions[k][line] has bit p when the cell at position p of
// that line (rows k = 0, columns k = 1) holds the digit; open_positions the
// same for the cells that hold it among two or more candidates;
// group_lines[k][g] has bit i when a cell of group g on line i holds it.
struct DigitPlane {
  int positions[2][9];
  int open_positions[2][9];
  int group_lines[2][9];

  DigitPlane() : positions{}, open_positions{}, group_lines{} {}
  DigitPlane(const PUZZLE_CELL* cells, unsigned digit_bit) : DigitPlane() {
    for (int i = 0; i < 81; ++i) {
      const PUZZLE_CELL& c = cells[i];
      if (!holds(c, digit_bit)) continue;
      place(c.row, c.col, positions);
      if (is_open(c)) place(c.row, c.col, open_positions);
      group_lines[0][c.group] |= 1 << c.row;
      group_lines[1][c.group] |= 1 << c.col;
    }
  }
  static void place(int row, int col, int (&masks)[2][9]) {
    masks[0][row] |= 1 << col;
    masks[1][col] |= 1 << row;
  }
  static void take(int row, int col, int (&masks)[2][9]) {
    masks[0][row] &= ~(1 << col);
    masks[1][col] &= ~(1 << row);
  }
};

void sort_unsolved_digits(const Puzzle& puzzle, int* digits, int* counts);
void sort_unsolved_digits(const Puzzle& puzzle, int* digits, int* counts, int group);
void determine_unsolved_houses_for_digit(const Puzzle& puzzle, unsigned digit_bit, int* groups, int& n_groups,
                                         int* rows, int& n_rows, int* cols, int& n_cols);
bool simplify_once_rows_and_cols_for_digit(Puzzle& puzzle, int code, unsigned digit_bit, const int* unsolved_rows,
                                           const int* unsolved_cols, int n_unsolved);
bool rows_and_cols_for_digit(Puzzle& puzzle, unsigned digit_bit, int base_kind, int cover_kind, const int* base_lines,
                             const int* cover_lines, int size);
bool remove_from_elim_bits_in_other_dim(Puzzle& puzzle, int count, unsigned digit_bit, int dim, const int* houses,
                                        const int* keep_positions);
bool simplify_once_franken_fish_for_digit(Puzzle& puzzle, unsigned digit_bit, const int* groups, int n_groups,
                                          const int* rows, const int* cols, int n_lines);
bool simplify_franken_defining_lines_only(Puzzle& puzzle, unsigned digit_bit, const int* pattern, int base_kind,
                                          const int* base_list, const int* cover_list, int n_lines, const int* groups,
                                          int n_groups);
bool simplify_franken_secondary_lines_only(Puzzle& puzzle, unsigned digit_bit, const int* pattern, int base_kind,
                                           const int* base_list, const int* cover_list, int n_lines, const int* groups,
                                           int n_groups);
int find_fin_candidates(const Puzzle& puzzle, int* digits);
bool fins_rows_cols(Puzzle& puzzle, const DigitPlane& digit, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin);
bool fins_rows_cols(Puzzle& puzzle, const DigitPlane& digit, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin,
                    PUZZLE_CELL* second_fin);
bool rows_and_cols_with_fins_for_digit(Puzzle& puzzle, const DigitPlane& digit, unsigned digit_bit, int base_kind,
                                       const PUZZLE_CELL* fin, const PUZZLE_CELL* second_fin);

// Counts each digit of the zero-terminated list over the cells with other
// than one candidate (the whole grid, or one group), then sorts the digits
// by that count, ascending and stable.
void sort_unsolved_digits(const Puzzle& puzzle, int* digits, int* counts) {
  sort_unsolved_digits(puzzle, digits, counts, -1);
}

void sort_unsolved_digits(const Puzzle& puzzle, int* digits, int* counts, int group) {
  int n = 0;
  for (; digits[n] != 0; ++n) {
    counts[n] = 0;
    for (const PUZZLE_CELL& c : puzzle.cells)
      if ((group < 0 || c.group == group) && is_open(c) && holds(c, bit(digits[n]))) ++counts[n];
  }
  sort_by_insertion_ascending(counts, n, digits);
}

// The groups, rows and columns holding an unsolved cell with the digit, ascending.
void determine_unsolved_houses_for_digit(const Puzzle& puzzle, unsigned digit_bit, int* groups, int& n_groups,
                                         int* rows, int& n_rows, int* cols, int& n_cols) {
  bool group_open[9] = {}, row_open[9] = {}, col_open[9] = {};
  for (const PUZZLE_CELL& c : puzzle.cells) {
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

}  // namespace

// Digits with few open cells first; a digit with four or fewer open cells
// cannot form a fish worth a step here.
bool simplify_once_fish_methods(Puzzle& puzzle, int code) {
  if (code == METHOD_FISH_PLACEHOLDER) return false;
  int digits[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  int counts[9];
  sort_unsolved_digits(puzzle, digits, counts);
  for (int i = 0; i < 9; ++i) {
    if (counts[i] <= 4) continue;
    if (code == METHOD_FRANKEN_FISH && counts[i] < 9) continue;
    const unsigned digit_bit = bit(digits[i]);
    int groups[9], rows[9], cols[9];
    int n_unsolved_groups, n_unsolved_rows, n_unsolved_cols;
    determine_unsolved_houses_for_digit(puzzle, digit_bit, groups, n_unsolved_groups, rows, n_unsolved_rows, cols,
                                        n_unsolved_cols);
    // Every solution puts the digit once in each line, so where it is not
    // placed a row and a column stay open for it alike. Unequal counts mean
    // some line holds the digit nowhere: the position has no completion
    // (contradictory clues get here, most often when the regions are the
    // lines themselves and so check nothing of their own), and no fish of
    // this digit is looked for in it.
    if (n_unsolved_rows != n_unsolved_cols) continue;
    if (code == METHOD_FRANKEN_FISH) {
      if (simplify_once_franken_fish_for_digit(puzzle, digit_bit, groups, n_unsolved_groups, rows, cols,
                                               n_unsolved_rows))
        return true;
    } else if (simplify_once_rows_and_cols_for_digit(puzzle, code, digit_bit, rows, cols, n_unsolved_rows)) {
      return true;
    }
  }
  return false;
}

namespace {

bool simplify_once_rows_and_cols_for_digit(Puzzle& puzzle, int code, unsigned digit_bit, const int* unsolved_rows,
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
  if (smallest > largest) return false;
  const DigitPlane digit(puzzle.cells, digit_bit);
  for (int size = smallest; size <= largest && size <= n_unsolved; ++size) {
    // A fish of half the open lines has its complement as the column form.
    const bool columns_too =
        code != METHOD_JELLYFISH && !(code == METHOD_LARGER_FISH && size == largest && n_unsolved % 2 == 0);
    int row_sets[kMaxCombinations], col_sets[kMaxCombinations];
    int row_spread[kMaxCombinations], col_spread[kMaxCombinations];
    const int n_combos = combination_masks(unsolved_rows, n_unsolved, size, row_sets);
    combination_masks(unsolved_cols, n_unsolved, size, col_sets);
    for (int i = 0; i < n_combos; ++i) {
      row_spread[i] = union_over(digit.positions[0], row_sets[i]);  // columns holding the digit in those rows
      col_spread[i] = union_over(digit.positions[1], col_sets[i]);  // rows holding it in those columns
    }
    // Lines whose digits spread over more places than the fish has cover
    // lines never form its base; the columns that can are listed once.
    int fitting_cols[kMaxCombinations], n_fitting_cols = 0;
    for (int cc = 0; cc < n_combos; ++cc)
      if (set_bit_array[col_spread[cc]] <= size) fitting_cols[n_fitting_cols++] = cc;
    for (int rc = 0; rc < n_combos; ++rc) {
      const bool rows_fit = set_bit_array[row_spread[rc]] <= size;
      if (!rows_fit && (!columns_too || n_fitting_cols == 0)) continue;
      const int n_tried = rows_fit ? n_combos : n_fitting_cols;
      for (int t = 0; t < n_tried; ++t) {
        const int cc = rows_fit ? t : fitting_cols[t];
        // Rows as base hold when their digits lie in the columns, and remove
        // where the columns hold it off those rows; columns as base the
        // other way round.
        const bool rows_stray = (row_spread[rc] & ~col_sets[cc]) != 0;
        const bool cols_stray = (col_spread[cc] & ~row_sets[rc]) != 0;
        if (rows_stray == cols_stray || (rows_stray && !columns_too)) continue;
        int rows[9], cols[9];
        for (int i = 0; i < size; ++i) rows[i] = unsolved_rows[combs_for_n_k[n_unsolved][size][rc][i]];
        for (int i = 0; i < size; ++i) cols[i] = unsolved_cols[combs_for_n_k[n_unsolved][size][cc][i]];
        if (!rows_stray && rows_and_cols_for_digit(puzzle, digit_bit, DIM_ROW, DIM_COL, rows, cols, size)) return true;
        if (rows_stray && rows_and_cols_for_digit(puzzle, digit_bit, DIM_COL, DIM_ROW, cols, rows, size)) return true;
      }
    }
  }
  return false;
}

bool rows_and_cols_for_digit(Puzzle& puzzle, unsigned digit_bit, int base_kind, int cover_kind, const int* base_lines,
                             const int* cover_lines, int size) {
  for (int b = 0; b < size; ++b)
    for (int pos = 0; pos < 9; ++pos)
      if (!contains(cover_lines, size, pos) && holds(*line_cell(puzzle, base_kind, base_lines[b], pos), digit_bit))
        return false;
  return remove_from_elim_bits_in_other_dim(puzzle, size, digit_bit, cover_kind, cover_lines, base_lines);
}

bool remove_from_elim_bits_in_other_dim(Puzzle& puzzle, int count, unsigned digit_bit, int dim, const int* houses,
                                        const int* keep_positions) {
  bool changed = false;
  for (int h = 0; h < count; ++h) {
    for (int pos = 0; pos < 9; ++pos) {
      if (contains(keep_positions, count, pos)) continue;
      PUZZLE_CELL* c = line_cell(puzzle, dim, houses[h], pos);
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
bool simplify_once_franken_fish_for_digit(Puzzle& puzzle, unsigned digit_bit, const int* groups, int n_groups,
                                          const int* rows, const int* cols, int n_lines) {
  for (const auto& pattern : FRANKEN_PATTERN) {
    if (pattern[0] >= n_lines) return false;
    for (int base_kind : {DIM_ROW, DIM_COL}) {
      const int* base_list = base_kind == DIM_ROW ? rows : cols;
      const int* cover_list = base_kind == DIM_ROW ? cols : rows;
      const bool found = pattern[1] == 0
                             ? simplify_franken_defining_lines_only(puzzle, digit_bit, pattern, base_kind, base_list,
                                                                    cover_list, n_lines, groups, n_groups)
                             : simplify_franken_secondary_lines_only(puzzle, digit_bit, pattern, base_kind, base_list,
                                                                     cover_list, n_lines, groups, n_groups);
      if (found) return true;
    }
  }
  return false;
}

// Base: lines only. Cover: lines of the other kind plus groups, none of the
// cover lines meeting a cover group, so the cover houses are disjoint.
bool simplify_franken_defining_lines_only(Puzzle& puzzle, unsigned digit_bit, const int* pattern, int base_kind,
                                          const int* base_list, const int* cover_list, int n_lines, const int* groups,
                                          int n_groups) {
  const int n_base = pattern[0], n_cover_lines = pattern[2], n_cover_groups = pattern[3];
  if (n_base > n_lines || n_cover_lines > n_lines || n_cover_groups > n_groups) return false;
  const int cover_kind = other_line_kind(base_kind);
  const int overlap = cover_kind == DIM_ROW ? 0 : 1;
  int meets[9];  // groups met by each line of the cover kind, as a mask
  groups_met_by_lines(puzzle.overlap_maps[overlap], meets);
  const DigitPlane digit(puzzle.cells, digit_bit);
  const int* base_positions = digit.positions[kind_index(base_kind)];

  int line_sets[kMaxCombinations], met_groups[kMaxCombinations], group_sets[kMaxCombinations];
  const int n_line_combos = combination_masks(cover_list, n_lines, n_cover_lines, line_sets);
  for (int lc = 0; lc < n_line_combos; ++lc) met_groups[lc] = union_over(meets, line_sets[lc]);
  const int n_group_combos = combination_masks(groups, n_groups, n_cover_groups, group_sets);

  int cover_set = 0, group_set = 0;  // the open lines of the cover kind, the open groups
  for (int i = 0; i < n_lines; ++i) cover_set |= 1 << cover_list[i];
  for (int i = 0; i < n_groups; ++i) group_set |= 1 << groups[i];
  // For each open line of the base kind: by group, the cover-kind lines
  // through its cells holding the digit; and the groups of those cells.
  int lines_in_group[9][9] = {}, line_groups[9] = {};
  for (int i = 0; i < n_lines; ++i) {
    const int line = base_list[i];
    for (int set = base_positions[line]; set != 0; set &= set - 1) {
      const int pos = __builtin_ctz(static_cast<unsigned>(set));
      const int g = line_cell(puzzle, base_kind, line, pos)->group;
      lines_in_group[i][g] |= 1 << pos;
      line_groups[i] |= 1 << g;
    }
  }
  // The groups that must cover the cells (given by group, `used` groups)
  // that lie off the cover lines of choice lc.
  auto groups_needed = [&](const int* in_group, int used, int lc) {
    int needed = 0;
    for (; used != 0; used &= used - 1) {
      const int g = __builtin_ctz(static_cast<unsigned>(used));
      if (in_group[g] & ~line_sets[lc]) needed |= 1 << g;
    }
    return needed;
  };
  // Whether some choice of cover lines and groups could hold the cells: a
  // test that only gets harder as base lines are added, so a base prefix
  // that fails it ends the search below it. It goes through the groups when
  // there are fewer group choices than line choices.
  const bool check_by_groups = n_group_combos < n_line_combos;
  auto coverable = [&](const int* in_group, int used) {
    if (check_by_groups) {
      for (int gc = 0; gc < n_group_combos; ++gc) {
        const int off_groups = union_over(in_group, used & ~group_sets[gc]);
        if ((off_groups & ~cover_set) == 0 && set_bit_array[off_groups] <= n_cover_lines) return true;
      }
      return false;
    }
    for (int lc = 0; lc < n_line_combos; ++lc) {
      const int needed = groups_needed(in_group, used, lc);
      if ((needed & ~group_set) == 0 && (needed & met_groups[lc]) == 0 && set_bit_array[needed] <= n_cover_groups)
        return true;
    }
    return false;
  };

  // The bases in combination-number order: a walk over ascending picks of
  // base lines, with the cells of the prefix by group at each depth.
  int pick[4], in_group[5][9] = {}, used[5] = {};
  int depth = 0;
  pick[0] = -1;
  while (depth >= 0) {
    if (++pick[depth] > n_lines - (n_base - depth)) {
      --depth;
      continue;
    }
    const int i = pick[depth];
    for (int g = 0; g < 9; ++g) in_group[depth + 1][g] = in_group[depth][g] | lines_in_group[i][g];
    used[depth + 1] = used[depth] | line_groups[i];
    if (!coverable(in_group[depth + 1], used[depth + 1])) continue;
    if (depth + 1 < n_base) {
      pick[depth + 1] = pick[depth];
      ++depth;
      continue;
    }
    const int base_mask = mask_of(base_list, pick, n_base);
    for (int lc = 0; lc < n_line_combos; ++lc) {
      const int line_mask = line_sets[lc];
      const int needed = groups_needed(in_group[n_base], used[n_base], lc);
      if ((needed & met_groups[lc]) != 0 || set_bit_array[needed] > n_cover_groups) continue;
      for (int gc = 0; gc < n_group_combos; ++gc) {
        const int group_mask = group_sets[gc];
        if ((met_groups[lc] & group_mask) != 0 || (needed & ~group_mask) != 0) continue;
        bool changed = false;
        for (PUZZLE_CELL& c : puzzle.cells) {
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
bool simplify_franken_secondary_lines_only(Puzzle& puzzle, unsigned digit_bit, const int* pattern, int base_kind,
                                           const int* base_list, const int* cover_list, int n_lines, const int* groups,
                                           int n_groups) {
  const int n_base_lines = pattern[0], n_base_groups = pattern[1], n_cover = pattern[2];
  if (n_base_lines > n_lines || n_base_groups > n_groups || n_cover > n_lines) return false;
  const int cover_kind = other_line_kind(base_kind);
  const int overlap = base_kind == DIM_ROW ? 0 : 1;
  int meets[9];  // groups met by each line of the base kind, as a mask
  groups_met_by_lines(puzzle.overlap_maps[overlap], meets);
  const DigitPlane digit(puzzle.cells, digit_bit);
  // Cover-kind lines of the cells holding the digit: per base-kind line, per group.
  const int* line_needs = digit.positions[kind_index(base_kind)];
  const int* group_needs = digit.group_lines[kind_index(cover_kind)];

  int group_sets[kMaxCombinations], group_needed[kMaxCombinations], line_sets[kMaxCombinations];
  const int n_group_combos = combination_masks(groups, n_groups, n_base_groups, group_sets);
  for (int gc = 0; gc < n_group_combos; ++gc) group_needed[gc] = union_over(group_needs, group_sets[gc]);
  const int n_line_combos = combination_masks(cover_list, n_lines, n_cover, line_sets);

  // The cover lines must include every line the base needs: a base whose
  // lines (or groups) alone need a line that is not open, or more lines
  // than the cover has, is passed over.
  int cover_set = 0;
  for (int i = 0; i < n_lines; ++i) cover_set |= 1 << cover_list[i];
  auto too_spread = [&](int needed) { return (needed & ~cover_set) != 0 || set_bit_array[needed] > n_cover; };

  for (int bc = 0; bc < n_combs[n_lines][n_base_lines]; ++bc) {
    const int base_mask = mask_of(base_list, combs_for_n_k[n_lines][n_base_lines][bc], n_base_lines);
    const int base_needed = union_over(line_needs, base_mask);
    if (too_spread(base_needed)) continue;
    const int base_meets = union_over(meets, base_mask);
    for (int gc = 0; gc < n_group_combos; ++gc) {
      const int group_mask = group_sets[gc];
      if ((base_meets & group_mask) != 0 || too_spread(group_needed[gc])) continue;
      // Cover-kind lines of the base cells holding the digit.
      const int needed = base_needed | group_needed[gc];
      if (too_spread(needed)) continue;
      for (int lc = 0; lc < n_line_combos; ++lc) {
        const int line_mask = line_sets[lc];
        if (needed & ~line_mask) continue;
        bool changed = false;
        for (PUZZLE_CELL& c : puzzle.cells) {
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

// The digits tried by finned fish: those with six or more open cells, in
// ascending order of that count; returns how many.
int find_fin_candidates(const Puzzle& puzzle, int* digits) {
  int sorted[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
  int counts[9];
  sort_unsolved_digits(puzzle, sorted, counts);
  int first = 0;
  while (first < 9 && counts[first] < 6) ++first;
  const int n = 9 - first;
  for (int i = 0; i < n; ++i) digits[i] = sorted[first + i];
  digits[n] = 0;
  return n;
}

}  // namespace

// Finned fish: for each group, the cells holding a digit there are tried as
// one fin or as a pair of fins. A fin pair on one line is tried with that
// line kind as the base; any other cell first as a single fin.
bool simplify_fins_rows_cols(Puzzle& puzzle, int) {
  int candidates[10];
  const int n_candidates = find_fin_candidates(puzzle, candidates);
  if (n_candidates == 0) return false;
  // The puzzle stays as it is until an attempt changes it, which ends the
  // step, so every attempt starts from the digit's places as found here.
  DigitPlane planes[10];
  for (int i = 0; i < n_candidates; ++i) planes[candidates[i]] = DigitPlane(puzzle.cells, bit(candidates[i]));
  for (int g = 0; g < 9; ++g) {
    int digits[10], counts[9];
    std::copy(candidates, candidates + n_candidates + 1, digits);
    sort_unsolved_digits(puzzle, digits, counts, g);
    for (int i = 0; i < n_candidates; ++i) {
      if (counts[i] < 2) continue;
      const unsigned digit_bit = bit(digits[i]);
      const DigitPlane& digit = planes[digits[i]];
      PUZZLE_CELL* list[9];
      int n = 0;
      PUZZLE_CELL* first = puzzle.first_in_dim[DIM_GROUP][g];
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
            if (pair_allowed && fins_rows_cols(puzzle, digit, digit_bit, DIM_ROW, q, r)) return true;
          } else if (q->col == r->col || tried[qi]) {
            if (pair_allowed && fins_rows_cols(puzzle, digit, digit_bit, DIM_COL, q, r)) return true;
          } else {
            if (fins_rows_cols(puzzle, digit, digit_bit, DIM_ROW, q)) return true;
            if (fins_rows_cols(puzzle, digit, digit_bit, DIM_COL, q)) return true;
            tried[qi] = true;
          }
        }
      }
    }
  }
  return false;
}

namespace {

// One attempt with one fin or two; `digit` holds the places of the digit in
// the puzzle as the step found it.
bool fins_rows_cols(Puzzle& puzzle, const DigitPlane& digit, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin) {
  return rows_and_cols_with_fins_for_digit(puzzle, digit, digit_bit, base_kind, fin, nullptr);
}

bool fins_rows_cols(Puzzle& puzzle, const DigitPlane& digit, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin,
                    PUZZLE_CELL* second_fin) {
  if (!rows_and_cols_with_fins_for_digit(puzzle, digit, digit_bit, base_kind, fin, second_fin)) return false;
  ++puzzle.stats[METHOD_FINNED_FISH_SECOND_FIN];
  return true;
}

// The fish is searched in a copy of the digit's places with the digit taken
// out of the fin(s). If the fish holds there, either a fin holds the digit,
// and then the rest of the fin's group cannot, or no fin does and the fish's
// eliminations are true: either way the fin's group loses what the copy lost
// there. The copy's other eliminations are not carried over, but later
// fish of the same attempt see them.
bool rows_and_cols_with_fins_for_digit(Puzzle& puzzle, const DigitPlane& digit, unsigned digit_bit, int base_kind,
                                       const PUZZLE_CELL* fin, const PUZZLE_CELL* second_fin) {
  const int cover_kind = other_line_kind(base_kind);
  const int base_index = kind_index(base_kind), cover_index = kind_index(cover_kind);
  int copy[2][9], open[2][9];
  std::memcpy(copy, digit.positions, sizeof copy);
  std::memcpy(open, digit.open_positions, sizeof open);
  DigitPlane::take(fin->row, fin->col, copy);
  DigitPlane::take(fin->row, fin->col, open);
  if (second_fin != nullptr) {
    DigitPlane::take(second_fin->row, second_fin->col, copy);
    DigitPlane::take(second_fin->row, second_fin->col, open);
  }

  // The copy's unsolved lines of each kind, ascending.
  int base[9], n_base = 0, open_cover[9], n_open_cover = 0;
  for (int line = 0; line < 9; ++line) {
    if (open[base_index][line] != 0) base[n_base++] = line;
    if (open[cover_index][line] != 0) open_cover[n_open_cover++] = line;
  }

  // The fin's line leads the base. After hidden singles it always holds the
  // digit elsewhere, and the cover lines below always exist; a position
  // where they do not (one with no completion) has no fish for this fin.
  int* fin_line = std::find(base, base + n_base, line_of(fin, base_kind));
  if (fin_line == base + n_base) return false;
  std::rotate(base, fin_line, fin_line + 1);

  // Cover lines: not through a fin; those meeting the fin's group first.
  int cover[9], n_cover = 0;
  for (int i = 0; i < n_open_cover; ++i) {
    const int line = open_cover[i];
    if (line == line_of(fin, cover_kind)) continue;
    if (second_fin != nullptr && line == line_of(second_fin, cover_kind)) continue;
    cover[n_cover++] = line;
  }
  if (n_cover == 0) return false;
  const int overlap = cover_kind == DIM_ROW ? 0 : 1;
  auto meets_fin_group = [&](int line) { return puzzle.overlap_maps[overlap][line][fin->group] != 0; };
  int ordered[9], n_meeting = 0;
  for (int i = 0; i < n_cover; ++i)
    if (meets_fin_group(cover[i])) ordered[n_meeting++] = cover[i];
  for (int i = 0, n = n_meeting; i < n_cover; ++i)
    if (!meets_fin_group(cover[i])) ordered[n++] = cover[i];
  std::copy(ordered, ordered + n_cover, cover);
  if (n_meeting == 0) return false;

  // A base line's digits must all lie on cover lines; the fin's line is in
  // every base, so when its own do not, no fish of any size holds.
  int cover_set = 0;
  for (int i = 0; i < n_cover; ++i) cover_set |= 1 << cover[i];
  if (copy[base_index][base[0]] & ~cover_set) return false;

  bool changed = false;
  const int smallest_side = std::min(n_base, n_cover);
  for (int size = 3; size <= std::min(smallest_side, kLargestFinnedFish) && !changed; ++size) {
    // The cover choices tried: those led by a line that meets the fin's
    // group, which in combination-number order come first. Made when a base
    // first fits.
    int cover_masks[kMaxCombinations];
    int n_cover_choices = -1;
    // The further base lines, chosen in combination-number order: a walk
    // over ascending picks that passes over every choice extending a prefix
    // whose digits already leave the cover lines or spread over more than
    // `size` of them. Removals in the copy only touch cells off the current
    // base lines, so the spread of a prefix stays as it was for every base
    // that extends it.
    const int n_further = n_base - 1, n_picks = size - 1;
    if (n_further < n_picks) continue;
    int pick[kLargestFinnedFish], spread[kLargestFinnedFish];
    spread[0] = copy[base_index][base[0]];
    int depth = 0;
    pick[0] = -1;
    while (depth >= 0 && !changed) {
      if (++pick[depth] > n_further - (n_picks - depth)) {
        --depth;
        continue;
      }
      const int base_spread = spread[depth] | copy[base_index][base[1 + pick[depth]]];
      if ((base_spread & ~cover_set) != 0 || set_bit_array[base_spread] > size) continue;
      if (depth + 1 < n_picks) {
        spread[depth + 1] = base_spread;
        pick[depth + 1] = pick[depth];
        ++depth;
        continue;
      }
      int base_mask = 1 << base[0];
      for (int i = 0; i < n_picks; ++i) base_mask |= 1 << base[1 + pick[i]];
      if (n_cover_choices < 0) {
        n_cover_choices = 0;
        while (n_cover_choices < n_combs[n_cover][size] &&
               combs_for_n_k[n_cover][size][n_cover_choices][0] < n_meeting) {
          cover_masks[n_cover_choices] = mask_of(cover, combs_for_n_k[n_cover][size][n_cover_choices], size);
          ++n_cover_choices;
        }
      }
      for (int cc = 0; cc < n_cover_choices && !changed; ++cc) {
        const int* cover_pick = combs_for_n_k[n_cover][size][cc];
        const int cover_mask = cover_masks[cc];
        // The fish holds in the copy when the base lines keep the digit to
        // the cover lines, and it removes where the cover lines hold it off
        // the base lines.
        if (base_spread & ~cover_mask) continue;
        bool removed = false;
        for (int i = 0; i < size; ++i) {
          const int line = cover[cover_pick[i]];
          for (int set = copy[cover_index][line] & ~base_mask; set != 0; set &= set - 1) {
            const int pos = __builtin_ctz(static_cast<unsigned>(set));
            const PUZZLE_CELL* c = line_cell(puzzle, cover_kind, line, pos);
            DigitPlane::take(c->row, c->col, copy);
            removed = true;
          }
        }
        if (!removed) continue;
        PUZZLE_CELL* first = puzzle.first_in_dim[DIM_GROUP][fin->group];
        PUZZLE_CELL* c = first;
        do {
          if (c != fin && c != second_fin && holds(*c, digit_bit) && !(copy[0][c->row] >> c->col & 1)) {
            c->elim_bits &= ~digit_bit;
            changed = true;
          }
          c = c->step(DIM_GROUP);
        } while (c != first);
      }
    }
  }
  return changed;
}

}  // namespace
