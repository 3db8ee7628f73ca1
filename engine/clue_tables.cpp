// The two tables behind puzzle making: how each difficulty is made on each
// board kind, and how an attempt is rated. Both are read-only data, written
// row by row in the order of difficulty, map type and adjacency.
#include <array>
#include <initializer_list>

#include "engine/clue_tables.h"
#include "engine/puzzle.h"

// CLUE_PARAMETERS must be exactly n_options, order[8] and options[8] packed as 32-bit ints, 1 + 8
// + 8 × 24 = 201 words, so any added field or padding stops the build here.
static_assert(sizeof(CLUE_PARAMETERS) == 201 * sizeof(std::int32_t));
// CLUE_OPTION counts as 2 clue bounds + technique + rating_row + flag + tries[3] + weights[16] =
// 24 words.
static_assert(sizeof(CLUE_OPTION) == 24 * sizeof(std::int32_t));

namespace {

// The three try counts of an entry, copied in order into tries[0], tries[1] and tries[2] of its
// current option.
struct Tries {
  int mode0, mode1, mode2;
};

// One table entry. Options 0 .. n-1 are listed in that order; each carries
// one accepted technique, and the last, the current option, carries the
// clue range, rating row, flag, tries and weights. The options that are only
// listed contribute their technique and nothing else is read from them.
constexpr CLUE_PARAMETERS entry(std::initializer_list<int> accepted, int min_clues, int max_clues, int technique,
                                int rating_row, int flag, Tries tries, std::initializer_list<int> weights) {
  // Zero-initialised, so the listed-only options, the unused option slots and every weight past
  // the given list stay 0.
  CLUE_PARAMETERS e{};
  // The accepted list must hold one to eight techniques: it sizes order and options, and
  // options[n_options - 1] is written below.
  e.n_options = static_cast<int>(accepted.size());
  int i = 0;
  for (int t : accepted) {
    // order is the identity, so order[n - 1] is n - 1 and the current option is the last listed
    // one; hell lists seven techniques and its current option is options[6].
    e.order[i] = i;
    e.options[i].technique = t;
    ++i;
  }
  // Only this last option gets clue range, rating row, flag, tries and weights; the others keep
  // just their technique.
  CLUE_OPTION& current = e.options[e.n_options - 1];
  current.min_clues = min_clues;
  current.max_clues = max_clues;
  // Replaces the technique the list gave this slot; in every row of the table the two are the
  // same, e.g. vicious lists {3, 4, 7} with technique 7.
  current.technique = technique;
  current.rating_row = rating_row;
  current.flag = flag;
  // Tries are given as {mode0, mode1, mode2} in the table.
  current.tries[0] = tries.mode0;
  current.tries[1] = tries.mode1;
  current.tries[2] = tries.mode2;
  int w = 0;
  // Weight i belongs to min_clues + i clues, so a range of k clue counts needs k + 1 weights, at
  // most 16: vicious 21..33 gives 13 counts and has 13 weights.
  for (int v : weights) current.weights[w++] = v;
  return e;
}

}  // namespace

// clang-format off
const CLUE_PARAMETERS clue_parameters[10][2][2] = {
  {  // 0 quickie
    {entry({0}, 34, 38, 0, 0, 1, {0, 0, 100}, {15, 31, 31, 31, 31}),
     entry({0}, 32, 36, 0, 0, 1, {0, 0, 100}, {2, 6, 10, 14, 17})},
    {entry({0}, 31, 35, 0, 0, 1, {0, 0, 100}, {2, 6, 10, 14, 18}),
     entry({0}, 28, 32, 0, 0, 1, {0, 0, 100}, {2, 6, 10, 14, 18})},
  },
  {  // 1 easy
    {entry({0}, 29, 33, 0, 0, 1, {0, 0, 100}, {2, 6, 10, 14, 17}),
     entry({0}, 27, 31, 0, 0, 1, {0, 0, 100}, {2, 6, 10, 14, 17})},
    {entry({0}, 28, 32, 0, 0, 1, {0, 0, 100}, {2, 6, 10, 14, 18}),
     entry({0}, 25, 29, 0, 0, 1, {0, 0, 100}, {2, 6, 10, 14, 18})},
  },
  {  // 2 moderately_easy
    {entry({1}, 28, 31, 1, 1, 0, {100, 100, 100}, {3, 7, 11, 15}),
     entry({1}, 27, 30, 1, 1, 0, {100, 100, 100}, {3, 7, 11, 15})},
    {entry({1}, 29, 32, 1, 1, 0, {100, 100, 100}, {3, 7, 11, 15}),
     entry({1}, 28, 31, 1, 1, 0, {100, 100, 100}, {3, 10, 11, 21})},
  },
  {  // 3 moderate
    {entry({1}, 27, 30, 1, 1, 0, {100, 100, 100}, {3, 7, 11, 15}),
     entry({1}, 26, 29, 1, 1, 0, {100, 100, 100}, {3, 7, 11, 15})},
    {entry({1}, 28, 31, 1, 1, 0, {100, 100, 100}, {3, 7, 11, 15}),
     entry({1}, 27, 30, 1, 1, 0, {100, 100, 100}, {3, 10, 11, 21})},
  },
  {  // 4 moderately_hard
    {entry({3}, 23, 26, 3, 1, 0, {100, 200, 2000}, {3, 7, 11, 15}),
     entry({3}, 23, 26, 3, 1, 0, {100, 200, 200}, {3, 7, 11, 15})},
    {entry({3}, 23, 26, 3, 1, 0, {100, 200, 200}, {3, 7, 11, 15}),
     entry({3}, 23, 26, 3, 1, 0, {100, 200, 200}, {3, 7, 11, 15})},
  },
  {  // 5 hard
    {entry({2}, 24, 27, 2, 1, 0, {100, 200, 2000}, {3, 7, 11, 15}),
     entry({2}, 24, 27, 2, 1, 0, {100, 200, 200}, {3, 7, 11, 15})},
    {entry({2}, 24, 27, 2, 1, 0, {100, 200, 200}, {3, 7, 11, 15}),
     entry({2}, 24, 27, 2, 1, 0, {100, 200, 200}, {3, 7, 11, 15})},
  },
  {  // 6 vicious
    {entry({3, 4, 7}, 21, 33, 7, 2, 0, {100, 500, 2000}, {15, 31, 32, 33, 34, 34, 34, 34, 34, 34, 34, 34, 34}),
     entry({3, 4, 7}, 20, 23, 7, 1, 0, {100, 200, 2000}, {13, 27, 33, 33})},
    {entry({3, 4, 7}, 19, 23, 7, 3, 0, {100, 200, 2000}, {13, 27, 33, 39, 34}),
     entry({3, 4, 7}, 18, 22, 7, 4, 0, {100, 200, 2000}, {13, 27, 34, 40, 34})},
  },
  {  // 7 fiendish
    {entry({3, 4, 7}, 22, 34, 7, 2, 0, {100, 500, 2000}, {15, 31, 32, 33, 34, 34, 34, 34, 34, 34, 34, 34, 34}),
     entry({3, 4, 7}, 21, 24, 7, 1, 0, {100, 200, 2000}, {13, 27, 33, 33})},
    {entry({3, 4, 7}, 20, 24, 7, 3, 0, {100, 200, 2000}, {13, 27, 33, 39, 34}),
     entry({3, 4, 7}, 19, 23, 7, 4, 0, {100, 200, 2000}, {13, 27, 34, 40, 34})},
  },
  {  // 8 hell
    {entry({12, 10, 11, 5, 5, 17, 18}, 20, 26, 18, 1, 0, {100, 200, 20000}, {15, 31, 32, 33, 34, 34, 34}),
     entry({12, 10, 11, 5, 5, 17, 18}, 18, 24, 18, 6, 0, {100, 200, 2000}, {15, 31, 32, 33, 34, 34, 34})},
    {entry({12, 10, 11, 5, 5, 17, 18}, 17, 23, 18, 7, 0, {100, 200, 2000}, {15, 31, 32, 33, 34, 34, 34}),
     entry({12, 10, 11, 5, 5, 17, 18}, 13, 16, 18, 5, 0, {100, 200, 2000}, {15, 31, 32, 33})},
  },
  {  // 9 beyond_hell
    {entry({12, 10, 11, 5, 5, 17, 26}, 18, 24, 26, 1, 0, {100, 200, 20000}, {15, 31, 32, 33, 34, 34, 34}),
     entry({12, 10, 11, 5, 5, 17, 26}, 16, 22, 26, 1, 0, {100, 200, 20000}, {15, 31, 32, 33, 34, 34, 34})},
    {entry({12, 10, 11, 5, 5, 17, 26}, 15, 21, 26, 7, 0, {100, 200, 20000}, {15, 31, 32, 33, 34, 34, 34}),
     entry({12, 10, 11, 5, 5, 17, 26}, 11, 15, 26, 5, 0, {100, 200, 20000}, {15, 31, 32, 33, 34})},
  },
};

namespace {

// A row of rating weights from its (40 - clues) weight and (counter, weight) pairs.
struct CounterWeight {
  // counter is a stats index, stored one column right of it in the row; weight is its coefficient.
  int counter, weight;
};

using RatingRow = std::array<std::int32_t, 28>;

// Columns not named stay 0; a counter given twice keeps the later weight. counter must be at most
// 26 to fit the 28 columns.
constexpr RatingRow rating_row(int clue_weight, std::initializer_list<CounterWeight> weights) {
  RatingRow row{};
  // Column 0 is the weight of the clue term.
  row[0] = clue_weight;
  // Example: {3, 500} sets row[4] = 500; the largest counter in the table, 23, lands in row[24].
  for (const CounterWeight& w : weights) row[w.counter + 1] = w.weight;
  return row;
}

}  // namespace

// Indexed by the rating_row of an entry's current option; the table uses rows 0 to 7, each within
// these eight.
const std::array<std::array<std::int32_t, 28>, 8> rating_coefficients = {
  rating_row(100000, {{1, -1}, {2, -10}, {3, -10}}),
  rating_row(90000, {{1, 1}, {2, 10}, {3, 500}, {4, 500}, {6, 1000}, {7, 4000}, {8, 6000}, {9, 10000}, {10, 400},
                     {11, 50}, {13, 100}, {14, 50000}, {15, 300000}, {17, 330000}, {18, -2500}, {19, 260000},
                     {20, 1800}, {21, 310000}, {22, 280000}, {23, 310000}}),
  rating_row(100000, {{1, 1}, {2, 10}, {3, 100}, {4, 10000}, {7, 2000}}),
  rating_row(100000, {{1, 1}, {2, 10}, {3, 100}, {4, 30}, {7, 200}}),
  rating_row(100000, {{1, 1}, {2, 10}, {3, 100}, {4, 100}, {7, 200}}),
  rating_row(90000, {{1, 1}, {2, 10}, {3, 500}, {4, 100}, {6, 1000}, {7, 50000}, {8, 80000}, {9, 150000},
                     {10, 1000}, {11, 10000}, {13, 5000}, {14, 60000}, {15, 300000}, {17, 10}, {18, -40000},
                     {19, 150000}, {20, 40000}, {21, 310000}, {22, 300000}, {23, 310000}}),
  rating_row(90000, {{1, 1}, {2, 10}, {3, 500}, {7, 17000}, {8, 30000}, {9, 60000}, {11, 10}, {13, -400},
                     {14, 10000}, {15, 300000}, {17, 300000}, {18, -10000}, {19, 180000}, {20, 2500}, {21, 310000},
                     {22, 290000}, {23, 310000}}),
  rating_row(90000, {{1, 1}, {2, 10}, {3, 500}, {4, 100}, {6, 1000}, {7, 15000}, {8, 25000}, {9, 50000},
                     {10, 400}, {11, 50}, {13, 500}, {14, 100000}, {15, 330000}, {17, 10000}, {18, -30000},
                     {19, 200000}, {20, 1800}, {21, 310000}, {22, 280000}, {23, 310000}}),
};
// clang-format on
