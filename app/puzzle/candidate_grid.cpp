/*
 * Keeps masks and values in step: each placement goes through _set, which pins the cell's mask to
 * its digit's bit and strips that digit from empty peers, while eliminate only clears one bit of
 * an empty cell.
 */
#include "app/puzzle/candidate_grid.h"

#include <utility>

CandidateGrid::CandidateGrid(const std::vector<int>& values, const std::vector<int>& groupMap, bool isX)
    : geometry_(std::make_shared<const BoardGeometry>(groupMap, isX)),
      units_(std::make_shared<const std::vector<std::vector<int>>>(geometry_->unitCells())) {
  cands_.fill(kAllCandidates);
  values_.fill(0);
  for (int cell = 0; cell < 81; ++cell)
    if (values[cell] != 0) _set(cell, values[cell]);
}

void CandidateGrid::setSolution(std::vector<int> solution) {
  solution_ = std::make_shared<const std::vector<int>>(std::move(solution));
}

void CandidateGrid::_set(int cell, int digit) {
  values_[cell] = digit;
  // Digit 5 gives the mask 32, bit 5 alone.
  cands_[cell] = 1 << digit;
  for (int peer : peers(cell))
    if (values_[peer] == 0) cands_[peer] &= ~(1 << digit);
}

bool CandidateGrid::confirm(int cell, int digit) {
  // A filled cell is never overwritten; confirming the digit it already holds succeeds without any
  // change.
  if (values_[cell] != 0) return values_[cell] == digit;
  if (!has(cell, digit)) return false;
  _set(cell, digit);
  return true;
}

bool CandidateGrid::eliminate(int cell, int digit) {
  if (values_[cell] != 0 || !has(cell, digit)) return false;
  cands_[cell] &= ~(1 << digit);
  return true;
}
