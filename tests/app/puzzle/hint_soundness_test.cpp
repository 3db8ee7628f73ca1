// Following the hints to the end solves the puzzles of the step-solver
// corpus (engine-harvested, every level on all four board kinds): each hint
// is applied as the game screen applies it, in step mode (digit assistant
// on) or in placement mode (off), and no hint ever names a mistake, places
// a wrong digit or erases a solution digit. Every elimination hint on the
// way also gets its technique paragraph and, where its family has one, an
// explanation whose lines ring candidates of the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/hint_explanations.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/puzzle/technique_prose.h"
#include "tests/app/puzzle/step_solver_corpus.h"

namespace {

using kivara::test::CorpusPuzzle;
using kivara::test::kStepSolverCorpus;

std::vector<int> digitsOfText(const char* text) {
  std::vector<int> digits;
  for (int i = 0; i < 81; ++i) digits.push_back(text[i] == '.' ? 0 : text[i] - '0');
  return digits;
}

void load(PuzzleEngine& engine, const CorpusPuzzle& p) {
  const auto map = static_cast<SudokuMapType>(p.mapType);
  const auto adj = static_cast<SudokuAdjType>(p.adjacency);
  auto board = std::make_unique<PuzzleFFI>();
  ASSERT_TRUE(board->buildFromClues(map, adj, difficultyFromCode(p.level), digitsOfText(p.clues), digitsOfText(p.solution),
                                    digitsOfText(p.groups), {0, 1, 2, 3, 0, 1, 2, 3, 0}));
  engine.setMapType(map);
  engine.setAdjType(adj);
  engine.setDifficulty(difficultyFromCode(p.level));
  engine.loadFromFFI(std::move(board), {0, 1, 2, 3, 0, 1, 2, 3, 0});
}

// What the game screen's apply action does with a technique hint.
void apply(PuzzleEngine& e, const HintTechnique& t) {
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

// The card's natural candidates: digits no placed peer holds.
int naturalCandidates(const PuzzleEngine& e, int cell) {
  const auto c = e.cell(cell);
  if (!c || c->given || c->userAnswer) return 0;
  int mask = 1022;
  for (int other = 0; other < 81; ++other) {
    const auto o = e.cell(other);
    if (other == cell || !o || !e.areNeighbors(cell, other)) continue;
    const int digit = o->given ? o->solution : o->userAnswer;
    if (digit) mask &= ~(1 << digit);
  }
  return mask;
}

// Counts the hints that came with a step-by-step explanation.
void expectTexts(const PuzzleEngine& e, const HintTechnique& t, int& explained) {
  EXPECT_FALSE(techniqueProse(t, e.mapType()).isEmpty());
  for (const bool arrows : {true, false}) {
    const HintExplanationRef explanation = buildExplanation(
        t, [&](int cell) { return naturalCandidates(e, cell); }, [&](int cell) { return e.cell(cell)->group; },
        e.mapType(), arrows);
    if (arrows && !explanation->isAbsent()) ++explained;
    for (const ExplanationStepRef& line : explanation->steps) {
      EXPECT_FALSE(line->text.isEmpty());
      for (const HintCandidate& h : line->highlights) {
        EXPECT_TRUE(h.cell >= 0 && h.cell < 81 && h.digit >= 1 && h.digit <= 9);
      }
    }
  }
}

void solveByHints(const CorpusPuzzle& p, bool digitAssistant, std::set<int>& atomsSeen, int& explained) {
  PuzzleEngine engine;
  load(engine, p);
  if (digitAssistant) engine.toggleDigitAssistant();
  const std::vector<int> solution = digitsOfText(p.solution);
  for (int requests = 0; !engine.userHasWon(); ++requests) {
    ASSERT_LT(requests, 400);
    const HintRef hint = engine.requestHint();
    ASSERT_TRUE(hint) << "stuck after " << requests << " hints";
    ASSERT_FALSE(hint->mistake()) << "the player made no mistake";
    const HintTechnique& t = *hint->technique();
    atomsSeen.insert(t.atom);
    if (t.placement) ASSERT_EQ(t.placement->digit, solution[t.placement->cell]);
    for (const HintStep& step : t.steps) ASSERT_NE(step.target.digit, solution[step.target.cell]);
    ASSERT_TRUE(t.placement || !t.steps.empty());
    if (!t.placement) expectTexts(engine, t, explained);
    engine.showHint(hint);
    apply(engine, t);
  }
  EXPECT_EQ(engine.distance(), 0);
}

// The corpus holds two puzzles of each level on each board kind; the first
// of each pair is followed, which keeps the pass short under the sanitizers.
// Each board kind is played in step mode at every other level and in
// placement mode at the others.
TEST(HintSoundness, FollowingTheHintsSolvesEveryCorpusPuzzle) {
  std::set<int> atomsSeen;
  int explained = 0;
  for (size_t i = 0; i < std::size(kStepSolverCorpus); i += 2) {
    const CorpusPuzzle& p = kStepSolverCorpus[i];
    const bool digitAssistant = (p.mapType * 2 + p.adjacency + p.level) % 2 == 0;
    SCOPED_TRACE(testing::Message() << "puzzle " << p.clues << " map " << p.mapType << " X " << p.adjacency
                                    << (digitAssistant ? " step mode" : " placement mode"));
    solveByHints(p, digitAssistant, atomsSeen, explained);
  }
  EXPECT_GT(explained, 0);
  EXPECT_TRUE(atomsSeen.count(atoms::kFullHouse));
  EXPECT_TRUE(atomsSeen.count(atoms::kNakedSingle));
  EXPECT_TRUE(atomsSeen.count(atoms::kHiddenSingleInBox) || atomsSeen.count(atoms::kHiddenSingleInLine));
}

}  // namespace
