/*
 * Checks a 9x9 map that gives each cell, numbered 0 to 80 row by row, the group it belongs to:
 * whether the groups are nine connected sets of nine, whether they are numbered in order of first
 * appearance, whether they pair up under a mirror or a half turn, and whether a four-colouring
 * separates touching groups. Every test over neighbours walks the same list of cell pairs that
 * share a side, so each such pair counts once.
 */
#include "tests/support/group_map_checks.h"

namespace kivara::test {
namespace {
// Calls f(a, b) for each pair of cells that share a side.
template <typename F>
void for_side_pairs(F f) {
  for (int cell = 0; cell < 81; ++cell) {
    // A right neighbour exists except in the last column, a lower one except in the last row: 72 +
    // 72 = 144 pairs in all.
    if (cell % 9 < 8) f(cell, cell + 1);
    if (cell < 72) f(cell, cell + 9);
  }
}
}  // namespace

Grid to_grid(const Matrix<int, 9>& m) {
  Grid g{};
  for (int i = 0; i < 81; ++i) g[i] = m.at(i);
  return g;
}

bool nine_connected_groups_of_nine(const Matrix<int, 9>& m) {
  int counts[9] = {};
  for (int i = 0; i < 81; ++i) {
    // A value outside 0 to 8 fails at once, before it can index counts.
    if (m.at(i) < 0 || m.at(i) > 8) return false;
    ++counts[m.at(i)];
  }
  for (int n : counts)
    if (n != 9) return false;
  for (int g = 0; g < 9; ++g) {
    bool reached[81] = {};
    int start = 0;
    while (m.at(start) != g) ++start;
    reached[start] = true;
    int count = 1;
    // A flood fill by repeated sweeps: a pair inside group g where only one cell is reached marks
    // the other, and sweeping stops once a whole pass adds nothing; nine reached cells means the
    // group is connected.
    for (bool grew = true; grew;) {
      grew = false;
      for_side_pairs([&](int a, int b) {
        if (m.at(a) == g && m.at(b) == g && reached[a] != reached[b]) {
          reached[a] = reached[b] = true;
          ++count;
          grew = true;
        }
      });
    }
    if (count != 9) return false;
  }
  return true;
}

bool numbered_by_first_cell(const Matrix<int, 9>& m) {
  int next = 0;
  for (int i = 0; i < 81; ++i) {
    // Groups must first appear as 0, 1, 2 and so on in cell order: 0 0 1 0 2 passes, 0 2 fails at
    // the 2.
    if (m.at(i) > next) return false;
    if (m.at(i) == next) ++next;
  }
  return true;
}

bool partner_groups(const Matrix<int, 9>& m, int symmetry, int partner[9]) {
  for (int g = 0; g < 9; ++g) partner[g] = -1;
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      const int g = m[r][c];
      // Symmetry 0 mirrors left to right; any other value turns the board a half turn. Each cell
      // of group g must land in the same group for g to have one partner.
      const int p = symmetry == 0 ? m[r][8 - c] : m[8 - r][8 - c];
      if (g < 0 || g > 8) return false;
      if (partner[g] == -1) partner[g] = p;
      if (partner[g] != p) return false;
    }
  }
  return true;
}

bool partners_touch(const Matrix<int, 9>& m, const int partner[9]) {
  bool touch = false;
  // True when some side pair crosses two different groups that are each other's partners.
  for_side_pairs([&](int a, int b) { touch |= m.at(a) != m.at(b) && partner[m.at(a)] == m.at(b); });
  return touch;
}

bool touching_groups_differ(const Matrix<int, 9>& m, const int colors[9]) {
  for (int g = 0; g < 9; ++g)
    if (colors[g] < 0 || colors[g] > 3) return false;
  bool ok = true;
  // Colours must be 0 to 3, and any two side-sharing cells in different groups must differ in
  // colour.
  for_side_pairs([&](int a, int b) { ok &= m.at(a) == m.at(b) || colors[m.at(a)] != colors[m.at(b)]; });
  return ok;
}

int pairs_touching_centre(const Matrix<int, 9>& m) {
  const int centre = m.at(40);
  bool touches[9] = {};
  for_side_pairs([&](int a, int b) {
    if (m.at(a) == centre && m.at(b) != centre) touches[m.at(b)] = true;
    if (m.at(b) == centre && m.at(a) != centre) touches[m.at(a)] = true;
  });
  int n = 0;
  for (bool t : touches) n += t;
  // The count of groups touching the centre's group is halved, so four such groups give 2.
  return n / 2;
}

}  // namespace kivara::test
