// The technique ladder as data: its levels from easiest to hardest, each with
// its technique code, the difficulty bucket of a puzzle whose hardest level it
// is, and the one-line description the classifier gives such a puzzle. The
// ladder's predecessors, the classifier's sixteen levels, its buckets and its
// descriptions are all read from this one table.
#pragma once

#include <array>

#include "engine/puzzle.h"

struct LadderLevel {
  int code;            // METHOD_TYPE ladder code
  UI_QUALITY bucket;   // for a uniquely solved puzzle whose hardest level this is
  const char* description;
};

inline constexpr LadderLevel kLadder[] = {
    {METHOD_ELIMINATION, QUALITY_EASY, "Easy — Naked Singles only"},
    {METHOD_HIDDEN_SINGLE, QUALITY_MODERATELY_EASY, "Moderately Easy — Hidden Singles"},
    {METHOD_INTERSECTION, QUALITY_MODERATE, "Moderate — Locked Candidates / Naked Pair"},
    {METHOD_SUBSETS, QUALITY_MODERATELY_HARD, "Moderately Hard — Hidden/Naked Triple-Quad"},
    {METHOD_DOUBLE_RESTRICTION, QUALITY_HARD, "Hard — Double Restriction"},
    {METHOD_X_WING, QUALITY_HARD, "Hard — X-Wing"},
    {METHOD_SWORDFISH, QUALITY_VICIOUS, "Vicious — Swordfish"},
    {METHOD_TURBOT_FISH, QUALITY_VICIOUS, "Vicious — Turbot family"},
    {METHOD_XY_WING, QUALITY_FIENDISH, "Fiendish — XY-Wing / XYZ-Wing"},
    {METHOD_W_WING, QUALITY_FIENDISH, "Fiendish — W-Wing"},
    {METHOD_JELLYFISH, QUALITY_FIENDISH, "Fiendish — Jellyfish"},
    {METHOD_X_CHAIN, QUALITY_FIENDISH, "Fiendish — X-Chain"},
    {METHOD_XY_CHAIN, QUALITY_HELL, "Hell — XY-Chain"},
    {METHOD_ALMOST_LOCKED_SETS, QUALITY_HELL, "Hell — ALS"},
    {METHOD_FRANKEN_FISH, QUALITY_HELL, "Hell — Franken Fish"},
    {METHOD_CELL_FORCING_NET, QUALITY_BEYOND_HELL, "Beyond Hell — Forcing Net"},
    {METHOD_BRUTE_FORCE, QUALITY_BEYOND_HELL, "Beyond Hell — Brute Force"},
};
inline constexpr int kLadderLevelCount = static_cast<int>(std::size(kLadder));
// The last level, brute force, decides uniqueness but solves no cell by logic.
inline constexpr int kBruteForceIndex = kLadderLevelCount - 1;

// The classifier's levels: the ladder without brute force. The position is
// the ladder index 0-15.
inline constexpr std::array<int, kBruteForceIndex> kSolveLevels = [] {
  std::array<int, kBruteForceIndex> codes{};
  for (int i = 0; i < kBruteForceIndex; ++i) codes[i] = kLadder[i].code;
  return codes;
}();

// Position of a code on the ladder, or -1 for a code that is not a level.
constexpr int ladder_index(int code) {
  for (int i = 0; i < kLadderLevelCount; ++i)
    if (kLadder[i].code == code) return i;
  return -1;
}

// Runs the ladder up to `code` from the current state, counting each step in
// stats; returns its result (0 solved, 1 stuck, 2 nothing to eliminate, 5
// cancelled).
int solve(Puzzle& puzzle, int code);
// The ladder without the counters' set-up and summary that solve adds.
int solve_by_recursion(Puzzle& puzzle, int code);
// One step of technique `code`; exits the process with status 5 for a code
// that names no technique.
bool simplify(Puzzle& puzzle, int code);
// The code the ladder runs to a standstill before each step of `code`.
int ladder_predecessor(int code);
bool all_cells_single(const Puzzle& puzzle);
