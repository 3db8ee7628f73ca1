/*
 * Builds the text forms of the step records and the hint for a single. An elimination's text reads
 * its justification's name, so every Elimination printed must carry a justification.
 */
#include "app/puzzle/solve_step.h"

#include "app/puzzle/puzzle_types.h"

QString Literal::toString() const { return cellLabel(cell) + QLatin1Char('=') + QString::number(digit); }

QString Elimination::toString() const {
  return QStringLiteral("erase %1 @ %2  [%3]").arg(digit).arg(cellLabel(cell), justification->name);
}

QString Confirmation::toString() const {
  return QStringLiteral("place %1 @ %2  [%3]").arg(digit).arg(cellLabel(cell), name);
}

// The premises' cells and digits are copied into the chain before the premises are moved into the
// hint. With no premises, chain stays empty rather than holding an empty list.
ArrowHint ArrowHint::single(const Confirmation& confirmation, std::vector<Elimination> premises) {
  ArrowHint hint;
  hint.placement = confirmation;
  hint.name = confirmation.name;
  hint.pattern = confirmation.literals;
  if (!premises.empty()) {
    std::vector<Literal> chain;
    chain.reserve(premises.size());
    for (const Elimination& e : premises) chain.push_back({e.cell, e.digit});
    hint.chain = std::move(chain);
  }
  hint.eliminations = std::move(premises);
  hint.baseUnits = confirmation.units;
  return hint;
}
