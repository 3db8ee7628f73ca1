/*
 * Finds singles, tests for contradictions and completes grids by propagation and backtracking over
 * a CandidateGrid, whose masks hold digit d at bit d. propagate repeats the contradiction test and
 * then places one single, until neither applies. brute propagates, then branches on the empty cell
 * with the fewest candidates, trying each of its digits on a clone and recursing.
 */
#include "app/puzzle/step_search.h"

// Bit d stands for digit d, so a mask with bits 2 and 5 set gives {2, 5}; bit 0 and bits above 9
// are ignored.
std::vector<int> digitsOf(int mask) {
  std::vector<int> digits;
  for (int d = 1; d <= 9; ++d)
    if ((mask >> d) & 1) digits.push_back(d);
  return digits;
}

namespace {

// Where the next single stands; unit -1 for a naked single. Propagation
// places singles by this without building their records.
struct SingleSpot {
  int cell, digit, unit;
};

std::optional<SingleSpot> _locateSingle(const CandidateGrid& grid) {
  for (int cell = 0; cell < 81; ++cell)
    if (grid.isEmpty(cell) && popcount(grid.mask(cell)) == 1) return SingleSpot{cell, lowestDigit(grid.mask(cell)), -1};
  // Per unit: the digits held by exactly one empty cell, from the digits
  // seen once and the digits seen again.
  const auto& units = grid.units();
  for (int u = 0; u < static_cast<int>(units.size()); ++u) {
    int once = 0, twice = 0;
    for (int cell : units[u])
      if (grid.isEmpty(cell)) {
        // Example: if a unit's empty cells hold {3,5}, {5,7} and {3,9}, then once ends as
        // {3,5,7,9} and twice as {3,5}, so single is {7,9}.
        twice |= once & grid.mask(cell);
        once |= grid.mask(cell);
      }
    const int single = once & ~twice;
    if (single == 0) continue;
    // Only the lowest such digit is returned; any other single in this unit is found on a later
    // call.
    const int digit = lowestDigit(single);
    for (int cell : units[u])
      if (grid.isEmpty(cell) && grid.has(cell, digit)) return SingleSpot{cell, digit, u};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Confirmation> findSingle(const CandidateGrid& grid) {
  const auto spot = _locateSingle(grid);
  if (!spot) return std::nullopt;
  if (spot->unit < 0)
    return Confirmation{spot->cell,
                        spot->digit,
                        QStringLiteral("Naked Single"),
                        {{spot->cell, spot->digit}},
                        grid.geometry().unitsOf(spot->cell)};
  return Confirmation{
      spot->cell, spot->digit, QStringLiteral("Hidden Single"), {{spot->cell, spot->digit}}, {spot->unit}};
}

bool hasContradiction(const CandidateGrid& grid) {
  for (int cell = 0; cell < 81; ++cell)
    if (grid.isEmpty(cell) && grid.mask(cell) == 0) return true;
  for (const auto& unit : grid.units()) {
    int present = 0;
    // A placed value contributes its own bit as if it were a candidate, so a digit missing from
    // both values and candidates marks the unit as unfinishable.
    for (int cell : unit) present |= grid.isEmpty(cell) ? grid.mask(cell) : 1 << grid.value(cell);
    if ((present & CandidateGrid::kAllCandidates) != CandidateGrid::kAllCandidates) return true;
  }
  return false;
}

bool propagate(CandidateGrid& grid) {
  for (;;) {
    if (hasContradiction(grid)) return true;
    const auto single = _locateSingle(grid);
    if (!single) return false;
    // A false result from confirm is reported as a contradiction.
    if (!grid.confirm(single->cell, single->digit)) return true;
  }
}

bool brute(CandidateGrid& grid) {
  if (propagate(grid)) return false;
  // bestCount starts above nine, so the first empty cell is always taken. After a clean propagate,
  // no empty cell has zero candidates.
  int best = -1, bestCount = 10;
  for (int cell = 0; cell < 81; ++cell)
    if (grid.isEmpty(cell) && popcount(grid.mask(cell)) < bestCount) {
      best = cell;
      bestCount = popcount(grid.mask(cell));
    }
  // No empty cell is left after propagation, so the grid is complete.
  if (best < 0) return true;
  for (int digit : digitsOf(grid.mask(best))) {
    // Each digit is tried on a clone, so a failed branch leaves the caller's grid as propagation
    // made it.
    CandidateGrid copy = grid.clone();
    if (copy.confirm(best, digit) && brute(copy)) return true;
  }
  return false;
}
