// Combination tables and small sorts. The solving techniques enumerate subsets
// of cells, digits and houses by combination number; the generator draws
// random subsets and permutations.
//
// The tables are built by the compiler: they are constant data of the
// program, ready before any code runs and shared by every thread.
#pragma once

#include <array>

#include "engine/util/engine_assert.h"

// values[i] = i for i in 0..n-1.
constexpr void initialize_comb(int n, int* values) {
  for (int i = 0; i < n; ++i) values[i] = i;
}

// Steps k ascending indices of 0..n-1 to the next combination and returns 1,
// or returns 0 on the last one. An array whose last entry is 0 is not yet
// started and becomes {0..k-1}. k must be at least 2.
constexpr int generate_combination(int k, int n, int* values) {
  engine_assert(k != 1);
  if (values[k - 1] == 0) {
    initialize_comb(k, values);
    return 1;
  }
  if (values[k - 1] < n - 1) {
    ++values[k - 1];
    return 1;
  }
  // Walk left over the run of consecutive values that ends at n-1.
  int i = k - 1;
  while (i > 0 && values[i] == values[i - 1] + 1) --i;
  if (i == 0) return 0;
  ++values[i - 1];
  for (int j = i; j < k; ++j) values[j] = values[j - 1] + 1;
  return 1;
}

namespace kivara::combinations_detail {

constexpr int binomial(int n, int k) {
  long long count = 1;
  for (int i = 0; i < k; ++i) count = count * (n - i) / (i + 1);
  return static_cast<int>(count);
}

// All combinations of k out of n for 1 <= k <= n <= 9, one after another in
// the order n, k, then combination number: 1013 combinations, 4097 indices.
constexpr int kCombinationCount = [] {
  int total = 0;
  for (int n = 1; n <= 9; ++n)
    for (int k = 1; k <= n; ++k) total += binomial(n, k);
  return total;
}();
constexpr int kIndexCount = [] {
  int total = 0;
  for (int n = 1; n <= 9; ++n)
    for (int k = 1; k <= n; ++k) total += binomial(n, k) * k;
  return total;
}();

// The indices of every combination, each ascending; k = 1 gives {j} and
// larger k are stepped with generate_combination from a fresh array.
inline constexpr std::array<int, kIndexCount> kIndices = [] {
  std::array<int, kIndexCount> out{};
  int at = 0;
  for (int n = 1; n <= 9; ++n) {
    for (int k = 1; k <= n; ++k) {
      if (k == 1) {
        for (int j = 0; j < n; ++j) out[at++] = j;
        continue;
      }
      int work[9] = {};
      int comb_count = 0;
      while (generate_combination(k, n, work)) {
        for (int i = 0; i < k; ++i) out[at++] = work[i];
        ++comb_count;
      }
      engine_assert(comb_count == binomial(n, k));
    }
  }
  return out;
}();

// A pointer to the first index of each combination, in the same order.
inline constexpr std::array<const int*, kCombinationCount> kRows = [] {
  std::array<const int*, kCombinationCount> out{};
  int at = 0, row = 0;
  for (int n = 1; n <= 9; ++n)
    for (int k = 1; k <= n; ++k)
      for (int j = 0; j < binomial(n, k); ++j, at += k) out[row++] = &kIndices[at];
  return out;
}();

struct Tables {
  int counts[10][10];
  const int* const* rows[10][10];
};

inline constexpr Tables kTables = [] {
  Tables t{};
  int row = 0;
  for (int n = 1; n <= 9; ++n) {
    for (int k = 1; k <= n; ++k) {
      t.counts[n][k] = binomial(n, k);
      t.rows[n][k] = &kRows[row];
      row += t.counts[n][k];
    }
  }
  return t;
}();

}  // namespace kivara::combinations_detail

// n_combs[n][k] = C(n, k) for 1 <= k <= n <= 9, else 0.
inline constexpr const auto& n_combs = kivara::combinations_detail::kTables.counts;
// combs_for_n_k[n][k] = the C(n, k) combinations of k indices out of 0..n-1,
// each ascending, in lexicographic order; null outside 1 <= k <= n <= 9.
inline constexpr const auto& combs_for_n_k = kivara::combinations_detail::kTables.rows;

// Draws k of the first n entries uniformly without repetition (partial
// Fisher-Yates from the back); returns &values[n-k], the draws in draw order.
int* random_combination(int k, int n, int* values);

int n_combinations(int n, int k);
// The combination with the given 0-based number in combs_for_n_k[n][k].
const int* combination_for_combnumber(int n, int k, int number);

// Stable insertion sort, keys descending, the pointer payload moving along.
void sort_by_insertion(int* keys, int count, void** payload);
// Stable insertion sort, keys ascending, the int payload moving along.
void sort_by_insertion_ascending(int* keys, int count, int* payload);
