// The engine's one data structure: a 9 x 9 puzzle with its cell records, the
// house rings that walk them, the neighbour table and the overlap maps. A
// Puzzle is the opaque handle of the C boundary; every generator, solver and
// classifier works on one. It is a plain fixed-size record (copied by value
// for snapshots) that owns exactly one heap block, the neighbour table.
//
// The first 5232 bytes (cells, colour map, map type, adjacency, difficulty)
// are a file format: the cells are the puzzle byte image stored by the
// application, and the whole prefix is one record of the queue image.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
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
// Technique codes of the ladder, of Puzzle::simplify and of the stats counters.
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

  // --- Solution grids (solution.cpp). ---
  // 1 when all 81 cells hold a random valid grid (answers as candidate bits), else 0.
  int construct_solution();
  bool set_value(PUZZLE_CELL* cell);
  bool exclude_value_from_future_cell(const PUZZLE_CELL* placed, PUZZLE_CELL* later);
  bool recursively_fill_cells(int position, std::int32_t* save_area);
  void order_groups_by_restriction();
  void compare_to_first_group();
  void sort_ordered_ptrs();
  void initialize_first_group();
  bool initialize_rest_of_array();
  // Steps that run `run` (from 1) of a build may take before the search
  // restarts with fresh random choices.
  static std::int64_t restart_budget(std::int64_t run);

  // --- Brute force (brute_force.cpp). ---
  // True when the candidate state has exactly one completion; prints it to
  // `stream` when given. A node limit of 0 or less means none.
  bool solve_by_brute_force(std::FILE* stream, std::int64_t node_limit);
  void brute_force(int first_cell, std::int64_t deadline_s, std::FILE* stream);
  // The same count, deciding the cell with the fewest candidates first; no
  // node limit, the same time limit.
  bool solve_by_brute_force_fewest_first(std::FILE* stream);
  bool disallow_in_future_neighbors(PUZZLE_CELL* cell);
  // Whether two clues hold the same digit in one house (or a clue has no candidate).
  bool clues_conflict() const;
  // The wall-clock limit of a brute-force count, 20 seconds unless a test shortens it.
  static void set_brute_force_time_limit(int seconds);
  static int brute_force_time_limit();

  // --- Technique ladder and basic techniques (ladder.cpp, basic_techniques.cpp). ---
  // Runs the ladder up to `code` from the current state; returns its result
  // (0 solved, 1 stuck, 2 nothing to eliminate, 5 cancelled).
  int solve(int code);
  int solve_by_recursion(int code);
  // One step of technique `code`; exits the process with status 5 for a code
  // that names no technique.
  bool simplify(int code);
  static int ladder_predecessor(int code);
  bool all_cells_single() const;
  bool simplify_once_by_cells(int code);     // codes 1, 2
  bool simplify_cell_using_digits(PUZZLE_CELL* cell);
  bool simplify_cell_by_restriction(PUZZLE_CELL* cell);
  bool restriction_for_cell_and_dim(PUZZLE_CELL* cell, int dim);
  bool simplify_once_over_dim(int code);     // code 3
  bool double_restriction();                 // code 4
  bool double_restriction_for_lines_and_groups(int line_dim, int line1, int line2, int group1, int group2,
                                               unsigned digit_bit);

  // --- Fish (fish.cpp). ---
  // Where one digit stands as a candidate, as 9-bit masks along the lines
  // (defined in fish.cpp).
  struct DigitPlane;
  bool simplify_once_fish_methods(int code);  // codes 6, 7, 8, 9, 15, 17
  bool simplify_fins_rows_cols(int code);     // codes 18, 19
  // The cell at `position` along line `line` of kind DIM_ROW or DIM_COL.
  PUZZLE_CELL* line_cell(int line_kind, int line, int position) {
    return line_kind == DIM_ROW ? &cells[line * 9 + position] : &cells[position * 9 + line];
  }
  // Counts each digit of the zero-terminated list over the cells with other
  // than one candidate (the whole grid, or one group), then sorts the digits
  // by that count, ascending and stable.
  void sort_unsolved_digits(int* digits, int* counts) const;
  void sort_unsolved_digits(int* digits, int* counts, int group) const;
  // The groups, rows and columns holding an unsolved cell with the digit, ascending.
  void determine_unsolved_houses_for_digit(unsigned digit_bit, int* groups, int& n_groups, int* rows, int& n_rows,
                                           int* cols, int& n_cols) const;
  bool simplify_once_rows_and_cols_for_digit(int code, unsigned digit_bit, const int* unsolved_rows,
                                             const int* unsolved_cols, int n_unsolved);
  bool rows_and_cols_for_digit(unsigned digit_bit, int base_kind, int cover_kind, const int* base_lines,
                               const int* cover_lines, int size);
  bool remove_from_elim_bits_in_other_dim(int count, unsigned digit_bit, int dim, const int* houses,
                                          const int* keep_positions);
  bool simplify_once_franken_fish_for_digit(unsigned digit_bit, const int* groups, int n_groups, const int* rows,
                                            const int* cols, int n_lines);
  bool simplify_franken_defining_lines_only(unsigned digit_bit, const int* pattern, int base_kind,
                                            const int* base_list, const int* cover_list, int n_lines,
                                            const int* groups, int n_groups);
  bool simplify_franken_secondary_lines_only(unsigned digit_bit, const int* pattern, int base_kind,
                                             const int* base_list, const int* cover_list, int n_lines,
                                             const int* groups, int n_groups);
  // The digits tried by finned fish: those with six or more open cells, in
  // ascending order of that count; returns how many.
  int find_fin_candidates(int* digits) const;
  // One attempt with one fin or two; `digit` holds the places of the digit
  // in the puzzle as the step found it.
  bool fins_rows_cols(const DigitPlane& digit, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin);
  bool fins_rows_cols(const DigitPlane& digit, unsigned digit_bit, int base_kind, PUZZLE_CELL* fin,
                      PUZZLE_CELL* second_fin);
  bool rows_and_cols_with_fins_for_digit(const DigitPlane& digit, unsigned digit_bit, int base_kind,
                                         const PUZZLE_CELL* fin, const PUZZLE_CELL* second_fin);

  // --- Chains, wings, almost locked sets, forcing net (chains.cpp, wings.cpp, als.cpp, forcing_net.cpp). ---
  // A bivalue cell with the house kinds it belongs to (0 kinds = empty slot).
  struct CHAIN_NODE {
    std::int64_t cell;
    std::int32_t n_dims;
    std::int32_t dims[5];
  };
  // n cells of one house holding n + 1 digits between them.
  struct ALMOST_LOCKED_SET {
    std::uint32_t elim_bits;
    std::int32_t n_cells;
    PUZZLE_CELL* cells[9];
  };
  bool simplify_x_chain_torvel(int length_limit);  // 0 = no limit (code 10); 4 = turbot (code 25)
  bool x_chain_extend(unsigned digit_bit, PUZZLE_CELL* start, int first_link_dim, int length_limit, int length,
                      PUZZLE_CELL* end, bool weak_next);
  bool simplify_x_xy_chain();  // code 11
  void find_possible_nodes(CHAIN_NODE nodes[81]) const;
  bool are_strongly_linked(const PUZZLE_CELL* a, const PUZZLE_CELL* b, unsigned digit_bit) const;
  bool do_xy_chain(const CHAIN_NODE nodes[81], PUZZLE_CELL* from, PUZZLE_CELL* to);
  bool do_next_xy_chain_link(const CHAIN_NODE nodes[81], PUZZLE_CELL* start, unsigned target_bit,
                             PUZZLE_CELL* current, unsigned link_bit, int depth);
  bool simplify_XY_XYZ_wing();  // code 12
  bool simplify_XY_wing(PUZZLE_CELL* pivot);
  bool simplify_XYZ_wing(PUZZLE_CELL* pivot);
  // Removes the digit from the cells other than a and b that lie in a house
  // of a and see b (on X boards the diagonal of a, or else of b, as well).
  bool remove_from_elim_bits_in_neighbors(unsigned digit_bit, PUZZLE_CELL* a, PUZZLE_CELL* b);
  bool remove_from_elim_bits_in_group_neighbors(unsigned digit_bit, PUZZLE_CELL* pivot, PUZZLE_CELL* group_wing,
                                                PUZZLE_CELL* line_wing);
  bool simplify_w_wing();  // code 51
  bool simplify_almost_locked_sets();  // code 5
  bool als3();
  bool simplify_ALS_XZ(PUZZLE_CELL* single_cell);
  bool simplify_ALS_XZ(PUZZLE_CELL* first, PUZZLE_CELL* second);
  bool do_ALS_in_dim_with_restricted_common_in_grp(PUZZLE_CELL* single_cell, PUZZLE_CELL* partner, int line_kind);
  bool do_ALS_in_dim_with_restricted_common_in_grp(PUZZLE_CELL* first, PUZZLE_CELL* second, PUZZLE_CELL* q,
                                                   PUZZLE_CELL* r);
  // Removes the digit from the cells of the single cell's houses that are
  // outside the set and see every cell of the set holding the digit.
  bool remove_from_elim_bits_in_neighbors(unsigned digit_bit, PUZZLE_CELL* single_cell, const ALMOST_LOCKED_SET& als);
  bool cell_sees_all_z_candidates(const PUZZLE_CELL* cell, const ALMOST_LOCKED_SET& als, unsigned digit_bit) const;
  bool simplify_cell_forcing_net();  // code 26

  // --- Clue removal, rating and puzzle making (puzzle_making.cpp, clue_tables.cpp). ---
  // One way of making a difficulty: clue range, technique, rating row, the
  // stop-at-target flag, tries by mode and cumulative clue-count weights.
  struct CLUE_OPTION {
    std::int32_t min_clues;
    std::int32_t max_clues;
    std::int32_t technique;  // METHOD_TYPE ladder code
    std::int32_t rating_row;
    std::int32_t flag;
    std::int32_t tries[3];
    std::int32_t weights[16];  // entry i for min + i clues
  };
  // n options; the current one is options[order[n - 1]], and the accepted
  // techniques are those of all n options listed.
  struct CLUE_PARAMETERS {
    std::int32_t n_options;
    std::int32_t order[8];
    CLUE_OPTION options[8];
  };
  // By difficulty, map type and adjacency.
  static const CLUE_PARAMETERS clue_parameters[10][2][2];
  // Row r: column 0 weighs (40 - clues), column i + 1 weighs stats[i].
  static const std::array<std::array<std::int32_t, 28>, 8> rating_coefficients;
  const CLUE_PARAMETERS& clue_entry() const;
  const CLUE_OPTION& current_option() const;

  // Turns the solution grid in the cells into a rated puzzle of `difficulty`:
  // the target clue count (positive) on success, -3 on failure, -4 when
  // cancelled. Leaves the best attempt's clue marks, masks and counters.
  int construct_puzzle(int mode, int map_type);
  void set_n_clues(int mode);
  void build_sym_pool();
  PUZZLE_CELL* p_sym_cell(PUZZLE_CELL* cell);
  void set_center();
  void set_initial_clues(int count);
  bool long_run_of_clues() const;
  void make_solvable_puzzle();
  void add_a_clue_or_two();
  int remove_clues_returning_rating(std::int64_t time_limit_s, int passes);
  int rate_puzzle(const std::int32_t counters[STAT_COUNT]) const;
  int make_puzzle(int mode);
  // Whether one of the techniques accepted for this difficulty was used.
  bool uses_accepted_technique(const std::int32_t counters[STAT_COUNT]) const;
  // Entries of clue_list in use: the symmetry pool, or all 81 cells.
  int clue_list_length() const { return symmetry == kNoSymmetry ? 81 : sym_pool_count; }
  // Replaces the table's number of tries by `tries` (0 restores the table);
  // lets tests and benchmarks run a short try loop.
  static void set_tries_override(int tries);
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
