// The step solver's house-based techniques: locked candidates (pointing and
// claiming over every pair of units), naked and hidden subsets, and basic
// and finned fish on rows and columns. None records a chain.
#pragma once

#include "app/puzzle/technique_move.h"

// Two or three spots of a digit in one unit that all lie in another unit
// clear the digit from the rest of that other unit.
class LockedCandidates : public Move {
 public:
  QString name() const override { return QStringLiteral("Locked Candidates"); }
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;
};

// n empty cells of a unit whose candidates together are n digits clear
// those digits from the unit's other cells. Each eliminated digit has its
// own literal list (the subset's cells with that digit).
class NakedSubset : public Move {
 public:
  explicit NakedSubset(int size) : size_(size) {}
  int size() const { return size_; }
  QString name() const override;
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;

 private:
  int size_;
};

// n digits whose spots in a unit are exactly n cells clear every other
// candidate from those cells. Each cell has its own literal list (the cell
// with each of the n digits); the unit is the justification's base unit.
class HiddenSubset : public Move {
 public:
  explicit HiddenSubset(int size) : size_(size) {}
  int size() const { return size_; }
  QString name() const override;
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;

 private:
  int size_;
};

// n base lines (rows, then columns) whose spots of a digit lie on exactly n
// cover lines clear the digit from the cover lines outside the base lines.
class Fish : public Move {
 public:
  explicit Fish(int size) : size_(size) {}
  int size() const { return size_; }
  QString name() const override;
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;

 private:
  int size_;
};

// A fish whose base lines have one or two extra spots (fins) in one group:
// the cover lines are cleared only inside that group.
class FinnedFish : public Move {
 public:
  explicit FinnedFish(int size) : size_(size) {}
  int size() const { return size_; }
  QString name() const override;
  void find(const CandidateGrid& grid, const EliminationSink& yield) const override;

 private:
  int size_;
};
