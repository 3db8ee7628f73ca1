// Cell forcing net: every candidate it removes leads, when placed, to a cell
// without candidates; several findings of one sweep are applied together.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/forcing_net.h"
#include "engine/ladder.h"
#include "tests/support/corpus_fixture.h"

namespace kivara::test {
namespace {

using ForcingNet = TechniqueCorpusTest;

bool placing_empties_a_cell(const Puzzle& position, int cell, int digit) {
  Puzzle trial = position;
  trial.cells[cell].elim_bits = bit(digit);
  while (trial.one_round_of_elimination()) {
  }
  for (const PUZZLE_CELL& c : trial.cells)
    if ((c.elim_bits & kAllCandidates) == 0) return true;
  return false;
}

// r0c0 {1,5,6} with r0c4 {1,2}, r4c4 {2,3} and r4c0 {1,3}; every other cell
// holds all nine digits. Placing the 1 in r0c0 forces r0c4 to 2 and r4c0 to
// 3, which leave r4c4 empty; no other placement runs into an empty cell.
TEST(ForcingNetPosition, CandidateLeadingToAnEmptyCellIsRemoved) {
  const char* empty[9] = {".........", ".........", ".........", ".........", ".........",
                          ".........", ".........", ".........", "........."};
  PuzzlePtr p = layout_position(empty, kAllCandidates);
  p->cells[0].elim_bits = bit(1) | bit(5) | bit(6);
  p->cells[4].elim_bits = bit(1) | bit(2);
  p->cells[40].elim_bits = bit(2) | bit(3);
  p->cells[36].elim_bits = bit(1) | bit(3);
  EXPECT_TRUE(placing_empties_a_cell(*p, 0, 1));
  EXPECT_FALSE(placing_empties_a_cell(*p, 0, 5));
  const PuzzleBytes before = snapshot(*p);
  EXPECT_TRUE(simplify_cell_forcing_net(*p));
  EXPECT_EQ(removed_candidates(before, *p), "r0c0-1");
}

// Where the Franken fish is stuck: each removed candidate is refuted by
// elimination alone (from the state left by the earlier findings), and the
// untouched cells are unchanged.
TEST_F(ForcingNet, RemovesOnlyRefutedCandidates) {
  int steps = 0, multi_cell_steps = 0;
  const SoundnessResult r = check_technique_steps(corpus(), METHOD_FRANKEN_FISH, [&](Puzzle& p) {
    const PuzzleBytes before = snapshot(p);
    const bool changed = simplify_cell_forcing_net(p);
    Puzzle progress = p;
    std::memcpy(progress.cells, before.cells, sizeof(progress.cells));
    int reduced_cells = 0;
    for (int i = 0; i < 81; ++i) {
      const unsigned lost = before.cells[i].elim_bits & ~p.cells[i].elim_bits;
      if (lost == 0) continue;
      ++reduced_cells;
      for (int d = 1; d <= 9; ++d)
        if (lost & bit(d)) EXPECT_TRUE(placing_empties_a_cell(progress, i, d)) << "cell " << i << " digit " << d;
      progress.cells[i].elim_bits = p.cells[i].elim_bits;
    }
    EXPECT_EQ(changed, reduced_cells > 0);
    steps += changed;
    multi_cell_steps += reduced_cells > 1;
    return changed;
  });
  EXPECT_EQ(r.failure, "");
  std::printf("code 26 after level 17: %d steps, %d of them reducing several cells, over %d puzzles\n", steps,
              multi_cell_steps, r.puzzles);
  EXPECT_GT(steps, 0);
  EXPECT_GT(multi_cell_steps, 0);
}

TEST_F(ForcingNet, LadderLevelsAreSound) {
  for (int level : {METHOD_CELL_FORCING_NET, METHOD_BRUTE_FORCE})
    EXPECT_EQ(check_ladder_level(corpus(), level).failure, "") << "solve(" << level << ")";
}

}  // namespace
}  // namespace kivara::test
