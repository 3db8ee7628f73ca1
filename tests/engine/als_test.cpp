// Almost locked sets: the twin-cell form keeps the twin itself, and corpus
// soundness for every entry point that reaches the three forms.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/util/combinations.h"
#include "tests/support/technique_steps.h"

namespace kivara::test {
namespace {

constexpr unsigned kFiller = bit(6) | bit(7) | bit(8) | bit(9);

// Twins C = r0c0 and D = r2c4 hold {1,2}. Row 0 has its other 1 and 2 only
// inside D's group, so D's group keeps 1 and 2 for D and row 0: r1c4 loses
// its 1, while D (read word for word also "in D's group, off C's row")
// keeps both digits.
TEST(AlmostLockedSets, TwinCellsSpareTheTwin) {
  initialize_comb_routine();
  const char* layout[9] = {"...1.2...", "....1....", ".........", ".........", ".........",
                           ".........", ".........", ".........", "........."};
  PuzzlePtr p = layout_position(layout, kFiller);
  p->cells[0].elim_bits = bit(1) | bit(2);
  p->cells[22].elim_bits = bit(1) | bit(2);
  const PuzzleBytes before = snapshot(*p);
  EXPECT_TRUE(p->simplify_almost_locked_sets());
  EXPECT_EQ(removed_candidates(before, *p), "r1c4-1");
  EXPECT_EQ(p->cells[22].elim_bits, bit(1) | bit(2));
  EXPECT_EQ(p->stats[METHOD_ALS_VARIANT_3], 1);
}

class AlsSoundness : public ::testing::Test {
 protected:
  static const std::vector<CorpusPuzzle>& corpus() {
    static const std::vector<CorpusPuzzle> puzzles = make_technique_corpus(6, 108);
    return puzzles;
  }
};

TEST_F(AlsSoundness, LadderLevelAndDirectSteps) {
  EXPECT_EQ(check_solve_level(corpus(), METHOD_ALMOST_LOCKED_SETS).failure, "");
  int by_form[4] = {};
  int steps = 0;
  const TechniqueSteps r = count_technique_steps(corpus(), METHOD_XY_CHAIN, [&](Puzzle& p) {
    int before[4];
    for (int f = 0; f < 4; ++f) before[f] = p.stats[METHOD_ALS_VARIANT_1 + f];
    const bool changed = p.simplify_almost_locked_sets();
    for (int f = 0; f < 4; ++f) by_form[f] += p.stats[METHOD_ALS_VARIANT_1 + f] - before[f];
    steps += changed;
    return changed;
  });
  EXPECT_EQ(r.failure, "");
  std::printf("code 5 after level 11: %d steps (single cell %d, two cells %d, twins %d + %d) over %d puzzles\n",
              steps, by_form[0], by_form[1], by_form[2], by_form[3], r.puzzles);
  EXPECT_EQ(by_form[0] + by_form[1] + by_form[2] + by_form[3], steps);
}

}  // namespace
}  // namespace kivara::test
