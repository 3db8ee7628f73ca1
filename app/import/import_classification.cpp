#include "app/import/import_classification.h"

#include <algorithm>

#include "app/models/saved_game.h"

namespace {

// The engine checks nothing at its boundary: 81 clues 0-9 and 81 regions
// 0-8, as every parser and the grid editor make them.
bool _fitsTheEngine(const ParsedPuzzle& parsed) {
  auto inRange = [](const std::vector<int>& list, int high) {
    return list.size() == 81 && std::all_of(list.begin(), list.end(), [high](int v) { return v >= 0 && v <= high; });
  };
  return inRange(parsed.clues, 9) && inRange(parsed.groupMap, 8);
}

}  // namespace

ImportResult classifyParsed(const ParsedPuzzle& parsed) {
  if (parsed.savedGame) return ImportResult{parsed, std::nullopt, parsed.savedGame->difficulty(), std::nullopt};
  if (!_fitsTheEngine(parsed)) return importVerdict(parsed, std::nullopt);
  return importVerdict(parsed, classifyClues(parsed.clues, parsed.groupMap, parsed.mapType, parsed.adjType));
}

ImportResult importVerdict(const ParsedPuzzle& parsed, std::optional<PuzzleClassification> classification) {
  ImportResult result{parsed, std::move(classification), std::nullopt, std::nullopt};
  if (!result.classification) {
    result.error = QStringLiteral("Classifier failed to run.");
  } else if (!result.classification->hasSolution) {
    result.error = QStringLiteral("This puzzle has no solution.");
  } else if (!result.classification->unique) {
    result.error = QStringLiteral("This puzzle has more than one solution.");
  } else if (!result.classification->difficulty || !result.classification->solverCompleted) {
    result.error = QStringLiteral("The solver could not complete this puzzle.");
  } else {
    result.difficulty = result.classification->difficulty;
  }
  return result;
}
