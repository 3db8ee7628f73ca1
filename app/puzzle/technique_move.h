// The step solver's technique interface. A move searches a grid without
// changing it and yields its eliminations one after another, in an order the
// technique fixes; every consumer reads the sequence to its end.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/puzzle/candidate_grid.h"
#include "app/puzzle/solve_step.h"

using EliminationSink = std::function<void(const Elimination&)>;

class Move {
 public:
  virtual ~Move() = default;
  virtual QString name() const = 0;
  virtual void find(const CandidateGrid& grid, const EliminationSink& yield) const = 0;

  // The whole sequence as a list.
  std::vector<Elimination> findAll(const CandidateGrid& grid) const {
    std::vector<Elimination> all;
    find(grid, [&](const Elimination& e) { all.push_back(e); });
    return all;
  }
};

// One technique's finding: its eliminations share one justification, made
// (by `make`) when the first of them is yielded, so a pattern that clears
// nothing costs no allocation.
template <class Make>
class PatternYield {
 public:
  PatternYield(const EliminationSink& yield, Make make) : yield_(yield), make_(std::move(make)) {}
  void operator()(int cell, int digit) {
    if (!justification_) justification_ = std::make_shared<const Justification>(make_());
    yield_(Elimination{cell, digit, justification_});
  }

 private:
  const EliminationSink& yield_;
  Make make_;
  std::shared_ptr<const Justification> justification_;
};
