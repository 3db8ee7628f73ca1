// ctest-labels: tsan
// Queue workers harvest on several threads at once; each thread's getters
// must return the harvest that thread ran. A small node limit keeps the
// classifications cheap enough for ThreadSanitizer.
#include <gtest/gtest.h>

#include <thread>

#include "native/sudoku.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

struct ThreadHarvest {
  int mask = 0;
  Grid solution{}, groups{};
  Grid clues{};
  int clue_count = -1;
};

ThreadHarvest harvest_here(int map, int adj) {
  ThreadHarvest h;
  h.mask = sudoku_generate_harvest(nullptr, map, adj, 2000, 0, 11);
  sudoku_harvest_solution(h.solution.data());
  sudoku_harvest_groupmap(h.groups.data());
  h.clue_count = sudoku_harvest_clues(0, h.clues.data());
  return h;
}

}  // namespace

TEST(HarvestThreads, EachThreadReadsItsOwnResult) {
  ThreadHarvest square, irregular;
  std::thread a([&] { square = harvest_here(0, 0); });
  std::thread b([&] { irregular = harvest_here(1, 0); });
  a.join();
  b.join();
  for (const ThreadHarvest* h : {&square, &irregular}) {
    ASSERT_TRUE(h->mask & 1) << "the first dig always stays and is a quickie";
    EXPECT_TRUE(is_valid_solution(h->solution, h->groups, false));
    ASSERT_GT(h->clue_count, 0);
    for (int i = 0; i < 81; ++i)
      if (h->clues[i]) EXPECT_EQ(h->clues[i], h->solution[i]);
  }
  EXPECT_EQ(square.groups, square_groups());
  EXPECT_NE(irregular.groups, square_groups());

  // A thread that never harvested reads zeros.
  Grid fresh{};
  fresh.fill(-1);
  std::thread c([&] { sudoku_harvest_solution(fresh.data()); });
  c.join();
  EXPECT_EQ(fresh, Grid{});
}
