// Combination tables and small sorts. The solving techniques enumerate subsets
// of cells, digits and houses by combination number; the generator draws
// random subsets and permutations.
#pragma once

// n_combs[n][k] = C(n, k) for 1 <= k <= n <= 9, else 0.
extern int n_combs[10][10];
// combs_for_n_k[n][k] = the C(n, k) combinations of k indices out of 0..n-1,
// each ascending, in lexicographic order; null outside 1 <= k <= n <= 9.
extern int** combs_for_n_k[10][10];

// Builds both tables exactly once per process; safe from several threads.
void initialize_comb_routine();

// values[i] = i for i in 0..n-1.
void initialize_comb(int n, int* values);
// Steps k ascending indices of 0..n-1 to the next combination and returns 1,
// or returns 0 on the last one. An array whose last entry is 0 is not yet
// started and becomes {0..k-1}. k must be at least 2.
int generate_combination(int k, int n, int* values);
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
