// The basic techniques of the ladder, one step each: true when a candidate
// was removed (or, for a hidden single, a cell reduced to its digit).
#pragma once

#include "engine/puzzle.h"

// Hidden singles (code 1) or intersections, pointing and claiming (code 2).
bool simplify_once_by_cells(Puzzle& puzzle, int code);
// Hidden and naked subsets (code 3).
bool simplify_once_over_dim(Puzzle& puzzle, int code);
// Two lines meeting the same two groups (code 4).
bool double_restriction(Puzzle& puzzle);
