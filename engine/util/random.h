// The engine's one source of randomness: a uniform integer below a bound,
// safe to call from several threads (each thread draws from its own
// generator, seeded from the system's entropy source on first use). Tests can
// seed the calling thread's generator to replay a run.
#pragma once

#include <cstdint>

namespace kivara {
// Uniform in 0..bound-1 without modulo bias; bound must be at least 1.
int random_below(int bound);
// Fisher-Yates from the back, k steps: step i (from 0) swaps values[n-1-i]
// with values[j] for j = draw(n - i), a draw in 0..n-1-i. The last k entries
// are then k of the n drawn without repetition, in draw order; with k = n - 1
// the whole array is a permutation. Returns &values[n-k]. `draw(bound)` must
// give every value below bound with equal chance for the result to be
// uniform.
template <typename Draw>
int* partial_shuffle(int* values, int n, int k, Draw&& draw) {
  for (int i = 0; i < k; ++i) {
    const int last = n - 1 - i;
    const int j = draw(last + 1);
    const int swapped = values[j];
    values[j] = values[last];
    values[last] = swapped;
  }
  return values + (n - k);
}
// Shuffles values[0..n-1] uniformly (one draw per position above the first).
void shuffle(int* values, int n);
// Reseeds the calling thread's generator.
void seed_random_for_tests(std::uint64_t seed);
}  // namespace kivara
