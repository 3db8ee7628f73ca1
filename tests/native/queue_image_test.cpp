/*
 * Tests the queue image format: an 80-byte header holding a magic string and three counts,
 * followed by fixed-size records. sudoku_queue_load accepts only images whose length, magic and
 * counts agree, keeps a copy of its own and serves only the third section's records through
 * sudoku_queue_get_game. The writer's header layout is checked, and a real handle is written as a
 * record, read back and restored. A table also covers the desired queue depth for each map,
 * adjacency and level, including out-of-range input.
 */
#include "native/queue_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

// A record is 5184 puzzle bytes, then nine 4-byte colours at 5184, then three 4-byte fields at
// 5220, which ends at 5232.
constexpr std::size_t kRecord = 5232;

// An image with the given counts whose record n carries the byte n + 1
// throughout its cells and n in its difficulty field.
std::vector<std::uint8_t> make_image(int a, int b, int c, const char* magic = "SQD0.002") {
  char header[81] = {};
  // The eight magic characters and three four-wide counts fill the first 20 header bytes; the
  // other 60 stay zero.
  std::snprintf(header, sizeof header, "%s%4d%4d%4d", magic, a, b, c);
  // The image size must be exactly 80 header bytes plus one record per counted game, which the
  // load cases change by one byte either way.
  std::vector<std::uint8_t> image(80 + (a + b + c) * kRecord, 0);
  std::memcpy(image.data(), header, 20);
  for (int n = 0; n < a + b + c; ++n) {
    std::uint8_t* record = image.data() + 80 + n * kRecord;
    std::memset(record, n + 1, 5184);
    for (int g = 0; g < 9; ++g) std::memcpy(record + 5184 + 4 * g, &g, 4);
    // The fields are stored in the order map, adjacency, difficulty, so record n reads back as map
    // n % 2, adjacency 1 and difficulty n.
    const int32_t fields[3] = {n % 2, 1, n};
    std::memcpy(record + 5220, fields, sizeof fields);
  }
  return image;
}

struct LoadCase {
  const char* name;
  std::vector<std::uint8_t> image;
  bool loads;
  // The expected game count is the third header count only; the first two sections are not served.
  int games;
};

std::vector<LoadCase> load_cases() {
  auto longer = make_image(1, 0, 2);
  longer.push_back(0);
  auto shorter = make_image(1, 0, 2);
  shorter.pop_back();
  auto no_counts = make_image(0, 0, 0);
  // Overwriting the count digits with letters keeps the image at a valid length, so only the
  // number parsing can refuse it.
  std::memset(no_counts.data() + 8, 'x', 12);
  auto negative = make_image(0, 0, 0);
  std::memcpy(negative.data() + 8, "  -1   0   0", 12);
  return {
      {"header alone, counts 0", make_image(0, 0, 0), true, 0},
      {"2, 1, 3 records", make_image(2, 1, 3), true, 3},
      {"one byte more", longer, false, 0},
      {"one byte less", shorter, false, 0},
      {"last magic character wrong", make_image(0, 0, 1, "SQD0.003"), false, 0},
      {"first magic character wrong", make_image(0, 0, 1, "TQD0.002"), false, 0},
      {"shorter than a header", std::vector<std::uint8_t>(79, ' '), false, 0},
      {"unreadable counts", no_counts, false, 0},
      {"negative count", negative, false, 0},
  };
}

}  // namespace

TEST(QueueImage, LoadCases) {
  for (const auto& c : load_cases()) {
    SudokuQueueHandle q = sudoku_queue_load(c.image.data(), c.image.size());
    EXPECT_EQ(q != nullptr, c.loads) << c.name;
    if (q) EXPECT_EQ(sudoku_queue_game_count(q), c.games) << c.name;
    sudoku_queue_free(q);
  }
}

TEST(QueueImage, ServesOnlyTheThirdSectionFromItsOwnCopy) {
  auto image = make_image(2, 1, 3);
  SudokuQueueHandle q = sudoku_queue_load(image.data(), image.size());
  ASSERT_NE(q, nullptr);
  // Overwriting the caller's buffer after loading shows that the queue serves from its own copy.
  std::fill(image.begin(), image.end(), 0xEE);  // the caller's buffer changes after loading

  std::vector<std::uint8_t> bytes(5184);
  int32_t colors[9], map = -1, adj = -1, difficulty = -1;
  ASSERT_EQ(sudoku_queue_get_game(q, 0, bytes.data(), colors, &map, &adj, &difficulty), 1);
  // Game 0 of the third section is record 3 overall (2 + 1 records come before it), and that
  // record's cells carry the byte 4.
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(5184, 4));  // record 3 overall: after 2 + 1
  EXPECT_EQ(difficulty, 3);
  EXPECT_EQ(map, 1);
  EXPECT_EQ(adj, 1);
  for (int g = 0; g < 9; ++g) EXPECT_EQ(colors[g], g);
  ASSERT_EQ(sudoku_queue_get_game(q, 2, bytes.data(), colors, &map, &adj, &difficulty), 1);
  EXPECT_EQ(difficulty, 5);
  // With three games in the third section, index 3 is past the end and is refused, as is -1.
  EXPECT_EQ(sudoku_queue_get_game(q, 3, bytes.data(), colors, &map, &adj, &difficulty), 0);
  EXPECT_EQ(sudoku_queue_get_game(q, -1, bytes.data(), colors, &map, &adj, &difficulty), 0);
  sudoku_queue_free(q);
  sudoku_queue_free(nullptr);
}

TEST(QueueImage, WriterHeaderMatchesTheFormat) {
  queue_data q(0, 0, 120);
  // Counts are right-aligned in four characters, so 120 is written with one leading space.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q.image), 20), "SQD0.002   0   0 120");
  for (int i = 20; i < 80; ++i) EXPECT_EQ(q.image[i], 0);
}

TEST(QueueImage, ARealPuzzleRoundTrips) {
  Grid clues{};
  for (int i = 0; i < 81; i += 2) clues[i] = kIrregularXSolution[i];
  SudokuHandle h = build_handle(clues, kIrregularXSolution, kIrregularGroups, true, true);
  queue_data writer(0, 0, 1);
  // The handle's first kRecord bytes are copied straight in as the record, which puts the puzzle
  // bytes, colours and fields in the record layout.
  std::memcpy(writer.image + 80, h, kRecord);
  const std::vector<std::uint8_t> image(writer.image, writer.image + 80 + kRecord);
  SudokuQueueHandle q = sudoku_queue_load(image.data(), image.size());
  ASSERT_NE(q, nullptr);
  std::vector<std::uint8_t> bytes(5184);
  int32_t colors[9], map, adj, difficulty;
  ASSERT_EQ(sudoku_queue_get_game(q, 0, bytes.data(), colors, &map, &adj, &difficulty), 1);
  SudokuHandle restored = sudoku_new();
  sudoku_set_puzzle_bytes(restored, bytes.data());
  // The map and adjacency codes from the record rebuild what the raw bytes don't hold, before the
  // cells are compared byte for byte.
  sudoku_setup_loaded(restored, map, adj);
  for (int i = 0; i < 81; ++i) {
    _SudokuCellNative a{}, b{};
    sudoku_get_cell(h, i, &a);
    sudoku_get_cell(restored, i, &b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  }
  EXPECT_EQ(map, 1);
  EXPECT_EQ(adj, 1);
  sudoku_free(restored);
  sudoku_free(h);
  sudoku_queue_free(q);
}

namespace {

struct DepthCase {
  int map, adj, level, want;
};
// Examples: map 0, adjacency 0, level 5 gives 5; map 1, adjacency 1, level 5 gives 6; and every
// case with an out-of-range map, adjacency or level, as well as level 0, gives 3.
const DepthCase kDepths[] = {{1, 0, 9, 12}, {0, 1, 8, 9}, {0, 0, 10, 3}, {2, 0, 0, 3}, {-1, 0, 0, 3},
                             {0, 0, 0, 3},  {0, 0, 5, 5}, {1, 1, 5, 6},  {0, -1, 4, 3}, {1, 1, -1, 3}};

}  // namespace

TEST(DesiredQueueDepth, TableAndOutOfRange) {
  for (const auto& c : kDepths)
    EXPECT_EQ(sudoku_desired_queue_depth(c.map, c.adj, c.level), c.want) << c.map << c.adj << c.level;
}
