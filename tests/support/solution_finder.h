// A small backtracking search for one complete grid on a board given by its
// group map, independent of the engine's own solution builder.
#pragma once

#include "tests/support/test_support.h"

namespace kivara::test {

// Looks for a grid valid in every row, column and group (and both long
// diagonals on X boards). Many short searches in different orders find a
// grid far sooner than one long search on hard boards: each of `attempts`
// stops after `node_limit` nodes. True with the grid in `solution` when one
// is found; the attempts are the same on every run.
bool find_solution(const Grid& groups, bool x_board, Grid* solution, int attempts = 300, long node_limit = 2000);

}  // namespace kivara::test
