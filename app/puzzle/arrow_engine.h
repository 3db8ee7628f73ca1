// The step solver that makes the player's hints: singles first, then 22
// technique instances in a fixed order, cheapest first. `step` applies one
// step to a grid, `hintStep` describes the next step without changing the
// grid, `hintPlacement` looks ahead to the next placement. The engine holds
// nothing but its move list, so one instance serves any number of grids.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "app/puzzle/candidate_grid.h"
#include "app/puzzle/solve_step.h"
#include "app/puzzle/technique_move.h"

class ArrowEngine {
 public:
  // Steps `hintPlacement` takes at most before it gives up.
  static constexpr int kPlacementLookAhead = 2000;

  ArrowEngine();

  const std::vector<std::unique_ptr<Move>>& moves() const { return moves_; }

  // Places the next single, or applies every elimination the first
  // productive technique finds anywhere on the grid; none when nothing applies.
  std::optional<SolveStep> step(CandidateGrid& grid) const;
  // The next single, or the first pattern of the first productive technique
  // (its eliminations grouped by justification); the grid is unchanged.
  std::optional<ArrowHint> hintStep(const CandidateGrid& grid) const;
  // The next placement, reached by stepping a copy; its premises are every
  // elimination made on the way, in order, each with its justification.
  std::optional<ArrowHint> hintPlacement(const CandidateGrid& grid) const;

 private:
  std::vector<std::unique_ptr<Move>> moves_;
};
