#include "app/import/import_classification.h"

#include "app/models/saved_game.h"

ImportResult classifyParsed(const ParsedPuzzle& parsed) {
  if (parsed.savedGame) return ImportResult{parsed, std::nullopt, parsed.savedGame->difficulty(), std::nullopt};
  // Lists the engine cannot take are never handed to it.
  if (!parsed.isWellFormed()) return importVerdict(parsed, std::nullopt);
  return importVerdict(parsed, classifyClues(parsed.clues, parsed.groupMap, parsed.mapType, parsed.adjType));
}

namespace {
ImportClassifier& _testClassifier() {
  static ImportClassifier classifier;
  return classifier;
}
}  // namespace

void setImportClassifierForTests(ImportClassifier classifier) { _testClassifier() = std::move(classifier); }

ImportResult classifyParsedOn(PuzzleFFI& work, const ParsedPuzzle& parsed) {
  if (parsed.savedGame || !parsed.isWellFormed()) return classifyParsed(parsed);
  // The handle takes the clues as its givens (and as the answers of those
  // cells, all the classification of a handle reads); the other cells stay
  // empty, as the solution is what the classifier is asked for.
  const std::vector<int> colours(9, 0);
  if (!work.buildFromClues(parsed.mapType, parsed.adjType, SudokuDifficulty::moderate, parsed.clues, parsed.clues,
                           parsed.groupMap, colours))
    return importVerdict(parsed, std::nullopt);
  if (const ImportClassifier& classifier = _testClassifier())
    return importVerdict(parsed, classifier(work, parsed.mapType, parsed.adjType));
  return importVerdict(parsed, work.classify(parsed.mapType, parsed.adjType));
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
