// The search branches on the smallest choice at each node: the candidates of
// one cell, or the places left for one digit in one house.
#include "tests/support/solution_finder.h"

#include <algorithm>
#include <random>

namespace kivara::test {
namespace {

// Holds one attempt's whole state: houses 0-8 are rows, 9-17 columns, 18-26 groups, and on X
// boards 27 and 28 are the two long diagonals. A cell is in at most five houses; the centre cell
// of an X board is the one with five.
struct Search {
  int houses[29][9];
  int house_count;
  int houses_of[81][5];
  int houses_per_cell[81] = {};
  // Bit k is set when digit k + 1 is placed in the house; digit holds 1-9, or 0 for an empty cell.
  unsigned house_used[29] = {};
  int digit[81] = {};
  int order[9];
  long nodes = 0;
  long node_limit;

  int scan_start;

  Search(const Grid& groups, bool x_board, std::mt19937& random, long limit) : node_limit(limit) {
    house_count = x_board ? 29 : 27;
    int filled[29] = {};
    auto add = [&](int h, int cell) {
      houses[h][filled[h]++] = cell;
      houses_of[cell][houses_per_cell[cell]++] = h;
    };
    for (int cell = 0; cell < 81; ++cell) {
      const int r = cell / 9, c = cell % 9;
      add(r, cell);
      add(9 + c, cell);
      add(18 + groups[cell], cell);
      if (x_board && r == c) add(27, cell);
      if (x_board && r + c == 8) add(28, cell);
    }
    // Each attempt tries the digits in its own order and breaks ties between
    // equally small choices from its own starting cell.
    for (int k = 0; k < 9; ++k) order[k] = k;
    std::shuffle(order, order + 9, random);
    scan_start = static_cast<int>(random() % 81);
  }

  // XOR sets the bit when placing and clears it when undoing. This is right because a digit is
  // only placed where its bit is clear in every house of the cell.
  void toggle(int cell, unsigned b) {
    for (int k = 0; k < houses_per_cell[cell]; ++k) house_used[houses_of[cell][k]] ^= b;
  }
  bool place(int cell, int k) {
    toggle(cell, 1u << k);
    digit[cell] = k + 1;
    if (run()) return true;
    digit[cell] = 0;
    toggle(cell, 1u << k);
    return false;
  }
  bool run() {
    // Once the node budget is spent, every level returns false, so the whole attempt unwinds as a
    // failure.
    if (++nodes > node_limit) return false;
    unsigned free[81];
    int best_cell = -1, best_count = 10;
    // Scanning from scan_start with a strict < keeps the first smallest cell met in that order. An
    // empty cell with no free digit ends the branch.
    for (int step = 0; step < 81; ++step) {
      const int cell = (scan_start + step) % 81;
      if (digit[cell] != 0) continue;
      unsigned used = 0;
      for (int k = 0; k < houses_per_cell[cell]; ++k) used |= house_used[houses_of[cell][k]];
      free[cell] = ~used & 0x1FF;
      const int count = __builtin_popcount(free[cell]);
      if (count == 0) return false;
      if (count < best_count) best_cell = cell, best_count = count;
    }
    // No empty cell is left, so the grid is complete.
    if (best_cell < 0) return true;
    int best_house = -1, best_digit = 0;
    // A house digit wins only with strictly fewer places than the best cell's candidates. For
    // example, a cell with 3 candidates loses to a digit that fits only 2 cells of some house. A
    // digit still missing from a house but with no place left ends the branch.
    if (best_count > 1) {
      for (int h = 0; h < house_count; ++h) {
        for (int k = 0; k < 9; ++k) {
          if (house_used[h] >> k & 1) continue;
          int places = 0;
          for (int cell : houses[h]) places += digit[cell] == 0 && (free[cell] >> k & 1);
          if (places == 0) return false;
          if (places < best_count) best_house = h, best_digit = k, best_count = places;
        }
      }
    }
    if (best_house >= 0) {
      for (int cell : houses[best_house])
        if (digit[cell] == 0 && (free[cell] >> best_digit & 1) && place(cell, best_digit)) return true;
      return false;
    }
    for (int k : order)
      if ((free[best_cell] >> k & 1) && place(best_cell, k)) return true;
    return false;
  }
};

}  // namespace

bool find_solution(const Grid& groups, bool x_board, Grid* solution, int attempts, long node_limit) {
  for (int g : groups)
    if (g < 0 || g > 8) return false;
  // With a fixed seed the attempts are the same on every run. The one generator carries on across
  // attempts, so each attempt gets a fresh digit order and start cell.
  std::mt19937 random(20240611);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    // Each Search counts its nodes from zero, so node_limit caps each attempt on its own.
    Search search(groups, x_board, random, node_limit);
    if (search.run()) {
      if (solution != nullptr) std::copy(search.digit, search.digit + 81, solution->begin());
      return true;
    }
  }
  return false;
}

}  // namespace kivara::test
