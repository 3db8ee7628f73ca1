// What the hint card and game screen tests share: hints made by hand (a
// chain whose explanation has five sentences) and a way to end a timer's
// period at once.
#pragma once

#include <QTimer>

#include <memory>

#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/hint_model.h"

namespace kivara::test {

inline HintCandidate at(int row, int col, int digit) { return {(row - 1) * 9 + (col - 1), digit}; }

inline HintRef techniqueHint(HintTechnique technique) {
  return Hint::ofTechnique(std::make_shared<const HintTechnique>(std::move(technique)));
}

// A skyscraper on 5: a chain of four links, so its explanation has five
// sentences (the first two led by colour words with hint arrows on).
inline HintTechnique skyscraper() {
  HintTechnique t;
  t.atom = atoms::kSkyscraper;
  t.pattern = {at(1, 1, 5), at(2, 5, 5)};
  t.chain = {at(1, 1, 5), at(6, 1, 5), at(6, 5, 5), at(2, 5, 5)};
  t.secondaryHouses = {{HintHouseType::row, 0}};
  for (const HintCandidate target : {at(1, 4, 5), at(1, 6, 5), at(2, 2, 5), at(2, 3, 5)})
    t.steps.push_back({t.pattern, target});
  return t;
}

// A timer's period ends now (its timeout is a private signal).
inline void fire(QTimer* timer) { QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); }

}  // namespace kivara::test
