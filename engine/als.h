// Almost locked sets, one step.
#pragma once

#include "engine/puzzle.h"

// Twin cells, single-cell sets and two-cell sets (code 5).
bool simplify_almost_locked_sets(Puzzle& puzzle);
