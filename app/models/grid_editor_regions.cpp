/*
 * Implements the region rules on a flat 81-int group map indexed row*9+col. Painting and erasing
 * write a cell and, under a symmetry, the partner cell that _partnerCell gives, while the partner
 * region comes from XOR with 1, so regions 0-7 form fixed pairs. Colouring first gathers which
 * regions touch along a side, then applies the user's choices, then mirrored choices, then a
 * greedy first-free fill. Validation counts assigned cells first, then checks each region's size,
 * then checks that each region is one piece using a stack flood fill.
 */
#include "app/models/grid_editor_regions.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"

namespace {

// The cells beside `cell` along a side: left, right, up, down.
std::vector<int> _sideNeighbours(int cell) {
  // Edge cells get fewer entries; e.g. cell 80 (row 8, col 8) gives only 79 and 71.
  const int row = cell / 9;
  const int col = cell % 9;
  std::vector<int> cells;
  if (col >= 1) cells.push_back(cell - 1);
  if (col <= 7) cells.push_back(cell + 1);
  if (row >= 1) cells.push_back(cell - 9);
  if (row <= 7) cells.push_back(cell + 9);
  return cells;
}

bool _isRegion(int value) { return value >= 0 && value < kRegionCount; }

}  // namespace

QString localizedLabel(_Sym sym) {
  switch (sym) {
    case _Sym::none:
      return QStringLiteral("None");
    case _Sym::rot180:
      return QString::fromUtf8("Rotate 180\u00B0");
    case _Sym::mirrorH:
      return QString::fromUtf8("Mirror \u21C6");
    case _Sym::mirrorV:
      return QString::fromUtf8("Mirror \u21C5");
  }
  return {};
}

// Example: cell 10 (row 1, col 1) maps to 70 under rot180, 16 under mirrorH and 64 under mirrorV;
// cell 40 is its own partner under all three.
std::optional<int> _partnerCell(int cell, _Sym sym) {
  const int row = cell / 9;
  const int col = cell % 9;
  switch (sym) {
    case _Sym::none:
      return std::nullopt;
    case _Sym::rot180:
      return 80 - cell;
    case _Sym::mirrorH:
      return 9 * row + (8 - col);
    case _Sym::mirrorV:
      return 9 * (8 - row) + col;
  }
  return std::nullopt;
}

int _partnerGroup(int group) { return group == kCentreRegion ? kCentreRegion : group ^ 1; }

QString regionName(int region) { return region == kCentreRegion ? kCentreRegionMark : QString::number(region + 1); }

int regionCellCount(const std::vector<int>& groupMap, int region) {
  return static_cast<int>(std::count(groupMap.begin(), groupMap.end(), region));
}

int assignedCellCount(const std::vector<int>& groupMap) {
  return static_cast<int>(std::count_if(groupMap.begin(), groupMap.end(), _isRegion));
}

std::optional<QString> paintRegionCell(std::vector<int>& groupMap, int cell, int region, _Sym sym) {
  const std::optional<int> partner = _partnerCell(cell, sym);
  if (!partner) {
    groupMap[cell] = region;
  } else if (*partner == cell) {
    // A self-partner cell is on the mirror axis, or is cell 40 under rotation; only the centre
    // region can pair with itself, so any other region leaves the map unchanged.
    if (region != kCentreRegion) return QString("Centre-line cells belong to the " + kCentreRegionMark + " centre region.");
    groupMap[cell] = kCentreRegion;
  } else if (region == kCentreRegion) {
    groupMap[cell] = kCentreRegion;
    groupMap[*partner] = kCentreRegion;
  } else {
    // Example: region 2 painted at cell 10 under rot180 puts region 3 at cell 70.
    groupMap[cell] = region;
    groupMap[*partner] = region ^ 1;
  }
  return std::nullopt;
}

void eraseRegionCell(std::vector<int>& groupMap, int cell, _Sym sym) {
  groupMap[cell] = kNoRegion;
  // The partner is cleared whatever region it held.
  if (const std::optional<int> partner = _partnerCell(cell, sym)) groupMap[*partner] = kNoRegion;
}

std::vector<int> _computeColors(const std::vector<int>& groupMap, const UserColors& userColors, _Sym sym) {
  // Regions touching along a side, recorded both ways.
  std::set<int> neighbours[kRegionCount];
  for (int cell = 0; cell < 81; ++cell) {
    const int a = groupMap[cell];
    if (!_isRegion(a)) continue;
    const int row = cell / 9;
    const int col = cell % 9;
    // Each cell looks only right and down, which meets every side-sharing pair once; the pair is
    // then stored in both directions.
    for (const int other : {col < 8 ? cell + 1 : -1, row < 8 ? cell + 9 : -1}) {
      if (other < 0) continue;
      const int b = groupMap[other];
      if (_isRegion(b) && b != a) {
        neighbours[a].insert(b);
        neighbours[b].insert(a);
      }
    }
  }

  // -1 marks a region not yet coloured; the passes below fill only those.
  std::vector<int> colors(kRegionCount, -1);
  // Stops mirroring from giving a colour to a region the user coloured.
  auto chosen = [&userColors](int region) {
    return std::any_of(userColors.begin(), userColors.end(), [region](const auto& e) { return e.first == region; });
  };
  for (const auto& [region, color] : userColors)
    if (_isRegion(region)) colors[region] = color;

  auto neighbourHas = [&](int region, int color) {
    return std::any_of(neighbours[region].begin(), neighbours[region].end(),
                       [&](int n) { return colors[n] == color; });
  };
  if (sym != _Sym::none) {
    for (int a = 0; a < kRegionCount; ++a) {
      const int q = _partnerGroup(a);
      // Copies run in either direction within a pair: region 1 takes region 0's colour at a=0, or
      // region 0 takes region 1's colour at a=1. The centre region is its own partner and is
      // skipped.
      if (q != a && colors[a] >= 0 && colors[q] < 0 && !chosen(q) && !neighbourHas(q, colors[a])) colors[q] = colors[a];
    }
  }
  for (int region = 0; region < kRegionCount; ++region) {
    if (colors[region] >= 0) continue;
    int color = 0;
    while (color < kColorCount && neighbourHas(region, color)) ++color;
    // Greedy fill in region order: a region whose neighbours hold colours 0, 1 and 3 gets 2; when
    // all four are held it takes 0.
    colors[region] = color < kColorCount ? color : 0;
  }
  return colors;
}

// Looks at all four sides of every cell in the region, so a region without cells forbids nothing.
std::set<int> _forbiddenColorsFor(int region, const std::vector<int>& groupMap, const std::vector<int>& colors) {
  std::set<int> forbidden;
  for (int cell = 0; cell < 81; ++cell) {
    if (groupMap[cell] != region) continue;
    for (const int other : _sideNeighbours(cell)) {
      const int c = groupMap[other];
      if (_isRegion(c) && c != region) forbidden.insert(colors[c]);
    }
  }
  return forbidden;
}

bool _isConnected(const std::vector<int>& groupMap, int region) {
  std::vector<int> cells;
  for (int cell = 0; cell < 81; ++cell)
    if (groupMap[cell] == region) cells.push_back(cell);
  if (cells.empty()) return false;
  std::vector<bool> seen(81, false);
  // The flood fill starts at the region's first cell and marks cells as seen when they are pushed,
  // so each cell is counted once. reached equals the cell count only when one piece covers them
  // all.
  std::vector<int> stack = {cells.front()};
  seen[cells.front()] = true;
  int reached = 0;
  while (!stack.empty()) {
    const int cell = stack.back();
    stack.pop_back();
    ++reached;
    for (const int other : _sideNeighbours(cell)) {
      if (seen[other] || groupMap[other] != region) continue;
      seen[other] = true;
      stack.push_back(other);
    }
  }
  return reached == static_cast<int>(cells.size());
}

// Sizes are checked only after all 81 cells are assigned. At that point a region short of nine
// implies a long one elsewhere, and the lowest region that is off nine is the one reported.
std::optional<QString> _validateRegions(const std::vector<int>& groupMap) {
  const AppLocalizations& texts = AppLocalizations::of();
  const int assigned = assignedCellCount(groupMap);
  if (assigned < 81) return texts.editableGridRegionCount(assigned);
  for (int region = 0; region < kRegionCount; ++region) {
    const int count = regionCellCount(groupMap, region);
    if (count != 9) return texts.editableGridRegionSize(region + 1, count);
  }
  for (int region = 0; region < kRegionCount; ++region)
    if (!_isConnected(groupMap, region)) return texts.editableGridRegionNotConnected(region + 1);
  return std::nullopt;
}
