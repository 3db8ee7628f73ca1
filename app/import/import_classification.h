// The verdict on a parsed puzzle: the engine's classifier decides whether the
// clues make a proper puzzle and how hard it is. A saved-game file is taken
// at its stored level without classification.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "app/import/parsed_puzzle.h"
#include "app/puzzle/puzzle_ffi.h"

struct ImportResult {
  ParsedPuzzle parsed;
  std::optional<PuzzleClassification> classification;  // none for a game file and when the classifier failed
  std::optional<SudokuDifficulty> difficulty;          // the level to file the game under; set exactly when accepted
  std::optional<QString> error;                        // why the puzzle is refused

  bool accepted() const { return !error && difficulty.has_value(); }
};

// Classifies the clues on the parsed regions and board kind; runs the engine
// synchronously on the calling thread.
ImportResult classifyParsed(const ParsedPuzzle& parsed);

// The same verdict, worked out on `work`, a handle of the caller's own that
// the clues are built onto: cancelling that handle from another thread stops
// the classification soon (the verdict then says the classifier failed). For
// workers, which a screen cancels when it is left or given a newer text.
ImportResult classifyParsedOn(PuzzleFFI& work, const ParsedPuzzle& parsed);

// The classification classifyParsedOn runs on the handle holding the clues,
// replaceable by tests (a stand-in that takes long); null restores the
// engine's classifier.
using ImportClassifier = std::function<std::optional<PuzzleClassification>(const PuzzleFFI& work, SudokuMapType,
                                                                           SudokuAdjType)>;
void setImportClassifierForTests(ImportClassifier classifier);

// The verdict for a clue puzzle given what the classifier said (none when it
// failed to run): the decision classifyParsed makes once it has the engine's
// answer.
ImportResult importVerdict(const ParsedPuzzle& parsed, std::optional<PuzzleClassification> classification);
