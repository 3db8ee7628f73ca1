// The step solver's shared search routines: bit helpers, combinations, single
// finding, the contradiction test, propagation of singles and a backtracking
// solvability test. The engine and the techniques build on them.
#pragma once

#include <bit>
#include <optional>
#include <vector>

#include "app/puzzle/candidate_grid.h"
#include "app/puzzle/solve_step.h"

// The number of set bits.
inline int popcount(int mask) { return std::popcount(static_cast<unsigned>(mask)); }
// The lowest digit of a non-empty mask.
inline int lowestDigit(int mask) { return std::countr_zero(static_cast<unsigned>(mask)); }

// The digits 1-9 whose bits are set, ascending.
std::vector<int> digitsOf(int mask);

// Calls f(positions) for every k-element combination of the positions
// 0..n-1, in lexicographic order; `positions` holds k ascending indices.
// Nothing when n < k.
template <class F>
void forEachCombo(int n, int k, F&& f) {
  if (k <= 0 || n < k) return;
  int pos[9];
  for (int i = 0; i < k; ++i) pos[i] = i;
  for (;;) {
    f(static_cast<const int*>(pos));
    int i = k - 1;
    while (i >= 0 && pos[i] == n - k + i) --i;
    if (i < 0) return;
    ++pos[i];
    for (int j = i + 1; j < k; ++j) pos[j] = pos[j - 1] + 1;
  }
}

// The k-element combinations of a list, each in list order.
template <class T>
std::vector<std::vector<T>> combos(const std::vector<T>& list, int k) {
  std::vector<std::vector<T>> all;
  forEachCombo(static_cast<int>(list.size()), k, [&](const int* pos) {
    std::vector<T>& combo = all.emplace_back();
    for (int i = 0; i < k; ++i) combo.push_back(list[pos[i]]);
  });
  return all;
}

// The first naked single (empty cell in cell order with one candidate), else
// the first hidden single (unit in unit order, digit ascending, with one
// empty cell holding it), else none.
std::optional<Confirmation> findSingle(const CandidateGrid& grid);
// True when an empty cell has no candidate, or a unit has some digit neither
// as a value nor as a candidate of an empty cell.
bool hasContradiction(const CandidateGrid& grid);
// Places singles until none is left (false) or a contradiction shows (true).
bool propagate(CandidateGrid& grid);
// True when the grid can be completed; the grid is left as propagation made it.
bool brute(CandidateGrid& grid);
