// Cell forcing net: each candidate of each open cell is tried in turn by
// placing it and running the elimination of solved digits to a standstill;
// a candidate that leaves some cell without candidates is impossible and is
// removed. Later cells start from the reductions already found, and every
// finding of one sweep is applied together.
#include <cstring>

#include "engine/puzzle.h"

namespace {
bool has_empty_cell(const PUZZLE_CELL* cells) {
  for (int i = 0; i < 81; ++i)
    if ((cells[i].elim_bits & kAllCandidates) == 0) return true;
  return false;
}
}  // namespace

bool Puzzle::simplify_cell_forcing_net() {
  PuzzleBytes kept;
  std::memcpy(kept.cells, cells, sizeof(cells));
  bool reduced = false;
  for (int x = 0; x < 81; ++x) {
    const unsigned digits = kept.cells[x].elim_bits & kAllCandidates;
    if (candidate_count(digits) <= 1) continue;
    unsigned impossible = 0;
    for (int d = 1; d <= 9; ++d) {
      if (!(digits & bit(d))) continue;
      std::memcpy(cells, kept.cells, sizeof(cells));
      cells[x].elim_bits = bit(d);
      while (one_round_of_elimination()) {
      }
      if (has_empty_cell(cells)) impossible |= bit(d);
    }
    if (impossible != 0) {
      kept.cells[x].elim_bits &= ~impossible;
      reduced = true;
    }
  }
  std::memcpy(cells, kept.cells, sizeof(cells));
  return reduced;
}
