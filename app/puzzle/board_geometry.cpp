/*
 * Builds one board's units, peer lists and cell sets from its group map and X flag, then answers
 * house questions. The constructor works in a fixed order: unit cell lists first, then each cell's
 * units and the unit sets, then peers, which are found by walking each cell's units. The
 * unit-to-house helpers map fixed number ranges. The shared-house and house-cell queries work from
 * row, column and group arithmetic, not from the stored tables.
 */
#include "app/puzzle/board_geometry.h"

#include <algorithm>
#include <utility>

namespace {

// Cell 40 (row 4, column 4) lies on the main diagonal; cell 8 (row 0, column 8) lies on the
// anti-diagonal because 0 + 8 == 8.
bool _onMainDiagonal(int cell) { return cell / 9 == cell % 9; }
bool _onAntiDiagonal(int cell) { return cell / 9 + cell % 9 == 8; }

}  // namespace

BoardGeometry::BoardGeometry(std::vector<int> groupMap, bool isX)
    : groupMap_(std::move(groupMap)), isX_(isX), peers_(kCells), unitsOfCell_(kCells), peerSets_(kCells) {
  const int unitCount = isX_ ? 29 : 27;
  units_.resize(unitCount);
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 9; ++k) {
      // Row i gets cells i*9 through i*9+8, and column i gets i, i+9, …, i+72; both come out
      // ascending because k rises.
      units_[i].cells.push_back(i * 9 + k);
      units_[9 + i].cells.push_back(i + k * 9);
    }
  // Groups are filled in cell order, so each group's list is ascending; every group map entry must
  // be 0-8 to land in units 18-26.
  for (int cell = 0; cell < kCells; ++cell) units_[18 + groupMap_[cell]].cells.push_back(cell);
  if (isX_)
    for (int i = 0; i < 9; ++i) {
      // The main diagonal steps by 10 (0, 10, …, 80) and the anti-diagonal by 8 from 8 (8, 16, …,
      // 64).
      units_[27].cells.push_back(i * 10);
      units_[28].cells.push_back(8 + i * 8);
    }

  unitSets_.resize(unitCount);
  for (int u = 0; u < unitCount; ++u)
    for (int cell : units_[u].cells) {
      // Units are walked in ascending number, so each cell's unit list comes out ascending.
      unitsOfCell_[cell].push_back(u);
      unitSets_[u].add(cell);
    }

  for (int b = 0; b < kCells; ++b)
    for (int u : unitsOfCell_[b])
      for (int other : units_[u].cells) {
        // The peer set doubles as the seen-check, so a cell that shares both a row and a group
        // with b is listed once, at its first sighting.
        if (other == b || peerSets_[b].has(other)) continue;
        peerSets_[b].add(other);
        peers_[b].push_back(other);
      }
}

std::vector<std::vector<int>> BoardGeometry::unitCells() const {
  std::vector<std::vector<int>> result;
  result.reserve(units_.size());
  for (const auto& unit : units_) result.push_back(unit.cells);
  return result;
}

// Gives the index within the kind: unit 20 is box 2 and unit 28 is diagonal 1.
HintHouse BoardGeometry::houseOfUnit(int unit) {
  if (unit <= 8) return {HintHouseType::row, unit};
  if (unit <= 17) return {HintHouseType::col, unit - 9};
  if (unit <= 26) return {HintHouseType::box, unit - 18};
  return {HintHouseType::diagonal, unit - 27};
}

HintHouseType BoardGeometry::kindOfUnit(int unit) {
  if (unit < 9) return HintHouseType::row;
  if (unit < 18) return HintHouseType::col;
  if (unit > 26) return HintHouseType::diagonal;
  return HintHouseType::box;
}

std::vector<HintHouse> BoardGeometry::sharedHouses(int a, int b) const { return sharedHousesOfAll({a, b}); }

std::vector<HintHouse> BoardGeometry::sharedHousesOfAll(const std::vector<int>& cells) const {
  std::vector<HintHouse> houses;
  if (cells.empty()) return houses;
  // Every cell is compared with the first: {3, 12} share column 3 (3 % 9 == 12 % 9) but not a row
  // (0 vs 1).
  const int f = cells.front();
  auto all = [&](auto test) { return std::all_of(cells.begin(), cells.end(), test); };
  if (all([&](int c) { return c / 9 == f / 9; })) houses.push_back({HintHouseType::row, f / 9});
  if (all([&](int c) { return c % 9 == f % 9; })) houses.push_back({HintHouseType::col, f % 9});
  if (all([&](int c) { return groupMap_[c] == groupMap_[f]; })) houses.push_back({HintHouseType::box, groupMap_[f]});
  if (isX_) {
    if (all(_onMainDiagonal)) houses.push_back({HintHouseType::diagonal, 0});
    if (all(_onAntiDiagonal)) houses.push_back({HintHouseType::diagonal, 1});
  }
  return houses;
}

std::vector<int> BoardGeometry::cellsOf(HintHouse house) const {
  std::vector<int> cells;
  switch (house.type) {
    case HintHouseType::row:
      for (int i = 0; i < 9; ++i) cells.push_back(house.index * 9 + i);
      break;
    case HintHouseType::col:
      for (int i = 0; i < 9; ++i) cells.push_back(house.index + i * 9);
      break;
    case HintHouseType::box:
      // Scans all 81 cells because an irregular group need not be a square block.
      for (int cell = 0; cell < kCells; ++cell)
        if (groupMap_[cell] == house.index) cells.push_back(cell);
      break;
    case HintHouseType::diagonal:
      for (int i = 0; i < 9; ++i) cells.push_back(house.index == 0 ? i * 10 : 8 + i * 8);
      break;
  }
  return cells;
}

QString BoardGeometry::houseName(HintHouse house, SudokuMapType mapType) {
  switch (house.type) {
    case HintHouseType::row: return QStringLiteral("row %1").arg(house.index + 1);
    case HintHouseType::col: return QStringLiteral("column %1").arg(house.index + 1);
    case HintHouseType::box:
      return mapType == SudokuMapType::irregular ? QStringLiteral("this group") : QStringLiteral("this box");
    // The diagonal case falls through to the final return, which picks the name by index.
    case HintHouseType::diagonal: break;
  }
  return house.index == 0 ? QStringLiteral("the main diagonal") : QStringLiteral("the anti-diagonal");
}
