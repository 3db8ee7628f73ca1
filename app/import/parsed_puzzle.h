// A puzzle read from text: its clues and regions, the board kind, the format
// it was written in and, for the application's own game file, the whole game.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "app/puzzle/puzzle_types.h"

class SavedGame;

struct ParsedPuzzle {
  std::vector<int> clues;     // 81 digits 1-9 in row-major order, 0 for an empty cell
  std::vector<int> groupMap;  // 81 regions 0-8
  SudokuMapType mapType = SudokuMapType::square;
  SudokuAdjType adjType = SudokuAdjType::normal;
  QString format;                     // the format label of the parser
  std::optional<QString> sourceUri;   // the link the puzzle was read from
  std::shared_ptr<const SavedGame> savedGame;  // set only for the application's own game file

  int nClues() const;
  // 81 clues 0-9 and 81 regions 0-8 of nine cells each, as every parser and
  // the grid editor make them: what the engine may be given, since it checks
  // nothing at its boundary.
  bool isWellFormed() const;
  // The same puzzle read with the diagonal rule; a game file does not carry over.
  ParsedPuzzle asXSudoku() const;
};

// The 3 x 3 boxes as regions: row div 3 x 3 + column div 3.
std::vector<int> boxGroupMap();
