// The hint values: candidate and house equality and hashes, the houses of a
// technique without repeats, and when an explanation offers its step player.
#include "app/puzzle/hint_model.h"

#include <unordered_set>

#include <gtest/gtest.h>

namespace {

// Checks the hint value types: HintCandidate and HintHouse compare by value and hash as cell * 16
// + digit, HintTechnique::allHouses merges its two house lists, Hint holds either a mistake or a
// shared technique, and HintExplanation counts as absent with no steps and offers the step player
// only from two steps on.
TEST(HintValues, CandidatesAndHousesCompareByValue) {
  EXPECT_EQ((HintCandidate{40, 5}), (HintCandidate{40, 5}));
  EXPECT_NE((HintCandidate{40, 5}), (HintCandidate{40, 6}));
  // 40 * 16 + 5 = 645; digits up to 9 fit below 16, so different pairs never collide.
  EXPECT_EQ((HintCandidate{40, 5}).hash(), 40 * 16 + 5);
  // std::hash is expected to give the same value as hash(): 80 * 16 + 9 = 1289.
  EXPECT_EQ(std::hash<HintCandidate>{}({80, 9}), 80u * 16 + 9);
  EXPECT_EQ((HintHouse{HintHouseType::box, 4}), (HintHouse{HintHouseType::box, 4}));
  EXPECT_NE((HintHouse{HintHouseType::box, 4}), (HintHouse{HintHouseType::row, 4}));
  // The repeated {3, 1} collapses; {1, 3} stays distinct because it hashes to 19, not 49.
  const std::unordered_set<HintCandidate> set{{3, 1}, {3, 1}, {1, 3}};
  EXPECT_EQ(set.size(), 2u);
}

TEST(HintValues, AllHousesListsEachHouseOnceWhereFirstSeen) {
  HintTechnique technique;
  technique.houses = {{HintHouseType::row, 2}, {HintHouseType::box, 0}};
  // The secondary list repeats row 2 from the primary list and column 1 within itself.
  technique.secondaryHouses = {{HintHouseType::col, 1}, {HintHouseType::row, 2}, {HintHouseType::col, 1}};
  const std::vector<HintHouse> want{{HintHouseType::row, 2}, {HintHouseType::box, 0}, {HintHouseType::col, 1}};
  // Primary houses come first, then secondary houses not yet seen, each house once at its first
  // position.
  EXPECT_EQ(technique.allHouses(), want);
}

TEST(HintValues, AHintHoldsExactlyOneOfMistakeAndTechnique) {
  // The mistake is cell 12 with digit 0.
  const HintRef mistake = Hint::ofMistake({12, 0});
  ASSERT_TRUE(mistake->mistake().has_value());
  EXPECT_EQ(mistake->mistake()->cell, 12);
  EXPECT_EQ(mistake->technique(), nullptr);

  auto technique = std::make_shared<HintTechnique>();
  technique->atom = 31;
  technique->placement = HintCandidate{20, 5};
  const HintRef step = Hint::ofTechnique(technique);
  EXPECT_FALSE(step->mistake().has_value());
  // Pointer identity: the hint keeps the same HintTechnique object it was given.
  EXPECT_EQ(step->technique().get(), technique.get()) << "shared, not copied";
}

TEST(HintValues, ShowMeNeedsTwoStepsAndNoStepsIsAbsent) {
  HintExplanation explanation;
  EXPECT_TRUE(explanation.isAbsent());
  EXPECT_FALSE(explanation.needsShowMe());
  // The step fields run text, beat, highlights, then the conclusion flag, which defaults here.
  explanation.steps.push_back(std::make_shared<ExplanationStep>(ExplanationStep{"blue: r1c1 is 5", 0, {{0, 5}}}));
  EXPECT_FALSE(explanation.isAbsent());
  EXPECT_FALSE(explanation.needsShowMe());
  // A second step, this one a conclusion, turns on the step player.
  explanation.steps.push_back(std::make_shared<ExplanationStep>(ExplanationStep{"so 5 goes", 1, {}, true}));
  EXPECT_TRUE(explanation.needsShowMe());
}

}  // namespace
