// Fish techniques: hand-made positions with their exact eliminations, and the
// soundness of every entry point over a corpus of unique puzzles.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/fish.h"
#include "engine/ladder.h"
#include "tests/support/corpus_fixture.h"

namespace kivara::test {
namespace {

constexpr unsigned kFishFiller = bit(8) | bit(9);

struct FishCase {
  const char* name;
  int code;
  const char* layout[9];
  const char* removed;  // empty: the step finds nothing
};

const FishCase kFishCases[] = {
    // Rows 1 and 4 hold the 1s only in columns 2 and 6; found first in its
    // complementary form (columns 0 and 8 inside rows 0 and 6).
    {"x_wing", METHOD_X_WING,
     {"1.1......", "..1...1..", ".........", ".........", "..1...1..", ".........", "1.....1.1", ".........",
      "........."},
     "r0c2-1 r6c6-1"},
    {"swordfish", METHOD_SWORDFISH,
     {"11.......", ".1..1....", ".........", "..1.1....", "....1..1.", ".........", ".....1.1.", ".1.....1.",
      "........."},
     "r0c1-1 r3c4-1 r6c7-1"},
    // Size 3 is also the largest size of code 15 here (six open rows): rows only.
    {"larger_fish_rows_only_at_half", METHOD_LARGER_FISH,
     {"11.......", ".1..1....", ".........", "..1.1....", "....1..1.", ".........", ".....1.1.", ".1.....1.",
      "........."},
     "r0c1-1 r3c4-1 r6c7-1"},
    {"jellyfish_rows", METHOD_JELLYFISH,
     {"1.1......", "11.......", "..1.1....", "..11.....", "....1.1..", "....11...", "1.....1..", "......11.",
      ".1......1"},
     "r1c0-1 r3c2-1 r5c4-1 r7c6-1"},
    // The same jellyfish with columns as the base: code 9 does not look there,
    // so r6c7 keeps its 1; only a row jellyfish (rows 1, 3, 5, 8) is found.
    {"jellyfish_columns_not_searched", METHOD_JELLYFISH,
     {"11....1..", ".1......1", "1.11.....", "...1.....", "..1.11...", ".....1...", "....1.11.", ".......1.",
      "........1"},
     "r0c1-1 r2c3-1 r4c5-1"},
    // Three base rows covered by column 7 and groups 0 and 1.
    {"franken_rows_by_column_and_groups", METHOD_FRANKEN_FISH,
     {".1..1....", "..1....1.", "1....1...", ".........", "........1", ".......1.", ".........", ".......1.",
      "........1"},
     "r5c7-1 r7c7-1"},
    {"placeholder_finds_nothing", METHOD_FISH_PLACEHOLDER,
     {"1.1......", "..1...1..", ".........", ".........", "..1...1..", ".........", "1.....1.1", ".........",
      "........."},
     ""},
};

TEST(Fish, HandMadePositions) {
  for (const FishCase& c : kFishCases) {
    PuzzlePtr p = layout_position(c.layout, kFishFiller);
    const PuzzleBytes before = snapshot(*p);
    const bool changed = simplify_once_fish_methods(*p, c.code);
    EXPECT_EQ(changed, c.removed[0] != '\0') << c.name;
    EXPECT_EQ(removed_candidates(before, *p), c.removed) << c.name;
  }
}

// Rows 0, 3 and 6 hold their 1s in columns 1, 4 and 7 but for the fin r0c0.
// Every row and column holding a 1 holds it at least twice (as many rows as
// columns), so the fin's row and column stay open once it is set aside. The
// swordfish would clear column 1 below the base rows; with the fin only the
// cell that also shares its group, r1c1, loses the 1, and r8c1 keeps it.
// Without the fin's help no X-wing or swordfish is there.
TEST(Fish, FinnedSwordfishRemovesOnlyInTheFinsGroup) {
  const char* layout[9] = {"11..1....", "11......1", ".........", ".1.....1.", ".........",
                           ".........", "....1..1.", ".........", ".1......1"};
  for (int code : {METHOD_X_WING, METHOD_SWORDFISH})
    EXPECT_FALSE(simplify_once_fish_methods(*layout_position(layout, kFishFiller), code)) << "code " << code;
  PuzzlePtr p = layout_position(layout, kFishFiller);
  const PuzzleBytes before = snapshot(*p);
  EXPECT_TRUE(simplify_fins_rows_cols(*p, METHOD_FINNED_FISH));
  EXPECT_EQ(removed_candidates(before, *p), "r1c1-1");
  EXPECT_EQ(p->cells[0].elim_bits, before.cells[0].elim_bits);
  EXPECT_EQ(p->stats[METHOD_FINNED_FISH_SECOND_FIN], 0);
}

// Positions with no completion, as contradictory clues leave them when the
// regions are the lines themselves: no fish is looked for in a digit that
// some line holds nowhere, and a fin alone in its line forms no fish. The
// search ends without a step instead of stopping the program.
TEST(Fish, PositionsWithoutCompletionFindNoFish) {
  // Row 0 holds no 1: eight rows and nine columns stay open for it.
  const char* no_one_in_row_0[9] = {".........", "1.1......", ".1..1....", "..1...1..", "...1...1.",
                                    "....1...1", "1....1...", ".1....1..", "...1.1..."};
  for (int code : {METHOD_X_WING, METHOD_SWORDFISH, METHOD_JELLYFISH, METHOD_LARGER_FISH, METHOD_FRANKEN_FISH}) {
    PuzzlePtr p = layout_position(no_one_in_row_0, kFishFiller);
    const PuzzleBytes before = snapshot(*p);
    EXPECT_FALSE(simplify_once_fish_methods(*p, code)) << "code " << code;
    EXPECT_EQ(removed_candidates(before, *p), "") << "code " << code;
  }
  // The 1 of r0c0 is the only one in row 0, and its group holds two more:
  // the first fin tried, r0c0, forms no fish, so its group keeps every
  // candidate (a fin elsewhere may still take a step).
  const char* lone_fin[9] = {"1........", ".1...1...", "..1.1....", ".....1.1.", "....1...1",
                             "...1...1.", ".........", ".........", "........."};
  for (int code : {METHOD_FINNED_FISH, METHOD_FINNED_FISH_SECOND_FIN}) {
    PuzzlePtr p = layout_position(lone_fin, kFishFiller);
    const PuzzleBytes before = snapshot(*p);
    simplify_fins_rows_cols(*p, code);
    for (int i = 0; i < 81; ++i)
      if (p->cells[i].group == 0) EXPECT_EQ(p->cells[i].elim_bits, before.cells[i].elim_bits) << "cell " << i;
  }
}

// Corpus soundness: every entry point that reaches the fish, and each fish
// called directly where its predecessor is stuck (15 has no ladder start:
// it is called where the wings are exhausted).
using FishSoundness = TechniqueCorpusTest;

TEST_F(FishSoundness, LadderLevels) {
  for (int level : {METHOD_X_WING, METHOD_SWORDFISH, METHOD_JELLYFISH, METHOD_FRANKEN_FISH, METHOD_FINNED_FISH,
                    METHOD_FINNED_FISH_SECOND_FIN, METHOD_FISH_PLACEHOLDER}) {
    const SoundnessResult r = check_ladder_level(corpus(), level);
    EXPECT_EQ(r.failure, "") << "solve(" << level << ")";
  }
}

TEST_F(FishSoundness, EachFishWherePredecessorIsStuck) {
  const Reach kReach[] = {{METHOD_DOUBLE_RESTRICTION, METHOD_X_WING}, {METHOD_X_WING, METHOD_SWORDFISH},
                          {METHOD_W_WING, METHOD_JELLYFISH},          {METHOD_XY_WING, METHOD_LARGER_FISH},
                          {METHOD_ALMOST_LOCKED_SETS, METHOD_FRANKEN_FISH},
                          {METHOD_FRANKEN_FISH, METHOD_FINNED_FISH},  {METHOD_FRANKEN_FISH, METHOD_FINNED_FISH_SECOND_FIN},
                          {METHOD_ALMOST_LOCKED_SETS, METHOD_FISH_PLACEHOLDER}};
  for (const Reach& reach : kReach) {
    const int steps = sound_steps(reach);
    if (reach.code == METHOD_FRANKEN_FISH || reach.code == METHOD_FINNED_FISH)
      EXPECT_GT(steps, 0) << "code " << reach.code;
    if (reach.code == METHOD_FISH_PLACEHOLDER) EXPECT_EQ(steps, 0);
  }
}

}  // namespace
}  // namespace kivara::test
