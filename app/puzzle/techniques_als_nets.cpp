/*
 * Three elimination techniques over a CandidateGrid that they only read. AlsXz pairs disjoint
 * almost locked sets that share a restricted common digit x, and removes each other common digit
 * from every outside cell that sees all of that digit's holders in both sets. CellForcingNet tries
 * each candidate on a clone and eliminates it when propagate returns true, attaching a path from
 * forcingPath. BruteForceElim either compares with the grid's known solution or tests each
 * candidate on a clone with brute. PathSearch replays one placement on its own copies of masks and
 * values and records a cause per cell, so the contradiction it reaches can be traced back to the
 * assumption.
 */
#include "app/puzzle/techniques_als_nets.h"

#include <algorithm>
#include <array>

#include "app/puzzle/step_search.h"

namespace {

// One almost locked set: cells of one unit, in the unit's order, whose
// candidates together are one digit more than there are cells.
struct Als {
  std::vector<int> cells;
  int mask = 0;
  CellSet set;
};

// Each unit contributes every combination of 1 to kMaxCells of its empty cells, always fewer than
// all of them, whose candidate union has exactly k + 1 digits. A lone bivalue cell is a 1-cell
// set. Cells shared by two units can produce the same set twice.
std::vector<Als> _collectSets(const CandidateGrid& grid) {
  std::vector<Als> sets;
  for (const auto& unit : grid.units()) {
    std::vector<int> empty;
    for (int cell : unit)
      if (grid.isEmpty(cell)) empty.push_back(cell);
    const int n = static_cast<int>(empty.size());
    // k < n leaves out the unit's whole set of empty cells.
    for (int k = 1; k <= AlsXz::kMaxCells && k < n; ++k)
      forEachCombo(n, k, [&](const int* pos) {
        int mask = 0;
        for (int i = 0; i < k; ++i) mask |= grid.mask(empty[pos[i]]);
        if (popcount(mask) != k + 1) return;
        Als& als = sets.emplace_back();
        als.mask = mask;
        for (int i = 0; i < k; ++i) {
          als.cells.push_back(empty[pos[i]]);
          als.set.add(empty[pos[i]]);
        }
      });
  }
  return sets;
}

// The working copies of the forcing path search: masks, values and, for each
// cell, the literal whose placement last took one of its candidates (or that
// was being placed when the cell was found as a hidden single).
class PathSearch {
 public:
  // Copies the candidates and values, so the search never writes to the grid. cause_ starts empty
  // for every cell.
  explicit PathSearch(const CandidateGrid& grid) : grid_(grid), masks_(grid.cands()), values_(grid.values()) {}

  std::optional<std::vector<Literal>> run(Literal assumed);

 private:
  bool isEmpty(int cell) const { return values_[cell] == 0; }
  // The digits a unit has as values of its cells or candidates of its empty cells.
  int present(int unit) const {
    int mask = 0;
    // A filled cell contributes its value's bit and an empty cell its candidate mask.
    for (int cell : grid_.units()[unit]) mask |= isEmpty(cell) ? masks_[cell] : 1 << values_[cell];
    return mask;
  }
  // True when any unit of the cell no longer has the digit, either placed or as a candidate.
  bool unitHasNoHome(int cell, int digit) const {
    for (int u : grid_.geometry().unitsOf(cell))
      if (!((present(u) >> digit) & 1)) return true;
    return false;
  }
  std::optional<Literal> globalContradiction() const;
  std::optional<Literal> hiddenSingle() const;
  std::vector<Literal> pathTo(Literal contradiction, Literal assumed) const;

  const CandidateGrid& grid_;
  std::array<int, 81> masks_;
  std::array<int, 81> values_;
  std::array<std::optional<Literal>, 81> cause_{};
};

std::optional<Literal> PathSearch::globalContradiction() const {
  // First check: an empty cell left with no candidates after some placement touched it. It is
  // reported with the digit of its last cause.
  for (int cell = 0; cell < 81; ++cell)
    if (isEmpty(cell) && masks_[cell] == 0 && cause_[cell]) return Literal{cell, cause_[cell]->digit};
  const auto& units = grid_.units();
  for (int u = 0; u < static_cast<int>(units.size()); ++u) {
    const int missing = ~present(u) & CandidateGrid::kAllCandidates;
    // Second check: a unit missing a digit. It is blamed on the last caused empty cell in unit
    // order, with the lowest missing digit. Units with no caused cell are skipped.
    if (missing == 0) continue;
    int lastCaused = -1;
    for (int cell : units[u])
      if (isEmpty(cell) && cause_[cell]) lastCaused = cell;
    if (lastCaused >= 0) return Literal{lastCaused, lowestDigit(missing)};
  }
  return std::nullopt;
}

std::optional<Literal> PathSearch::hiddenSingle() const {
  for (const auto& unit : grid_.units())
    for (int d = 1; d <= 9; ++d) {
      int count = 0, at = -1;
      bool placed = false;
      for (int cell : unit) {
        if (!isEmpty(cell))
          placed = placed || values_[cell] == d;
        else if ((masks_[cell] >> d) & 1) {
          ++count;
          at = cell;
        }
      }
      // Returns the first unit and digit, in order, where the digit is not placed and has exactly
      // one candidate cell.
      if (!placed && count == 1) return Literal{at, d};
    }
  return std::nullopt;
}

std::optional<std::vector<Literal>> PathSearch::run(Literal assumed) {
  std::vector<Literal> queue{assumed};
  size_t head = 0;
  Literal current = assumed;
  std::optional<Literal> contradiction;
  while (!contradiction) {
    // When the queue is used up, a global contradiction ends the search. Otherwise a hidden single
    // is queued and credited to the literal placed last. With neither, there is no contradiction
    // and the result is empty.
    if (head == queue.size()) {
      contradiction = globalContradiction();
      if (contradiction) break;
      const auto hidden = hiddenSingle();
      if (!hidden) return std::nullopt;
      if (!cause_[hidden->cell]) cause_[hidden->cell] = current;
      queue.push_back(*hidden);
    }
    const Literal next = queue[head++];
    // A literal for a filled cell is a contradiction only if the digits differ. The same literal
    // queued twice is just skipped.
    if (!isEmpty(next.cell)) {
      if (values_[next.cell] != next.digit) contradiction = next;
      continue;
    }
    values_[next.cell] = next.digit;
    masks_[next.cell] = 1 << next.digit;
    current = next;
    // Removing the digit from each peer records the cause. An emptied peer, or a unit left without
    // the digit, stops the search at once. A peer with one candidate left is queued as a naked
    // single.
    for (int p : grid_.peers(next.cell)) {
      if (!isEmpty(p) || !((masks_[p] >> next.digit) & 1)) continue;
      masks_[p] &= ~(1 << next.digit);
      cause_[p] = next;
      if (masks_[p] == 0 || unitHasNoHome(p, next.digit)) {
        contradiction = Literal{p, next.digit};
        break;
      }
      if (popcount(masks_[p]) == 1) queue.push_back({p, lowestDigit(masks_[p])});
    }
  }
  return pathTo(*contradiction, assumed);
}

// Follows the causes back from the contradiction to the assumption (or to a
// cell without a cause, or one already on the path), then reverses.
std::vector<Literal> PathSearch::pathTo(Literal contradiction, Literal assumed) const {
  // Walking back stops at the assumption, at a cell with no cause, or at a cell already reached,
  // so cycles in the causes cannot loop.
  std::vector<Literal> path{contradiction};
  CellSet reached = CellSet::of(contradiction.cell);
  int at = contradiction.cell;
  for (;;) {
    const auto cause = cause_[at];
    if (!cause || reached.has(cause->cell)) break;
    path.push_back(*cause);
    reached.add(cause->cell);
    if (*cause == assumed) break;
    at = cause->cell;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

void AlsXz::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  const BoardGeometry& geometry = grid.geometry();
  // holding[d] holds every empty cell that still has d as a candidate.
  std::array<CellSet, 10> holding{};
  for (int cell = 0; cell < 81; ++cell)
    if (grid.isEmpty(cell))
      for (int d = 1; d <= 9; ++d)
        if (grid.has(cell, d)) holding[d].add(cell);
  const std::vector<Als> sets = _collectSets(grid);
  // Ordered pairs are used, so each pair of sets is tried both ways, and the same elimination can
  // be yielded more than once.
  for (size_t a = 0; a < sets.size(); ++a)
    for (size_t b = 0; b < sets.size(); ++b) {
      if (a == b) continue;
      const Als& first = sets[a];
      const Als& second = sets[b];
      if (!(first.set & second.set).empty()) continue;
      const int common = first.mask & second.mask;
      // A restricted digit plus at least one other common digit are needed.
      if (popcount(common) < 2) continue;
      for (int x : digitsOf(common)) {
        // x is restricted when every holder of x in the first set sees every holder of x in the
        // second.
        bool restricted = true;
        for (int p : first.cells)
          for (int q : second.cells)
            if (grid.has(p, x) && grid.has(q, x) && !grid.sees(p, q)) restricted = false;
        if (!restricted) continue;
        for (int z : digitsOf(common)) {
          if (z == x) continue;
          // The targets are the cells holding z outside both sets, narrowed to peers of every
          // z-holder in either set. Those holders also become the justification's literals.
          CellSet targets = holding[z].minus(first.set | second.set);
          std::vector<Literal> literals;
          for (const Als* set : {&first, &second})
            for (int cell : set->cells)
              if (grid.has(cell, z)) {
                targets &= geometry.peerSet(cell);
                literals.push_back({cell, z});
              }
          if (targets.empty()) continue;
          // One justification is shared by every target of this x and z.
          const auto why =
              std::make_shared<const Justification>(Justification{name(), std::move(literals), std::nullopt, {}, {}});
          targets.forEach([&](int o) { yield(Elimination{o, z, why}); });
        }
      }
    }
}

std::optional<std::vector<Literal>> forcingPath(const CandidateGrid& grid, int cell, int digit) {
  return PathSearch(grid).run({cell, digit});
}

void CellForcingNet::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  for (int i = 0; i < 81; ++i) {
    if (!grid.isEmpty(i)) continue;
    for (int d : digitsOf(grid.mask(i))) {
      // Each candidate is confirmed on its own clone, so the trials do not affect one another.
      CandidateGrid copy = grid.clone();
      copy.confirm(i, d);
      if (!propagate(copy)) continue;
      yield(Elimination{
          i, d,
          std::make_shared<const Justification>(Justification{name(), {{i, d}}, forcingPath(grid, i, d), {}, {}})});
    }
  }
}

void BruteForceElim::find(const CandidateGrid& grid, const EliminationSink& yield) const {
  auto emit = [&](int cell, int digit) {
    yield(Elimination{
        cell, digit,
        std::make_shared<const Justification>(Justification{name(), {{cell, digit}}, std::nullopt, {}, {}})});
  };
  // With a solution, the first empty cell, in cell order, that has a candidate other than its
  // solution digit loses the lowest such candidate. Then the search stops, so at most one
  // elimination is yielded. Solution entries outside 1 to 9 are skipped.
  if (const auto& solution = grid.solution()) {
    for (int i = 0; i < 81 && i < static_cast<int>(solution->size()); ++i) {
      const int s = (*solution)[i];
      if (!grid.isEmpty(i) || s < 1 || s > 9) continue;
      const int wrong = grid.mask(i) & ~(1 << s);
      if (wrong == 0) continue;
      emit(i, lowestDigit(wrong));
      return;
    }
    return;
  }
  // Without a solution, every candidate whose clone makes brute return false is yielded.
  for (int i = 0; i < 81; ++i) {
    if (!grid.isEmpty(i)) continue;
    for (int d : digitsOf(grid.mask(i))) {
      CandidateGrid copy = grid.clone();
      copy.confirm(i, d);
      if (!brute(copy)) emit(i, d);
    }
  }
}
