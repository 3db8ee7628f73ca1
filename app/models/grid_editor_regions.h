// The rules of the grid editor's regions, apart from any widget: the
// symmetry modes with their partner cells and partner regions, painting and
// erasing under a symmetry, the colour every region is drawn in, the colours
// a region may not take, and the checks a drawn map must pass before a
// puzzle on it can be added.
//
// A group map is 81 ints, row by row: the region 0-8 of each cell, or -1 for
// a cell that has none yet. Regions 0-7 are shown as "1" to "8"; region 8 is
// the centre region, shown as the mark "⌖" (U+2316), which is its own
// partner under every symmetry.
#pragma once

#include <QString>

#include <optional>
#include <set>
#include <utility>
#include <vector>

constexpr int kNoRegion = -1;
constexpr int kCentreRegion = 8;
constexpr int kRegionCount = 9;
constexpr int kColorCount = 4;
// The centre region's name where the editor shows it.
inline const QString kCentreRegionMark = QString(QChar(0x2316));

// The symmetry painting follows.
enum class _Sym { none, rot180, mirrorH, mirrorV };
inline constexpr _Sym kSymmetries[] = {_Sym::none, _Sym::rot180, _Sym::mirrorH, _Sym::mirrorV};
// "None", "Rotate 180°", "Mirror ⇆", "Mirror ⇅".
QString localizedLabel(_Sym sym);

// The colours the user chose: region -> colour index 0-3, in the order the
// regions were first given a colour.
using UserColors = std::vector<std::pair<int, int>>;

// The cell that mirrors `cell` (possibly the cell itself on an axis or at
// the centre); none without symmetry.
std::optional<int> _partnerCell(int cell, _Sym sym);
// 0<->1, 2<->3, 4<->5, 6<->7, and the centre region 8 for itself.
int _partnerGroup(int group);

// "1"-"8" for regions 0-7, the centre mark for region 8.
QString regionName(int region);
int regionCellCount(const std::vector<int>& groupMap, int region);
int assignedCellCount(const std::vector<int>& groupMap);

// Paints `cell` with `region` (0-8) under `sym`: the cell, and its partner
// cell with the partner region. A cell on an axis takes only the centre
// region; for any other region nothing is painted and the message saying so
// is returned. Sizes are not checked: a region may grow past nine cells.
std::optional<QString> paintRegionCell(std::vector<int>& groupMap, int cell, int region, _Sym sym);
// Leaves `cell`, and under a symmetry its partner, without a region.
void eraseRegionCell(std::vector<int>& groupMap, int cell, _Sym sym);

// The colour index 0-3 of each of the nine regions: the user's choices
// first; under a symmetry a region without a choice follows its partner's
// colour when no neighbour has it yet; every region still without a colour
// takes the first colour none of its neighbours has (0 when all four are
// taken).
std::vector<int> _computeColors(const std::vector<int>& groupMap, const UserColors& userColors, _Sym sym);
// The colours of the regions that touch `region` along a side.
std::set<int> _forbiddenColorsFor(int region, const std::vector<int>& groupMap, const std::vector<int>& colors);

// Whether the region's cells form one shape joined along sides; false for a
// region without cells.
bool _isConnected(const std::vector<int>& groupMap, int region);
// The first fault of a drawn map, as the message the editor shows: a cell
// without a region, then a region of the wrong size, then a region in more
// than one piece (regions are numbered 1-9 here, the centre region too).
std::optional<QString> _validateRegions(const std::vector<int>& groupMap);
