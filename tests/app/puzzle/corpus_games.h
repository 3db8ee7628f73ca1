// Playing the step-solver corpus's puzzles as the game does: a corpus
// puzzle loaded as the current game, and a technique hint carried out as
// the game screen's apply action carries it out.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/puzzle/hint_model.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/puzzle/step_solver_corpus.h"

namespace kivara::test {

// The 81 digits of a corpus text, 0 for '.'.
inline std::vector<int> corpusDigits(const char* text) {
  std::vector<int> digits;
  for (int i = 0; i < 81; ++i) digits.push_back(text[i] == '.' ? 0 : text[i] - '0');
  return digits;
}

inline void loadCorpusPuzzle(PuzzleEngine& engine, const CorpusPuzzle& p) {
  const auto map = static_cast<SudokuMapType>(p.mapType);
  const auto adj = static_cast<SudokuAdjType>(p.adjacency);
  auto board = std::make_unique<PuzzleFFI>();
  ASSERT_TRUE(board->buildFromClues(map, adj, difficultyFromCode(p.level), corpusDigits(p.clues),
                                    corpusDigits(p.solution), corpusDigits(p.groups), {0, 1, 2, 3, 0, 1, 2, 3, 0}));
  engine.setMapType(map);
  engine.setAdjType(adj);
  engine.setDifficulty(difficultyFromCode(p.level));
  engine.loadFromFFI(std::move(board), {0, 1, 2, 3, 0, 1, 2, 3, 0});
}

// What the game screen's apply action does with a technique hint.
inline void applyHintAsTheScreenDoes(PuzzleEngine& e, const HintTechnique& t) {
  if (t.placement) {
    e.selectCell(t.placement->cell);
    if (e.cell(t.placement->cell)->smallMode) e.toggleSmallMode(t.placement->cell);
    e.setUserAnswer(t.placement->cell, t.placement->digit);
  } else {
    std::vector<int> codes;
    for (const HintStep& step : t.steps) {
      const int code = step.target.cell * 16 + step.target.digit;
      if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
      codes.push_back(code);
      const CellData before = *e.cell(step.target.cell);
      if (before.given || before.userAnswer) continue;
      if (!before.smallMode) e.toggleSmallMode(step.target.cell);
      if ((before.candidates >> step.target.digit) & 1) e.toggleElimBit(step.target.cell, step.target.digit);
    }
    e.commitEliminations(codes);
  }
  e.dismissHint();
}

}  // namespace kivara::test
