// The C boundary's handles and play operations: creating and freeing a
// puzzle handle, reading cells, answers and candidate marks, the digit
// assistant, the puzzle state, the byte image in and out, restart and
// building a puzzle from clues. Every operation is a walk over the 81 cells
// or over one cell's peers and allocates nothing.
#include <cstring>

#include "engine/puzzle.h"
#include "native/sudoku.h"

namespace {
int stored_flag(int32_t value) { return value == 1 ? 1 : 0; }
int stored_difficulty(int32_t value) { return static_cast<uint32_t>(value) <= 9 ? value : 1; }

bool is_given(const PUZZLE_CELL& c) { return (c.given & 1) != 0; }

// Arguments from outside: a pasted link's map and a stored game reach these
// functions, so a cell or digit out of range is ignored rather than used as
// an index.
bool is_cell(int32_t cell) { return cell >= 0 && cell <= 80; }
bool is_digit(int32_t digit) { return digit >= 0 && digit <= 9; }

// A handle is set up once a fill has built its neighbour table. Before that
// (a fresh handle, or one whose only fill was refused) it holds the empty
// puzzle: zeroed cells, no clues, no houses, so no two cells share a region
// or see each other, and the queries answer so instead of reading a table
// that does not exist.
bool is_set_up(SudokuHandle h) { return h->are_neighbors != nullptr; }

// A board the engine can walk: groups 0-8 with nine cells each (a missing
// group has no ring), and every digit 0-9.
bool is_buildable(const int32_t clues[81], const int32_t solution[81], const int32_t groups[81]) {
  int sizes[9] = {};
  for (int i = 0; i < 81; ++i) {
    if (!is_digit(clues[i]) || !is_digit(solution[i]) || groups[i] < 0 || groups[i] > 8) return false;
    ++sizes[groups[i]];
  }
  for (int size : sizes)
    if (size != 9) return false;
  return true;
}

// A cancel or stop is meant for the operation running on the puzzle a handle
// holds. Setting up another puzzle on the handle starts with both clear, as
// a generation does, so a cancel that ended an earlier generation cannot
// make a later classification of the new puzzle decline.
void clear_operation_flags(SudokuHandle h) {
  h->set_cancel_flag(0);
  h->set_stop_flag(0);
}

}  // namespace

extern "C" {

SudokuHandle sudoku_new(void) {
  return new Puzzle;
}

void sudoku_free(SudokuHandle h) {
  delete h;
}

void sudoku_get_cell(SudokuHandle h, int32_t cell, _SudokuCellNative* out) {
  if (!is_cell(cell)) return;
  const PUZZLE_CELL& c = h->cells[cell];
  out->answer = c.answer;
  out->given = c.given;
  out->elim_bits = static_cast<int32_t>(c.elim_bits);
  out->user_answer = c.user_answer;
  out->small = c.small;
  out->reserved = c.reserved;
  out->group = c.group;
  out->row = c.row;
  out->col = c.col;
}

void sudoku_set_user_answer(SudokuHandle h, int32_t cell, int32_t digit, int32_t previous, int32_t auto_eliminate) {
  if (!is_cell(cell) || !is_digit(digit) || !is_digit(previous)) return;
  PUZZLE_CELL* c = &h->cells[cell];
  c->user_answer = digit;
  if (auto_eliminate == 0) return;
  if (previous != 0) h->reverse_elimination_for_cell_and_digit(c, bit(previous));
  if (digit != 0) {
    c->elim_bits = bit(digit);
    h->simplify_by_elimination_using_cell(c);
  }
}

void sudoku_toggle_elim_bit(SudokuHandle h, int32_t cell, int32_t digit) {
  if (!is_cell(cell) || !is_digit(digit)) return;
  PUZZLE_CELL& c = h->cells[cell];
  if (digit == 0)
    c.elim_bits = 0;
  else
    c.elim_bits ^= bit(digit);
}

int32_t sudoku_toggle_small_mode(SudokuHandle h, int32_t cell) {
  if (!is_cell(cell)) return 0;
  PUZZLE_CELL& c = h->cells[cell];
  c.small = c.small ? 0 : 1;
  return c.small;
}

void sudoku_digit_assistant_all(SudokuHandle h) {
  for (PUZZLE_CELL& c : h->cells) {
    if (c.small == 1 || (!is_given(c) && c.user_answer == 0)) {
      c.small = 1;
      c.elim_bits = kAllCandidates;
      c.user_answer = 0;
    }
  }
  for (PUZZLE_CELL& c : h->cells) {
    if (is_given(c)) {
      c.elim_bits = bit(c.answer);
      h->simplify_by_elimination_using_cell(&c);
    } else if (c.user_answer != 0) {
      c.elim_bits = bit(c.user_answer);
      h->simplify_by_elimination_using_cell(&c);
    } else {
      c.small = 1;
    }
  }
}

void sudoku_digit_assistant_update(SudokuHandle h) {
  for (PUZZLE_CELL& c : h->cells)
    if (!is_given(c) && c.user_answer == 0) c.small = 1;
  for (PUZZLE_CELL& c : h->cells)
    if (is_given(c) || c.user_answer != 0) h->simplify_by_elimination_using_cell(&c);
}

void sudoku_digit_assistant_hide(SudokuHandle h) {
  for (PUZZLE_CELL& c : h->cells)
    if (!is_given(c) && c.user_answer == 0) c.small = 0;
}

int32_t sudoku_get_state(SudokuHandle h, int32_t counts[10]) { return h->puzzle_state(counts); }

int32_t sudoku_distance(SudokuHandle h) {
  int solved = 0;
  for (const PUZZLE_CELL& c : h->cells)
    if (is_given(c) || (c.small == 0 && c.user_answer == c.answer)) ++solved;
  return 81 - solved;
}

void sudoku_maxed_digits(SudokuHandle h, int32_t out[10]) { h->maxed_digits(out); }

int32_t sudoku_puzzle_byte_size(void) { return kPuzzleBytesSize; }

void sudoku_get_puzzle_bytes(SudokuHandle h, uint8_t* out) { std::memcpy(out, h->cells, kPuzzleBytesSize); }

void sudoku_set_puzzle_bytes(SudokuHandle h, const uint8_t* bytes) { std::memcpy(h->cells, bytes, kPuzzleBytesSize); }

void sudoku_setup_loaded(SudokuHandle h, int32_t map_type, int32_t adjacency) {
  clear_operation_flags(h);
  h->mapType = stored_flag(map_type);
  h->adjacency_type = stored_flag(adjacency);
  h->define_are_neighbors_array();
  h->setup_ptrs_first_in_dims();
}

void sudoku_restart(SudokuHandle h) {
  for (PUZZLE_CELL& c : h->cells) {
    c.elim_bits = is_given(c) ? bit(c.answer) : 0;
    c.user_answer = 0;
    c.small = 0;
    c.reserved = 0;
  }
}

int32_t sudoku_build_from_clues(SudokuHandle h, int32_t map_type, int32_t adjacency, int32_t difficulty,
                                const int32_t clues[81], const int32_t solution[81], const int32_t groups[81],
                                const int32_t colors[9]) {
  if (!is_buildable(clues, solution, groups)) return 0;
  clear_operation_flags(h);
  h->mapType = stored_flag(map_type);
  h->adjacency_type = stored_flag(adjacency);
  h->difficulty = stored_difficulty(difficulty);
  Matrix<int, 9> map;
  for (int i = 0; i < 81; ++i) map.at(i) = groups[i];
  h->setup(map);
  for (int g = 0; g < 9; ++g) h->color_map[g] = colors[g];
  for (int i = 0; i < 81; ++i) {
    h->cells[i].answer = static_cast<int32_t>(bit(solution[i]));
    h->cells[i].given = clues[i] != 0 ? 1 : 0;
  }
  h->define_are_neighbors_array();
  h->setup_ptrs_first_in_dims();
  h->finish_built_puzzle();
  h->define_are_neighbors_array();
  return 1;
}

void sudoku_get_color_map(SudokuHandle h, int32_t out[9]) { std::memcpy(out, h->color_map, sizeof(h->color_map)); }

int32_t sudoku_same_group_right(SudokuHandle h, int32_t cell) {
  if (!is_set_up(h) || !is_cell(cell) || cell % 9 == 8) return 0;
  return h->cells[cell].group == h->cells[cell + 1].group ? 1 : 0;
}

int32_t sudoku_same_group_below(SudokuHandle h, int32_t cell) {
  if (!is_set_up(h) || !is_cell(cell) || cell > 71) return 0;
  return h->cells[cell].group == h->cells[cell + 9].group ? 1 : 0;
}

int32_t sudoku_are_neighbors(SudokuHandle h, int32_t a, int32_t b) {
  if (!is_set_up(h) || !is_cell(a) || !is_cell(b)) return 0;
  const PUZZLE_CELL& ca = h->cells[a];
  const PUZZLE_CELL& cb = h->cells[b];
  return h->neighbors(ca.row * 9 + ca.col, cb.row * 9 + cb.col) ? 1 : 0;
}

// Group maps are always read from the program's own folder.
void sudoku_set_group_maps_dir(const char*) {}

}  // extern "C"
