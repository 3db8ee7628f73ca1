// The step solver's position: a candidate mask and a value for each of the
// 81 cells over one board geometry. A grid only ever loses candidates and
// gains values; nothing empties a cell or gives a candidate back. Copies own
// their masks and values and share the geometry, the unit lists and the known
// solution with the grid they were made from.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/puzzle/board_geometry.h"

class CandidateGrid {
 public:
  static constexpr int kAllCandidates = 1022;

  // Every mask starts full; then each non-zero value, in cell order, is
  // written and removed from its empty peers. Values are not checked against
  // each other: two equal digits in one house are both written.
  CandidateGrid(const std::vector<int>& values, const std::vector<int>& groupMap, bool isX);

  // Candidate masks (bit d for digit d); a filled cell's mask is its digit's bit.
  const std::array<int, 81>& cands() const { return cands_; }
  // Digits of the filled cells, 0 for an empty one.
  const std::array<int, 81>& values() const { return values_; }
  const BoardGeometry& geometry() const { return *geometry_; }
  // The geometry's unit cell lists, in unit order.
  const std::vector<std::vector<int>>& units() const { return *units_; }
  // The known solution digits, or null; only the brute-force technique reads it.
  const std::shared_ptr<const std::vector<int>>& solution() const { return solution_; }
  void setSolution(std::vector<int> solution);

  int mask(int cell) const { return cands_[cell]; }
  int value(int cell) const { return values_[cell]; }
  bool isEmpty(int cell) const { return values_[cell] == 0; }
  bool has(int cell, int digit) const { return (cands_[cell] >> digit) & 1; }
  bool sees(int a, int b) const { return geometry_->sees(a, b); }
  const std::vector<int>& peers(int cell) const { return geometry_->peers()[cell]; }

  // Places the digit in an empty cell that holds it (true), and true for a
  // filled cell that already holds it; otherwise false and nothing changes.
  bool confirm(int cell, int digit);
  // Clears a candidate of an empty cell; true when the cell held it.
  bool eliminate(int cell, int digit);
  // A copy that shares the geometry, unit lists and solution.
  CandidateGrid clone() const { return *this; }

 private:
  // Writes the digit: value and mask, and clears it from the empty peers.
  void _set(int cell, int digit);

  std::array<int, 81> cands_;
  std::array<int, 81> values_;
  std::shared_ptr<const BoardGeometry> geometry_;
  std::shared_ptr<const std::vector<std::vector<int>>> units_;
  std::shared_ptr<const std::vector<int>> solution_;
};
