// Random complete solution grids.
#pragma once

#include <cstdint>

#include "engine/puzzle.h"

// 1 when all 81 cells hold a random valid grid (answers as candidate bits), else 0.
int construct_solution(Puzzle& puzzle);
// Steps that run `run` (from 1) of a build may take before the search
// restarts with fresh random choices.
std::int64_t restart_budget(std::int64_t run);
