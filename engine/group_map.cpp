#include "engine/group_map.h"

#include <cstdio>
#include <cstring>

#include "engine/puzzle.h"
#include "engine/util/compressed_file.h"
#include "engine/util/random.h"
#include "engine/util/bundle_files.h"

using kivara::random_below;
using kivara::shuffle;

const char* const jigsawGroupMapFilenames[kGroupMapFileCount] = {
    "mir01", "mir02", "mir03", "mir04", "mir05", "mir06", "mir07", "mir08",
    "mir09", "mir10", "rot_2grp01", "rot_3grp01", "rot_3grp02", "rot_3grp03", "rot_3grp04"};

namespace {
Matrix<int, 9> make_square_group_map() {
  Matrix<int, 9> m;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) m[r][c] = (r / 3) * 3 + c / 3;
  return m;
}

// Reads a decimal number from `width` characters at `offset`, after leading
// spaces; 0 when no digit follows or the number does not fit an int32.
std::int32_t read_header_number(const std::uint8_t* data, std::int64_t length, int offset, int width) {
  int i = offset;
  const int end = offset + width;
  while (i < end && i < length && data[i] == ' ') ++i;
  std::int64_t value = 0;
  bool any = false;
  for (; i < end && i < length && data[i] >= '0' && data[i] <= '9'; ++i) {
    value = value * 10 + (data[i] - '0');
    any = true;
  }
  if (!any || value > INT32_MAX) return 0;
  return static_cast<std::int32_t>(value);
}

}  // namespace

const Matrix<int, 9> square_group_map = make_square_group_map();

// ---------------------------------------------------------------------------
// The map.

void GroupMap::initMap() {
  bool irregular_read = false;
  if (mapType == MAP_IRREGULAR) irregular_read = get_random_compressed_group_map() && binaryToIntegerMap();
  if (!irregular_read) {
    groups = square_group_map;
    // The boxes are symmetric both ways; the half-turn partners (box i and
    // box 8 - i) never touch, so their shared colour is sound.
    if (mapType == MAP_IRREGULAR) symmetry = SYMMETRY_ROT;
  }
  makeColorMap();
}

// Mirror files are each chosen with probability 1/30, the half-turn files
// with 4/30.
bool GroupMap::get_random_compressed_group_map() {
  const int r = random_below(30);
  const int file = r < 10 ? r : 10 + (r - 10) / 4;
  return read_compressed_group_map(get_full_filename(jigsawGroupMapFilenames[file], "z"));
}

bool GroupMap::read_compressed_group_map(const std::string& path) {
  std::int64_t length = 0;
  const auto data = get_zipped_file_contents(path.c_str(), &length, kGroupMapFileBufferSize);
  if (!data) {
    std::fprintf(stderr, "GroupMap: couldn't read %s\n", path.c_str());
    return false;
  }
  const bool ok = parseHeader(data.get(), length);
  // In 64 bits: a large count times the size must not wrap past the check.
  const std::int64_t end = kGroupMapHeaderSize + static_cast<std::int64_t>(map_count) * compressed_size;
  if (!ok || compressed_size < 1 || compressed_size > kMaxStoredMapSize || map_count <= 0 || end > length) {
    std::fprintf(stderr, "GroupMap: bad header in %s (ok=%d compressize=%d nMaps=%d)\n", path.c_str(), ok ? 1 : 0,
                 compressed_size, map_count);
    return false;
  }
  const int k = random_below(map_count);
  std::memset(compressed_map, 0, sizeof(compressed_map));
  std::memcpy(compressed_map, data.get() + kGroupMapHeaderSize + static_cast<std::int64_t>(k) * compressed_size,
              static_cast<size_t>(compressed_size));
  return true;
}

bool GroupMap::parseHeader(const std::uint8_t* data, std::int64_t length) {
  compressed_size = 0;
  map_count = 0;
  if (length < 11 || std::memcmp(data, "SGM0.001", 8) != 0) return false;
  if (std::memcmp(data + 8, "MIR", 3) == 0)
    symmetry = SYMMETRY_MIR;
  else if (std::memcmp(data + 8, "ROT", 3) == 0)
    symmetry = SYMMETRY_ROT;
  else if (std::memcmp(data + 8, "NON", 3) == 0)
    symmetry = SYMMETRY_NON;
  else
    return false;
  compressed_size = read_header_number(data, length, 11, 2);
  map_count = read_header_number(data, length, 13, 10);
  return true;
}

// Nibbles hold groups 1-9 for cells 1, 2, ... (cell 0 is group 1). A stored
// group outside 1-9, or a completion that is not nine groups of nine cells,
// makes the map unusable: the puzzle's houses need exactly that.
bool GroupMap::binaryToIntegerMap() {
  groups = Matrix<int, 9>{};
  groups.at(0) = 1;
  const int size = compressed_size < 1 ? 0 : compressed_size > kMaxStoredMapSize ? kMaxStoredMapSize : compressed_size;
  for (int i = 0; i < size; ++i) {
    groups.at(2 * i + 1) = compressed_map[i] >> 4;
    groups.at(2 * i + 2) = compressed_map[i] & 15;
  }
  const int first = 2 * size + 1;
  for (int c = 0; c < first; ++c) {
    if (groups.at(c) < 1 || groups.at(c) > 9) {
      std::fprintf(stderr, "GroupMap: stored map holds group %d outside 1-9\n", groups.at(c));
      return false;
    }
  }
  if (symmetry == SYMMETRY_ROT)
    fillOutRotationalMap(first);
  else
    fillOutMirrorMap(first);
  for (int c = 0; c < 81; ++c) groups.at(c) -= 1;
  renumberGroupMap(groups);

  int counts[9] = {};
  for (int c = 0; c < 81; ++c) {
    const int g = groups.at(c);
    if (g < 0 || g > 8 || ++counts[g] > 9) {
      std::fprintf(stderr, "GroupMap: stored map does not complete to nine groups of nine cells\n");
      return false;
    }
  }
  return true;
}

// Half-turn completion: group 9 is its own partner, the others pair as
// (1, 2), (3, 4), (5, 6), (7, 8). The random turn or flip keeps the half-turn
// symmetry.
void GroupMap::fillOutRotationalMap(int first) {
  for (int c = first; c <= 80; ++c) {
    const int g = groups.at(80 - c);
    groups.at(c) = g == 9 ? 9 : (g % 2 != 0 ? g + 1 : g - 1);
  }
  const Matrix<int, 9> old = groups;
  const int t = random_below(4);
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      if (t == 1)
        groups[r][c] = old[8 - c][r];
      else if (t == 2)
        groups[r][c] = old[c][r];
      else if (t == 3)
        groups[r][c] = old[r][8 - c];
    }
  }
}

// Mirror completion about row 4: a group that meets row 4 is its own
// partner, any other group g of the upper half pairs with g + 1 below. The
// quarter turn that follows puts the axis upright, so cell (r, c) partners
// (r, 8 - c).
void GroupMap::fillOutMirrorMap(int first) {
  bool in_middle_row[16] = {};
  for (int c = 36; c < 45 && c < first; ++c) in_middle_row[groups.at(c) & 15] = true;
  for (int cell = first; cell <= 80; ++cell) {
    const int r = cell / 9;
    const int col = cell % 9;
    const int g = groups[8 - r][col];
    groups.at(cell) = (g >= 0 && g < 16 && in_middle_row[g]) ? g : g + 1;
  }
  const Matrix<int, 9> old = groups;
  const bool clockwise = random_below(2) != 0;
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) groups[r][c] = clockwise ? old[c][8 - r] : old[8 - c][r];
}

int GroupMap::renumberGroupMap(Matrix<int, 9>& m) {
  for (int c = 0; c < 81; ++c) m.at(c) += 10;
  int n = 0;
  for (int c = 0; c < 81; ++c) {
    if (m.at(c) < 10) continue;
    const int value = m.at(c);
    for (int later = c; later < 81; ++later)
      if (m.at(later) == value) m.at(later) = n;
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Colouring.

void GroupMap::makeColorMap() {
  if (mapType == MAP_IRREGULAR) {
    makeIrregColorMap();
    return;
  }
  // A chequerboard over the boxes: box i and box i + 1 or i + 3 differ.
  const int r = random_below(2);
  for (int i = 0; i < 9; ++i) color_map[i] = (i + 1 + r) % 2;
}

// Symmetry partners are coloured alike (they are merged into one node), so
// the board keeps the map's symmetry in its colours; when the merged graph
// cannot be coloured the groups are coloured on their own.
void GroupMap::makeIrregColorMap() {
  Matrix<int, 9> reduced = groups;
  reduceGroupMap(reduced);
  const int n = renumberGroupMap(reduced);
  if (n >= 10) {
    std::fprintf(stderr, "GroupMap::makeIrregColorMap: nNodes=%d > GAMESIZE=%d \u2014 bad map\n", n, 9);
    const int fallback[9] = {0, 1, 2, 3, 0, 1, 2, 3, 0};
    std::memcpy(color_map, fallback, sizeof(color_map));
    return;
  }
  std::uint8_t adjacency[9][9];
  fillAdjacencyMatrix(adjacency, reduced);
  int node_colors[9] = {};
  FourColorMap coloring{};
  if (coloring.mapColorsToNodes(4, n, node_colors, adjacency)) {
    int permutation[4] = {0, 1, 2, 3};
    shuffle(permutation, 4);
    bool done[9] = {};
    for (int c = 0; c < 81; ++c) {
      const int g = groups.at(c);
      if (done[g]) continue;
      done[g] = true;
      color_map[g] = permutation[node_colors[reduced.at(c)]];
    }
    if (random_below(4) != 0) change_3_color_map_to_4();
    return;
  }
  fillAdjacencyMatrix(adjacency, groups);
  if (!coloring.mapColorsToNodes(3, 9, node_colors, adjacency)) coloring.mapColorsToNodes(4, 9, node_colors, adjacency);
  for (int g = 0; g < 9; ++g) color_map[g] = node_colors[g];
}

void GroupMap::reduceGroupMap(Matrix<int, 9>& m) const {
  bool merged[9] = {};
  for (int i = 0; i < 9; ++i) {
    if (merged[i]) continue;
    int first = 0;
    while (first < 81 && m.at(first) != i) ++first;
    if (first == 81) continue;
    const int r = first / 9;
    const int c = first % 9;
    const int p = symmetry == SYMMETRY_MIR ? m[r][8 - c] : m[8 - r][8 - c];
    if (p == i) continue;
    for (int cell = 0; cell < 81; ++cell)
      if (m.at(cell) == p) m.at(cell) = i;
    if (p >= 0 && p < 9) merged[p] = true;
  }
}

void GroupMap::fillAdjacencyMatrix(std::uint8_t adjacency[9][9], const Matrix<int, 9>& m) {
  std::memset(adjacency, 0, 81);
  auto link = [&](int a, int b) {
    if (a == b || a < 0 || a > 8 || b < 0 || b > 8) return;
    adjacency[a][b] = 1;
    adjacency[b][a] = 1;
  };
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      if (c < 8) link(m[r][c], m[r][c + 1]);
      if (r < 8) link(m[r][c], m[r + 1][c]);
    }
  }
}

// Brings a fourth colour into a three-colour map: the unused colour goes to
// a pair of partner groups at the corners (when one colour covers four
// groups), else to the centre group. Partners never touch and the centre
// group is its own partner, so the colouring stays sound.
void GroupMap::change_3_color_map_to_4() {
  int uses[4] = {};
  for (int g = 0; g < 9; ++g) ++uses[color_map[g] & 3];
  int unused = 0;
  while (unused < 4 && uses[unused] != 0) ++unused;
  if (unused == 4) return;
  bool some_colour_on_four = false;
  for (int k = 0; k < 4; ++k) some_colour_on_four |= uses[k] == 4;
  if (some_colour_on_four) {
    color_map[groups[0][0]] = unused;
    color_map[symmetry == SYMMETRY_MIR ? groups[0][8] : groups[8][8]] = unused;
  } else {
    color_map[groups[4][4]] = unused;
  }
}

// ---------------------------------------------------------------------------
// FourColorMap.

bool FourColorMap::mapColorsToNodes(int k, int n, int* colours, const std::uint8_t adjacency[9][9]) {
  color_count = k;
  node_count = n;
  colors = colours;
  for (int i = 0; i < n; ++i) colors[i] = 0;
  if (n <= 0) return true;
  return colorGroupRecursion(n - 1, adjacency);
}

// Nodes are coloured from the last down to 0; a colour is allowed when no
// already coloured (higher) neighbour holds it.
bool FourColorMap::colorGroupRecursion(int a, const std::uint8_t adjacency[9][9]) {
  int order[4] = {0, 1, 2, 3};
  shuffle(order, color_count);
  for (int i = 0; i < color_count; ++i) {
    const int c = order[i];
    colors[a] = c;
    bool clash = false;
    for (int j = a + 1; j < node_count && !clash; ++j) clash = adjacency[a][j] && colors[j] == c;
    if (clash) continue;
    if (a == 0 || colorGroupRecursion(a - 1, adjacency)) return true;
  }
  return false;
}
