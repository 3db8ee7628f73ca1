// Album games for the application benchmarks: the square fixture board with
// every other cell open and one of them answered, and played games over it
// whose histories share that one byte image, so a long history costs little
// memory to make.
#pragma once

#include <QDateTime>
#include <QUuid>

#include <memory>
#include <vector>

#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_ffi.h"
#include "tests/support/test_support.h"

namespace kivara::bench {

inline QByteArray benchBoardBytes() {
  using kivara::test::kSquareSolution;
  PuzzleFFI board;
  const auto groups = kivara::test::square_groups();
  std::vector<int> clues(kSquareSolution.begin(), kSquareSolution.end());
  for (int i = 0; i < 81; i += 2) clues[i] = 0;
  board.buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, clues,
                       std::vector<int>(kSquareSolution.begin(), kSquareSolution.end()),
                       std::vector<int>(groups.begin(), groups.end()), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  board.setUserAnswer(2, kSquareSolution[2], 0, false);
  return board.snapshotBytes();
}

// A square game of `level` with `entries` undo entries, made `ageSeconds` ago.
inline SavedGameRef benchPlayedGame(SudokuDifficulty level, int entries, int ageSeconds = 0) {
  static const QByteArray bytes = benchBoardBytes();
  std::vector<UndoEntryRef> history;
  for (int i = 0; i < entries; ++i)
    history.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, i % 81, SudokuMarker::pen, true, false}));
  return std::make_shared<const SavedGame>(
      SavedGameFields{.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces),
                      .created = QDateTime::currentDateTime().addSecs(-ageSeconds),
                      .difficulty = level,
                      .distance = 40,
                      .puzzleBytes = bytes,
                      .colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0},
                      .elapsedSeconds = 600,
                      .digitAssistant = true,
                      .undoStack = std::move(history)});
}

}  // namespace kivara::bench
