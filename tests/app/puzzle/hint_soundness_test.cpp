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
#include "tests/app/puzzle/corpus_games.h"

namespace {

using kivara::test::applyHintAsTheScreenDoes;
using kivara::test::corpusDigits;
using kivara::test::CorpusPuzzle;
using kivara::test::kStepSolverCorpus;
using kivara::test::loadCorpusPuzzle;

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
  loadCorpusPuzzle(engine, p);
  if (digitAssistant) engine.toggleDigitAssistant();
  const std::vector<int> solution = corpusDigits(p.solution);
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
    applyHintAsTheScreenDoes(engine, t);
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
