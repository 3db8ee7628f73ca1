// Region colours chosen from a group map: the boxes, the fixture map, and a
// region whose neighbours already hold all four colours.
#include "app/import/color_map_from_group_map.h"

#include <gtest/gtest.h>

#include "tests/app/support/app_fixtures.h"

using namespace kivara::test;

namespace {

std::vector<int> regionsOf(const char* digits) {
  std::vector<int> regions;
  for (const char* p = digits; *p; ++p) regions.push_back(*p - '0');
  return regions;
}

// Regions 0-7 take colours 0, 0, 1, 1, 2, 2, 1, 3 in order, and region 8
// touches regions of all four colours.
const char* const kRegionEightSeesAllColours =
    "227700000227744400227773333222888333122885333111855533111555555115555555166665555";

TEST(ColorMapFromGroupMap, BoxesAlternateTheFirstTwoColours) {
  EXPECT_EQ(colorMapFromGroupMap(toVector(square_groups())), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(ColorMapFromGroupMap, SideNeighboursDifferOnTheFixtureMap) {
  const std::vector<int> regions = toVector(kIrregularGroups);
  const std::vector<int> colors = colorMapFromGroupMap(regions);
  ASSERT_EQ(colors.size(), 9u);
  for (int cell = 0; cell < 81; ++cell) {
    if (cell % 9 < 8 && regions[cell] != regions[cell + 1])
      EXPECT_NE(colors[regions[cell]], colors[regions[cell + 1]]) << cell;
    if (cell / 9 < 8 && regions[cell] != regions[cell + 9])
      EXPECT_NE(colors[regions[cell]], colors[regions[cell + 9]]) << cell;
  }
}

TEST(ColorMapFromGroupMap, ARegionWithAllFourColoursAroundItTakesColourZero) {
  EXPECT_EQ(colorMapFromGroupMap(regionsOf(kRegionEightSeesAllColours)),
            (std::vector<int>{0, 0, 1, 1, 2, 2, 1, 3, 0}));
}

TEST(ColorMapFromGroupMap, ShortListsAndStrayRegionNumbersAreIgnored) {
  EXPECT_EQ(colorMapFromGroupMap({}), std::vector<int>(9, 0));
  std::vector<int> regions = toVector(square_groups());
  regions[40] = 12;
  regions[41] = -1;
  EXPECT_EQ(colorMapFromGroupMap(regions), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

}  // namespace
