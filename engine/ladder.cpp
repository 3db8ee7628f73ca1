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

#include "engine/ladder.h"
#include "engine/puzzle.h"

namespace {
constexpr int kExitNotATechnique = 5;

enum LadderResult { kSolved = 0, kStuck = 1, kNothingEliminated = 2, kCancelled = 5 };
}  // namespace

// A ladder level's predecessor is the level before it; the codes off the
// main ladder (finned fish, the fish placeholder, larger fish) hang from the
// level named here, and a code that names no technique from code - 1.
int Puzzle::ladder_predecessor(int code) {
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

int Puzzle::solve(int code) {
  std::memset(stats, 0, sizeof(stats));
  stats[STAT_CLUE_COUNT] = count_mask();
  const int result = solve_by_recursion(code);
  stats[STAT_UNSOLVED] = result != kSolved ? 1 : 0;
  for (PUZZLE_CELL& c : cells) c.given &= 1;
  return result;
}

bool Puzzle::all_cells_single() const {
  for (const PUZZLE_CELL& c : cells)
    if (candidate_count(c.elim_bits) != 1) return false;
  return true;
}

int Puzzle::solve_by_recursion(int code) {
  if (cancelled()) return kCancelled;
  if (code == METHOD_ELIMINATION) {
    if (!one_round_of_elimination()) return kNothingEliminated;
    while (one_round_of_elimination()) {
    }
    ++stats[METHOD_ELIMINATION];
    return all_cells_single() ? kSolved : kStuck;
  }
  // A negative code names no technique and has no base below it to reach.
  if (code < 0) simplify(code);
  const int predecessor = ladder_predecessor(code);
  for (;;) {
    const int r = solve_by_recursion(predecessor);
    if (r == kSolved || r == kCancelled) return r;
    if (!simplify(code)) return r;
    ++stats[code];
    if (all_cells_single()) return kSolved;
  }
}

bool Puzzle::simplify(int code) {
  switch (code) {
    case METHOD_HIDDEN_SINGLE:
    case METHOD_INTERSECTION:
      return simplify_once_by_cells(code);
    case METHOD_SUBSETS:
      return simplify_once_over_dim(code);
    case METHOD_DOUBLE_RESTRICTION:
      return double_restriction();
    case METHOD_ALMOST_LOCKED_SETS:
      return simplify_almost_locked_sets();
    case METHOD_FISH_PLACEHOLDER:
    case METHOD_X_WING:
    case METHOD_SWORDFISH:
    case METHOD_JELLYFISH:
    case METHOD_LARGER_FISH:
    case METHOD_FRANKEN_FISH:
      return simplify_once_fish_methods(code);
    case METHOD_X_CHAIN:
      return simplify_x_chain_torvel(0);
    case METHOD_TURBOT_FISH:
      return simplify_x_chain_torvel(4);
    case METHOD_XY_CHAIN:
      return simplify_x_xy_chain();
    case METHOD_XY_WING:
      return simplify_XY_XYZ_wing();
    case METHOD_FINNED_FISH:
    case METHOD_FINNED_FISH_SECOND_FIN:
      return simplify_fins_rows_cols(code);
    case METHOD_CELL_FORCING_NET:
      return simplify_cell_forcing_net();
    case METHOD_BRUTE_FORCE:
      // Decides uniqueness (bf_solutions) but removes no candidate, so it
      // reports no change: a ladder that answered "changed" here would run
      // the same count again forever.
      solve_by_brute_force(nullptr, 0);
      return false;
    case METHOD_W_WING:
      return simplify_w_wing();
    default:
      std::exit(kExitNotATechnique);
  }
}
