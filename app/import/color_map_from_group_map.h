// Region colours for a group map that comes without them (a pasted or
// scanned puzzle, a saved game whose colours are damaged).
#pragma once

#include <vector>

// Nine colours 0-3, one per region 0-8. Regions are coloured in order; each
// takes the first colour none of its already coloured neighbours has (cells
// side by side, not corner to corner), or 0 when all four are taken. The
// 3 x 3 boxes come out 0, 1, 0, 1, 0, 1, 0, 1, 0. Cells beyond the 81st and
// region numbers outside 0-8 are ignored.
std::vector<int> colorMapFromGroupMap(const std::vector<int>& regions);
