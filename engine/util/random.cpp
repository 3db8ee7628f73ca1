#include "engine/util/random.h"

#include <random>

#include "engine/util/engine_assert.h"

namespace kivara {
namespace {
std::mt19937_64& thread_generator() {
  thread_local std::mt19937_64 generator = [] {
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    return std::mt19937_64(seed);
  }();
  return generator;
}
}  // namespace

int random_below(int bound) {
  engine_assert(bound >= 1);
  // Rejection sampling: draws falling in the incomplete last block are
  // redrawn, so every value is equally likely.
  const std::uint64_t range = static_cast<std::uint64_t>(bound);
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
  std::uint64_t draw;
  do {
    draw = thread_generator()();
  } while (draw >= limit);
  return static_cast<int>(draw % range);
}

void shuffle(int* values, int n) {
  if (n > 1) partial_shuffle(values, n, n - 1, random_below);
}

void seed_random_for_tests(std::uint64_t seed) { thread_generator().seed(seed); }
}  // namespace kivara
