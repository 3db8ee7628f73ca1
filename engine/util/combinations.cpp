/*
 * Thin wrappers over the compile-time combination tables and the shared random source, plus two
 * insertion sorts that move a payload array in step with the keys.
 */
#include "engine/util/combinations.h"

#include "engine/util/engine_assert.h"
#include "engine/util/random.h"

int* random_combination(int k, int n, int* values) {
  return kivara::partial_shuffle(values, n, k, kivara::random_below);
}

int n_combinations(int n, int k) {
  if (n < 0 || n > 9 || k < 0 || k > 9) return 0;
  return n_combs[n][k];
}

const int* combination_for_combnumber(int n, int k, int number) {
  return combs_for_n_k[n][k][number];
}

void sort_by_insertion(int* keys, int count, void** payload) {
  for (int i = 1; i < count; ++i) {
    const int key = keys[i];
    void* item = payload[i];
    int j = i - 1;
    // The strict < stops at an equal key, so ties keep their input order: keys {2, 5, 2} become
    // {5, 2, 2} with the first 2 still ahead.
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
    // The strict > keeps ties in input order the same way.
    while (j >= 0 && keys[j] > key) {
      keys[j + 1] = keys[j];
      payload[j + 1] = payload[j];
      --j;
    }
    keys[j + 1] = key;
    payload[j + 1] = item;
  }
}
