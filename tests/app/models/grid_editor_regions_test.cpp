// The grid editor's region rules: partner cells and regions under each
// symmetry, painting and erasing with a partner, the colours regions are
// drawn in (the user's choices, partners following, first free colour), the
// colours a region may not take, and the order of the map checks.
#include "app/models/grid_editor_regions.h"

#include <gtest/gtest.h>

#include "app/import/color_map_from_group_map.h"
#include "app/import/parsed_puzzle.h"
#include "tests/app/support/app_fixtures.h"

namespace {

using namespace kivara::test;

std::vector<int> unassigned() { return std::vector<int>(81, kNoRegion); }

struct PartnerCase {
  _Sym sym;
  int cell;
  std::optional<int> partner;
};
const PartnerCase kPartners[] = {
    {_Sym::none, 0, std::nullopt}, {_Sym::none, 40, std::nullopt}, {_Sym::rot180, 0, 80},  {_Sym::rot180, 40, 40},
    {_Sym::rot180, 12, 68},        {_Sym::mirrorH, 0, 8},          {_Sym::mirrorH, 22, 22}, {_Sym::mirrorH, 30, 32},
    {_Sym::mirrorV, 0, 72},        {_Sym::mirrorV, 40, 40},        {_Sym::mirrorV, 38, 38}, {_Sym::mirrorV, 11, 65},
};

TEST(GridEditorRegions, PartnerCellsAndRegions) {
  for (const PartnerCase& c : kPartners)
    EXPECT_EQ(_partnerCell(c.cell, c.sym), c.partner) << static_cast<int>(c.sym) << " " << c.cell;
  // Every symmetry pairs cells both ways; the self-partnered cells are the
  // centre, column 4 and row 4.
  for (const _Sym sym : {_Sym::rot180, _Sym::mirrorH, _Sym::mirrorV}) {
    int own = 0;
    for (int cell = 0; cell < 81; ++cell) {
      const int partner = *_partnerCell(cell, sym);
      EXPECT_EQ(*_partnerCell(partner, sym), cell);
      own += partner == cell;
    }
    EXPECT_EQ(own, sym == _Sym::rot180 ? 1 : 9);
  }
  const int kGroupPartners[] = {1, 0, 3, 2, 5, 4, 7, 6, 8};
  for (int g = 0; g < 9; ++g) EXPECT_EQ(_partnerGroup(g), kGroupPartners[g]);
  EXPECT_EQ(regionName(0), "1");
  EXPECT_EQ(regionName(7), "8");
  EXPECT_EQ(regionName(8), QString(QChar(0x2316)));
  EXPECT_EQ(localizedLabel(_Sym::rot180), QString::fromUtf8("Rotate 180°"));
  EXPECT_EQ(localizedLabel(_Sym::mirrorH), QString::fromUtf8("Mirror ⇆"));
  EXPECT_EQ(localizedLabel(_Sym::mirrorV), QString::fromUtf8("Mirror ⇅"));
}

TEST(GridEditorRegions, PaintingWithAPartner) {
  const QString centreLine = QString::fromUtf8("Centre-line cells belong to the ⌖ centre region.");
  std::vector<int> map = unassigned();
  EXPECT_EQ(paintRegionCell(map, 0, 3, _Sym::rot180), std::nullopt);
  EXPECT_EQ(map[0], 3);
  EXPECT_EQ(map[80], 2);
  EXPECT_EQ(paintRegionCell(map, 40, 3, _Sym::rot180), centreLine);
  EXPECT_EQ(map[40], kNoRegion);
  EXPECT_EQ(paintRegionCell(map, 40, kCentreRegion, _Sym::rot180), std::nullopt);
  EXPECT_EQ(map[40], kCentreRegion);
  EXPECT_EQ(paintRegionCell(map, 1, kCentreRegion, _Sym::rot180), std::nullopt);
  EXPECT_EQ(map[79], kCentreRegion);
  // Axis cells of the mirrors take only the centre region.
  EXPECT_EQ(paintRegionCell(map, 4, 0, _Sym::mirrorH), centreLine);
  EXPECT_EQ(paintRegionCell(map, 36, 0, _Sym::mirrorV), centreLine);
  EXPECT_EQ(paintRegionCell(map, 36, 0, _Sym::mirrorH), std::nullopt);
  EXPECT_EQ(map[44], 1);
  // Without symmetry only the cell changes; a painted partner is overwritten.
  EXPECT_EQ(paintRegionCell(map, 80, 6, _Sym::none), std::nullopt);
  EXPECT_EQ(map[80], 6);
  EXPECT_EQ(map[0], 3);
  EXPECT_EQ(paintRegionCell(map, 0, 4, _Sym::rot180), std::nullopt);
  EXPECT_EQ(map[80], 5);

  eraseRegionCell(map, 0, _Sym::none);
  EXPECT_EQ(map[0], kNoRegion);
  EXPECT_EQ(map[80], 5);
  eraseRegionCell(map, 36, _Sym::mirrorH);
  EXPECT_EQ(map[36], kNoRegion);
  EXPECT_EQ(map[44], kNoRegion);
  eraseRegionCell(map, 40, _Sym::rot180);
  EXPECT_EQ(map[40], kNoRegion);
}

TEST(GridEditorRegions, ColoursFollowChoicesPartnersAndNeighbours) {
  const std::vector<int> boxes = boxGroupMap();
  // Without choices: the first free colour in region order, as for imports.
  EXPECT_EQ(_computeColors(boxes, {}, _Sym::none), colorMapFromGroupMap(boxes));

  // The centre box touches boxes 1, 3, 5 and 7: with all four colours
  // taken around it, it gets colour 0.
  EXPECT_EQ(_computeColors(boxes, {{1, 0}, {3, 1}, {5, 2}, {7, 3}}, _Sym::none)[4], 0);

  // A choice stands even where a neighbour chose the same colour; the
  // colour is then among the region's forbidden ones.
  const std::vector<int> same = _computeColors(boxes, {{0, 2}, {1, 2}}, _Sym::none);
  EXPECT_EQ(same[0], 2);
  EXPECT_EQ(same[1], 2);
  EXPECT_EQ(_forbiddenColorsFor(0, boxes, same), (std::set<int>{2, same[3]}));

  // Under a symmetry the partner region follows unless it chose itself or
  // touches the colour. Boxes 6 and 7 touch; boxes 2 and 3 do not.
  EXPECT_EQ(_computeColors(boxes, {{2, 3}}, _Sym::rot180)[3], 3);
  EXPECT_EQ(_computeColors(boxes, {{2, 3}}, _Sym::none)[3], 1);
  EXPECT_EQ(_computeColors(boxes, {{2, 3}, {3, 2}}, _Sym::rot180)[3], 2);
  EXPECT_NE(_computeColors(boxes, {{6, 3}}, _Sym::rot180)[7], 3);
  // A colour given in the pass counts for the later regions: box 2 follows
  // box 3's colour, and then keeps box 5 (which it touches) from following
  // box 4's same colour.
  const std::vector<int> chain = _computeColors(boxes, {{3, 2}, {4, 2}}, _Sym::rot180);
  EXPECT_EQ(chain[2], 2);
  EXPECT_EQ(chain[5], 0);

  // Unassigned cells touch nothing.
  std::vector<int> partial = unassigned();
  partial[0] = 0;
  partial[2] = 1;
  EXPECT_EQ(_computeColors(partial, {}, _Sym::none), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(_forbiddenColorsFor(0, partial, std::vector<int>(9, 0)).empty());
}

TEST(GridEditorRegions, MapChecksInTheirOrder) {
  const std::vector<int> boxes = boxGroupMap();
  EXPECT_EQ(_validateRegions(boxes), std::nullopt);
  EXPECT_EQ(_validateRegions(toVector(kIrregularGroups)), std::nullopt);

  std::vector<int> map = unassigned();
  EXPECT_EQ(_validateRegions(map), QString::fromUtf8("Every cell needs a region — 0 of 81 assigned."));
  map = boxes;
  map[80] = kNoRegion;
  EXPECT_EQ(_validateRegions(map), QString::fromUtf8("Every cell needs a region — 80 of 81 assigned."));

  // Regions 2 and 5 both of the wrong size: the first is named, counted from 1.
  map = boxes;
  map[6] = 5;
  EXPECT_EQ(_validateRegions(map), "Region 3 has 8 cells (needs 9).");
  map = boxes;
  map[80] = 0;
  EXPECT_EQ(_validateRegions(map), "Region 1 has 10 cells (needs 9).");

  // Nine cells each, but region 0 holds a cell of box 1's top row.
  map = boxes;
  map[20] = 1;
  map[5] = 0;
  EXPECT_EQ(_validateRegions(map), "Region 1 is not one connected shape.");
  // Region 8 (here box 8) is reported as region 9: it trades its corner
  // cell r9c7 for box 7's far corner r7c4, which box 7 does not miss.
  map = boxes;
  map[78] = 7;
  map[57] = 8;
  EXPECT_EQ(_validateRegions(map), "Region 9 is not one connected shape.");
  EXPECT_FALSE(_isConnected(unassigned(), 0));
}

}  // namespace
