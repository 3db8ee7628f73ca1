// XY-wings, XYZ-wings and W-wings: hand-made positions with their exact
// eliminations and counters, and corpus soundness.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/ladder.h"
#include "engine/wings.h"
#include "tests/support/corpus_fixture.h"

namespace kivara::test {
namespace {

constexpr unsigned kWingFiller = bit(6) | bit(7) | bit(8) | bit(9);

unsigned digits(std::initializer_list<int> list) {
  unsigned mask = 0;
  for (int d : list) mask |= bit(d);
  return mask;
}

struct CellMask { int cell; unsigned mask; };
struct WingCase {
  const char* name;
  std::vector<CellMask> cells;  // all others hold only the filler
  const char* removed;
  int counter;  // -1: none
};

const WingCase kWingCases[] = {
    {"xy_wing_pivot_in_centre",
     {{40, digits({1, 2})}, {36, digits({1, 3})}, {4, digits({2, 3})}, {0, kWingFiller | bit(3)}},
     "r0c0-3", METHOD_XY_WING_FOUND},
    {"xy_wing_pivot_in_last_cell",
     {{80, digits({1, 2})}, {72, digits({1, 3})}, {8, digits({2, 3})}, {0, kWingFiller | bit(3)}},
     "r0c0-3", METHOD_XY_WING_FOUND},
    // Pivot {1,2,3} in cell 80, wings {1,3} in its group and {2,3} in its row:
    // only group cells seeing the row wing lose the 3.
    {"xyz_wing_pivot_in_last_cell",
     {{80, digits({1, 2, 3})}, {70, digits({1, 3})}, {76, digits({2, 3})}, {78, kWingFiller | bit(3)},
      {60, kWingFiller | bit(3)}},
     "r8c6-3", METHOD_XYZ_WING_FOUND},
};

TEST(Wings, XYAndXYZWing) {
  const char* empty[9] = {".........", ".........", ".........", ".........", ".........",
                          ".........", ".........", ".........", "........."};
  for (const WingCase& c : kWingCases) {
    PuzzlePtr p = layout_position(empty, kWingFiller);
    for (const CellMask& cm : c.cells) p->cells[cm.cell].elim_bits = cm.mask;
    const PuzzleBytes before = snapshot(*p);
    EXPECT_TRUE(simplify_XY_XYZ_wing(*p)) << c.name;
    EXPECT_EQ(removed_candidates(before, *p), c.removed) << c.name;
    EXPECT_EQ(p->stats[c.counter], 1) << c.name;
  }
}

// Q = r0c0 and R = r4c5 hold {1,2}; a strong link on 1 joins cells that see
// one of them each, so one of Q and R is 2.
TEST(Wings, WWingRemovesFromCellsSeeingBothEnds) {
  const char* layout[9] = {"2....2...", ".........", ".........", ".........", "2....2...",
                           ".........", ".........", ".........", "1....1..."};
  PuzzlePtr p = layout_position(layout, kWingFiller);
  p->cells[0].elim_bits = digits({1, 2});
  p->cells[41].elim_bits = digits({1, 2});
  const PuzzleBytes before = snapshot(*p);
  EXPECT_TRUE(simplify_w_wing(*p));
  EXPECT_EQ(removed_candidates(before, *p), "r0c5-2 r4c0-2");
}

// The only link cells on 1 (r0c3, r0c4) both see Q = r0c0: no W-wing.
TEST(Wings, WWingWithBothLinkCellsSeeingOneEndRemovesNothing) {
  const char* layout[9] = {"...11....", ".........", ".........", ".........", "2.......", ".........",
                           ".........", ".........", "........."};
  PuzzlePtr p = layout_position(layout, kWingFiller);
  p->cells[0].elim_bits = digits({1, 2});
  p->cells[41].elim_bits = digits({1, 2});
  p->cells[5].elim_bits |= bit(2);
  EXPECT_FALSE(simplify_w_wing(*p));
}

using WingSoundness = TechniqueCorpusTest;

TEST_F(WingSoundness, LadderLevelsAndDirectSteps) {
  for (int level : {METHOD_XY_WING, METHOD_W_WING}) {
    const SoundnessResult r = check_ladder_level(corpus(), level);
    EXPECT_EQ(r.failure, "") << "solve(" << level << ")";
  }
  for (const Reach& reach : {Reach{METHOD_TURBOT_FISH, METHOD_XY_WING}, Reach{METHOD_XY_WING, METHOD_W_WING}}) {
    sound_steps(reach);
  }
}

}  // namespace
}  // namespace kivara::test
