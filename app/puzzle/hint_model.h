// The values a hint travels in, from the hint decision to the current game,
// the board, the hint card and the bug report, with the step-by-step
// explanation the card plays. All are immutable once made and shared by
// reference (the *Ref aliases); the current game tells a new hint or
// explanation step from the one on screen by identity.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/puzzle/board_geometry.h"

// One candidate: digit 1-9 in cell 0-80. Two are equal when both fields are.
struct HintCandidate {
  int cell = 0;
  int digit = 0;

  friend bool operator==(const HintCandidate&, const HintCandidate&) = default;
  // The candidate code cell × 16 + digit.
  int hash() const { return cell * 16 + digit; }
};

inline size_t qHash(const HintCandidate& candidate, size_t seed = 0) {
  return static_cast<size_t>(candidate.hash()) ^ seed;
}

template <>
struct std::hash<HintCandidate> {
  size_t operator()(const HintCandidate& candidate) const noexcept { return static_cast<size_t>(candidate.hash()); }
};

// A mistake to put right: digit 0 when a wrong digit stands in the cell, d
// (1-9) when the correct candidate d was erased from the empty cell.
struct HintMistake {
  int cell = 0;
  int digit = 0;
};

// One elimination: the candidate to erase and the candidates that justify it
// (the sources of its arrows on the board).
struct HintStep {
  std::vector<HintCandidate> reasons;
  HintCandidate target;
};

// A technique step taken on the way to a placement (a premise): its
// technique code and the candidates it rules out, in the solver's order.
struct HintPremise {
  int atom = 0;
  std::vector<HintCandidate> eliminated;
};

// Why a candidate that a placement's reasoning needs gone is gone, as the
// player's board shows it or as the premises add: for a naked single each
// other digit of the target, for a hidden single the digit in each other
// cell of its house.
struct HintExclusion {
  enum class Source {
    placed,      // a peer holds the digit, through the house `through`
    filled,      // the cell holds a digit already
    crossedOut,  // the board's candidates already lack it (marks, an applied hint)
    premise,     // one of the premises rules it out
  };
  HintCandidate candidate;
  Source source = Source::placed;
  HintHouseType through = HintHouseType::row;

  friend bool operator==(const HintExclusion&, const HintExclusion&) = default;
};

// A logical step: a placement (placement set, no steps) or eliminations.
struct HintTechnique {
  int atom = 0;                           // technique code
  std::vector<HintHouse> houses;          // the primary houses of the pattern
  std::vector<HintHouse> secondaryHouses; // where the eliminations are made
  std::vector<HintCandidate> pattern;     // for a placement: the filled peers of the target
  std::vector<HintStep> steps;            // one per eliminated candidate, in the solver's order
  std::optional<HintCandidate> placement;
  std::vector<HintCandidate> chain;       // a chain in order, or a placement's premises
  // A placement's premises step by step (their candidates are the chain),
  // and what rules out its other options.
  std::vector<HintPremise> premises;
  std::vector<HintExclusion> exclusions;

  // The houses followed by the secondary houses, each once, in first-seen order.
  std::vector<HintHouse> allHouses() const;
};

using HintTechniqueRef = std::shared_ptr<const HintTechnique>;

// The answer to one hint request: exactly one of a mistake and a technique.
class Hint {
 public:
  static std::shared_ptr<const Hint> ofMistake(HintMistake mistake);
  static std::shared_ptr<const Hint> ofTechnique(HintTechniqueRef technique);

  const std::optional<HintMistake>& mistake() const { return mistake_; }
  const HintTechniqueRef& technique() const { return technique_; }

 private:
  Hint(std::optional<HintMistake> mistake, HintTechniqueRef technique)
      : mistake_(mistake), technique_(std::move(technique)) {}

  std::optional<HintMistake> mistake_;
  HintTechniqueRef technique_;
};

using HintRef = std::shared_ptr<const Hint>;

// One sentence of the step player.
struct ExplanationStep {
  QString text;  // may begin with the colour word blue or red
  int beat = 0;  // how far along the hint's chain the sentence has come
  std::vector<HintCandidate> highlights;  // the candidates the board rings meanwhile
  bool isConclusion = false;              // states what is eliminated
};

using ExplanationStepRef = std::shared_ptr<const ExplanationStep>;

// The card's summary paragraph and the sentences it plays. The empty
// explanation (no steps) counts as absent.
struct HintExplanation {
  QString summary;
  std::vector<ExplanationStepRef> steps;

  bool isAbsent() const { return steps.empty(); }
  // The card offers its step player only from two steps on.
  bool needsShowMe() const { return steps.size() >= 2; }
};

using HintExplanationRef = std::shared_ptr<const HintExplanation>;
