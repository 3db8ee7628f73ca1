// Seeded random input at the boundary functions that take data from outside
// (a typed grid, a pasted link, a queue file, a picture): every call returns
// one of its stated results and touches nothing beyond its buffers, which
// the sanitized run checks. Buffers are allocated at exactly their stated
// size so that a read past them is seen.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "native/sudoku.h"
#include "tests/support/test_support.h"

namespace kivara::test {
namespace {

// Every test gets a fresh fixture, so each one draws the same sequence from the fixed seed and a
// failing input comes back on every run.
class RandomInput : public ::testing::Test {
 protected:
  std::mt19937 rng{20251215};
  // Both ends are included: between(-2, 3) yields one of six values.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  // True for `percent` of the hundred equally likely draws 0..99; chance(3) is true only on draws
  // 0, 1 and 2.
  bool chance(int percent) { return between(0, 99) < percent; }

  // A grid of values, mostly in range, sometimes wildly out of it.
  Grid values(int lo, int hi, int empty_percent) {
    // Cells skipped by the empty chance stay 0.
    Grid g{};
    for (int& v : g) {
      if (chance(empty_percent)) continue;
      // Roughly three draws in a hundred land far outside any stated range.
      v = chance(3) ? between(-100000, 100000) : between(lo, hi);
    }
    return g;
  }
  Grid groups() {
    // The square map 40% of the time, the irregular one 30% of the remaining 60% (18%), and
    // otherwise random values, which seldom form nine groups of nine.
    if (chance(40)) return square_groups();
    if (chance(30)) return kIrregularGroups;
    return values(-1, 9, 0);
  }
};

TEST_F(RandomInput, ClassifyClues) {
  for (int n = 0; n < 150; ++n) {
    const Grid g = groups();
    const bool board = g == square_groups() || g == kIrregularGroups;
    // On a real board, mostly dense grids (quick to grade); elsewhere anything.
    const Grid clues = values(-2, 11, board ? between(20, 60) : between(0, 100));
    _SudokuClassifyResultNative out;
    // Filling with a non-zero pattern means a name or description the call leaves unwritten has no
    // terminator and fails the memchr checks.
    std::memset(&out, 0x5A, sizeof(out));
    // Every call must return 1, even for map type and adjacency values from -2 to 3.
    ASSERT_EQ(sudoku_classify_clues(clues.data(), g.data(), between(-2, 3), between(-2, 3), &out), 1);
    EXPECT_GE(out.level_code, -1);
    EXPECT_LE(out.level_code, 9);
    EXPECT_NE(std::memchr(out.level_name, '\0', sizeof(out.level_name)), nullptr);
    EXPECT_NE(std::memchr(out.description, '\0', sizeof(out.description)), nullptr);
    for (int i = 0; i < 81; ++i) {
      EXPECT_GE(out.digits[i], 0);
      EXPECT_LE(out.digits[i], 9);
    }
  }
}

TEST_F(RandomInput, BuildFromCluesThenPlay) {
  const int32_t colors[9] = {0, 1, 2, 3, 0, 1, 2, 3, 0};
  // One handle serves all 300 rounds, so each round starts from whatever the earlier builds and
  // moves left.
  SudokuHandle h = build_handle(square_groups(), kSquareSolution, square_groups(), false, false);
  std::vector<uint8_t> before(static_cast<size_t>(sudoku_puzzle_byte_size()));
  std::vector<uint8_t> after(before.size());
  for (int n = 0; n < 300; ++n) {
    const Grid clues = values(-1, 10, 50);
    const Grid solution = chance(50) ? kSquareSolution : values(-1, 10, 5);
    const Grid g = groups();
    // The snapshot lets a refused build be checked to leave the handle unchanged byte for byte.
    sudoku_get_puzzle_bytes(h, before.data());
    const int32_t built = sudoku_build_from_clues(h, between(-1, 2), between(-1, 2), between(-3, 12), clues.data(),
                                                  solution.data(), g.data(), colors);
    ASSERT_TRUE(built == 0 || built == 1);
    sudoku_get_puzzle_bytes(h, after.data());
    if (built == 0) EXPECT_TRUE(before == after) << "a refused build changed the handle";
    for (int k = 0; k < 20; ++k) {
      // Cells from -3 to 84 reach three past each end of 0..80.
      const int cell = between(-3, 84);
      const int digit = between(-2, 11);
      switch (between(0, 5)) {
        case 0: sudoku_set_user_answer(h, cell, digit, between(-2, 11), between(0, 1)); break;
        case 1: sudoku_toggle_elim_bit(h, cell, digit); break;
        case 2: sudoku_toggle_small_mode(h, cell); break;
        case 3: {
          _SudokuCellNative c{};
          sudoku_get_cell(h, cell, &c);
          break;
        }
        case 4: sudoku_are_neighbors(h, cell, between(-3, 84)); break;
        default: EXPECT_GE(sudoku_same_group_right(h, cell) + sudoku_same_group_below(h, cell), 0); break;
      }
    }
    int32_t counts[10];
    const int32_t state = sudoku_get_state(h, counts);
    EXPECT_TRUE(state >= 0 && state <= 2);
    EXPECT_GE(sudoku_distance(h), 0);
  }
  sudoku_free(h);
}

TEST_F(RandomInput, QueueLoad) {
  // The 48 bytes are nine int32 colours (36) plus three int32 values (12).
  const int record = sudoku_puzzle_byte_size() + 48;  // the queue record: cells, colours, three ints
  for (int n = 0; n < 300; ++n) {
    std::string header = "SQD0.002";
    if (chance(10)) header[between(0, 7)] = static_cast<char>(between(0, 255));
    char counts[16];
    const int a = between(-2, 3), b = between(0, 2), c = between(0, 3);
    // Each count takes four columns: a=-2, b=1, c=3 gives "  -2   1   3".
    std::snprintf(counts, sizeof(counts), "%4d%4d%4d", a, b, c);
    header += chance(10) ? std::string(12, static_cast<char>(between(0, 255))) : counts;
    header.resize(80, ' ');
    std::vector<uint8_t> data(header.begin(), header.end());
    const long long records = static_cast<long long>(a) + b + c;
    // The length the counts imply: a=-2, b=0, c=1 sums to -1 records, so only the 80-byte header
    // remains.
    long long length = 80 + (records > 0 ? records : 0) * record;
    if (chance(30)) length += between(-100, 100);
    // Only a jitter below 80 can make the length negative; it then becomes a truncated header of 0
    // to 79 bytes.
    if (length < 0) length = between(0, 79);
    data.resize(static_cast<size_t>(length));
    // Every 97th byte after the header is randomised, so records hold arbitrary values.
    for (size_t i = 80; i < data.size(); i += 97) data[i] = static_cast<uint8_t>(between(0, 255));
    SudokuQueueHandle q = sudoku_queue_load(data.empty() ? nullptr : data.data(), data.size());
    if (q == nullptr) continue;
    const int32_t games = sudoku_queue_game_count(q);
    // Whenever a load succeeds, its game count must be c, the third header count.
    EXPECT_EQ(games, c);
    std::vector<uint8_t> bytes(static_cast<size_t>(sudoku_puzzle_byte_size()));
    int32_t colors[9], map = 0, adj = 0, difficulty = 0;
    // Indices -1 and `games` lie just outside the valid range and must be refused; every index in
    // between must succeed.
    for (int i = -1; i <= games; ++i)
      EXPECT_EQ(sudoku_queue_get_game(q, i, bytes.data(), colors, &map, &adj, &difficulty), i >= 0 && i < games);
    sudoku_queue_free(q);
  }
}

TEST_F(RandomInput, OcrRecognize) {
  for (int n = 0; n < 60; ++n) {
    const int width = between(-3, 70), height = between(-3, 70), bpp = between(-1, 6);
    // Any non-positive dimension gives no pixels, and the call then receives a null pointer.
    const long long size = width > 0 && height > 0 && bpp > 0 ? 1LL * width * height * bpp : 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(size));
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(chance(50) ? 255 : between(0, 255));
    int32_t out[81];
    // The -7 sentinel shows any cell that a successful call leaves unwritten.
    std::fill(out, out + 81, -7);
    const int32_t r = sudoku_ocr_recognize(pixels.empty() ? nullptr : pixels.data(), width, height, bpp, out);
    ASSERT_TRUE(r == 0 || r == 1);
    // Outside these bounds the call must refuse; inside them either result is allowed.
    const bool accepted = bpp >= 1 && bpp <= 4 && width >= 27 && height >= 27;
    if (!accepted) EXPECT_EQ(r, 0);
    for (int i = 0; i < 81; ++i) EXPECT_TRUE(r == 0 ? true : out[i] >= 0 && out[i] <= 9);
  }
}

}  // namespace
}  // namespace kivara::test
