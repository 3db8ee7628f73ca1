// The records the step solver describes its steps with: a candidate as a
// proposition (Literal), why eliminations hold (Justification), one candidate
// to erase (Elimination), one single to place (Confirmation), the result of
// applying a step (SolveStep) and of describing one (ArrowHint).
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// One candidate as a proposition. Text form "r2c4=5".
struct Literal {
  int cell = 0;
  int digit = 0;

  friend bool operator==(const Literal&, const Literal&) = default;
  QString toString() const;
};

// Why one or more eliminations hold. Techniques make one per pattern and
// share it among the pattern's eliminations.
struct Justification {
  QString name;                               // the technique's name
  std::vector<Literal> literals;              // the pattern
  std::optional<std::vector<Literal>> chain;  // a chain or forcing path, in order
  std::vector<int> baseUnits;
  std::vector<int> coverUnits;
};

// One candidate to erase. Text form "erase 5 @ r2c4  [Naked Pair]".
struct Elimination {
  int cell = 0;
  int digit = 0;
  std::shared_ptr<const Justification> justification;

  QString toString() const;
};

// One single to place. Text form "place 5 @ r2c4  [Hidden Single]".
struct Confirmation {
  int cell = 0;
  int digit = 0;
  QString name;                   // "Naked Single" or "Hidden Single"
  std::vector<Literal> literals;  // the one literal (cell, digit)
  // A naked single's every unit, ascending; a hidden single's one unit.
  std::vector<int> units;

  QString toString() const;
};

// What `step` did: a placement, or the eliminations it applied.
struct SolveStep {
  std::optional<Confirmation> placement;
  std::vector<Elimination> eliminations;
};

// The description of one step: a single, or one pattern's eliminations.
struct ArrowHint {
  std::optional<Confirmation> placement;
  QString name;
  std::vector<Elimination> eliminations;
  std::vector<Literal> pattern;
  std::optional<std::vector<Literal>> chain;
  std::vector<int> baseUnits;
  std::vector<int> coverUnits;

  // The hint of a single. The premises (the eliminations made on the way to
  // it, in order, each with its justification) are its eliminations, and
  // their candidates its chain, when there are any.
  static ArrowHint single(const Confirmation& confirmation, std::vector<Elimination> premises = {});
};
