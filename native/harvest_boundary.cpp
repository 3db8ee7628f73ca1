// The harvest's C entry points. Each thread keeps its own copy of the last
// harvest it ran, so queue workers on several threads never see each other's
// results; the getters read the calling thread's copy.
#include <cstring>

#include "native/harvest.h"
#include "native/sudoku.h"

namespace {
thread_local HarvestResult g_last_harvest{};  // zero-filled before the thread's first harvest
}  // namespace

extern "C" {

int32_t sudoku_generate_harvest(void*, int32_t map_type, int32_t adjacency, int32_t node_limit, int32_t solution_ms,
                                uint32_t seed) {
  GenParams params{};
  params.irregular = map_type == 1 ? 1 : 0;
  params.x_adjacency = adjacency == 1 ? 1 : 0;
  params.node_limit = node_limit;
  params.solution_ms = solution_ms;
  params.dig_budget_ms = 0;
  params.seed = seed;
  g_last_harvest = generate_harvest(params);
  if (!g_last_harvest.ok) return 0;
  int32_t mask = 0;
  for (int b = 0; b < 10; ++b)
    if (g_last_harvest.present[b]) mask |= 1 << b;
  return mask;
}

void sudoku_harvest_solution(int32_t out[81]) { std::memcpy(out, g_last_harvest.solution, sizeof(int32_t) * 81); }

void sudoku_harvest_groupmap(int32_t out[81]) { std::memcpy(out, g_last_harvest.groupmap, sizeof(int32_t) * 81); }

void sudoku_harvest_colormap(int32_t out[9]) { std::memcpy(out, g_last_harvest.colormap, sizeof(int32_t) * 9); }

int32_t sudoku_harvest_clues(int32_t bucket, int32_t out[81]) {
  if (bucket < 0 || bucket > 9 || !g_last_harvest.present[bucket]) return -1;
  std::memcpy(out, g_last_harvest.clues[bucket], sizeof(int32_t) * 81);
  return g_last_harvest.clue_counts[bucket];
}

}  // extern "C"
