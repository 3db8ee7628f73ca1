/*
 * Merges a technique's house lists and builds hints that carry either a mistake or a technique.
 */
#include "app/puzzle/hint_model.h"

#include <algorithm>

// Lists `houses` first and then `secondaryHouses`, keeping first-seen order and dropping repeats
// by HintHouse equality.
std::vector<HintHouse> HintTechnique::allHouses() const {
  std::vector<HintHouse> all;
  for (const auto* list : {&houses, &secondaryHouses})
    for (const HintHouse& house : *list)
      if (std::find(all.begin(), all.end(), house) == all.end()) all.push_back(house);
  return all;
}

std::shared_ptr<const Hint> Hint::ofMistake(HintMistake mistake) {
  // A mistake hint carries no technique; a technique hint carries no mistake.
  return std::shared_ptr<const Hint>(new Hint(mistake, nullptr));
}

std::shared_ptr<const Hint> Hint::ofTechnique(HintTechniqueRef technique) {
  return std::shared_ptr<const Hint>(new Hint(std::nullopt, std::move(technique)));
}
