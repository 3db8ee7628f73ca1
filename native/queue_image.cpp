#include "native/queue_image.h"

#include <cstdio>
#include <cstring>

#include "engine/puzzle.h"
#include "native/sudoku.h"

namespace {
constexpr char kMagic[] = "SQD0.002";
constexpr std::uint64_t kRecord = kQueueRecordSize;
}  // namespace

queue_data::queue_data(std::uint32_t a, std::uint32_t b, std::uint32_t c) : a(a), b(b), c(c) {
  const std::uint64_t size = kQueueHeaderSize + (std::uint64_t{a} + b + c) * kRecord;
  image = new std::uint8_t[size]();
  char header[kQueueHeaderSize + 1] = {};
  std::snprintf(header, sizeof header, "SQD0.002%4u%4u%4u", a, b, c);
  std::memcpy(image, header, kQueueHeaderSize);
}

queue_data::~queue_data() { delete[] image; }

void queue_data::get_data(const std::uint8_t** section1, std::uint64_t* length1, const std::uint8_t** section2,
                          std::uint64_t* length2, const std::uint8_t** section3, std::uint64_t* length3) const {
  *section1 = image + kQueueHeaderSize;
  *length1 = a * kRecord;
  *section2 = *section1 + *length1;
  *length2 = b * kRecord;
  *section3 = *section2 + *length2;
  *length3 = c * kRecord;
}

queue_data* queue_data::from_data(const std::uint8_t* data, std::uint64_t length) {
  if (data == nullptr || length < kQueueHeaderSize) return nullptr;
  char header[kQueueHeaderSize + 1] = {};
  std::memcpy(header, data, kQueueHeaderSize);
  if (std::memcmp(header, kMagic, 8) != 0) return nullptr;
  int a = 0, b = 0, c = 0;
  if (std::sscanf(header + 8, "%4d%4d%4d", &a, &b, &c) != 3 || a < 0 || b < 0 || c < 0) return nullptr;
  const std::uint64_t records = static_cast<std::uint64_t>(a) + b + c;
  if (length != kQueueHeaderSize + records * kRecord) return nullptr;
  auto* q = new queue_data(a, b, c);
  std::memcpy(q->image + kQueueHeaderSize, data + kQueueHeaderSize, records * kRecord);
  return q;
}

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

}  // extern "C"
