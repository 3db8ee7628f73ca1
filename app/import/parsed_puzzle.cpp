/*
 * Checks and reshapes parsed puzzles: it counts clues, tests the 81-cell shape the engine needs,
 * and copies a puzzle under the diagonal rule.
 */
#include "app/import/parsed_puzzle.h"

#include <algorithm>

int ParsedPuzzle::nClues() const {
  return static_cast<int>(std::count_if(clues.begin(), clues.end(), [](int clue) { return clue != 0; }));
}

bool ParsedPuzzle::isWellFormed() const {
  if (clues.size() != 81 || groupMap.size() != 81) return false;
  int sizes[9] = {};
  for (int cell = 0; cell < 81; ++cell) {
    // The range is checked before sizes is indexed, so a bad region number never writes outside
    // it.
    if (clues[cell] < 0 || clues[cell] > 9 || groupMap[cell] < 0 || groupMap[cell] > 8) return false;
    ++sizes[groupMap[cell]];
  }
  return std::all_of(std::begin(sizes), std::end(sizes), [](int size) { return size == 9; });
}

ParsedPuzzle ParsedPuzzle::asXSudoku() const {
  ParsedPuzzle copy = *this;
  copy.adjType = SudokuAdjType::xSudoku;
  copy.savedGame = nullptr;
  return copy;
}

std::vector<int> boxGroupMap() {
  std::vector<int> groups(81);
  // For example, cell 40 (row 4, column 4): 40/27=1, times 3 is 3, plus 40%9/3=1, which gives
  // region 4.
  for (int cell = 0; cell < 81; ++cell) groups[cell] = cell / 27 * 3 + cell % 9 / 3;
  return groups;
}
