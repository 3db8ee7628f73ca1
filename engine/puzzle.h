// The engine's one data structure: a 9 x 9 puzzle with its cell records, the
// house rings that walk them, the neighbour table and the overlap maps. A
// Puzzle is the opaque handle of the C boundary; every generator, solver and
// classifier works on one, through the entry points of its family's header
// (ladder.h, basic_techniques.h, fish.h, wings.h, chains.h, als.h,
// forcing_net.h, brute_force.h, solution.h, puzzle_making.h). What is left
// here is the puzzle's state and the operations on it that every family uses.
// It is a plain fixed-size record (copied by value for snapshots) that owns
// exactly one heap block, the neighbour table.
//
// The first 5232 bytes (cells, colour map, map type, adjacency, difficulty)
// are a file format: the cells are the puzzle byte image stored by the
// application, and the whole prefix is one record of the queue image.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/matrix.h"

enum MAP_TYPE { MAP_SQUARE = 0, MAP_IRREGULAR = 1 };
enum ADJACENCY_TYPE { ADJ_NORMAL = 0, ADJ_X = 1 };
// House kinds; each is walked as a ring through PUZZLE_CELL::next.
enum DIMENSION { DIM_GROUP = 0, DIM_ROW = 1, DIM_COL = 2, DIM_DIAG = 3, DIM_ANTI_DIAG = 4 };
enum UI_QUALITY {
  QUALITY_QUICKIE = 0,
  QUALITY_EASY = 1,
  QUALITY_MODERATELY_EASY = 2,
  QUALITY_MODERATE = 3,
  QUALITY_MODERATELY_HARD = 4,
  QUALITY_HARD = 5,
  QUALITY_VICIOUS = 6,
  QUALITY_FIENDISH = 7,
  QUALITY_HELL = 8,
  QUALITY_BEYOND_HELL = 9,
};
// Technique codes of the ladder and its one-step simplify, and of the stats counters.
enum METHOD_TYPE {
  METHOD_ELIMINATION = 0,
  METHOD_HIDDEN_SINGLE = 1,
  METHOD_INTERSECTION = 2,
  METHOD_SUBSETS = 3,
  METHOD_DOUBLE_RESTRICTION = 4,
  METHOD_ALMOST_LOCKED_SETS = 5,
  METHOD_FISH_PLACEHOLDER = 6,
  METHOD_X_WING = 7,
  METHOD_SWORDFISH = 8,
  METHOD_JELLYFISH = 9,
  METHOD_X_CHAIN = 10,
  METHOD_XY_CHAIN = 11,
  METHOD_XY_WING = 12,
  METHOD_XY_WING_FOUND = 13,
  METHOD_XYZ_WING_FOUND = 14,
  METHOD_LARGER_FISH = 15,
  METHOD_FRANKEN_FISH = 17,
  METHOD_FINNED_FISH = 18,
  METHOD_FINNED_FISH_SECOND_FIN = 19,
  METHOD_ALS_VARIANT_1 = 20,
  METHOD_ALS_VARIANT_2 = 21,
  METHOD_ALS_VARIANT_3 = 22,
  METHOD_ALS_VARIANT_4 = 23,
  METHOD_TURBOT_FISH = 25,
  METHOD_CELL_FORCING_NET = 26,
  METHOD_BRUTE_FORCE = 27,
  METHOD_W_WING = 51,
};

// Indices into Puzzle::stats beyond the METHOD_TYPE counters.
enum STAT_INDEX {
  STAT_UNSOLVED = 28,
  STAT_CLUE_COUNT = 29,
  STAT_HIDDEN_SINGLE_GROUP = 32,
  STAT_HIDDEN_SINGLE_LINE = 33,
  STAT_POINTING = 34,
  STAT_CLAIMING = 35,
  STAT_SUBSET_2 = 39,
  STAT_SUBSET_3 = 40,
  STAT_SUBSET_4 = 41,
  STAT_TURBOT_SHAPE_1 = 42,
  STAT_TURBOT_SHAPE_2 = 43,
  STAT_TURBOT_SHAPE_3 = 44,
  STAT_W_WING = 51,
  STAT_COUNT = 53,
};

constexpr unsigned kAllCandidates = 1022;  // bits 1-9
// Puzzle::symmetry of a clue set: mirror (r,c)-(r,8-c), half turn
// (r,c)-(8-r,8-c), or none.
constexpr int kMirrorSymmetry = 0;
constexpr int kRotationSymmetry = 1;
constexpr int kNoSymmetry = 2;
constexpr int kPuzzleBytesSize = 5184;
constexpr int kQueueRecordSize = 5232;

inline constexpr unsigned bit(int digit) { return 1u << digit; }

// 64 bytes; the layout is binding (see PuzzleBytes).
struct PUZZLE_CELL {
  std::int32_t group;      // region 0-8
  std::int32_t row;        // 0-8
  std::int32_t col;        // 0-8
  std::int32_t diag;       // 0 on the main diagonal, else -1
  std::int32_t anti_diag;  // 0 on the anti-diagonal, else -1
  std::int32_t next[5];    // ring offsets in cells, by DIMENSION
  std::int32_t answer;     // candidate bit of the solution while working; the digit once built
  std::int32_t given;      // bit 0: clue; bit 1: already eliminated from its peers (inside a solve)
  std::uint32_t elim_bits; // candidate mask
  std::int32_t user_answer;  // the player's digit (inside chain techniques: chain mark)
  std::uint8_t small;      // 1 while the cell shows candidates
  std::uint8_t padding[3];
  std::int32_t reserved;   // always 0

  PUZZLE_CELL* step(int dim) { return this + next[dim]; }
  const PUZZLE_CELL* step(int dim) const { return this + next[dim]; }
};

// The 81 cell records in cell order: the 5184-byte puzzle byte image.
struct PuzzleBytes {
  PUZZLE_CELL cells[81];
};

constexpr std::array<int, 1024> make_set_bit_array() {
  std::array<int, 1024> table{};
  for (int i = 0; i < 1024; ++i)
    for (int b = i; b != 0; b &= b - 1) ++table[i];
  return table;
}

constexpr std::array<int, 1024> make_bit_2_digit_array() {
  std::array<int, 1024> table{};
  for (int d = 1; d <= 9; ++d) table[1 << d] = d;
  return table;
}

// Number of set bits of i; the engine reads it at (mask & 1022) / 2, the
// number of candidates among bits 1-9.
inline constexpr std::array<int, 1024> set_bit_array = make_set_bit_array();
// bit_2_digit_array[1 << d] = d for d 1-9; 0 for any other mask.
inline constexpr std::array<int, 1024> bit_2_digit_array = make_bit_2_digit_array();

inline int candidate_count(unsigned mask) { return set_bit_array[(mask & kAllCandidates) >> 1]; }
inline int single_digit(unsigned mask) { return bit_2_digit_array[mask & 1023]; }

// The fields of a Puzzle, in their binding order: a plain record that copies
// byte for byte. Every field starts zeroed. Puzzle adds the ownership of the
// neighbour table and the methods; the record alone owns nothing.
struct PuzzleRecord {
  // --- The queue record: 5232 bytes whose layout is binding. ---
  PUZZLE_CELL cells[81]{};
  std::int32_t color_map[9]{};
  std::int32_t mapType = 0;
  std::int32_t adjacency_type = 0;
  std::int32_t difficulty = 0;

  // --- Working fields. ---
  // Written from another thread by a cancel while generation runs; always
  // accessed through cancelled()/stopped() and the setters of Puzzle.
  std::uint8_t cancel_flag = 0;
  std::uint8_t stop_flag = 0;
  std::int64_t deadline_ms = 0;  // steady clock; 0 or less = none
  // Another puzzle's cancel flag that cancels this one too, or null: a
  // classification works on a puzzle of its own, and is stopped through
  // the handle it was asked for.
  const std::uint8_t* cancel_source = nullptr;
  std::int32_t fill_steps = 0;
  std::int64_t fill_budget = 0;  // steps the current solution search may take before it restarts; 0 = no limit
  std::uint8_t fill_restart = 0; // set when the search ran out of its budget
  // While a grid is built: for each position of the fill order, the number
  // of later positions whose cells it sees, then those positions ascending.
  const std::uint8_t (*fill_neighbors)[73] = nullptr;
  std::uint8_t overlap_maps[4][9][9]{};
  std::int32_t stats[STAT_COUNT]{};
  PUZZLE_CELL* ordered_ptrs[82]{};
  std::uint8_t* are_neighbors = nullptr;  // 81 x 81, or null; owned by the Puzzle
  std::int32_t symmetry = 0;        // 0 mirror, 1 rotation, 2 none
  std::int32_t target_nclues = 0;
  std::int32_t sym_pool[40]{};
  std::int32_t sym_pool_count = 0;
  PUZZLE_CELL* clue_list[81]{};
  PUZZLE_CELL** clue_list_start = nullptr;
  PUZZLE_CELL** next_clue = nullptr;
  std::int32_t n_initial_picks = 0;
  std::int32_t bf_solutions = 0;
  std::int64_t bf_node_limit = 0;
  std::int64_t bf_nodes = 0;
  std::uint8_t bf_limit_hit = 0;
  PUZZLE_CELL* first_in_dim[5][9]{};
};

constexpr int kNeighborTableSize = 81 * 81;

// A Puzzle owns its neighbour table: define_are_neighbors_array allocates it
// (the one place that does), the destructor frees it, and a copy gets a
// table of its own with the same entries. The pointers into the cells and
// the clue list (house starts, fill order, clue list positions) always point
// into the Puzzle that holds them, so a copy can be worked on at once.
struct Puzzle : PuzzleRecord {
  Puzzle() = default;
  Puzzle(const Puzzle& other);
  Puzzle(Puzzle&& other) noexcept;
  Puzzle& operator=(const Puzzle& other);
  Puzzle& operator=(Puzzle&& other) noexcept;
  ~Puzzle();

  // Zeroes every field as a fresh Puzzle has them; a neighbour table already
  // allocated is kept, to be refilled by define_are_neighbors_array.
  void reset();

  // --- Flags shared with a cancelling thread. ---
  bool cancelled() const {
    return std::atomic_ref<const std::uint8_t>(cancel_flag).load(std::memory_order_relaxed) != 0 ||
           (cancel_source != nullptr &&
            std::atomic_ref<const std::uint8_t>(*cancel_source).load(std::memory_order_relaxed) != 0);
  }
  bool stopped() const { return std::atomic_ref<const std::uint8_t>(stop_flag).load(std::memory_order_relaxed) != 0; }
  void set_cancel_flag(std::uint8_t v) { std::atomic_ref<std::uint8_t>(cancel_flag).store(v, std::memory_order_relaxed); }
  void set_stop_flag(std::uint8_t v) { std::atomic_ref<std::uint8_t>(stop_flag).store(v, std::memory_order_relaxed); }

  bool is_x() const { return adjacency_type == ADJ_X; }
  int index_of(const PUZZLE_CELL* cell) const { return static_cast<int>(cell - cells); }
  // Number of house kinds walked on this board: 3, or 5 on X boards.
  int dimension_count() const { return is_x() ? 5 : 3; }
  // Whether the cell belongs to a house of kind `dim` (the diagonals hold only some cells).
  bool in_dimension(const PUZZLE_CELL* cell, int dim) const {
    return dim < 3 || (dim == DIM_DIAG ? cell->diag == 0 : cell->anti_diag == 0);
  }
  bool neighbors(int a, int b) const { return are_neighbors[a * 81 + b] != 0; }

  // --- Model and houses. ---
  void setup(const Matrix<int, 9>& groups);
  void setup_ptrs_first_in_dims();
  void define_are_neighbors_array();
  // Frees the neighbour table and nulls the pointer (puzzle making ends so;
  // the boundary builds the table again before play).
  void free_are_neighbors_array();
  void define_overlap_maps();
  int count_mask() const;
  void apply_mask();
  void simplify_by_elimination_using_cell(PUZZLE_CELL* cell);
  bool one_round_of_elimination();
  bool digit_found_elsewhere_for_cell_dim_and_digit(const PUZZLE_CELL* cell, int dim, unsigned digit_bit) const;
  void alt_eliminate_in_cell_for_digit(PUZZLE_CELL* cell, unsigned digit_bit);
  void reverse_eliminate_in_dimension_for_cell_and_old_bit_digit(PUZZLE_CELL* cell, int dim, unsigned old_bit);
  void reverse_elimination_for_cell_and_digit(PUZZLE_CELL* cell, unsigned old_bit);

  // --- Play state (the C boundary's reads). ---
  int puzzle_state(std::int32_t counts[10]) const;
  void maxed_digits(std::int32_t out[10]) const;
  // Answers become digits, givens' masks their own digit, player fields cleared.
  void finish_built_puzzle();
};

static_assert(std::is_trivially_copyable_v<PuzzleRecord>);
static_assert(std::is_standard_layout_v<Puzzle>);
static_assert(sizeof(PUZZLE_CELL) == 64);
static_assert(offsetof(PUZZLE_CELL, group) == 0);
static_assert(offsetof(PUZZLE_CELL, row) == 4);
static_assert(offsetof(PUZZLE_CELL, col) == 8);
static_assert(offsetof(PUZZLE_CELL, diag) == 12);
static_assert(offsetof(PUZZLE_CELL, anti_diag) == 16);
static_assert(offsetof(PUZZLE_CELL, next) == 20);
static_assert(offsetof(PUZZLE_CELL, answer) == 40);
static_assert(offsetof(PUZZLE_CELL, given) == 44);
static_assert(offsetof(PUZZLE_CELL, elim_bits) == 48);
static_assert(offsetof(PUZZLE_CELL, user_answer) == 52);
static_assert(offsetof(PUZZLE_CELL, small) == 56);
static_assert(offsetof(PUZZLE_CELL, padding) == 57);
static_assert(offsetof(PUZZLE_CELL, reserved) == 60);
static_assert(sizeof(PuzzleBytes) == kPuzzleBytesSize);
static_assert(offsetof(Puzzle, cells) == 0);
static_assert(offsetof(Puzzle, color_map) == 5184);
static_assert(offsetof(Puzzle, mapType) == 5220);
static_assert(offsetof(Puzzle, adjacency_type) == 5224);
static_assert(offsetof(Puzzle, difficulty) == 5228);
static_assert(offsetof(Puzzle, cancel_flag) == kQueueRecordSize);
