// The C boundary of the puzzle queues: the shipped queue image (load, free,
// count, and a copy of one record of its third section) and the table of how
// many ready puzzles the application keeps queued for each kind of puzzle
// (harder levels take longer to harvest, so they keep a deeper stock).
#include <cstddef>
#include <cstring>

#include "engine/puzzle.h"
#include "native/queue_image.h"
#include "native/sudoku.h"

namespace {
constexpr std::uint64_t kRecord = kQueueRecordSize;

// [map type][adjacency][difficulty 0-9]
constexpr int desiredPuzzleQueueSize[2][2][10] = {
    {{3, 3, 3, 3, 4, 5, 6, 7, 9, 11}, {3, 3, 3, 3, 4, 5, 6, 7, 9, 11}},
    {{3, 3, 3, 3, 4, 6, 7, 8, 10, 12}, {3, 3, 3, 3, 4, 6, 7, 8, 10, 12}},
};
}  // namespace

extern "C" {

SudokuQueueHandle sudoku_queue_load(const uint8_t* data, uint64_t length) { return queue_data::from_data(data, length); }

void sudoku_queue_free(SudokuQueueHandle q) { delete q; }

int32_t sudoku_queue_game_count(SudokuQueueHandle q) { return static_cast<int32_t>(q->c); }

int32_t sudoku_queue_get_game(SudokuQueueHandle q, int32_t index, uint8_t* bytes_out, int32_t colors_out[9],
                              int32_t* map_out, int32_t* adjacency_out, int32_t* difficulty_out) {
  if (index < 0 || static_cast<uint32_t>(index) >= q->c) return 0;
  const std::uint8_t *s1, *s2, *s3;
  std::uint64_t l1, l2, l3;
  q->get_data(&s1, &l1, &s2, &l2, &s3, &l3);
  const std::uint8_t* record = s3 + static_cast<std::uint64_t>(index) * kRecord;
  std::memcpy(bytes_out, record, kPuzzleBytesSize);
  std::memcpy(colors_out, record + offsetof(Puzzle, color_map), 9 * sizeof(int32_t));
  std::memcpy(map_out, record + offsetof(Puzzle, mapType), sizeof(int32_t));
  std::memcpy(adjacency_out, record + offsetof(Puzzle, adjacency_type), sizeof(int32_t));
  std::memcpy(difficulty_out, record + offsetof(Puzzle, difficulty), sizeof(int32_t));
  return 1;
}

int32_t sudoku_desired_queue_depth(int32_t map_type, int32_t adjacency, int32_t difficulty) {
  if (static_cast<uint32_t>(map_type) > 1 || static_cast<uint32_t>(adjacency) > 1 ||
      static_cast<uint32_t>(difficulty) > 9)
    return 3;
  return desiredPuzzleQueueSize[map_type][adjacency][difficulty];
}

}  // extern "C"
