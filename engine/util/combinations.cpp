#include "engine/util/combinations.h"

#include <mutex>

#include "engine/util/engine_assert.h"
#include "engine/util/random.h"

int n_combs[10][10];
int** combs_for_n_k[10][10];

void initialize_comb(int n, int* values) {
  for (int i = 0; i < n; ++i) values[i] = i;
}

int generate_combination(int k, int n, int* values) {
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

int* random_combination(int k, int n, int* values) {
  for (int i = 0; i < k; ++i) {
    const int j = kivara::random_below(n - i);
    const int last = n - 1 - i;
    const int swapped = values[j];
    values[j] = values[last];
    values[last] = swapped;
  }
  return values + (n - k);
}

namespace {
void build_tables() {
  for (int n = 1; n <= 9; ++n) {
    for (int k = 1; k <= n; ++k) {
      long long count = 1;
      for (int i = 0; i < k; ++i) count = count * (n - i) / (i + 1);
      n_combs[n][k] = static_cast<int>(count);
      int** table = new int*[count];
      if (k == 1) {
        for (int j = 0; j < n; ++j) table[j] = new int[1]{j};
      } else {
        int work[9] = {};
        int comb_count = 0;
        while (generate_combination(k, n, work)) {
          engine_assert(comb_count < n_combs[n][k]);
          table[comb_count] = new int[k];
          for (int i = 0; i < k; ++i) table[comb_count][i] = work[i];
          ++comb_count;
        }
        engine_assert(comb_count == n_combs[n][k]);
      }
      combs_for_n_k[n][k] = table;
    }
  }
}
}  // namespace

void initialize_comb_routine() {
  static std::once_flag once;
  std::call_once(once, build_tables);
}

int n_combinations(int n, int k) {
  initialize_comb_routine();
  if (n < 0 || n > 9 || k < 0 || k > 9) return 0;
  return n_combs[n][k];
}

const int* combination_for_combnumber(int n, int k, int number) {
  initialize_comb_routine();
  return combs_for_n_k[n][k][number];
}

void sort_by_insertion(int* keys, int count, void** payload) {
  for (int i = 1; i < count; ++i) {
    const int key = keys[i];
    void* item = payload[i];
    int j = i - 1;
    while (j >= 0 && keys[j] < key) {
      keys[j + 1] = keys[j];
      payload[j + 1] = payload[j];
      --j;
    }
    keys[j + 1] = key;
    payload[j + 1] = item;
  }
}

void sort_by_insertion_ascending(int* keys, int count, int* payload) {
  for (int i = 1; i < count; ++i) {
    const int key = keys[i];
    const int item = payload[i];
    int j = i - 1;
    while (j >= 0 && keys[j] > key) {
      keys[j + 1] = keys[j];
      payload[j + 1] = payload[j];
      --j;
    }
    keys[j + 1] = key;
    payload[j + 1] = item;
  }
}
