// The cell forcing net, one sweep.
#pragma once

#include "engine/puzzle.h"

// Removes every candidate whose placement runs elimination into an empty cell (code 26).
bool simplify_cell_forcing_net(Puzzle& puzzle);
