// Chains: X-chains (and the turbot family, the X-chains of four cells) and
// XY-chains, one step each.
#pragma once

#include "engine/puzzle.h"

// An X-chain of at most `length_limit` cells: 0 = no limit (code 10); 4 = turbot (code 25).
bool simplify_x_chain_torvel(Puzzle& puzzle, int length_limit);
// XY-chain (code 11).
bool simplify_x_xy_chain(Puzzle& puzzle);
