// The engine's one source of randomness: a uniform integer below a bound,
// safe to call from several threads (each thread draws from its own
// generator, seeded from the system's entropy source on first use). Tests can
// seed the calling thread's generator to replay a run.
#pragma once

#include <cstdint>

namespace kivara {
// Uniform in 0..bound-1 without modulo bias; bound must be at least 1.
int random_below(int bound);
// Shuffles values[0..n-1] uniformly (Fisher-Yates from the back, one draw
// per position above the first).
void shuffle(int* values, int n);
// Reseeds the calling thread's generator.
void seed_random_for_tests(std::uint64_t seed);
}  // namespace kivara
