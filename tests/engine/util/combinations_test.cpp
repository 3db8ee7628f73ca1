/*
 * Tests the combination helpers. Tables give the number of k-subsets of 0..n-1 and the subset at a
 * given rank in lexicographic order. generate_combination steps an ascending index array to its
 * successor, random_combination draws entries within an array, and two insertion sorts move a
 * payload along with their keys.
 */
#include "engine/util/combinations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(CombinationTables, CountsAndLexicographicOrderUpToNine) {
  for (int n = 1; n <= 9; ++n) {
    for (int k = 1; k <= n; ++k) {
      long long want = 1;
      // Each partial product is itself a binomial coefficient, so the division is exact. For n=9
      // and k=3 it runs 9, 36, 84.
      for (int i = 0; i < k; ++i) want = want * (n - i) / (i + 1);
      ASSERT_EQ(n_combinations(n, k), want) << n << " " << k;
      std::vector<int> previous;
      for (int number = 0; number < want; ++number) {
        const int* comb = combination_for_combnumber(n, k, number);
        std::vector<int> current(comb, comb + k);
        ASSERT_TRUE(std::is_sorted(current.begin(), current.end()));
        ASSERT_GE(current.front(), 0);
        ASSERT_LT(current.back(), n);
        if (!previous.empty()) {
          // vector's < is lexicographic, so each rank's subset must come after the one before it.
          ASSERT_LT(previous, current) << "order at " << n << " " << k << " " << number;
        }
        previous = current;
      }
    }
  }
}

TEST(CombinationTables, EdgeCases) {
  EXPECT_EQ(n_combinations(4, 2), 6);
  const int want[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(combination_for_combnumber(4, 2, i)[0], want[i][0]);
    EXPECT_EQ(combination_for_combnumber(4, 2, i)[1], want[i][1]);
  }
  EXPECT_EQ(n_combinations(9, 9), 1);
  // Choosing more items than exist gives 0.
  EXPECT_EQ(n_combinations(3, 4), 0);
  EXPECT_EQ(combination_for_combnumber(5, 1, 3)[0], 3);
}

TEST(GenerateCombination, StepsAndEnds) {
  int a[3] = {0, 1, 4};
  // In {0,1,4} the last entry is already at its maximum of 4. The middle entry rises to 2 and the
  // last follows it as 3.
  EXPECT_EQ(generate_combination(3, 5, a), 1);
  EXPECT_EQ(std::vector<int>(a, a + 3), (std::vector<int>{0, 2, 3}));
  int b[3] = {0, 3, 4};
  EXPECT_EQ(generate_combination(3, 5, b), 1);
  EXPECT_EQ(std::vector<int>(b, b + 3), (std::vector<int>{1, 2, 3}));
  int c[3] = {2, 3, 4};
  EXPECT_EQ(generate_combination(3, 5, c), 0);
  int fresh[3] = {0, 0, 0};
  // An all-zero array yields the first combination.
  EXPECT_EQ(generate_combination(3, 5, fresh), 1);
  EXPECT_EQ(std::vector<int>(fresh, fresh + 3), (std::vector<int>{0, 1, 2}));
}

TEST(GenerateCombinationDeathTest, KOfOneAborts) {
  int v[1] = {0};
  // The assertion's message must contain "k != 1".
  EXPECT_DEATH(generate_combination(1, 4, v), "k != 1");
}

TEST(RandomCombination, DrawsDistinctEntries) {
  int values[9];
  initialize_comb(9, values);
  // The returned pointer is values + n - k: values + 9 for no draw and values + 5 for four. The
  // array stays a permutation of 0..8 however often it is drawn from.
  int* none = random_combination(0, 9, values);
  EXPECT_EQ(none, values + 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(values[i], i);
  for (int round = 0; round < 200; ++round) {
    int* drawn = random_combination(4, 9, values);
    EXPECT_EQ(drawn, values + 5);
    std::vector<int> all(values, values + 9);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  }
}

TEST(RandomCombination, FullDrawIsRoughlyUniform) {
  // Every value lands in the first slot of a 3-permutation about a third of the time.
  int hits[3] = {};
  for (int round = 0; round < 3000; ++round) {
    int values[3] = {0, 1, 2};
    random_combination(3, 3, values);
    ++hits[values[0]];
  }
  // Each count has a standard deviation of about sqrt(3000·1/3·2/3) ≈ 26, so 150 allows close to
  // six of them.
  for (int h : hits) EXPECT_NEAR(h, 1000, 150);
}

TEST(InsertionSorts, StableWithPayload) {
  int keys[4] = {2, 5, 5, 1};
  int p0 = 0, p1 = 1, p2 = 2, p3 = 3;
  void* payload[4] = {&p0, &p1, &p2, &p3};
  // Keys end up descending, payload entries move with their keys, and equal keys keep their order,
  // so p1 stays ahead of p2.
  sort_by_insertion(keys, 4, payload);
  EXPECT_EQ(std::vector<int>(keys, keys + 4), (std::vector<int>{5, 5, 2, 1}));
  EXPECT_EQ(payload[0], &p1);
  EXPECT_EQ(payload[1], &p2);
  EXPECT_EQ(payload[2], &p0);
  EXPECT_EQ(payload[3], &p3);

  int up[5] = {3, 1, 3, 0, 2};
  int items[5] = {10, 11, 12, 13, 14};
  sort_by_insertion_ascending(up, 5, items);
  EXPECT_EQ(std::vector<int>(up, up + 5), (std::vector<int>{0, 1, 2, 3, 3}));
  // The two 3s keep their order, so item 10 stays ahead of item 12.
  EXPECT_EQ(std::vector<int>(items, items + 5), (std::vector<int>{13, 11, 14, 10, 12}));
}
