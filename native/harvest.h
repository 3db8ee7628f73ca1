// The harvest: up to ten puzzles of different difficulty from one random
// solution grid. Clues are dug out one cell at a time in a seeded order; the
// grid is classified after every dig, digs that break uniqueness are undone,
// and each difficulty bucket keeps the last unique grid classified into it
// (the one with the fewest clues, since digging only removes clues).
#pragma once

#include <cstdint>

struct GenParams {
  std::int32_t irregular;     // 1 for an irregular group map
  std::int32_t x_adjacency;   // 1 for an X board
  std::int64_t node_limit;    // brute-force nodes per classification; 0 or less = none
  std::int32_t solution_ms;   // deadline for the solution grid; 0 or less = none
  std::int64_t dig_budget_ms; // time budget for digging; 0 or less = none
  std::uint32_t seed;         // dig order; 0 selects kDefaultHarvestSeed
  std::int32_t reserved[2];
};

struct HarvestResult {
  bool ok;  // a solution grid was built
  std::int32_t solution[81];
  std::int32_t groupmap[81];
  std::int32_t colormap[9];
  bool present[10];
  std::int32_t clues[10][81];
  std::int32_t clue_counts[10];
  std::int64_t classify_calls;
  std::int64_t elapsed_ms;
};

constexpr std::uint32_t kDefaultHarvestSeed = 2246822507u;  // 0x85EBCA6B

// The cells 0-80 in the order they are dug for `seed` (xorshift32 Fisher-Yates).
void harvest_dig_order(std::uint32_t seed, int order[81]);

// A random solution grid on a temporary handle; false when none was built
// within `ms` milliseconds (0 or less: no deadline). `colors` may be null.
bool obtain_solution(bool irregular, bool x_board, std::int32_t digits[81], std::int32_t groups[81], int ms,
                     std::int32_t colors[9]);

HarvestResult generate_harvest(const GenParams& params);
