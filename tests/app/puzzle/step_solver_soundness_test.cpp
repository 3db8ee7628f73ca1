// The step solver over engine-harvested puzzles of every level on all four
// board kinds: stepping each to the end never removes a solution digit or
// places a wrong one, `hintStep` names what `step` then applies (its
// eliminations among those applied), and no elimination takes a candidate
// from a cell of its own pattern or chain.
#include <gtest/gtest.h>

#include <set>

#include "app/puzzle/arrow_engine.h"
#include "tests/app/puzzle/step_solver_corpus.h"

namespace {

using kivara::test::CorpusPuzzle;
using kivara::test::kStepSolverCorpus;

std::vector<int> digitsOfText(const char* text, bool dotIsZero) {
  std::vector<int> digits;
  for (int i = 0; i < 81; ++i) digits.push_back(dotIsZero && text[i] == '.' ? 0 : text[i] - '0');
  return digits;
}

CandidateGrid gridOf(const CorpusPuzzle& p) {
  return CandidateGrid(digitsOfText(p.clues, true), digitsOfText(p.groups, false), p.adjacency == 1);
}

// Techniques whose own candidate, or whose own cells' other candidates, are
// what they eliminate.
bool clearsOwnCells(const QString& name) {
  return name.startsWith(QLatin1String("Hidden ")) || name == QLatin1String("Forcing Net") ||
         name == QLatin1String("Brute Force");
}

void expectOutsideItsPattern(const Elimination& e) {
  const Justification& why = *e.justification;
  if (clearsOwnCells(why.name)) return;
  std::vector<Literal> own = why.literals;
  if (why.chain) own.insert(own.end(), why.chain->begin(), why.chain->end());
  for (const Literal& l : own) EXPECT_NE(l.cell, e.cell) << e.toString().toStdString();
}

// Chains hold at most 8 cells: an X-chain one literal a cell and an even
// number of cells, an XY-chain two literals a cell.
void expectChainWithinItsLimit(const Elimination& e) {
  const Justification& why = *e.justification;
  const bool xChain = why.name == QLatin1String("X-Chain");
  if (!xChain && why.name != QLatin1String("XY-Chain")) return;
  ASSERT_TRUE(why.chain);
  const size_t cells = xChain ? why.chain->size() : why.chain->size() / 2;
  EXPECT_GE(cells, 2u);
  EXPECT_LE(cells, 8u);
  EXPECT_EQ(why.chain->size() % 2, 0u);
}

TEST(StepSolverSoundness, EveryLevelOnEveryBoardKind) {
  const ArrowEngine engine;
  std::set<std::pair<int, int>> kindsAndLevels;
  for (const CorpusPuzzle& p : kStepSolverCorpus) {
    SCOPED_TRACE(testing::Message() << "puzzle " << p.clues << " map " << p.mapType << " X " << p.adjacency);
    kindsAndLevels.insert({p.mapType * 2 + p.adjacency, p.level});
    const std::vector<int> solution = digitsOfText(p.solution, false);
    CandidateGrid grid = gridOf(p);
    grid.setSolution(solution);

    const auto placement = engine.hintPlacement(grid);
    ASSERT_TRUE(placement && placement->placement);
    EXPECT_EQ(placement->placement->digit, solution[placement->placement->cell]);
    if (placement->chain)
      for (const Literal& premise : *placement->chain) EXPECT_NE(premise.digit, solution[premise.cell]);

    for (int steps = 0;; ++steps) {
      ASSERT_LT(steps, 1000);
      const auto hint = engine.hintStep(grid);
      const auto step = engine.step(grid);
      ASSERT_EQ(hint.has_value(), step.has_value());
      if (!step) break;
      if (step->placement) {
        ASSERT_TRUE(hint->placement);
        EXPECT_EQ(hint->placement->cell, step->placement->cell);
        EXPECT_EQ(hint->placement->digit, step->placement->digit);
        EXPECT_EQ(hint->name, step->placement->name);
        EXPECT_EQ(step->placement->digit, solution[step->placement->cell]) << step->placement->toString().toStdString();
        continue;
      }
      ASSERT_FALSE(hint->placement);
      ASSERT_FALSE(step->eliminations.empty());
      std::set<int> applied;
      for (const Elimination& e : step->eliminations) {
        EXPECT_EQ(e.justification->name, hint->name);
        EXPECT_NE(e.digit, solution[e.cell]) << e.toString().toStdString();
        expectOutsideItsPattern(e);
        expectChainWithinItsLimit(e);
        applied.insert(e.cell * 16 + e.digit);
      }
      for (const Elimination& e : hint->eliminations) EXPECT_TRUE(applied.count(e.cell * 16 + e.digit));
    }
    for (int cell = 0; cell < 81; ++cell) EXPECT_EQ(grid.value(cell), solution[cell]) << "cell " << cell;
  }
  EXPECT_EQ(kindsAndLevels.size(), 40u);
}

}  // namespace
