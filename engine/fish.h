// Fish: basic fish of every size, Franken fish and finned fish, one step each.
#pragma once

#include "engine/puzzle.h"

// Codes 6, 7, 8, 9, 15 and 17.
bool simplify_once_fish_methods(Puzzle& puzzle, int code);
// Finned fish, codes 18 and 19.
bool simplify_fins_rows_cols(Puzzle& puzzle, int code);
