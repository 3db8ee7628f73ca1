// Puzzle making: a rated puzzle of the handle's difficulty from the solution
// grid in its cells. construct_puzzle is the whole of it; the steps below it
// are its parts, which tests drive one at a time.
#pragma once

#include <cstdint>

#include "engine/clue_tables.h"
#include "engine/puzzle.h"

// Turns the solution grid in the cells into a rated puzzle of `difficulty`:
// the target clue count (positive) on success, -3 on failure, -4 when
// cancelled. Leaves the best attempt's clue marks, masks and counters.
int construct_puzzle(Puzzle& puzzle, int mode, int map_type);

// The table's current option for the puzzle's difficulty and board kind.
const CLUE_OPTION& current_option(const Puzzle& puzzle);
// Draws the target clue count.
void set_n_clues(Puzzle& puzzle, int mode);
// The cells that lead a symmetric pair.
void build_sym_pool(Puzzle& puzzle);
// Places `count` random clues under the puzzle's symmetry and lists the cells in clue_list.
void set_initial_clues(Puzzle& puzzle, int count);
// Whether some house holds more clues than a clue set may.
bool long_run_of_clues(const Puzzle& puzzle);
// Makes the next cell of clue_list (and its partner) a clue.
void add_a_clue_or_two(Puzzle& puzzle);
// Places the initial clues and, for easy techniques, adds clues until the ladder solves.
void make_solvable_puzzle(Puzzle& puzzle);
int remove_clues_returning_rating(Puzzle& puzzle, std::int64_t time_limit_s, int passes);
int rate_puzzle(const Puzzle& puzzle, const std::int32_t counters[STAT_COUNT]);
// Whether one of the techniques accepted for this difficulty was used.
bool uses_accepted_technique(const Puzzle& puzzle, const std::int32_t counters[STAT_COUNT]);
// Entries of clue_list in use: the symmetry pool, or all 81 cells.
inline int clue_list_length(const Puzzle& puzzle) {
  return puzzle.symmetry == kNoSymmetry ? 81 : puzzle.sym_pool_count;
}
// Replaces the table's number of tries by `tries` (0 restores the table);
// lets tests and benchmarks run a short try loop.
void set_tries_override(int tries);
