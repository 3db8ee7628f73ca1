// Counting the completions of a candidate state, up to two.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/puzzle.h"

// True when the candidate state has exactly one completion; prints it to
// `stream` when given. A node limit of 0 or less means none.
bool solve_by_brute_force(Puzzle& puzzle, std::FILE* stream, std::int64_t node_limit);
// The same count, deciding the cell with the fewest candidates first; no
// node limit, the same time limit.
bool solve_by_brute_force_fewest_first(Puzzle& puzzle, std::FILE* stream);
// Whether two clues hold the same digit in one house (or a clue has no candidate).
bool clues_conflict(const Puzzle& puzzle);
// The wall-clock limit of a brute-force count, 20 seconds unless a test shortens it.
void set_brute_force_time_limit(int seconds);
int brute_force_time_limit();
