// Group maps and their colouring. A square puzzle uses the 3 x 3 boxes; an
// irregular one takes a stored map at random from the shipped group-map files,
// completes it by the file's symmetry, turns it at random and numbers its
// groups in order of their first cell. The colour map gives each group a
// colour 0-3 so that groups touching along a side differ.
#pragma once

#include <cstdint>
#include <string>

#include "engine/matrix.h"

// Symmetry of the maps in a group-map file.
enum GROUP_MAP_SYMMETRY { SYMMETRY_MIR = 0, SYMMETRY_ROT = 1, SYMMETRY_NON = 2 };

constexpr int kGroupMapFileCount = 15;
constexpr int kGroupMapHeaderSize = 80;
constexpr int kMaxStoredMapSize = 40;
// Largest inflated size of a group-map file.
constexpr int kGroupMapFileBufferSize = 230000;

// Resource names of the group-map files (extension "z", folder "group_maps").
extern const char* const jigsawGroupMapFilenames[kGroupMapFileCount];
// The 3 x 3 boxes: group = (row / 3) * 3 + column / 3.
extern const Matrix<int, 9> square_group_map;

// Colours the nodes of a graph of at most nine nodes by backtracking, trying
// the colours of each node in a fresh random order.
struct FourColorMap {
  int* colors;
  int node_count;
  int color_count;

  // Colours nodes 0..n-1 with k colours so that adjacent nodes differ; true on success.
  bool mapColorsToNodes(int k, int n, int* colours, const std::uint8_t adjacency[9][9]);
  // Colours node a, then the nodes below it; nodes above a are already coloured.
  bool colorGroupRecursion(int a, const std::uint8_t adjacency[9][9]);
};

struct GroupMap {
  Matrix<int, 9> groups;
  std::int32_t color_map[9];
  std::int32_t mapType;          // MAP_TYPE, set before initMap
  std::int32_t symmetry;         // GROUP_MAP_SYMMETRY of the map read
  std::int32_t compressed_size;  // bytes per stored map
  std::int32_t map_count;        // maps in the file
  std::uint8_t compressed_map[kMaxStoredMapSize];

  // Fills groups and color_map for mapType. An irregular map that cannot be
  // read falls back to the boxes (the map type stays irregular).
  void initMap();

  // --- Reading a stored map. ---
  bool get_random_compressed_group_map();
  // Reads the file at `path` and keeps one of its maps, picked at random.
  bool read_compressed_group_map(const std::string& path);
  // Checks magic and symmetry word; reads the record size and map count.
  bool parseHeader(const std::uint8_t* data, std::int64_t length);
  // Expands the stored map into groups 0-8; false (groups undefined) when the
  // result is not nine groups of nine cells.
  bool binaryToIntegerMap();
  void fillOutMirrorMap(int first);
  void fillOutRotationalMap(int first);
  // Numbers the values in order of their first cell, from 0; returns the count.
  static int renumberGroupMap(Matrix<int, 9>& m);

  // --- Colouring. ---
  void makeColorMap();
  void makeIrregColorMap();
  // Merges each group with its symmetry partner.
  void reduceGroupMap(Matrix<int, 9>& m) const;
  // adjacency[a][b] = 1 when some cell of a touches a cell of b along a side.
  static void fillAdjacencyMatrix(std::uint8_t adjacency[9][9], const Matrix<int, 9>& m);
  void change_3_color_map_to_4();
};
