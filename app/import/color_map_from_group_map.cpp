/*
 * Colours the nine regions greedily. It first records which regions share a cell edge, then gives
 * each region, in number order, the lowest of four colours that none of its already coloured
 * neighbours has.
 */
#include "app/import/color_map_from_group_map.h"

#include <algorithm>
#include <array>

std::vector<int> colorMapFromGroupMap(const std::vector<int>& regions) {
  const int cells = std::min<int>(static_cast<int>(regions.size()), 81);
  // Cells past the end of the list, and region numbers outside 0-8, map to -1, which link ignores.
  auto regionOf = [&](int cell) { return cell < cells && regions[cell] >= 0 && regions[cell] <= 8 ? regions[cell] : -1; };

  // touching[a][b]: some cell of region a lies directly left of or above a
  // cell of region b, or the other way round.
  std::array<std::array<bool, 9>, 9> touching{};
  auto link = [&](int a, int b) {
    if (a < 0 || b < 0 || a == b) return;
    touching[a][b] = touching[b][a] = true;
  };
  for (int cell = 0; cell < cells; ++cell) {
    if (cell % 9 < 8) link(regionOf(cell), regionOf(cell + 1));
    if (cell / 9 < 8) link(regionOf(cell), regionOf(cell + 9));
  }

  std::vector<int> colors(9, -1);
  for (int region = 0; region < 9; ++region) {
    std::array<bool, 4> taken{};
    for (int other = 0; other < 9; ++other)
      if (touching[region][other] && colors[other] >= 0) taken[colors[other]] = true;
    const auto free = std::find(taken.begin(), taken.end(), false);
    // When all four colours are taken, the region gets 0 even if a neighbour already has 0.
    colors[region] = free == taken.end() ? 0 : static_cast<int>(free - taken.begin());
  }
  return colors;
}
