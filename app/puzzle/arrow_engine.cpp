/*
 * Tries singles, then each move in constructor order, stopping at the first that reports a
 * candidate still in the grid. step applies what it finds, hintStep reports one group without
 * changing the grid, and hintPlacement repeats step on a clone until a single appears. Candidates
 * are keyed as cell * 16 + digit.
 */
#include "app/puzzle/arrow_engine.h"

#include <array>

#include "app/puzzle/step_search.h"
#include "app/puzzle/techniques_als_nets.h"
#include "app/puzzle/techniques_subsets_fish.h"
#include "app/puzzle/techniques_wings_chains.h"

namespace {

constexpr int kCandidateCodes = 81 * 16;

int _code(const Elimination& e) { return e.cell * 16 + e.digit; }

// An absent chain compares equal to an empty one.
bool _sameLiterals(const std::optional<std::vector<Literal>>& a, const std::optional<std::vector<Literal>>& b) {
  static const std::vector<Literal> none;
  return (a ? *a : none) == (b ? *b : none);
}

// Two justifications fall into one hint group when their literals and chain
// are the same; name and units do not count.
bool _sameGroup(const Justification& a, const Justification& b) {
  // The address test lets a shared justification match itself without comparing literals.
  return &a == &b || (a.literals == b.literals && _sameLiterals(a.chain, b.chain));
}

}  // namespace

// Earlier moves win over later ones, so this order decides which technique a step or hint names.
ArrowEngine::ArrowEngine() {
  moves_.push_back(std::make_unique<LockedCandidates>());
  moves_.push_back(std::make_unique<NakedSubset>(2));
  moves_.push_back(std::make_unique<HiddenSubset>(2));
  moves_.push_back(std::make_unique<NakedSubset>(3));
  moves_.push_back(std::make_unique<HiddenSubset>(3));
  moves_.push_back(std::make_unique<Fish>(2));
  moves_.push_back(std::make_unique<NakedSubset>(4));
  moves_.push_back(std::make_unique<HiddenSubset>(4));
  moves_.push_back(std::make_unique<Fish>(3));
  moves_.push_back(std::make_unique<Fish>(4));
  moves_.push_back(std::make_unique<XYWing>());
  moves_.push_back(std::make_unique<XYZWing>());
  moves_.push_back(std::make_unique<WWing>());
  moves_.push_back(std::make_unique<EmptyRectangle>());
  moves_.push_back(std::make_unique<FinnedFish>(2));
  moves_.push_back(std::make_unique<FinnedFish>(3));
  moves_.push_back(std::make_unique<FinnedFish>(4));
  moves_.push_back(std::make_unique<XChain>());
  moves_.push_back(std::make_unique<XYChain>());
  moves_.push_back(std::make_unique<AlsXz>());
  moves_.push_back(std::make_unique<CellForcingNet>());
  moves_.push_back(std::make_unique<BruteForceElim>());
}

std::optional<SolveStep> ArrowEngine::step(CandidateGrid& grid) const {
  if (const auto single = findSingle(grid)) {
    // A single that confirm refuses ends the step with nothing; the other moves are not tried.
    if (!grid.confirm(single->cell, single->digit)) return std::nullopt;
    return SolveStep{single, {}};
  }
  for (const auto& move : moves_) {
    // One entry per candidate, in order of first arrival; a candidate that
    // comes again keeps its place and takes the later justification.
    std::vector<Elimination> kept;
    // Maps a candidate code to its index in kept; -1 when not yet seen.
    std::array<int, kCandidateCodes> entry;
    entry.fill(-1);
    move->find(grid, [&](const Elimination& e) {
      // Candidates already gone are dropped, so a move that only repeats old eliminations counts
      // as finding nothing.
      if (!grid.has(e.cell, e.digit)) return;
      int& at = entry[_code(e)];
      if (at < 0) {
        at = static_cast<int>(kept.size());
        kept.push_back(e);
      } else {
        // Example: reports A, B, then A2 for A's candidate give kept = [A2, B].
        kept[at] = e;
      }
    });
    if (kept.empty()) continue;
    // Eliminations are applied only after find returns, so the move reports against an unchanged
    // grid.
    for (const auto& e : kept) grid.eliminate(e.cell, e.digit);
    return SolveStep{std::nullopt, std::move(kept)};
  }
  return std::nullopt;
}

std::optional<ArrowHint> ArrowEngine::hintStep(const CandidateGrid& grid) const {
  if (const auto single = findSingle(grid)) return ArrowHint::single(*single);
  for (const auto& move : moves_) {
    // Only the first-created group is reported, so only eliminations of the
    // first one's group are collected; the last to join decides the
    // pattern, chain and units.
    std::vector<Elimination> group;
    std::shared_ptr<const Justification> decides;
    // Unlike step, the first report of a candidate is the one kept here.
    std::array<bool, kCandidateCodes> inGroup{};
    move->find(grid, [&](const Elimination& e) {
      if (!grid.has(e.cell, e.digit)) return;
      if (!group.empty() && !_sameGroup(*e.justification, *group.front().justification)) return;
      if (inGroup[_code(e)]) return;
      inGroup[_code(e)] = true;
      group.push_back(e);
      decides = e.justification;
    });
    if (group.empty()) continue;
    ArrowHint hint;
    hint.name = move->name();
    hint.eliminations = std::move(group);
    hint.pattern = decides->literals;
    hint.chain = decides->chain;
    hint.baseUnits = decides->baseUnits;
    hint.coverUnits = decides->coverUnits;
    return hint;
  }
  return std::nullopt;
}

std::optional<ArrowHint> ArrowEngine::hintPlacement(const CandidateGrid& grid) const {
  if (const auto single = findSingle(grid)) return ArrowHint::single(*single);
  // The clone keeps the look-ahead from changing the caller's grid.
  CandidateGrid work = grid.clone();
  std::vector<Elimination> premises;
  // Running out of steps, or a step that finds nothing, gives no hint.
  for (int i = 0; i < kPlacementLookAhead; ++i) {
    auto next = step(work);
    if (!next) return std::nullopt;
    // The eliminations made before the placement go with it as premises, in the order they were
    // applied.
    if (next->placement) return ArrowHint::single(*next->placement, std::move(premises));
    premises.insert(premises.end(), next->eliminations.begin(), next->eliminations.end());
  }
  return std::nullopt;
}
