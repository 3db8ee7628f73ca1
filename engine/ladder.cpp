// The human-style solver's ladder. Before a technique takes a step, every
// easier technique is applied until it can do nothing more, and each step is
// counted in stats; the generator rates puzzles from these counts and the
// classifier grades cells by the lowest level that solves them.
//
// The main ladder, easiest first, is the table in ladder.h. Codes that name
// no technique fall through to code - 1 and end the process once the ladder
// reaches them.
#include <cstdlib>
#include <cstring>

#include "engine/als.h"
#include "engine/basic_techniques.h"
#include "engine/brute_force.h"
#include "engine/chains.h"
#include "engine/fish.h"
#include "engine/forcing_net.h"
#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "engine/wings.h"

namespace {
constexpr int kExitNotATechnique = 5;

enum LadderResult { kSolved = 0, kStuck = 1, kNothingEliminated = 2, kCancelled = 5 };
}  // namespace

// A ladder level's predecessor is the level before it; the codes off the
// main ladder (finned fish, the fish placeholder, larger fish) hang from the
// level named here, and a code that names no technique from code - 1.
int ladder_predecessor(int code) {
  switch (code) {
    case METHOD_FINNED_FISH:
    case METHOD_FINNED_FISH_SECOND_FIN: return METHOD_FRANKEN_FISH;
    case METHOD_FISH_PLACEHOLDER: return METHOD_ALMOST_LOCKED_SETS;
    case METHOD_LARGER_FISH: return METHOD_XYZ_WING_FOUND;
    default: break;
  }
  const int index = ladder_index(code);
  if (index > 0) return kLadder[index - 1].code;
  return code - 1;
}

int solve(Puzzle& puzzle, int code) {
  std::memset(puzzle.stats, 0, sizeof(puzzle.stats));
  puzzle.stats[STAT_CLUE_COUNT] = puzzle.count_mask();
  const int result = solve_by_recursion(puzzle, code);
  puzzle.stats[STAT_UNSOLVED] = result != kSolved ? 1 : 0;
  for (PUZZLE_CELL& c : puzzle.cells) c.given &= 1;
  return result;
}

bool all_cells_single(const Puzzle& puzzle) {
  for (const PUZZLE_CELL& c : puzzle.cells)
    if (candidate_count(c.elim_bits) != 1) return false;
  return true;
}

int solve_by_recursion(Puzzle& puzzle, int code) {
  if (puzzle.cancelled()) return kCancelled;
  if (code == METHOD_ELIMINATION) {
    if (!puzzle.one_round_of_elimination()) return kNothingEliminated;
    while (puzzle.one_round_of_elimination()) {}
    ++puzzle.stats[METHOD_ELIMINATION];
    return all_cells_single(puzzle) ? kSolved : kStuck;
  }
  // A negative code names no technique and has no base below it to reach.
  if (code < 0) simplify(puzzle, code);
  const int predecessor = ladder_predecessor(code);
  for (;;) {
    const int r = solve_by_recursion(puzzle, predecessor);
    if (r == kSolved || r == kCancelled) return r;
    if (!simplify(puzzle, code)) return r;
    ++puzzle.stats[code];
    if (all_cells_single(puzzle)) return kSolved;
  }
}

bool simplify(Puzzle& puzzle, int code) {
  switch (code) {
    case METHOD_HIDDEN_SINGLE:
    case METHOD_INTERSECTION: return simplify_once_by_cells(puzzle, code);
    case METHOD_SUBSETS: return simplify_once_over_dim(puzzle, code);
    case METHOD_DOUBLE_RESTRICTION: return double_restriction(puzzle);
    case METHOD_ALMOST_LOCKED_SETS: return simplify_almost_locked_sets(puzzle);
    case METHOD_FISH_PLACEHOLDER:
    case METHOD_X_WING:
    case METHOD_SWORDFISH:
    case METHOD_JELLYFISH:
    case METHOD_LARGER_FISH:
    case METHOD_FRANKEN_FISH: return simplify_once_fish_methods(puzzle, code);
    case METHOD_X_CHAIN: return simplify_x_chain_torvel(puzzle, 0);
    case METHOD_TURBOT_FISH: return simplify_x_chain_torvel(puzzle, 4);
    case METHOD_XY_CHAIN: return simplify_x_xy_chain(puzzle);
    case METHOD_XY_WING: return simplify_XY_XYZ_wing(puzzle);
    case METHOD_FINNED_FISH:
    case METHOD_FINNED_FISH_SECOND_FIN: return simplify_fins_rows_cols(puzzle, code);
    case METHOD_CELL_FORCING_NET: return simplify_cell_forcing_net(puzzle);
    case METHOD_BRUTE_FORCE:
      // Decides uniqueness (bf_solutions) but removes no candidate, so it
      // reports no change: a ladder that answered "changed" here would run
      // the same count again forever.
      solve_by_brute_force(puzzle, nullptr, 0);
      return false;
    case METHOD_W_WING: return simplify_w_wing(puzzle);
    default:
      std::exit(kExitNotATechnique);
  }
}
