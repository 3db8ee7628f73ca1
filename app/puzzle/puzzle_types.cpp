/*
 * Turns the enumerations into display labels and dotted text forms, and reads stored integers back
 * into them. The string tables are indexed by a value's code, so their order must follow the
 * enumeration's order. Stored numbers are clamped rather than refused, so a damaged file still
 * yields a valid value.
 */
#include "app/puzzle/puzzle_types.h"

#include <algorithm>
#include <array>

namespace {

// Entry i belongs to the difficulty whose code is i, from quickie at 0 to beyondHell at 9.
const std::array<const char*, kDifficultyCount> kDifficultyLabels = {
    "Quickie", "Easy", "Moderately Easy", "Moderate", "Moderately Hard",
    "Hard", "Vicious", "Fiendish", "Hell", "Beyond Hell",
};
const std::array<const char*, kDifficultyCount> kDifficultyNames = {
    "quickie", "easy", "moderatelyEasy", "moderate", "moderatelyHard",
    "hard", "vicious", "fiendish", "hell", "beyondHell",
};

}  // namespace

QString label(SudokuDifficulty difficulty) { return kDifficultyLabels[code(difficulty)]; }

QString toString(SudokuMapType v) {
  return v == SudokuMapType::square ? "SudokuMapType.square" : "SudokuMapType.irregular";
}
QString toString(SudokuAdjType v) {
  return v == SudokuAdjType::normal ? "SudokuAdjType.normal" : "SudokuAdjType.xSudoku";
}
QString toString(SudokuDifficulty v) { return QString("SudokuDifficulty.") + kDifficultyNames[code(v)]; }
QString toString(SudokuPuzzleState v) {
  static const char* names[] = {"unfinished", "correct", "incorrect"};
  return QString("SudokuPuzzleState.") + names[code(v)];
}
QString toString(SudokuMarker v) {
  static const char* names[] = {"pen", "marker1", "marker2", "pencil"};
  return QString("SudokuMarker.") + names[code(v)];
}

// Clamping keeps any stored number inside the enumeration: mapTypeFromCode(5) gives irregular, and
// mapTypeFromCode(-3) gives square.
SudokuMapType mapTypeFromCode(int n) { return static_cast<SudokuMapType>(std::clamp(n, 0, 1)); }
SudokuAdjType adjTypeFromCode(int n) { return static_cast<SudokuAdjType>(std::clamp(n, 0, 1)); }
SudokuMarker markerFromCode(int n) { return static_cast<SudokuMarker>(std::clamp(n, 0, 3)); }
SudokuDifficulty difficultyFromCode(int n) {
  return static_cast<SudokuDifficulty>(std::clamp(n, 0, kDifficultyCount - 1));
}

SudokuDifficulty difficultyFromJson(int n, int schemaVersion) {
  if (schemaVersion >= 2) return difficultyFromCode(n);
  // The six old levels are spread over the ten current ones: old 2 becomes moderate (code 3) and
  // old 4 becomes fiendish (code 7). Any other old number falls back to moderate.
  switch (n) {
    case 0: return SudokuDifficulty::quickie;
    case 1: return SudokuDifficulty::easy;
    case 2: return SudokuDifficulty::moderate;
    case 3: return SudokuDifficulty::hard;
    case 4: return SudokuDifficulty::fiendish;
    case 5: return SudokuDifficulty::hell;
    default: return SudokuDifficulty::moderate;
  }
}

QString cellLabel(int cell) {
  const int row = cell / 9;
  // For a negative cell the column is still brought into 0-8: cell -1 gives row 0 (division
  // truncates toward zero) and column 8, so the label is "r1c9".
  const int col = ((cell % 9) + 9) % 9;
  return QString("r%1c%2").arg(row + 1).arg(col + 1);
}
