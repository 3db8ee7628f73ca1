// The two tables behind puzzle making: how each difficulty is made on each
// board kind, and how an attempt is rated.
#pragma once

#include <array>
#include <cstdint>

// One way of making a difficulty: clue range, technique, rating row, the
// stop-at-target flag, tries by mode and cumulative clue-count weights.
struct CLUE_OPTION {
  std::int32_t min_clues;
  std::int32_t max_clues;
  std::int32_t technique;  // METHOD_TYPE ladder code
  std::int32_t rating_row;
  std::int32_t flag;
  std::int32_t tries[3];
  std::int32_t weights[16];  // entry i for min + i clues
};
// n options; the current one is options[order[n - 1]], and the accepted
// techniques are those of all n options listed.
struct CLUE_PARAMETERS {
  std::int32_t n_options;
  std::int32_t order[8];
  CLUE_OPTION options[8];
};
// By difficulty, map type and adjacency.
extern const CLUE_PARAMETERS clue_parameters[10][2][2];
// Row r: column 0 weighs (40 - clues), column i + 1 weighs stats[i].
extern const std::array<std::array<std::int32_t, 28>, 8> rating_coefficients;
