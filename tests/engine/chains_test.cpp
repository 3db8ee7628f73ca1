// X-chains, the turbot family and XY-chains: the three turbot shapes with
// their counters, and corpus soundness with the chain marks cleared.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/chains.h"
#include "engine/ladder.h"
#include "tests/support/corpus_fixture.h"

namespace kivara::test {
namespace {

constexpr unsigned kChainFiller = bit(6) | bit(7) | bit(8) | bit(9);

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
      PuzzlePtr p = layout_position(c.layout, kChainFiller);
      const PuzzleBytes before = snapshot(*p);
      EXPECT_TRUE(simplify_x_chain_torvel(*p, limit)) << c.name;
      EXPECT_EQ(removed_candidates(before, *p), c.removed) << c.name;
      for (int counter : {STAT_TURBOT_SHAPE_1, STAT_TURBOT_SHAPE_2, STAT_TURBOT_SHAPE_3})
        EXPECT_EQ(p->stats[counter], counter == c.counter ? 1 : 0) << c.name << " counter " << counter;
      EXPECT_EQ(first_chain_mark(*p), "") << c.name;
    }
  }
}

// XY-chains on a board where every other cell holds all nine digits, so no
// house but column 4 has a strong link and the easier levels have nothing to
// work with. The chain runs r0c0 {1,2} - r0c4 {2,3} = (column 4 on 3) r4c4
// {3,4} - far end {4,1}: one of the two ends is a 1.
struct XyChainCase {
  const char* name;
  int far_end;
  const char* removed;
};

const XyChainCase kXyChainCases[] = {
    // The far end shares column 0 with the near end: the rest of the column
    // loses the 1, the far end keeps it.
    {"far_end_sees_near_end", 36, "r1c0-1 r2c0-1 r3c0-1 r5c0-1 r6c0-1 r7c0-1 r8c0-1"},
    // The two cells that see both ends.
    {"far_end_apart", 44, "r0c8-1 r4c0-1"},
};

PuzzlePtr xy_chain_position(int far_end) {
  const char* empty[9] = {".........", ".........", ".........", ".........", ".........",
                          ".........", ".........", ".........", "........."};
  PuzzlePtr p = layout_position(empty, kAllCandidates);
  for (int r = 0; r < 9; ++r) p->cells[r * 9 + 4].elim_bits = kAllCandidates & ~bit(3);
  p->cells[0].elim_bits = bit(1) | bit(2);
  p->cells[4].elim_bits = bit(2) | bit(3);
  p->cells[40].elim_bits = bit(3) | bit(4);
  p->cells[far_end].elim_bits = bit(4) | bit(1);
  return p;
}

TEST(XyChain, RemovesTheTargetButNeverFromTheChain) {
  for (const XyChainCase& c : kXyChainCases) {
    PuzzlePtr stuck = xy_chain_position(c.far_end);
    EXPECT_FALSE(stuck->one_round_of_elimination()) << c.name;
    for (int code : {METHOD_HIDDEN_SINGLE, METHOD_INTERSECTION, METHOD_SUBSETS,
                     METHOD_DOUBLE_RESTRICTION, METHOD_X_WING, METHOD_SWORDFISH, METHOD_TURBOT_FISH, METHOD_XY_WING,
                     METHOD_W_WING, METHOD_JELLYFISH, METHOD_X_CHAIN})
      EXPECT_FALSE(simplify(*stuck, code)) << c.name << " code " << code;

    PuzzlePtr p = xy_chain_position(c.far_end);
    const PuzzleBytes before = snapshot(*p);
    EXPECT_TRUE(simplify_x_xy_chain(*p)) << c.name;
    EXPECT_EQ(removed_candidates(before, *p), c.removed) << c.name;
    for (int cell : {0, 4, 40, c.far_end})
      EXPECT_EQ(p->cells[cell].elim_bits, before.cells[cell].elim_bits) << c.name << " chain cell " << cell;
    EXPECT_EQ(first_chain_mark(*p), "") << c.name;
  }
}

using ChainSoundness = TechniqueCorpusTest;

TEST_F(ChainSoundness, LadderLevelsLeaveNoMark) {
  for (int level : {METHOD_TURBOT_FISH, METHOD_X_CHAIN, METHOD_XY_CHAIN}) {
    const SoundnessResult r = check_ladder_level(corpus(), level);
    EXPECT_EQ(r.failure, "") << "solve(" << level << ")";
  }
}

TEST_F(ChainSoundness, EachChainWherePredecessorIsStuck) {
  const Reach kReach[] = {{METHOD_SWORDFISH, METHOD_TURBOT_FISH},
                          {METHOD_JELLYFISH, METHOD_X_CHAIN},
                          {METHOD_X_CHAIN, METHOD_XY_CHAIN}};
  for (const Reach& reach : kReach) {
    const int steps = sound_steps(reach);
    if (reach.code == METHOD_TURBOT_FISH) EXPECT_GT(steps, 0);
  }
}

}  // namespace
}  // namespace kivara::test
