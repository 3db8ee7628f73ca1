// The app-side description of one board layout: the houses (units) of the
// board, which cells see each other, and how a unit number, a house value and
// a house's English name relate. Built from the group map (region 0-8 of each
// cell) and the X flag (the two long diagonals are houses too), so square and
// irregular boards, with and without diagonals, are served alike. Immutable
// after construction; the step solver's grids share one geometry.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

#include "app/puzzle/cell_set.h"
#include "app/puzzle/puzzle_types.h"

// The kind of a house; the code is its index.
enum class HintHouseType { row = 0, col = 1, box = 2, diagonal = 3 };

constexpr int code(HintHouseType v) { return static_cast<int>(v); }

// One house of a hint: its kind and its index (row, column or group 0-8; 0 for
// the main diagonal, 1 for the anti-diagonal). Two are equal when both fields
// are equal.
struct HintHouse {
  HintHouseType type = HintHouseType::row;
  int index = 0;

  friend bool operator==(const HintHouse&, const HintHouse&) = default;
  // The kind's index × 16 + the index.
  int hash() const { return code(type) * 16 + index; }
};

inline size_t qHash(const HintHouse& house, size_t seed = 0) { return static_cast<size_t>(house.hash()) ^ seed; }

template <>
struct std::hash<HintHouse> {
  size_t operator()(const HintHouse& house) const noexcept { return static_cast<size_t>(house.hash()); }
};

// One unit: its cells in ascending order.
struct BoardUnit {
  std::vector<int> cells;
};

// Unit numbers: 0-8 rows, 9-17 columns, 18-26 groups, and on X boards 27 the
// main diagonal and 28 the anti-diagonal.
class BoardGeometry {
 public:
  static constexpr int kCells = 81;

  // `groupMap`: the group 0-8 of each of the 81 cells.
  BoardGeometry(std::vector<int> groupMap, bool isX);

  const std::vector<int>& groupMap() const { return groupMap_; }
  bool isX() const { return isX_; }
  const std::vector<BoardUnit>& units() const { return units_; }
  // For each cell, every other cell sharing a unit with it: walking the units
  // in unit order and each unit's cells in ascending order, first sighting
  // wins (row mates, then column, group and diagonal mates not yet listed).
  const std::vector<std::vector<int>>& peers() const { return peers_; }
  // The unit numbers holding a cell, ascending (3, or up to 5 on X boards).
  const std::vector<int>& unitsOf(int cell) const { return unitsOfCell_[cell]; }
  // The same peers and units as cell sets, for the solver's searches.
  const CellSet& peerSet(int cell) const { return peerSets_[cell]; }
  const CellSet& unitSet(int unit) const { return unitSets_[unit]; }

  // True when b is one of a's peers (false for a == b).
  bool sees(int a, int b) const { return peerSets_[a].has(b); }
  // A copy of each unit's cell list, in unit order.
  std::vector<std::vector<int>> unitCells() const;

  static HintHouse houseOfUnit(int unit);
  static HintHouseType kindOfUnit(int unit);

  // The houses holding both cells: row, column, group, then on X boards the
  // main and the anti-diagonal. For a == b, every house of that cell.
  std::vector<HintHouse> sharedHouses(int a, int b) const;
  // The houses holding every listed cell, in the same order; none for none.
  std::vector<HintHouse> sharedHousesOfAll(const std::vector<int>& cells) const;
  // The cells of a house, ascending.
  std::vector<int> cellsOf(HintHouse house) const;
  // "row 3", "column 5", "this box" / "this group", "the main diagonal",
  // "the anti-diagonal".
  static QString houseName(HintHouse house, SudokuMapType mapType);

 private:
  std::vector<int> groupMap_;
  bool isX_;
  std::vector<BoardUnit> units_;
  std::vector<std::vector<int>> peers_;
  std::vector<std::vector<int>> unitsOfCell_;
  std::vector<CellSet> peerSets_;
  std::vector<CellSet> unitSets_;
};
