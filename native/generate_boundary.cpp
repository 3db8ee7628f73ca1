// The C boundary's generation entry points: a rated puzzle on a handle, the
// cancel that another thread sends while it runs, and a bare solution grid
// under a deadline for the harvest. Generation polls the handle's cancel and
// stop flags in its loops, so a cancel ends it within one ladder step.
#include <cstdio>

#include "engine/group_map.h"
#include "engine/puzzle.h"
#include "engine/puzzle_making.h"
#include "engine/solution.h"
#include "engine/util/clock.h"
#include "native/sudoku.h"

namespace {

int stored_flag(int32_t value) { return value == 1 ? 1 : 0; }
int stored_difficulty(int32_t value) { return static_cast<uint32_t>(value) <= 9 ? value : 1; }

// Clears the flags, lays out a fresh group map on the handle and fills it
// with a solution grid. A failure is reported on the error stream with
// `failure_line`, except when a cancel caused it.
bool prepare_solution(Puzzle* h, int32_t map_type, int32_t adjacency, int difficulty, const char* failure_line) {
  h->set_cancel_flag(0);
  h->set_stop_flag(0);
  GroupMap map{};
  map.mapType = stored_flag(map_type);
  map.initMap();
  h->mapType = stored_flag(map_type);
  h->adjacency_type = stored_flag(adjacency);
  h->difficulty = difficulty;
  h->setup(map.groups);
  for (int g = 0; g < 9; ++g) h->color_map[g] = map.color_map[g];
  h->define_are_neighbors_array();
  h->setup_ptrs_first_in_dims();
  if (construct_solution(*h) == 0) {
    if (!h->cancelled()) std::fputs(failure_line, stderr);
    return false;
  }
  return !h->cancelled() && !h->stopped();
}

// Answers become digits, givens keep their own digit, player fields are
// cleared, and the neighbour table is built again for play.
void finish(Puzzle* h) {
  h->finish_built_puzzle();
  h->define_are_neighbors_array();
}

}  // namespace

extern "C" {

int32_t sudoku_generate(SudokuHandle h, int32_t map_type, int32_t adjacency, int32_t difficulty, int32_t mode) {
  if (!prepare_solution(h, map_type, adjacency, stored_difficulty(difficulty),
                        "sudoku_generate: construct_solution failed\n"))
    return 0;
  const int result = construct_puzzle(*h, mode, h->mapType);
  if (h->cancelled()) return 0;
  if (result < 1) {
    std::fputs("sudoku_generate: construct_puzzle failed\n", stderr);
    return 0;
  }
  finish(h);
  return 1;
}

void sudoku_cancel(SudokuHandle h) {
  h->set_cancel_flag(1);
  h->set_stop_flag(1);
}

int32_t sudoku_generate_solution(SudokuHandle h, int32_t map_type, int32_t adjacency) {
  if (!prepare_solution(h, map_type, adjacency, QUALITY_EASY, "sudoku_generate_solution: construct_solution failed\n"))
    return 0;
  finish(h);
  return 1;
}

void sudoku_set_deadline_ms(SudokuHandle h, int32_t ms) { h->deadline_ms = ms <= 0 ? 0 : kivara::steady_ms() + ms; }

}  // extern "C"
