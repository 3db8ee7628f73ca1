// The stock queue image that ships with the application: it loads, covers
// every combination of map type, diagonal rule and level, every record is a
// playable puzzle of the kind and level it claims, and no two puzzles of one
// board kind share a solution grid (the album's starters and the first new
// games after them would otherwise be one grid with clues added or removed).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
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

// The stored answers of a stock record, as the record's board would be set
// up when a new game is taken from it.
Grid stock_record_solution(const std::vector<std::uint8_t>& bytes, int map, int adj) {
  SudokuHandle h = sudoku_new();
  sudoku_set_puzzle_bytes(h, bytes.data());
  sudoku_setup_loaded(h, map, adj);
  Grid solution{};
  for (int c = 0; c < 81; ++c) {
    _SudokuCellNative cell{};
    sudoku_get_cell(h, c, &cell);
    solution[c] = cell.answer;
  }
  sudoku_free(h);
  return solution;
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

// The first test proves each stored answer grid is the puzzle's unique
// solution, so comparing stored answers compares solution grids.
TEST(StockQueue, GivesEveryPuzzleOfABoardKindASolutionGridOfItsOwn) {
  const auto image = inflate_file(KIVARA_SOURCE_DIR "/assets/queues/queues.z");
  ASSERT_FALSE(image.empty());
  SudokuQueueHandle q = sudoku_queue_load(image.data(), image.size());
  ASSERT_NE(q, nullptr);

  // Per board kind (map type * 10 + diagonal rule), every grid with the
  // records and levels that use it.
  std::map<int, std::map<Grid, std::vector<std::string>>> users;
  std::vector<std::uint8_t> bytes(5184);
  for (int i = 0, count = sudoku_queue_game_count(q); i < count; ++i) {
    int32_t colors[9], map, adj, level;
    ASSERT_EQ(sudoku_queue_get_game(q, i, bytes.data(), colors, &map, &adj, &level), 1);
    users[map * 10 + adj][stock_record_solution(bytes, map, adj)].push_back("record " + std::to_string(i) +
                                                                            " level " + std::to_string(level));
  }
  sudoku_queue_free(q);

  for (const auto& [kind, grids] : users)
    for (const auto& [grid, records] : grids) {
      std::ostringstream list;
      for (const std::string& r : records) list << " [" << r << "]";
      EXPECT_EQ(records.size(), 1u) << "board kind " << kind / 10 << "_" << kind % 10 << ": one grid in" << list.str();
    }
}
