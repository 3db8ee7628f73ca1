// Text forms of the solver's records and the hint of a single.
#include "app/puzzle/solve_step.h"

#include <gtest/gtest.h>

namespace {

TEST(SolveStepTexts, LiteralEliminationConfirmation) {
  // Cell 12 is row 12 / 9 + 1 = 2, column 12 % 9 + 1 = 4, hence r2c4.
  EXPECT_EQ(Literal({12, 5}).toString(), "r2c4=5");
  EXPECT_EQ(Literal({80, 9}).toString(), "r9c9=9");
  const auto why = std::make_shared<const Justification>(Justification{"Naked Pair", {{3, 7}, {12, 7}}, {}, {}, {}});
  // An elimination prints its justification's name in brackets, and a confirmation its own name.
  EXPECT_EQ((Elimination{12, 5, why}).toString(), "erase 5 @ r2c4  [Naked Pair]");
  const Confirmation c{0, 3, "Hidden Single", {{0, 3}}, {18}};
  EXPECT_EQ(c.toString(), "place 3 @ r1c1  [Hidden Single]");
}

// A single without premises copies its literals into pattern and its units into baseUnits and has
// no chain, even when passed an empty premise list; with premises, the chain lists their cells and
// digits in order, and eliminations keep each premise with its justification.
TEST(SolveStepTexts, SingleHintsCarryTheirPremisesAsChain) {
  const Confirmation c{40, 6, "Naked Single", {{40, 6}}, {4, 13, 22}};
  const ArrowHint plain = ArrowHint::single(c);
  ASSERT_TRUE(plain.placement);
  EXPECT_EQ(plain.placement->cell, 40);
  EXPECT_EQ(plain.name, "Naked Single");
  EXPECT_TRUE(plain.eliminations.empty());
  EXPECT_EQ(plain.pattern, c.literals);
  EXPECT_FALSE(plain.chain);
  EXPECT_EQ(plain.baseUnits, c.units);
  EXPECT_TRUE(plain.coverUnits.empty());

  EXPECT_FALSE(ArrowHint::single(c, {}).chain);
  const auto why = std::make_shared<const Justification>(Justification{"Naked Pair", {{3, 7}, {12, 7}}, {}, {}, {}});
  const ArrowHint premised = ArrowHint::single(c, {{41, 6, why}, {3, 2, why}});
  EXPECT_EQ(premised.chain, (std::vector<Literal>{{41, 6}, {3, 2}}));
  ASSERT_EQ(premised.eliminations.size(), 2u) << "the premises with their justifications";
  EXPECT_EQ(premised.eliminations[1].justification, why);
}

}  // namespace
