// X-chains, the turbot family and XY-chains: the three turbot shapes with
// their counters, and corpus soundness with the chain marks cleared.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/util/combinations.h"
#include "tests/support/technique_steps.h"

namespace kivara::test {
namespace {

constexpr unsigned kFiller = bit(6) | bit(7) | bit(8) | bit(9);

struct TurbotCase {
  const char* name;
  const char* layout[9];
  const char* removed;
  int counter;
};

// Only two houses hold the 1 exactly twice; every other house holds it once
// or three times, so the chain through them is the one found.
const TurbotCase kTurbotCases[] = {
    {"skyscraper_rows_joined_in_column",
     {".........", "..1...1..", ".........", "......1..", ".......1.", "..1.....1", ".........", "..1......",
      "......1.."},
     "r3c6-1", STAT_TURBOT_SHAPE_1},
    {"two_string_kite_row_and_column",
     {".1....1..", "..1......", "1........", ".........", ".........", ".........", "..1.1.1..", ".......1.",
      "......1.."},
     "r6c6-1", STAT_TURBOT_SHAPE_2},
    {"turbot_through_group",
     {".1....1..", ".........", ".........", ".........", ".1.......", "..1.1.1..", ".........", "......1..",
      ".1......."},
     "r5c6-1", STAT_TURBOT_SHAPE_3},
};

TEST(XChain, TurbotShapesAndCounters) {
  for (const TurbotCase& c : kTurbotCases) {
    for (int limit : {4, 0}) {
      PuzzlePtr p = layout_position(c.layout, kFiller);
      const PuzzleBytes before = snapshot(*p);
      EXPECT_TRUE(p->simplify_x_chain_torvel(limit)) << c.name;
      EXPECT_EQ(removed_candidates(before, *p), c.removed) << c.name;
      for (int counter : {STAT_TURBOT_SHAPE_1, STAT_TURBOT_SHAPE_2, STAT_TURBOT_SHAPE_3})
        EXPECT_EQ(p->stats[counter], counter == c.counter ? 1 : 0) << c.name << " counter " << counter;
      EXPECT_EQ(first_chain_mark(*p), "") << c.name;
    }
  }
}

class ChainSoundness : public ::testing::Test {
 protected:
  static const std::vector<CorpusPuzzle>& corpus() {
    static const std::vector<CorpusPuzzle> puzzles = make_technique_corpus(5, 106);
    return puzzles;
  }
};

TEST_F(ChainSoundness, LadderLevelsLeaveNoMark) {
  for (int level : {METHOD_TURBOT_FISH, METHOD_X_CHAIN, METHOD_XY_CHAIN}) {
    const TechniqueSteps r = check_solve_level(corpus(), level);
    EXPECT_EQ(r.failure, "") << "solve(" << level << ")";
  }
}

TEST_F(ChainSoundness, EachChainWherePredecessorIsStuck) {
  struct Reach { int stuck, code; };
  const Reach kReach[] = {{METHOD_SWORDFISH, METHOD_TURBOT_FISH},
                          {METHOD_JELLYFISH, METHOD_X_CHAIN},
                          {METHOD_X_CHAIN, METHOD_XY_CHAIN}};
  for (const Reach& reach : kReach) {
    const TechniqueSteps r = count_simplify_steps(corpus(), reach.stuck, reach.code);
    EXPECT_EQ(r.failure, "") << "code " << reach.code;
    std::printf("code %d after level %d: %d eliminating steps over %d puzzles\n", reach.code, reach.stuck, r.steps,
                r.puzzles);
    if (reach.code == METHOD_TURBOT_FISH) EXPECT_GT(r.steps, 0);
  }
}

}  // namespace
}  // namespace kivara::test
