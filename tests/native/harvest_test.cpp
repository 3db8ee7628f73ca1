/*
 * Runs harvest generation and reads its results back through per-thread getter entries: a solution
 * grid, its region map and up to ten clue buckets, with bit b of the returned mask marking bucket
 * b as present. The tests check that seed 0 gives the fixed dig order, that each present bucket's
 * clues come from the solution, have a unique completion and classify at level b, that absent or
 * out-of-range buckets report -1, and that a tiny dig budget stops early but still keeps what it
 * hit.
 */
#include "native/harvest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

// The dig order expected for seed 0, compared element by element with harvest_dig_order's output.
const int kSeedZeroOrder[81] = {78, 4,  64, 6,  28, 53, 19, 58, 62, 1,  36, 71, 33, 66, 40, 27, 8,  49, 11, 65, 67,
                                44, 57, 79, 41, 55, 20, 72, 16, 21, 13, 29, 2,  38, 56, 73, 24, 54, 7,  12, 69, 75,
                                61, 23, 17, 32, 26, 80, 14, 77, 31, 35, 51, 42, 74, 52, 34, 0,  22, 47, 18, 60, 48,
                                59, 15, 50, 45, 3,  10, 30, 68, 9,  25, 43, 70, 5,  76, 63, 39, 37, 46};

struct HarvestRead {
  int mask = 0;
  Grid solution{}, groups{};
  Grid clues[10]{};
  int counts[10]{};
};

// Harvests on the calling thread and reads the result back through the getters.
HarvestRead harvest(int map, int adj, uint32_t seed) {
  HarvestRead read;
  read.mask = sudoku_generate_harvest(nullptr, map, adj, 200000, 2500, seed);
  sudoku_harvest_solution(read.solution.data());
  sudoku_harvest_groupmap(read.groups.data());
  // Each bucket's getter returns its clue count, or -1 when the bucket is absent.
  for (int b = 0; b < 10; ++b) read.counts[b] = sudoku_harvest_clues(b, read.clues[b].data());
  return read;
}

void expect_sound_harvest(const HarvestRead& read, int map, int adj) {
  ASSERT_NE(read.mask, 0);
  EXPECT_TRUE(read.mask & 1) << "the first dig always stays and is a quickie";
  EXPECT_TRUE(is_valid_solution(read.solution, read.groups, adj == 1));
  for (int b = 0; b < 10; ++b) {
    if (!(read.mask & (1 << b))) {
      EXPECT_EQ(read.counts[b], -1);
      continue;
    }
    // The counted non-zero cells must equal the getter's count, and each one must match the
    // solution digit.
    int clues = 0;
    for (int i = 0; i < 81; ++i) {
      if (read.clues[b][i] == 0) continue;
      ++clues;
      EXPECT_EQ(read.clues[b][i], read.solution[i]) << "bucket " << b << " cell " << i;
    }
    EXPECT_EQ(clues, read.counts[b]);
    _SudokuClassifyResultNative verdict{};
    ASSERT_EQ(sudoku_classify_clues(read.clues[b].data(), read.groups.data(), map, adj, &verdict), 1);
    EXPECT_EQ(verdict.unique, 1) << "bucket " << b;
    EXPECT_EQ(verdict.level_code, b);
  }
}

}  // namespace

// Seed 0 and kDefaultHarvestSeed must give the same order, and a different seed a different one;
// sorting the other order must yield 0 to 80, so it is a permutation of the cells.
TEST(HarvestDigOrder, SeedZeroIsTheFixedSeed) {
  int zero[81], fixed[81], other[81];
  harvest_dig_order(0, zero);
  harvest_dig_order(kDefaultHarvestSeed, fixed);
  harvest_dig_order(12345, other);
  EXPECT_TRUE(std::equal(zero, zero + 81, kSeedZeroOrder));
  EXPECT_TRUE(std::equal(zero, zero + 81, fixed));
  EXPECT_FALSE(std::equal(zero, zero + 81, other));
  std::sort(other, other + 81);
  for (int i = 0; i < 81; ++i) EXPECT_EQ(other[i], i);
}

TEST(Harvest, BucketsAreSubsetsUniqueAndOfTheirLevel) {
  const HarvestRead read = harvest(0, 0, 0);
  expect_sound_harvest(read, 0, 0);
  // Only out[0] is 7, and the rest are zero; bucket indices 10 and -1 must return -1 and leave out
  // unwritten.
  int32_t out[81] = {7};
  EXPECT_EQ(sudoku_harvest_clues(10, out), -1);
  EXPECT_EQ(sudoku_harvest_clues(-1, out), -1);
  EXPECT_EQ(out[0], 7);
}

// With a 1 ms dig budget, fewer than 81 classify calls are made, yet the run still succeeds and
// any bucket it reached has clues.
TEST(Harvest, DigBudgetStopsEarlyButKeepsWhatWasHit) {
  GenParams params{};
  params.dig_budget_ms = 1;
  params.solution_ms = 2500;
  const HarvestResult result = generate_harvest(params);
  EXPECT_TRUE(result.ok);
  EXPECT_LT(result.classify_calls, 81);
  for (int b = 0; b < 10; ++b)
    if (result.present[b]) EXPECT_GT(result.clue_counts[b], 0);
}
