// The stock queue image that ships with the application: it loads, covers
// every combination of map type, diagonal rule and level, and every record is
// a playable puzzle of the kind and level it claims.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

std::vector<std::uint8_t> inflate_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> packed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> out;
  z_stream z{};
  if (packed.empty() || inflateInit(&z) != Z_OK) return out;
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(packed.size());
  std::uint8_t chunk[1 << 16];
  int status;
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    status = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  } while (status == Z_OK);
  inflateEnd(&z);
  if (status != Z_STREAM_END) out.clear();
  return out;
}

}  // namespace

TEST(StockQueue, CoversEveryCombinationWithPlayablePuzzlesOfTheirLevel) {
  const auto image = inflate_file(KIVARA_SOURCE_DIR "/assets/queues/queues.z");
  ASSERT_FALSE(image.empty());
  ASSERT_EQ(std::memcmp(image.data(), "SQD0.002   0   0", 16), 0) << "sections 1 and 2 are empty";
  SudokuQueueHandle q = sudoku_queue_load(image.data(), image.size());
  ASSERT_NE(q, nullptr);

  std::map<int, int> per_combination;
  const int count = sudoku_queue_game_count(q);
  std::vector<std::uint8_t> bytes(5184);
  for (int i = 0; i < count; ++i) {
    int32_t colors[9], map, adj, level;
    ASSERT_EQ(sudoku_queue_get_game(q, i, bytes.data(), colors, &map, &adj, &level), 1);
    ASSERT_TRUE(map == 0 || map == 1);
    ASSERT_TRUE(adj == 0 || adj == 1);
    ASSERT_TRUE(level >= 0 && level <= 9);
    ++per_combination[map * 100 + adj * 10 + level];

    SudokuHandle h = sudoku_new();
    sudoku_set_puzzle_bytes(h, bytes.data());
    sudoku_setup_loaded(h, map, adj);
    Grid clues{}, groups{}, solution{};
    for (int c = 0; c < 81; ++c) {
      _SudokuCellNative cell{};
      sudoku_get_cell(h, c, &cell);
      groups[c] = cell.group;
      solution[c] = cell.answer;
      if (cell.given) clues[c] = cell.answer;
    }
    EXPECT_TRUE(is_valid_solution(solution, groups, adj == 1)) << "record " << i;
    EXPECT_EQ(groups == square_groups(), map == 0) << "record " << i;

    _SudokuClassifyResultNative verdict{};
    ASSERT_EQ(sudoku_classify_handle(h, map, adj, &verdict), 1);
    EXPECT_EQ(verdict.unique, 1) << "record " << i;
    EXPECT_EQ(verdict.level_code, level) << "record " << i;

    // Played to the end it is solved.
    for (int c = 0; c < 81; ++c)
      if (!clues[c]) sudoku_set_user_answer(h, c, solution[c], 0, 1);
    int32_t digits[10];
    EXPECT_EQ(sudoku_get_state(h, digits), 1) << "record " << i;
    sudoku_free(h);
  }
  sudoku_queue_free(q);

  for (int map = 0; map < 2; ++map)
    for (int adj = 0; adj < 2; ++adj)
      for (int level = 0; level < 10; ++level)
        EXPECT_GE(per_combination[map * 100 + adj * 10 + level], 2) << map << "_" << adj << "_" << level;
}
