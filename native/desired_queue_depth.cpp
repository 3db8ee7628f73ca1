// How many ready puzzles the application keeps queued for each kind of
// puzzle: harder levels take longer to harvest, so they keep a deeper stock.
#include "native/sudoku.h"

namespace {
// [map type][adjacency][difficulty 0-9]
constexpr int desiredPuzzleQueueSize[2][2][10] = {
    {{3, 3, 3, 3, 4, 5, 6, 7, 9, 11}, {3, 3, 3, 3, 4, 5, 6, 7, 9, 11}},
    {{3, 3, 3, 3, 4, 6, 7, 8, 10, 12}, {3, 3, 3, 3, 4, 6, 7, 8, 10, 12}},
};
}  // namespace

extern "C" int32_t sudoku_desired_queue_depth(int32_t map_type, int32_t adjacency, int32_t difficulty) {
  if (static_cast<uint32_t>(map_type) > 1 || static_cast<uint32_t>(adjacency) > 1 ||
      static_cast<uint32_t>(difficulty) > 9)
    return 3;
  return desiredPuzzleQueueSize[map_type][adjacency][difficulty];
}
