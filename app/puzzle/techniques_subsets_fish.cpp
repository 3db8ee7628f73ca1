#include "app/puzzle/techniques_subsets_fish.h"

#include "app/puzzle/step_search.h"

namespace {

// Names by size 2, 3, 4.
const char* const kNakedSubsetNames[] = {"Naked Pair", "Naked Triple", "Naked Quad"};
const char* const kHiddenSubsetNames[] = {"Hidden Pair", "Hidden Triple", "Hidden Quad"};
const char* const kFishNames[] = {"X-Wing", "Swordfish", "Jellyfish"};
const char* const kFinnedFishNames[] = {"Finned X-Wing", "Finned Swordfish", "Finned Jellyfish"};

QString _sizedName(const char* const (&names)[3], int size) { return QString::fromLatin1(names[size - 2]); }

// The empty cells of a unit, in unit order; returns their number.
int _emptyCells(const CandidateGrid& grid, const std::vector<int>& unit, int* out) {
  int n = 0;
  for (int cell : unit)
    if (grid.isEmpty(cell)) out[n++] = cell;
  return n;
}

// The spots of a digit in a unit: its empty cells holding the digit.
int _spots(const CandidateGrid& grid, const std::vector<int>& unit, int digit, int* out) {
  int n = 0;
  for (int cell : unit)
    if (grid.isEmpty(cell) && grid.has(cell, digit)) out[n++] = cell;
  return n;
}

// A fish's base lines are rows (the cell at line j, position k is j × 9 + k)
// or columns (j + k × 9); their unit numbers are j and 9 + j.
struct FishLines {
  bool rows;
  int cell(int line, int position) const { return rows ? line * 9 + position : line + position * 9; }
  int baseUnit(int line) const { return rows ? line : 9 + line; }
  int coverUnit(int position) const { return rows ? 9 + position : position; }
};

// The positions across each line at which the cell is empty and holds the
// digit, as bit masks over 0-8.
void _linePositions(const CandidateGrid& grid, FishLines lines, int digit, int (&positions)[9]) {
  for (int j = 0; j < 9; ++j) {
    positions[j] = 0;
    for (int k = 0; k < 9; ++k) {
      const int cell = lines.cell(j, k);
      if (grid.isEmpty(cell) && grid.has(cell, digit)) positions[j] |= 1 << k;
    }
  }
}

// The union of the chosen lines' positions in first-seen order (lines in
// combination order, each line's positions ascending); returns its size.
int _unionInOrder(const int* chosen, int n, const int (&positions)[9], int* out) {
  int count = 0, seen = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 9; ++k)
      if (((positions[chosen[i]] >> k) & 1) && !((seen >> k) & 1)) {
        seen |= 1 << k;
        out[count++] = k;
      }
  return count;
}

// For the digit, rows as base lines and then columns: calls
// f(lines, positions, base, baseMask) for every n-combination of the lines
// with 2 to `maxPositions` positions, in ascending line order.
template <class F>
void _forEachBase(const CandidateGrid& grid, int digit, int n, int maxPositions, F&& f) {
  for (const FishLines lines : {FishLines{true}, FishLines{false}}) {
    int positions[9];
    _linePositions(grid, lines, digit, positions);
    int qualifying[9], qualified = 0;
    for (int j = 0; j < 9; ++j)
      if (popcount(positions[j]) >= 2 && popcount(positions[j]) <= maxPositions) qualifying[qualified++] = j;
    forEachCombo(qualified, n, [&](const int* pos) {
      int base[4], baseMask = 0;
      for (int i = 0; i < n; ++i) {
        base[i] = qualifying[pos[i]];
        baseMask |= 1 << base[i];
      }
      f(lines, positions, base, baseMask);
    });
  }
}

// A fish's justification: every base cell with the digit (lines in
// combination order, positions ascending), the base lines and the cover lines.
Justification _fishJustification(const QString& name, FishLines lines, const int* base, const int* cover, int n,
                                 const int (&positions)[9], int digit) {
  Justification why{name, {}, std::nullopt, {}, {}};
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 9; ++k)
      if ((positions[base[i]] >> k) & 1) why.literals.push_back({lines.cell(base[i], k), digit});
  for (int i = 0; i < n; ++i) why.baseUnits.push_back(lines.baseUnit(base[i]));
  for (int i = 0; i < n; ++i) why.coverUnits.push_back(lines.coverUnit(cover[i]));
  return why;
}

}  // namespace

void LockedCandidates::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const auto& units = grid.units();
  const BoardGeometry& geometry = grid.geometry();
  for (int i = 0; i < static_cast<int>(units.size()); ++i)
    for (int d = 1; d <= 9; ++d) {
      int spots[9];
      const int count = _spots(grid, units[i], d, spots);
      if (count < 2 || count > 3) continue;
      CellSet spotSet;
      for (int s = 0; s < count; ++s) spotSet.add(spots[s]);
      // Every unit holding all spots holds the first one.
      for (int j : geometry.unitsOf(spots[0])) {
        if (j == i || (geometry.unitSet(j) & spotSet) != spotSet) continue;
        PatternYield emit(yield, [&] {
          Justification why{name(), {}, std::nullopt, {i}, {j}};
          for (int s = 0; s < count; ++s) why.literals.push_back({spots[s], d});
          return why;
        });
        for (int cell : units[j])
          if (!spotSet.has(cell) && grid.isEmpty(cell) && grid.has(cell, d)) emit(cell, d);
      }
    }
}

QString NakedSubset::name() const { return _sizedName(kNakedSubsetNames, size_); }

void NakedSubset::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const int n = size_;
  for (const auto& unit : grid.units()) {
    int empty[9];
    const int count = _emptyCells(grid, unit, empty);
    forEachCombo(count, n, [&](const int* pos) {
      int together = 0, chosen = 0;
      for (int i = 0; i < n; ++i) {
        together |= grid.mask(empty[pos[i]]);
        chosen |= 1 << pos[i];
      }
      if (popcount(together) != n) return;
      // One literal list per eliminated digit: the subset's cells with it.
      std::shared_ptr<const Justification> byDigit[10];
      for (int e = 0; e < count; ++e) {
        if ((chosen >> e) & 1) continue;
        const int cell = empty[e];
        for (int d = 1; d <= 9; ++d) {
          if (!((together >> d) & 1) || !grid.has(cell, d)) continue;
          if (!byDigit[d]) {
            Justification why{name(), {}, std::nullopt, {}, {}};
            for (int i = 0; i < n; ++i) why.literals.push_back({empty[pos[i]], d});
            byDigit[d] = std::make_shared<const Justification>(std::move(why));
          }
          yield(Elimination{cell, d, byDigit[d]});
        }
      }
    });
  }
}

QString HiddenSubset::name() const { return _sizedName(kHiddenSubsetNames, size_); }

void HiddenSubset::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const int n = size_;
  const auto& units = grid.units();
  for (int u = 0; u < static_cast<int>(units.size()); ++u) {
    const std::vector<int>& unit = units[u];
    int empty[9];
    const int count = _emptyCells(grid, unit, empty);
    int present = 0;
    for (int e = 0; e < count; ++e) present |= grid.mask(empty[e]);
    const std::vector<int> digits = digitsOf(present);
    forEachCombo(static_cast<int>(digits.size()), n, [&](const int* pos) {
      int digitMask = 0;
      for (int i = 0; i < n; ++i) digitMask |= 1 << digits[pos[i]];
      int cells[9], found = 0;
      for (int e = 0; e < count; ++e)
        if (grid.mask(empty[e]) & digitMask) cells[found++] = empty[e];
      if (found != n) return;
      // One literal list per cell: the cell with each of the n digits.
      for (int i = 0; i < n; ++i) {
        const int cell = cells[i];
        PatternYield emit(yield, [&] {
          // The unit is recorded as the base: the pattern's one cell does not
          // tell which of its houses the subset was found in.
          Justification why{name(), {}, std::nullopt, {u}, {}};
          for (int k = 0; k < n; ++k) why.literals.push_back({cell, digits[pos[k]]});
          return why;
        });
        for (int e = 1; e <= 9; ++e)
          if (grid.has(cell, e) && !((digitMask >> e) & 1)) emit(cell, e);
      }
    });
  }
}

QString Fish::name() const { return _sizedName(kFishNames, size_); }

void Fish::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const int n = size_;
  for (int d = 1; d <= 9; ++d)
    _forEachBase(grid, d, n, n, [&](FishLines lines, const int(&positions)[9], const int* base, int baseMask) {
      int cover[9];
      if (_unionInOrder(base, n, positions, cover) != n) return;
      PatternYield emit(yield, [&] { return _fishJustification(name(), lines, base, cover, n, positions, d); });
      for (int j = 0; j < 9; ++j) {
        if ((baseMask >> j) & 1) continue;
        for (int i = 0; i < n; ++i) {
          const int cell = lines.cell(j, cover[i]);
          if (grid.isEmpty(cell) && grid.has(cell, d)) emit(cell, d);
        }
      }
    });
}

QString FinnedFish::name() const { return _sizedName(kFinnedFishNames, size_); }

void FinnedFish::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const int n = size_;
  const std::vector<int>& groupMap = grid.geometry().groupMap();
  for (int d = 1; d <= 9; ++d)
    _forEachBase(grid, d, n, n + 2, [&](FishLines lines, const int(&positions)[9], const int* base, int baseMask) {
      int joined[9];
      const int joinedCount = _unionInOrder(base, n, positions, joined);
      if (joinedCount < n || joinedCount > n + 2) return;
      forEachCombo(joinedCount, n, [&](const int* coverPos) {
        int cover[4], coverMask = 0;
        for (int i = 0; i < n; ++i) {
          cover[i] = joined[coverPos[i]];
          coverMask |= 1 << cover[i];
        }
        // The fins: base cells outside the cover, all in one group.
        int fins = 0, group = -1;
        bool oneGroup = true;
        for (int i = 0; i < n; ++i)
          for (int k = 0; k < 9; ++k) {
            if (!((positions[base[i]] >> k) & 1) || ((coverMask >> k) & 1)) continue;
            const int fin = lines.cell(base[i], k);
            if (fins++ == 0)
              group = groupMap[fin];
            else if (groupMap[fin] != group)
              oneGroup = false;
          }
        if (fins < 1 || fins > 2 || !oneGroup) return;
        PatternYield emit(yield, [&] { return _fishJustification(name(), lines, base, cover, n, positions, d); });
        for (int j = 0; j < 9; ++j) {
          if ((baseMask >> j) & 1) continue;
          for (int i = 0; i < n; ++i) {
            const int cell = lines.cell(j, cover[i]);
            if (groupMap[cell] == group && grid.isEmpty(cell) && grid.has(cell, d)) emit(cell, d);
          }
        }
      });
    });
}
