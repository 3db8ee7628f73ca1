// The fixture of the technique tests: the technique corpus of the soundness
// harness, made once per test program and shared by its tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/support/soundness.h"

namespace kivara::test {

// A technique code and the ladder level exhausted before each of its steps.
struct Reach {
  int stuck, code;
};

class TechniqueCorpusTest : public ::testing::Test {
 protected:
  static const std::vector<CorpusPuzzle>& corpus() { return technique_corpus(); }

  // Steps simplify(code) where `stuck` is exhausted, over the corpus: every
  // step must be sound. Prints and returns the number of eliminating steps.
  static int sound_steps(const Reach& reach) {
    const SoundnessResult r = check_simplify_code(corpus(), reach.code, reach.stuck);
    EXPECT_EQ(r.failure, "") << "code " << reach.code;
    std::printf("code %d after level %d: %d eliminating steps over %d puzzles\n", reach.code, reach.stuck, r.steps,
                r.puzzles);
    return r.steps;
  }
};

}  // namespace kivara::test
