// Set-up of the cells and houses, the neighbour table, the overlap maps and
// the elimination primitives that every technique and play operation uses.
#include "engine/puzzle.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace {
// Points a pointer of `from` into its cells or clue list at the same place in
// `to`; null stays null.
PUZZLE_CELL* rebased(PUZZLE_CELL* p, const PuzzleRecord& from, PuzzleRecord& to) {
  // The pointer keeps its offset from the start of the array: a pointer to from.cells + 40 becomes
  // to.cells + 40.
  return p == nullptr ? nullptr : to.cells + (p - from.cells);
}
PUZZLE_CELL** rebased(PUZZLE_CELL** p, const PuzzleRecord& from, PuzzleRecord& to) {
  return p == nullptr ? nullptr : to.clue_list + (p - from.clue_list);
}

// Runs after a byte copy, when every cell and clue-list pointer in `to` still points into `from`;
// each is moved to the same position in `to`.
void rebase_pointers(const PuzzleRecord& from, PuzzleRecord& to) {
  for (auto& houses : to.first_in_dim)
    for (PUZZLE_CELL*& p : houses) p = rebased(p, from, to);
  for (PUZZLE_CELL*& p : to.ordered_ptrs) p = rebased(p, from, to);
  for (PUZZLE_CELL*& p : to.clue_list) p = rebased(p, from, to);
  to.clue_list_start = rebased(to.clue_list_start, from, to);
  to.next_clue = rebased(to.next_clue, from, to);
}
// Copies the record byte for byte, except that the cancel and stop flags,
// which a cancel may write from another thread meanwhile, are read
// atomically.
void copy_record(PuzzleRecord& to, const PuzzleRecord& from) {
  // The two flags sit side by side (checked below), so the record is copied as the bytes before
  // them, the two flags and the bytes after them.
  constexpr std::size_t flags_at = offsetof(PuzzleRecord, cancel_flag);
  constexpr std::size_t after_flags = offsetof(PuzzleRecord, stop_flag) + 1;
  static_assert(offsetof(PuzzleRecord, stop_flag) == flags_at + 1);
  auto* out = reinterpret_cast<unsigned char*>(&to);
  const auto* in = reinterpret_cast<const unsigned char*>(&from);
  std::memcpy(out, in, flags_at);
  to.cancel_flag = std::atomic_ref<const std::uint8_t>(from.cancel_flag).load(std::memory_order_relaxed);
  to.stop_flag = std::atomic_ref<const std::uint8_t>(from.stop_flag).load(std::memory_order_relaxed);
  std::memcpy(out + after_flags, in + after_flags, sizeof(PuzzleRecord) - after_flags);
}
}  // namespace

// copy_record also copies other's table pointer; nulling it first makes define_are_neighbors_array
// allocate a table of our own instead of refilling other's. Its computed entries are then
// overwritten with other's.
Puzzle::Puzzle(const Puzzle& other) {
  copy_record(*this, other);
  are_neighbors = nullptr;
  rebase_pointers(other, *this);
  if (other.are_neighbors != nullptr) {
    define_are_neighbors_array();
    std::memcpy(are_neighbors, other.are_neighbors, kNeighborTableSize);
  }
}

// The byte copy takes over other's table; other's pointer is nulled so its destructor frees
// nothing. Our pointers still point into other's cells until they are rebased.
Puzzle::Puzzle(Puzzle&& other) noexcept : PuzzleRecord(other) {
  other.are_neighbors = nullptr;
  rebase_pointers(other, *this);
}

// Our own table pointer is kept across the byte copy, so it is either reused by
// define_are_neighbors_array, which allocates only when the pointer is null, or freed.
Puzzle& Puzzle::operator=(const Puzzle& other) {
  if (this == &other) return *this;
  std::uint8_t* table = are_neighbors;
  copy_record(*this, other);
  are_neighbors = table;
  rebase_pointers(other, *this);
  if (other.are_neighbors == nullptr) {
    free_are_neighbors_array();
  } else {
    define_are_neighbors_array();
    std::memcpy(are_neighbors, other.are_neighbors, kNeighborTableSize);
  }
  return *this;
}

// Our own table is freed before other's pointer overwrites it.
Puzzle& Puzzle::operator=(Puzzle&& other) noexcept {
  if (this == &other) return *this;
  free_are_neighbors_array();
  PuzzleRecord::operator=(other);
  other.are_neighbors = nullptr;
  rebase_pointers(other, *this);
  return *this;
}

Puzzle::~Puzzle() { free_are_neighbors_array(); }

void Puzzle::reset() {
  // The table is kept out of the zeroing so that it is neither leaked nor lost.
  std::uint8_t* table = std::exchange(are_neighbors, nullptr);
  static_cast<PuzzleRecord&>(*this) = PuzzleRecord{};
  are_neighbors = table;
}

void Puzzle::setup(const Matrix<int, 9>& groups) {
  std::memset(cells, 0, sizeof(cells));
  for (int i = 0; i < 81; ++i) {
    PUZZLE_CELL& c = cells[i];
    c.group = groups.at(i);
    c.row = i / 9;
    c.col = i % 9;
    // Only the diagonal cells get a ring offset for DIM_DIAG and DIM_ANTI_DIAG below; every other
    // cell keeps the 0 left by the memset.
    c.diag = c.row == c.col ? 0 : -1;
    c.anti_diag = c.row + c.col == 8 ? 0 : -1;
  }
  setup_ptrs_first_in_dims();
  for (int i = 0; i < 81; ++i) {
    // The last cell of a row steps back to its first (cell 8 goes to 0), and the last cell of a
    // column steps back to the top (cell 72 goes to 0).
    cells[i].next[DIM_ROW] = cells[i].col == 8 ? -8 : 1;
    cells[i].next[DIM_COL] = cells[i].row == 8 ? -72 : 9;
  }
  // Group rings run in cell order; the last member points back to the first.
  for (int g = 0; g < 9; ++g) {
    // setup_ptrs_first_in_dims has to run first, because each group ring starts from the group's
    // lowest-numbered cell found there.
    const int first = index_of(first_in_dim[DIM_GROUP][g]);
    int current = first;
    for (;;) {
      int next = current + 1;
      while (next <= 80 && cells[next].group != g) ++next;
      if (next > 80) {
        cells[current].next[DIM_GROUP] = first - current;
        break;
      }
      cells[current].next[DIM_GROUP] = next - current;
      current = next;
    }
  }
  for (int k = 0; k < 9; ++k) {
    // The diagonal runs 0, 10, ..., 80 and 80 steps back to 0. The anti-diagonal runs 8, 16, ...,
    // 72 and 72 steps back to 8.
    cells[k * 10].next[DIM_DIAG] = k < 8 ? 10 : -80;
    cells[k * 9 + 8 - k].next[DIM_ANTI_DIAG] = k < 8 ? 8 : -64;
  }
}

void Puzzle::setup_ptrs_first_in_dims() {
  std::memset(first_in_dim, 0, sizeof(first_in_dim));
  // The loop walks downwards, so the lowest-numbered cell of each group is written last and
  // remains.
  for (int i = 80; i >= 0; --i) first_in_dim[DIM_GROUP][cells[i].group] = &cells[i];
  for (int i = 0; i < 9; ++i) {
    first_in_dim[DIM_ROW][i] = &cells[i * 9];
    first_in_dim[DIM_COL][i] = &cells[i];
  }
  first_in_dim[DIM_DIAG][0] = &cells[0];
  first_in_dim[DIM_ANTI_DIAG][0] = &cells[8];
}

void Puzzle::define_are_neighbors_array() {
  if (are_neighbors == nullptr) are_neighbors = new std::uint8_t[kNeighborTableSize];
  for (int a = 0; a < 81; ++a) {
    const PUZZLE_CELL& ca = cells[a];
    for (int b = 0; b < 81; ++b) {
      const PUZZLE_CELL& cb = cells[b];
      bool near = ca.row == cb.row || ca.col == cb.col || ca.group == cb.group;
      if (!near && is_x())
        near = (ca.diag == 0 && cb.diag == 0) || (ca.anti_diag == 0 && cb.anti_diag == 0);
      // After setup, row * 9 + col equals the cell index, so this entry is the one read at a * 81
      // + b; a cell counts as its own neighbour.
      are_neighbors[(ca.row * 9 + ca.col) * 81 + cb.row * 9 + cb.col] = near ? 1 : 0;
    }
  }
}

void Puzzle::free_are_neighbors_array() {
  delete[] are_neighbors;
  are_neighbors = nullptr;
}

void Puzzle::define_overlap_maps() {
  std::memset(overlap_maps, 0, sizeof(overlap_maps));
  for (const PUZZLE_CELL& c : cells) {
    // An entry is 1 when that row or column shares at least one cell with the group; the diagonal
    // maps use only row 0 and are filled only on X boards.
    overlap_maps[0][c.row][c.group] = 1;
    overlap_maps[1][c.col][c.group] = 1;
    if (is_x()) {
      if (c.diag == 0) overlap_maps[2][0][c.group] = 1;
      if (c.anti_diag == 0) overlap_maps[3][0][c.group] = 1;
    }
  }
}

int Puzzle::count_mask() const {
  int count = 0;
  for (const PUZZLE_CELL& c : cells) count += c.given & 1;
  return count;
}

void Puzzle::apply_mask() {
  for (PUZZLE_CELL& c : cells) {
    // Clearing bit 1 lets one_round_of_elimination treat every cell again.
    c.given &= 1;
    c.elim_bits = c.given ? static_cast<std::uint32_t>(c.answer) : kAllCandidates;
  }
}

void Puzzle::simplify_by_elimination_using_cell(PUZZLE_CELL* cell) {
  const std::uint32_t mask = cell->elim_bits;
  for (int dim = 0; dim < dimension_count(); ++dim) {
    if (!in_dimension(cell, dim)) continue;
    for (PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim)) p->elim_bits &= ~mask;
  }
}

bool Puzzle::one_round_of_elimination() {
  bool changed = false;
  for (PUZZLE_CELL& c : cells) {
    // Bit 1 marks a single that has already cleared its peers, so each single pushes its digit out
    // once per solve; the mark is set even when nothing changed.
    if ((c.given & 2) != 0 || candidate_count(c.elim_bits) != 1) continue;
    const std::uint32_t mask = c.elim_bits;
    for (int dim = 0; dim < dimension_count(); ++dim) {
      if (!in_dimension(&c, dim)) continue;
      // Each ring is walked until it returns to the starting cell.
      for (PUZZLE_CELL* p = c.step(dim); p != &c; p = p->step(dim)) {
        if (p->elim_bits & mask) {
          p->elim_bits &= ~mask;
          changed = true;
        }
      }
    }
    c.given |= 2;
  }
  return changed;
}

bool Puzzle::digit_found_elsewhere_for_cell_dim_and_digit(const PUZZLE_CELL* cell, int dim,
                                                         unsigned digit_bit) const {
  const int digit = single_digit(digit_bit);
  for (const PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim)) {
    if (p->user_answer == digit) return true;
    if ((p->given & 1) && p->answer == digit) return true;
  }
  return false;
}

void Puzzle::alt_eliminate_in_cell_for_digit(PUZZLE_CELL* cell, unsigned digit_bit) {
  for (int dim = 0; dim < dimension_count(); ++dim) {
    if (!in_dimension(cell, dim)) continue;
    // The bit goes back to the cell only if no house of the cell already holds the digit as a
    // player's answer or a clue.
    if (digit_found_elsewhere_for_cell_dim_and_digit(cell, dim, digit_bit)) return;
  }
  cell->elim_bits |= digit_bit;
}

void Puzzle::reverse_eliminate_in_dimension_for_cell_and_old_bit_digit(PUZZLE_CELL* cell, int dim,
                                                                      unsigned old_bit) {
  for (PUZZLE_CELL* p = cell->step(dim); p != cell; p = p->step(dim)) {
    // Here answer is read as a digit, as finish_built_puzzle leaves it.
    if (p->user_answer != 0)
      cell->elim_bits &= ~bit(p->user_answer);
    else if (p->given & 1)
      cell->elim_bits &= ~bit(p->answer);
    else
      alt_eliminate_in_cell_for_digit(p, old_bit);
  }
}

void Puzzle::reverse_elimination_for_cell_and_digit(PUZZLE_CELL* cell, unsigned old_bit) {
  // The cell's mask is rebuilt from all candidates minus the digits placed in its peers, and each
  // empty peer may get old_bit back.
  cell->elim_bits = kAllCandidates;
  for (int dim = 0; dim < dimension_count(); ++dim)
    if (in_dimension(cell, dim)) reverse_eliminate_in_dimension_for_cell_and_old_bit_digit(cell, dim, old_bit);
}

int Puzzle::puzzle_state(std::int32_t counts[10]) const {
  for (int d = 0; d < 10; ++d) counts[d] = 0;
  int remaining = 81;
  int wrong = 0;
  for (const PUZZLE_CELL& c : cells) {
    if (c.given & 1) {
      ++counts[c.answer];
      --remaining;
    } else if (c.small == 0 && c.user_answer != 0) {
      if (c.user_answer == c.answer) {
        ++counts[c.user_answer];
        --remaining;
      } else {
        ++wrong;
      }
    }
  }
  // The result is 1 when every cell is filled correctly, and 2 when every unfilled cell holds a
  // wrong digit; for example, 3 unfilled cells that all hold wrong digits give 2.
  if (remaining == 0) return 1;
  return remaining == wrong ? 2 : 0;
}

void Puzzle::maxed_digits(std::int32_t out[10]) const {
  int counts[10] = {};
  for (const PUZZLE_CELL& c : cells) {
    // Player digits count whether or not they are correct.
    if (c.given & 1)
      ++counts[c.answer];
    else if (c.small == 0 && c.user_answer >= 1 && c.user_answer <= 9)
      ++counts[c.user_answer];
  }
  out[0] = 0;
  for (int d = 1; d <= 9; ++d) out[d] = counts[d] == 9 ? 1 : 0;
}

void Puzzle::finish_built_puzzle() {
  for (PUZZLE_CELL& c : cells) {
    // The mask is taken while answer is still a candidate bit, so this line has to come before the
    // conversion below; for example, a bit of 32 gives the digit 5.
    c.elim_bits = (c.given & 1) ? static_cast<std::uint32_t>(c.answer) : 0;
    c.user_answer = 0;
    c.small = 0;
    c.reserved = 0;
    c.answer = single_digit(static_cast<unsigned>(c.answer));
  }
}
