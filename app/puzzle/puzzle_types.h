// The application's small vocabulary of puzzle kinds and states. Every
// enumeration's number is its position; that number crosses to the engine and
// is what files store.
#pragma once

#include <QString>

enum class SudokuMapType { square = 0, irregular = 1 };
enum class SudokuAdjType { normal = 0, xSudoku = 1 };
enum class SudokuDifficulty {
  quickie = 0,
  easy = 1,
  moderatelyEasy = 2,
  moderate = 3,
  moderatelyHard = 4,
  hard = 5,
  vicious = 6,
  fiendish = 7,
  hell = 8,
  beyondHell = 9,
};
enum class SudokuPuzzleState { unfinished = 0, correct = 1, incorrect = 2 };
enum class SudokuMarker { pen = 0, marker1 = 1, marker2 = 2, pencil = 3 };
// Automatic filling of cells that have a single candidate.
enum class AutoAnswerMode { none = 0, touch = 1, auto_ = 2 };

constexpr int kDifficultyCount = 10;

constexpr int code(SudokuMapType v) { return static_cast<int>(v); }
constexpr int code(SudokuAdjType v) { return static_cast<int>(v); }
constexpr int code(SudokuDifficulty v) { return static_cast<int>(v); }
constexpr int code(SudokuPuzzleState v) { return static_cast<int>(v); }
constexpr int code(SudokuMarker v) { return static_cast<int>(v); }

// The display label of a level ("Moderately Hard").
QString label(SudokuDifficulty difficulty);

// Text forms: the enumeration's name, a point and the value's name
// ("SudokuMapType.square", "SudokuDifficulty.beyondHell").
QString toString(SudokuMapType v);
QString toString(SudokuAdjType v);
QString toString(SudokuDifficulty v);
QString toString(SudokuPuzzleState v);
QString toString(SudokuMarker v);

// Readers of stored numbers: clamped into the value range.
SudokuMapType mapTypeFromCode(int n);
SudokuAdjType adjTypeFromCode(int n);
SudokuMarker markerFromCode(int n);
SudokuDifficulty difficultyFromCode(int n);

// The difficulty number stored in saved games and queue files. Schema 2 and
// later store the level's position; older files (schema 1, or no schema)
// used a six-level numbering.
SudokuDifficulty difficultyFromJson(int n, int schemaVersion);

// "r<row+1>c<column+1>": cell 0 is r1c1, cell 80 r9c9.
QString cellLabel(int cell);
