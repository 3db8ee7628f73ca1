#include "app/puzzle/hint_rendering.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/puzzle/hint_atoms.h"

namespace {

struct _NamedAtom {
  const char* name;
  int atom;
};

// Solver technique names to codes; the singles and locked candidates are
// refined by the rendering below.
constexpr _NamedAtom kAtomsByName[] = {
    {"Naked Single", atoms::kNakedSingle},
    {"Hidden Single", atoms::kHiddenSingleInLine},
    {"Locked Candidates", atoms::kPointing},
    {"Naked Pair", atoms::kNakedPair},
    {"Naked Triple", atoms::kNakedTriple},
    {"Naked Quad", atoms::kNakedQuad},
    {"Hidden Pair", atoms::kHiddenPair},
    {"Hidden Triple", atoms::kHiddenTriple},
    {"Hidden Quad", atoms::kHiddenQuad},
    {"X-Wing", atoms::kXWing},
    {"Swordfish", atoms::kSwordfish},
    {"Jellyfish", atoms::kJellyfish},
    {"X-Chain", atoms::kXChain},
    {"XY-Chain", atoms::kXYChain},
    {"XY-Wing", atoms::kXYWing},
    {"XYZ-Wing", atoms::kXYZWing},
    {"W-Wing", atoms::kWWing},
    {"Empty Rectangle", atoms::kEmptyRectangle},
    {"Finned X-Wing", atoms::kFinnedXWing},
    {"Finned Swordfish", atoms::kFinnedSwordfish},
    {"Finned Jellyfish", atoms::kFinnedJellyfish},
    {"Almost Locked Set", atoms::kAlmostLockedSet},
    {"Forcing Net", atoms::kCellForcingNet},
    {"Brute Force", atoms::kBruteForce},
};

std::vector<HintCandidate> _candidates(const std::vector<Literal>& literals) {
  std::vector<HintCandidate> candidates;
  candidates.reserve(literals.size());
  for (const Literal& l : literals) candidates.push_back({l.cell, l.digit});
  return candidates;
}

std::vector<HintHouse> _houses(const std::vector<int>& units) {
  std::vector<HintHouse> houses;
  houses.reserve(units.size());
  for (int unit : units) houses.push_back(BoardGeometry::houseOfUnit(unit));
  return houses;
}

template <class T>
std::vector<int> _cellsOf(const std::vector<T>& items) {
  std::vector<int> cells;
  cells.reserve(items.size());
  for (const T& item : items) cells.push_back(item.cell);
  return cells;
}

// The first unit of the placement in which every cell but the target is filled.
std::optional<int> _completedUnit(const CandidateGrid& grid, const Confirmation& placement) {
  for (int unit : placement.units) {
    const std::vector<int>& cells = grid.units()[unit];
    if (std::all_of(cells.begin(), cells.end(),
                    [&](int cell) { return cell == placement.cell || !grid.isEmpty(cell); }))
      return unit;
  }
  return std::nullopt;
}

bool _shareRow(int a, int b) { return a / 9 == b / 9; }
bool _shareColumn(int a, int b) { return a % 9 == b % 9; }

// A four-cell X-chain by the lines of its two strong links, the first (a, b)
// and the last (c, d): both along rows or both along columns make a
// Skyscraper, one of each a 2-String Kite, and a link along neither line (it
// lies in a box only) a Turbot Fish.
int _fourCellXChainAtom(const std::vector<Literal>& chain) {
  const int a = chain[0].cell, b = chain[1].cell, c = chain[2].cell, d = chain[3].cell;
  const bool firstInLine = _shareRow(a, b) || _shareColumn(a, b);
  const bool lastInLine = _shareRow(c, d) || _shareColumn(c, d);
  if (!firstInLine || !lastInLine) return atoms::kTurbotFish;
  const bool parallel = (_shareRow(a, b) && _shareRow(c, d)) || (_shareColumn(a, b) && _shareColumn(c, d));
  return parallel ? atoms::kSkyscraper : atoms::kTwoStringKite;
}

// The code of a technique step by its solver name, with the refinements
// its pattern decides: pointing or claiming locked candidates by the kind of
// the first base unit, and four-cell X-chains by the lines of their links.
int _eliminationAtom(const QString& name, const std::vector<int>& baseUnits,
                     const std::optional<std::vector<Literal>>& chain) {
  if (name == QLatin1String("Locked Candidates")) {
    const bool fromBox = !baseUnits.empty() && BoardGeometry::kindOfUnit(baseUnits[0]) == HintHouseType::box;
    return fromBox ? atoms::kPointing : atoms::kClaiming;
  }
  if (name == QLatin1String("X-Chain") && chain && chain->size() == 4) return _fourCellXChainAtom(*chain);
  return arrowAtomId(name);
}

// The premises one technique step at a time: consecutive eliminations of the
// same pattern (justification) form one premise.
std::vector<HintPremise> _premises(const std::vector<Elimination>& eliminations) {
  std::vector<HintPremise> premises;
  const Justification* current = nullptr;
  for (const Elimination& e : eliminations) {
    const Justification* why = e.justification.get();
    if (premises.empty() || why != current) {
      const int atom = why ? _eliminationAtom(why->name, why->baseUnits, why->chain) : arrowAtomId(QString());
      premises.push_back({atom, {}});
      current = why;
    }
    premises.back().eliminated.push_back({e.cell, e.digit});
  }
  return premises;
}

// Why `digit` is gone from the empty `cell` of the grid the player sees: a
// peer holding it (through the first house they share, in the order row,
// column, box, diagonal), else a premise, else the grid's own candidates.
HintExclusion _exclusion(const CandidateGrid& grid, int cell, int digit, const std::vector<Elimination>& premises) {
  const HintCandidate candidate{cell, digit};
  std::optional<HintHouseType> through;
  for (int peer : grid.peers(cell)) {
    if (grid.value(peer) != digit) continue;
    const HintHouseType kind = grid.geometry().sharedHouses(cell, peer).front().type;
    if (!through || code(kind) < code(*through)) through = kind;
  }
  if (through) return {candidate, HintExclusion::Source::placed, *through};
  const bool premise = std::any_of(premises.begin(), premises.end(),
                                   [&](const Elimination& e) { return e.cell == cell && e.digit == digit; });
  return {candidate, premise ? HintExclusion::Source::premise : HintExclusion::Source::crossedOut};
}

// A naked single's other digits in its cell; a hidden single's digit in the
// other cells of its house.
std::vector<HintExclusion> _exclusions(const CandidateGrid& grid, const Confirmation& placement, bool naked,
                                       const std::vector<Elimination>& premises) {
  std::vector<HintExclusion> exclusions;
  if (naked) {
    for (int digit = 1; digit <= 9; ++digit)
      if (digit != placement.digit) exclusions.push_back(_exclusion(grid, placement.cell, digit, premises));
  } else if (!placement.units.empty()) {
    for (int cell : grid.units()[placement.units[0]]) {
      if (cell == placement.cell) continue;
      exclusions.push_back(grid.isEmpty(cell) ? _exclusion(grid, cell, placement.digit, premises)
                                              : HintExclusion{{cell, placement.digit}, HintExclusion::Source::filled});
    }
  }
  return exclusions;
}

HintTechniqueRef _renderPlacement(const CandidateGrid& grid, const ArrowHint& result) {
  const Confirmation& placement = *result.placement;
  HintTechnique technique;
  for (int peer : grid.peers(placement.cell))
    if (!grid.isEmpty(peer)) technique.pattern.push_back({peer, grid.value(peer)});
  if (result.chain) technique.chain = _candidates(*result.chain);
  technique.premises = _premises(result.eliminations);

  technique.houses = _houses(placement.units);
  const bool naked = placement.name == QLatin1String("Naked Single");
  if (naked) {
    const std::optional<int> completed = technique.chain.empty() ? _completedUnit(grid, placement) : std::nullopt;
    if (completed) {
      technique.atom = atoms::kFullHouse;
      technique.houses = {BoardGeometry::houseOfUnit(*completed)};
    } else {
      technique.atom = atoms::kNakedSingle;
    }
  } else if (placement.name == QLatin1String("Hidden Single")) {
    const bool inBox = !placement.units.empty() && BoardGeometry::kindOfUnit(placement.units[0]) == HintHouseType::box;
    technique.atom = inBox ? atoms::kHiddenSingleInBox : atoms::kHiddenSingleInLine;
  } else {
    technique.atom = arrowAtomId(placement.name);
  }
  if (technique.atom != atoms::kFullHouse)
    technique.exclusions = _exclusions(grid, placement, naked, result.eliminations);
  technique.placement = HintCandidate{placement.cell, placement.digit};
  return std::make_shared<const HintTechnique>(std::move(technique));
}

HintTechniqueRef _renderEliminations(const CandidateGrid& grid, const ArrowHint& result) {
  const BoardGeometry& geometry = grid.geometry();
  HintTechnique technique;
  if (result.chain) technique.chain = _candidates(*result.chain);
  technique.houses =
      !result.baseUnits.empty() ? _houses(result.baseUnits) : geometry.sharedHousesOfAll(_cellsOf(result.pattern));
  technique.secondaryHouses = !result.coverUnits.empty() ? _houses(result.coverUnits)
                                                         : geometry.sharedHousesOfAll(_cellsOf(result.eliminations));

  technique.atom = _eliminationAtom(result.name, result.baseUnits, result.chain);

  technique.pattern = _candidates(result.pattern);
  for (const Elimination& e : result.eliminations)
    technique.steps.push_back(
        {e.justification ? _candidates(e.justification->literals) : std::vector<HintCandidate>{}, {e.cell, e.digit}});
  return std::make_shared<const HintTechnique>(std::move(technique));
}

}  // namespace

int arrowAtomId(const QString& name) {
  for (const _NamedAtom& entry : kAtomsByName)
    if (name == QLatin1String(entry.name)) return entry.atom;
  return atoms::kCellForcingNet;
}

HintTechniqueRef renderArrowHint(const CandidateGrid& grid, const ArrowHint& result) {
  return result.placement ? _renderPlacement(grid, result) : _renderEliminations(grid, result);
}
