// Cell forcing net: each candidate of each open cell is tried in turn by
// placing it and running the elimination of solved digits to a standstill;
// a candidate that leaves some cell without candidates is impossible and is
// removed. Later cells start from the reductions already found, and every
// finding of one sweep is applied together.
//
// A trial runs on the candidate masks alone, with a list of the cells that
// became single still to eliminate. Whether elimination runs into an empty
// cell does not depend on the order in which the singles are taken (a cell
// that ends single in one order is single with the same digit at every
// point of any other order), so the trial may stop at the first empty cell
// and takes only the cells that changed, instead of sweeping the grid round
// after round.
#include <cstdint>
#include <cstring>

#include "engine/forcing_net.h"
#include "engine/puzzle.h"

namespace {
// The cells sharing a house with each cell, itself excluded.
struct Peers {
  std::uint8_t count[81];
  std::uint8_t cells[81][40];
};

void list_peers(Puzzle& p, Peers& peers) {
  for (int i = 0; i < 81; ++i) {
    std::uint64_t seen[2] = {0, 0};
    int n = 0;
    PUZZLE_CELL* cell = &p.cells[i];
    for (int dim = 0; dim < p.dimension_count(); ++dim) {
      if (!p.in_dimension(cell, dim)) continue;
      for (PUZZLE_CELL* q = cell->step(dim); q != cell; q = q->step(dim)) {
        const int j = p.index_of(q);
        if (seen[j / 64] >> (j % 64) & 1) continue;
        seen[j / 64] |= std::uint64_t{1} << (j % 64);
        peers.cells[i][n++] = static_cast<std::uint8_t>(j);
      }
    }
    peers.count[i] = static_cast<std::uint8_t>(n);
  }
}

// The candidate state the trials start from: masks, the cells already
// eliminated from their peers, the single cells not yet eliminated, and
// whether some cell has no candidate at all.
struct Start {
  std::uint32_t masks[81];
  bool eliminated[81];
  int singles[81];
  int n_singles = 0;
  bool has_empty = false;

  void note(int cell) {
    if (masks[cell] == 0) has_empty = true;
    if (!eliminated[cell] && candidate_count(masks[cell]) == 1) singles[n_singles++] = cell;
  }
};

// Whether placing `digit_bit` in cell x and eliminating the solved digits
// leaves some cell without candidates.
bool placing_empties_a_cell(const Start& start, const Peers& peers, int x, std::uint32_t digit_bit) {
  if (start.has_empty) return true;
  std::uint32_t masks[81];
  bool done[81];
  int pending[82];
  std::memcpy(masks, start.masks, sizeof masks);
  std::memcpy(done, start.eliminated, sizeof done);
  std::memcpy(pending, start.singles, sizeof(int) * start.n_singles);
  int n_pending = start.n_singles;
  masks[x] = digit_bit;
  if (!done[x]) pending[n_pending++] = x;
  while (n_pending > 0) {
    const int c = pending[--n_pending];
    if (done[c]) continue;
    done[c] = true;
    const std::uint32_t v = masks[c];
    for (int k = 0; k < peers.count[c]; ++k) {
      const int q = peers.cells[c][k];
      if ((masks[q] & v) == 0) continue;
      masks[q] &= ~v;
      if (masks[q] == 0) return true;
      if (!done[q] && candidate_count(masks[q]) == 1) pending[n_pending++] = q;
    }
  }
  return false;
}
}  // namespace

bool simplify_cell_forcing_net(Puzzle& puzzle) {
  Peers peers;
  list_peers(puzzle, peers);
  Start start;
  for (int i = 0; i < 81; ++i) {
    start.masks[i] = puzzle.cells[i].elim_bits & kAllCandidates;
    start.eliminated[i] = (puzzle.cells[i].given & 2) != 0;
  }
  for (int i = 0; i < 81; ++i) start.note(i);
  bool reduced = false;
  for (int x = 0; x < 81; ++x) {
    const unsigned digits = start.masks[x];
    if (candidate_count(digits) <= 1) continue;
    unsigned impossible = 0;
    for (int d = 1; d <= 9; ++d)
      if ((digits & bit(d)) && placing_empties_a_cell(start, peers, x, bit(d))) impossible |= bit(d);
    if (impossible != 0) {
      start.masks[x] &= ~impossible;
      start.note(x);
      puzzle.cells[x].elim_bits &= ~impossible;
      reduced = true;
    }
  }
  return reduced;
}
