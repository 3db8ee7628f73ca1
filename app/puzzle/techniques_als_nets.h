// The step solver's last resorts: almost locked sets joined by a restricted
// common candidate, the cell forcing net (assume a candidate, propagate
// singles, erase it on a contradiction) and the brute-force elimination.
// They never change the grid they are given; the net and the backtracking
// search work on copies.
#pragma once

#include <optional>
#include <vector>

#include "app/puzzle/technique_move.h"

// Two almost locked sets (1 to 3 cells of one unit with one digit more than
// cells) without common cells, with a restricted common digit x: every
// other common digit z goes from the cells that see all of both sets' z cells.
class AlsXz : public Move {
 public:
  static constexpr int kMaxCells = 3;
  QString name() const override { return QStringLiteral("Almost Locked Set"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// Every candidate whose placement runs into a contradiction by singles alone;
// the forcing path explains it.
class CellForcingNet : public Move {
 public:
  QString name() const override { return QStringLiteral("Forcing Net"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// With a known solution, the lowest wrong candidate of the first cell that
// has one; without, every candidate no completion of the grid uses.
class BruteForceElim : public Move {
 public:
  QString name() const override { return QStringLiteral("Brute Force"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// The ordered chain of placements from assuming `digit` in `cell` to the
// contradiction it runs into (the contradiction's literal last), or none
// when the search finds no contradiction.
std::optional<std::vector<Literal>> forcingPath(const CandidateGrid& grid, int cell, int digit);
