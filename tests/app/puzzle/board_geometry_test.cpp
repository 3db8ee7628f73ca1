// Board geometry on square, irregular and X boards: units, peers, shared
// houses and house names, checked against their plain definitions over every
// pair of cells.
#include "app/puzzle/board_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "tests/support/test_support.h"

namespace {

using kivara::test::kIrregularGroups;
using kivara::test::square_groups;

std::vector<int> squareMap() {
  const auto g = square_groups();
  return {g.begin(), g.end()};
}
// The irregular group of each cell, copied from the shared test table.
std::vector<int> irregularMap() { return {kIrregularGroups.begin(), kIrregularGroups.end()}; }
// Groups scattered over the board (each group one cell of every row and column).
std::vector<int> scatteredMap() {
  std::vector<int> map(81);
  // For row r and column c the group is (4r + c) mod 9. For example, cell 10 (r=1, c=1) is in
  // group 5. Since 4 and 9 share no factor, each column also passes through all nine groups.
  for (int cell = 0; cell < 81; ++cell) map[cell] = (cell / 9 * 4 + cell % 9) % 9;
  return map;
}

// A group map, a diagonal flag and a name for failure messages.
struct Board {
  const char* name;
  std::vector<int> map;
  bool isX;
};
std::vector<Board> allBoards() {
  // Each of the three maps is used once without diagonals and once with them, giving six boards.
  return {{"square", squareMap(), false},       {"square X", squareMap(), true},
          {"irregular", irregularMap(), false}, {"irregular X", irregularMap(), true},
          {"scattered", scatteredMap(), false}, {"scattered X", scatteredMap(), true}};
}

// Every house of the board, in the order shared houses are listed.
std::vector<HintHouse> everyHouse(bool isX) {
  // Rows, then columns, then boxes, each 0-8, then diagonals 0 and 1. This matches unit numbers
  // 0-28.
  std::vector<HintHouse> houses;
  for (auto type : {HintHouseType::row, HintHouseType::col, HintHouseType::box})
    for (int i = 0; i < 9; ++i) houses.push_back({type, i});
  if (isX) houses.insert(houses.end(), {{HintHouseType::diagonal, 0}, {HintHouseType::diagonal, 1}});
  return houses;
}

// Whether a cell belongs to a house, from the house's own definition.
bool inHouse(const std::vector<int>& map, HintHouse h, int cell) {
  const int r = cell / 9, c = cell % 9;
  switch (h.type) {
    case HintHouseType::row: return r == h.index;
    case HintHouseType::col: return c == h.index;
    case HintHouseType::box: return map[cell] == h.index;
    // Diagonal 0 runs from r1c1 to r9c9 (r == c), and diagonal 1 from r1c9 to r9c1 (r + c == 8).
    // Cell 40, the centre, lies on both.
    case HintHouseType::diagonal: return h.index == 0 ? r == c : r + c == 8;
  }
  // Reached only for a type outside the four cases above.
  return false;
}

TEST(BoardGeometry, UnitsHoldTheirHousesInAscendingOrder) {
  for (const auto& b : allBoards()) {
    const BoardGeometry geo(b.map, b.isX);
    // Nine rows, nine columns and nine groups make 27 units; X boards add the two diagonals for
    // 29.
    ASSERT_EQ(geo.units().size(), b.isX ? 29u : 27u) << b.name;
    EXPECT_EQ(geo.groupMap(), b.map);
    EXPECT_EQ(geo.isX(), b.isX);
    const auto copies = geo.unitCells();
    for (int u = 0; u < static_cast<int>(geo.units().size()); ++u) {
      // houseOfUnit is static, so a unit number maps to a house without any board.
      const HintHouse house = BoardGeometry::houseOfUnit(u);
      EXPECT_EQ(BoardGeometry::kindOfUnit(u), house.type) << u;
      std::vector<int> want;
      // Scanning all 81 cells in index order makes want ascending, so each unit's cell list must
      // be ascending too.
      for (int cell = 0; cell < 81; ++cell)
        if (inHouse(b.map, house, cell)) want.push_back(cell);
      EXPECT_EQ(geo.units()[u].cells, want) << b.name << " unit " << u;
      EXPECT_EQ(geo.cellsOf(house), want) << b.name << " unit " << u;
      EXPECT_EQ(copies[u], want);
      // unitsOf is the reverse index: every cell of unit u must list u among its units.
      for (int cell : want) {
        const auto& mine = geo.unitsOf(cell);
        EXPECT_TRUE(std::find(mine.begin(), mine.end(), u) != mine.end());
      }
    }
  }
}

TEST(BoardGeometry, UnitNumbersMapToHouses) {
  struct Case {
    int unit;
    HintHouseType type;
    int index;
  };
  // The first and last unit of each block of nine, plus the two diagonals at 27 and 28.
  const Case cases[] = {{0, HintHouseType::row, 0},       {8, HintHouseType::row, 8},      {9, HintHouseType::col, 0},
                        {17, HintHouseType::col, 8},      {18, HintHouseType::box, 0},     {26, HintHouseType::box, 8},
                        {27, HintHouseType::diagonal, 0}, {28, HintHouseType::diagonal, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(BoardGeometry::houseOfUnit(c.unit), (HintHouse{c.type, c.index})) << c.unit;
    EXPECT_EQ(BoardGeometry::kindOfUnit(c.unit), c.type) << c.unit;
  }
}

TEST(BoardGeometry, PeersAndSharedHousesMatchTheirDefinition) {
  for (const auto& b : allBoards()) {
    const BoardGeometry geo(b.map, b.isX);
    const auto houses = everyHouse(b.isX);
    // Every ordered pair is checked, a == c included, on all six boards.
    for (int a = 0; a < 81; ++a) {
      std::vector<int> peers = geo.peers()[a];
      // A cell is never its own peer.
      EXPECT_EQ(std::count(peers.begin(), peers.end(), a), 0);
      for (int c = 0; c < 81; ++c) {
        std::vector<HintHouse> shared;
        for (const auto& h : houses)
          if (inHouse(b.map, h, a) && inHouse(b.map, h, c)) shared.push_back(h);
        EXPECT_EQ(geo.sharedHouses(a, c), shared) << b.name << " " << a << "," << c;
        const bool peer = a != c && !shared.empty();
        EXPECT_EQ(geo.sees(a, c), peer) << b.name << " " << a << "," << c;
        // A count of exactly 1 means a cell sharing both a row and a box with a appears once in
        // a's peer list, not once per house.
        EXPECT_EQ(std::count(peers.begin(), peers.end(), c), peer ? 1 : 0) << b.name << " " << a << "," << c;
      }
    }
  }
}

TEST(BoardGeometry, PeerListsFollowTheUnitWalk) {
  const BoardGeometry square(squareMap(), false);
  // Row mates 1-8, column mates 9-72, then the four box mates not yet listed. 8 + 8 + 4 = 20 for
  // every cell on a square board.
  EXPECT_EQ(square.peers()[0],
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 18, 27, 36, 45, 54, 63, 72, 10, 11, 19, 20}));
  for (int cell = 0; cell < 81; ++cell) EXPECT_EQ(square.peers()[cell].size(), 20u) << cell;

  const BoardGeometry squareX(squareMap(), true);
  // The centre cell adds 16 diagonal cells, less the 4 already in its box (30, 32, 48, 50): 20 +
  // 12 = 32. Cell 0 adds 8 less box mates 10 and 20: 26.
  EXPECT_EQ(squareX.peers()[40].size(), 32u);
  EXPECT_EQ(squareX.peers()[0].size(), 26u);
  // Cell 0 on an X board: row, column, rest of box, then the diagonal cells not yet seen.
  const std::vector<int> tail(squareX.peers()[0].end() - 6, squareX.peers()[0].end());
  EXPECT_EQ(tail, (std::vector<int>{30, 40, 50, 60, 70, 80}));
  EXPECT_FALSE(square.sees(0, 80));
  EXPECT_TRUE(squareX.sees(0, 80));
  // sees is false for a cell paired with itself, even though it shares every one of its houses.
  EXPECT_FALSE(squareX.sees(0, 0));

  // Irregular: the group mates come after the row and column mates, by cell index.
  const BoardGeometry irregular(irregularMap(), false);
  // Row 1 mates, then column 1 mates, then group mates that are in neither, in index order.
  std::vector<int> want;
  for (int c = 1; c < 9; ++c) want.push_back(c);
  for (int r = 1; r < 9; ++r) want.push_back(r * 9);
  for (int cell = 0; cell < 81; ++cell)
    if (kIrregularGroups[cell] == kIrregularGroups[0] && cell / 9 != 0 && cell % 9 != 0) want.push_back(cell);
  EXPECT_EQ(irregular.peers()[0], want);
}

TEST(BoardGeometry, SharedHousesOfSeveralCells) {
  const BoardGeometry square(squareMap(), false);
  const BoardGeometry squareX(squareMap(), true);
  using H = HintHouse;
  const auto row = HintHouseType::row, col = HintHouseType::col, box = HintHouseType::box,
             diag = HintHouseType::diagonal;
  // r1c1 and r2c2 share only box 1 without diagonals; on an X board they would also share diagonal
  // 0.
  EXPECT_EQ(square.sharedHouses(0, 10), (std::vector<H>{{box, 0}}));
  // A cell paired with itself gives all of its houses. Cell 0 lies only on the main diagonal.
  EXPECT_EQ(squareX.sharedHouses(0, 0), (std::vector<H>{{row, 0}, {col, 0}, {box, 0}, {diag, 0}}));
  EXPECT_EQ(squareX.sharedHouses(40, 40), (std::vector<H>{{row, 4}, {col, 4}, {box, 4}, {diag, 0}, {diag, 1}}));
  EXPECT_TRUE(squareX.sharedHousesOfAll({}).empty());
  EXPECT_EQ(squareX.sharedHousesOfAll({40}), squareX.sharedHouses(40, 40));
  // r1c1, r2c2 and r3c3 share box 1 and, on the X board, the main diagonal.
  EXPECT_EQ(squareX.sharedHousesOfAll({0, 10, 20}), (std::vector<H>{{box, 0}, {diag, 0}}));
  EXPECT_EQ(square.sharedHousesOfAll({0, 10, 20}), (std::vector<H>{{box, 0}}));
  EXPECT_EQ(square.sharedHousesOfAll({3, 4, 5}), (std::vector<H>{{row, 0}, {box, 1}}));
  EXPECT_EQ(square.sharedHousesOfAll({0, 1, 11}), (std::vector<H>{{box, 0}}));
  // Cell 80 shares no house with cells 0 and 1, so the intersection is empty.
  EXPECT_TRUE(square.sharedHousesOfAll({0, 1, 80}).empty());

  // Against the definition: every triple along a unit shares at least that unit.
  for (const auto& b : allBoards()) {
    const BoardGeometry geo(b.map, b.isX);
    for (const auto& h : everyHouse(b.isX)) {
      const auto cells = geo.cellsOf(h);
      // Positions 1, 4 and 7 give three distinct cells spread along any house. For a row or column
      // they fall in three different boxes.
      const std::vector<int> trio{cells[1], cells[4], cells[7]};
      std::vector<H> want;
      for (const auto& other : everyHouse(b.isX))
        if (std::all_of(trio.begin(), trio.end(), [&](int c) { return inHouse(b.map, other, c); }))
          want.push_back(other);
      EXPECT_EQ(geo.sharedHousesOfAll(trio), want) << b.name;
    }
  }
}

TEST(BoardGeometry, HouseNames) {
  struct Case {
    HintHouse house;
    SudokuMapType map;
    const char* want;
  };
  const Case cases[] = {
      {{HintHouseType::row, 0}, SudokuMapType::square, "row 1"},
      {{HintHouseType::row, 2}, SudokuMapType::irregular, "row 3"},
      {{HintHouseType::col, 8}, SudokuMapType::square, "column 9"},
      {{HintHouseType::box, 4}, SudokuMapType::square, "this box"},
      {{HintHouseType::box, 4}, SudokuMapType::irregular, "this group"},
      {{HintHouseType::diagonal, 0}, SudokuMapType::square, "the main diagonal"},
      {{HintHouseType::diagonal, 1}, SudokuMapType::irregular, "the anti-diagonal"},
  };
  for (const auto& c : cases) EXPECT_EQ(BoardGeometry::houseName(c.house, c.map), QString::fromUtf8(c.want));
}

TEST(BoardGeometry, HouseValuesCompareAndHashByBothFields) {
  EXPECT_EQ((HintHouse{HintHouseType::col, 3}), (HintHouse{HintHouseType::col, 3}));
  EXPECT_NE((HintHouse{HintHouseType::col, 3}), (HintHouse{HintHouseType::row, 3}));
  // The hash is 16 times the type's position plus the index: box is position 2, so 37. Diagonal
  // index 1 gives 3 × 16 + 1 = 49.
  EXPECT_EQ((HintHouse{HintHouseType::box, 5}).hash(), 2 * 16 + 5);
  EXPECT_EQ((HintHouse{HintHouseType::diagonal, 1}).hash(), 49);
}

}  // namespace
