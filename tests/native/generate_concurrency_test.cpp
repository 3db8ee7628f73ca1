// ctest-labels: tsan
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/puzzle.h"
#include "engine/util/clock.h"
#include "engine/util/random.h"
#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

bool holds_valid_puzzle(SudokuHandle h, bool x_board) {
  Grid solution{};
  Grid groups{};
  int clues = 0;
  for (int i = 0; i < 81; ++i) {
    _SudokuCellNative c{};
    sudoku_get_cell(h, i, &c);
    solution[i] = c.answer;
    groups[i] = c.group;
    clues += c.given;
  }
  return clues > 0 && clues < 81 && is_valid_solution(solution, groups, x_board);
}

// Waits until a generation started on `h` has cleared the flags of a cancel
// sent before it (sudoku_generate starts with them cleared, so a cancel that
// comes earlier is dropped by design); false when the generation ended first
// or never got that far.
bool wait_until_generation_cleared_flags(SudokuHandle h, const std::atomic<bool>& finished) {
  const int64_t give_up_at = kivara::steady_ms() + 60000;
  while (h->cancelled() || h->stopped()) {
    if (finished.load() || kivara::steady_ms() > give_up_at) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// The cancel is sent once the generation is known to be running, however
// late its thread gets to start: the handle is cancelled beforehand, and the
// generation's own clearing of that cancel says it has begun. The cancel
// then waits a little more, so that it mostly lands in the long search for
// a level 9 puzzle rather than in the solution grid's build; wherever it
// lands, it ends the generation.
TEST(GenerateConcurrency, CancelFromAnotherThreadEndsAHardGenerationQuietly) {
  SudokuHandle h = sudoku_new();
  std::atomic<bool> finished{false};
  std::atomic<int64_t> finished_at{0};
  int result = -1;
  sudoku_cancel(h);
  testing::internal::CaptureStderr();
  std::thread worker([&] {
    result = sudoku_generate(h, 0, 0, 9, 1);
    finished_at.store(kivara::steady_ms());
    finished.store(true);
  });
  const bool running = wait_until_generation_cleared_flags(h, finished);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const bool running_at_cancel = running && !finished.load();
  const int64_t cancelled_at = kivara::steady_ms();
  sudoku_cancel(h);
  worker.join();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(running_at_cancel) << "the level 9 generation ended before the cancel, or never started";
  EXPECT_EQ(result, 0);
  EXPECT_LT(finished_at.load() - cancelled_at, 1000);
  EXPECT_EQ(err, "");

  // The same handle then generates normally.
  EXPECT_EQ(sudoku_generate(h, 0, 0, 0, 1), 1);
  EXPECT_TRUE(holds_valid_puzzle(h, false));
  sudoku_free(h);
}

TEST(GenerateConcurrency, HandlesOnSeveralThreadsGenerateAtOnce) {
  struct Job {
    int map, adj, level;
  };
  const Job jobs[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
  std::vector<int> results(std::size(jobs), -1);
  std::vector<int> valid(std::size(jobs), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < std::size(jobs); ++i) {
    threads.emplace_back([&, i] {
      // Each thread's draws are seeded: the same maps and grids on every run.
      kivara::seed_random_for_tests(100 + i);
      SudokuHandle h = sudoku_new();
      results[i] = sudoku_generate(h, jobs[i].map, jobs[i].adj, jobs[i].level, 1);
      valid[i] = holds_valid_puzzle(h, jobs[i].adj == 1) ? 1 : 0;
      sudoku_free(h);
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < std::size(jobs); ++i) {
    EXPECT_EQ(results[i], 1) << "job " << i;
    EXPECT_EQ(valid[i], 1) << "job " << i;
  }
}

}  // namespace
