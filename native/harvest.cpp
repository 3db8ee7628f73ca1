/*
 * Builds one solution grid through the boundary's solution-only generation, then tries every cell
 * once in the seeded order. After each dig the grid is classified, and the dig stays only when the
 * result is unique and maps to a bucket. A bucket's copy is overwritten whenever a later kept dig
 * falls into it again.
 */
#include "native/harvest.h"

#include <cstring>

#include "engine/puzzle.h"
#include "engine/util/clock.h"
#include "engine/util/random.h"
#include "native/classifier.h"
#include "native/sudoku.h"

void harvest_dig_order(std::uint32_t seed, int order[81]) {
  for (int i = 0; i < 81; ++i) order[i] = i;
  // A zero state would stay zero under xorshift, so seed 0 is replaced.
  std::uint32_t x = seed == 0 ? kDefaultHarvestSeed : seed;
  // xorshift32: the same seed gives the same order on every machine.
  auto next_below = [&x](int bound) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<int>(x % static_cast<std::uint32_t>(bound));
  };
  kivara::partial_shuffle(order, 81, 80, next_below);
}

// The boundary's solution-only generation on a Puzzle of its own, read
// straight from its cells.
bool obtain_solution(bool irregular, bool x_board, std::int32_t digits[81], std::int32_t groups[81], int ms,
                     std::int32_t colors[9]) {
  Puzzle puzzle;
  // No call means the fresh Puzzle keeps its own deadline setting.
  if (ms > 0) sudoku_set_deadline_ms(&puzzle, ms);
  const bool built = sudoku_generate_solution(&puzzle, irregular ? 1 : 0, x_board ? 1 : 0) == 1;
  if (built) {
    for (int i = 0; i < 81; ++i) {
      digits[i] = puzzle.cells[i].answer;
      groups[i] = puzzle.cells[i].group;
    }
    if (colors != nullptr) std::memcpy(colors, puzzle.color_map, sizeof(puzzle.color_map));
  }
  return built;
}

HarvestResult generate_harvest(const GenParams& params) {
  HarvestResult result;
  // Zeroing makes a failed result read as not ok with every bucket absent.
  std::memset(&result, 0, sizeof result);
  const std::int64_t start = kivara::steady_ms();

  if (!obtain_solution(params.irregular == 1, params.x_adjacency == 1, result.solution, result.groupmap,
                       params.solution_ms, result.colormap)) {
    result.elapsed_ms = kivara::steady_ms() - start;
    return result;
  }
  result.ok = true;

  Matrix<int, 9> work;
  Matrix<int, 9> groups;
  for (int i = 0; i < 81; ++i) {
    work.at(i) = result.solution[i];
    groups.at(i) = result.groupmap[i];
  }
  // Starts at 81 and drops only on kept digs, so it always equals the number of clues left in
  // work.
  int clue_count = 81;

  int order[81];
  harvest_dig_order(params.seed, order);
  for (int cell : order) {
    // Checked before each dig; stopping keeps the buckets as they stood after the last kept dig.
    if (params.dig_budget_ms > 0 && kivara::steady_ms() - start > params.dig_budget_ms) break;
    const int digit = work.at(cell);
    work.at(cell) = 0;
    const ClassificationResult verdict =
        classify_puzzle(params.irregular, params.x_adjacency, work, groups, params.node_limit);
    ++result.classify_calls;
    const int bucket = gen_bucket_index(verdict.level_name);
    // For example, a bucket holding 40 clues is overwritten with 39 if the next kept dig lands
    // there too.
    if (verdict.unique && bucket >= 0) {
      --clue_count;
      for (int i = 0; i < 81; ++i) result.clues[bucket][i] = work.at(i);
      result.present[bucket] = true;
      result.clue_counts[bucket] = clue_count;
    } else {
      work.at(cell) = digit;
    }
  }
  result.elapsed_ms = kivara::steady_ms() - start;
  return result;
}
