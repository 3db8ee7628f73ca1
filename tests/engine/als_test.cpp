// Almost locked sets: the twin-cell form keeps the twin itself, and corpus
// soundness for every entry point that reaches the three forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "engine/als.h"
#include "engine/ladder.h"
#include "tests/support/corpus_fixture.h"

namespace kivara::test {
namespace {

constexpr unsigned kFiller = bit(6) | bit(7) | bit(8) | bit(9);

// Twins C = r0c0 and D = r2c4 hold {1,2}. Row 0 has its other 1 and 2 only
// inside D's group, so D's group keeps 1 and 2 for D and row 0: r1c4 loses
// its 1, while D (read word for word also "in D's group, off C's row")
// keeps both digits.
TEST(AlmostLockedSets, TwinCellsSpareTheTwin) {
  const char* layout[9] = {"...1.2...", "....1....", ".........", ".........", ".........",
                           ".........", ".........", ".........", "........."};
  PuzzlePtr p = layout_position(layout, kFiller);
  p->cells[0].elim_bits = bit(1) | bit(2);
  p->cells[22].elim_bits = bit(1) | bit(2);
  const PuzzleBytes before = snapshot(*p);
  EXPECT_TRUE(simplify_almost_locked_sets(*p));
  EXPECT_EQ(removed_candidates(before, *p), "r1c4-1");
  EXPECT_EQ(p->cells[22].elim_bits, bit(1) | bit(2));
  EXPECT_EQ(p->stats[METHOD_ALS_VARIANT_3], 1);
}

// The almost-locked-set forms on boards where every other cell holds all nine
// digits, so the easier levels (singles, subsets, wings, chains) are stuck.
PuzzlePtr all_digits_position(std::initializer_list<std::pair<int, unsigned>> cells) {
  const char* empty[9] = {".........", ".........", ".........", ".........", ".........",
                          ".........", ".........", ".........", "........."};
  PuzzlePtr p = layout_position(empty, kAllCandidates);
  for (const auto& [cell, mask] : cells) p->cells[cell].elim_bits = mask;
  return p;
}

void expect_easier_levels_stuck(Puzzle& p) {
  EXPECT_FALSE(p.one_round_of_elimination());
  for (int code : {METHOD_HIDDEN_SINGLE, METHOD_INTERSECTION, METHOD_SUBSETS,
                   METHOD_DOUBLE_RESTRICTION, METHOD_X_WING, METHOD_SWORDFISH, METHOD_TURBOT_FISH, METHOD_XY_WING,
                   METHOD_W_WING, METHOD_JELLYFISH, METHOD_X_CHAIN, METHOD_XY_CHAIN})
    EXPECT_FALSE(simplify(p, code)) << "code " << code;
}

void expect_only_counter(const Puzzle& p, int counter) {
  for (int f = METHOD_ALS_VARIANT_1; f <= METHOD_ALS_VARIANT_4; ++f)
    EXPECT_EQ(p.stats[f], f == counter ? 1 : 0) << "counter " << f;
}

// C = r0c0 {1,2} and the set r1c1 {2,3}, r1c2 {1,4}, r1c6 {3,4} (three cells,
// four digits) of row 1 share the 2 only where C sees it (r1c1). So either C
// or r1c2 is the 1: the rest of group 0 loses it, C keeps it although it sees
// r1c2.
auto single_cell_als_position() {
  return all_digits_position(
      {{0, bit(1) | bit(2)}, {10, bit(2) | bit(3)}, {11, bit(1) | bit(4)}, {15, bit(3) | bit(4)}});
}

TEST(AlmostLockedSets, SingleCellFormSparesThePattern) {
  expect_easier_levels_stuck(*single_cell_als_position());
  PuzzlePtr p = single_cell_als_position();
  const PuzzleBytes before = snapshot(*p);
  EXPECT_TRUE(simplify_almost_locked_sets(*p));
  EXPECT_EQ(removed_candidates(before, *p), "r0c1-1 r0c2-1 r1c0-1 r2c0-1 r2c1-1 r2c2-1");
  for (int cell : {0, 10, 11, 15}) EXPECT_EQ(p->cells[cell].elim_bits, before.cells[cell].elim_bits) << cell;
  expect_only_counter(*p, METHOD_ALS_VARIANT_1);
}

// C = r0c0 {1,3} and P = r0c1 {2,3} in group 0; r1c2 and r2c2 {1,2,4,6} with
// r5c2 {4,6} are three cells of column 2 holding four digits. Group 0 keeps
// 1, 2 and 3 for these four cells, the 3 of row 0 is C's or P's, and the 4
// and 6 of column 2 stay in the set. C and P keep all their candidates.
auto two_cell_als_position() {
  const unsigned wide = bit(1) | bit(2) | bit(4) | bit(6);
  return all_digits_position(
      {{0, bit(1) | bit(3)}, {1, bit(2) | bit(3)}, {11, wide}, {20, wide}, {47, bit(4) | bit(6)}});
}

TEST(AlmostLockedSets, TwoCellFormSparesThePattern) {
  expect_easier_levels_stuck(*two_cell_als_position());
  PuzzlePtr p = two_cell_als_position();
  const PuzzleBytes before = snapshot(*p);
  EXPECT_TRUE(simplify_almost_locked_sets(*p));
  EXPECT_EQ(removed_candidates(before, *p),
            "r0c2-1 r0c2-2 r0c2-3 r0c2-4 r0c2-6 r0c3-3 r0c4-3 r0c5-3 r0c6-3 r0c7-3 r0c8-3 "
            "r1c0-1 r1c0-2 r1c0-3 r1c1-1 r1c1-2 r1c1-3 r2c0-1 r2c0-2 r2c0-3 r2c1-1 r2c1-2 r2c1-3 "
            "r3c2-4 r3c2-6 r4c2-4 r4c2-6 r6c2-4 r6c2-6 r7c2-4 r7c2-6 r8c2-4 r8c2-6");
  for (int cell : {0, 1, 11, 20, 47}) EXPECT_EQ(p->cells[cell].elim_bits, before.cells[cell].elim_bits) << cell;
  expect_only_counter(*p, METHOD_ALS_VARIANT_2);
}

using AlsSoundness = TechniqueCorpusTest;

TEST_F(AlsSoundness, LadderLevelAndDirectSteps) {
  EXPECT_EQ(check_ladder_level(corpus(), METHOD_ALMOST_LOCKED_SETS).failure, "");
  int by_form[4] = {};
  int steps = 0;
  const SoundnessResult r = check_technique_steps(corpus(), METHOD_XY_CHAIN, [&](Puzzle& p) {
    int before[4];
    for (int f = 0; f < 4; ++f) before[f] = p.stats[METHOD_ALS_VARIANT_1 + f];
    const bool changed = simplify_almost_locked_sets(p);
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
