#include "app/import/import_classification.h"

#include "app/models/saved_game.h"

ImportResult classifyParsed(const ParsedPuzzle& parsed) {
  if (parsed.savedGame) return ImportResult{parsed, std::nullopt, parsed.savedGame->difficulty(), std::nullopt};
  // Lists the engine cannot take are never handed to it.
  if (!parsed.isWellFormed()) return importVerdict(parsed, std::nullopt);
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
