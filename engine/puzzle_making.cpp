// Puzzle making: turns the solution grid in the cells into a puzzle of the
// handle's difficulty. A target clue count is drawn from the difficulty's
// weights and a clue symmetry at random; then each try places a random
// symmetric clue set, makes it solvable by the difficulty's technique (easy
// techniques add clues until the ladder gets through; hard ones take the
// target count as it falls), removes clues while the puzzle stays solvable,
// and rates the result. The best-rated try wins. Easy levels stop at the
// first try that reaches the target exactly; the others run all their tries,
// bounded by a soft and a hard wall-clock mark.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/ladder.h"
#include "engine/puzzle.h"
#include "engine/puzzle_making.h"
#include "engine/util/clock.h"
#include "engine/util/combinations.h"
#include "engine/util/engine_assert.h"
#include "engine/util/random.h"

namespace {

constexpr int kMaxCluesInHouse = 7;  // a clue set with more in one house is redrawn
constexpr std::int64_t kPassSeconds = 600;
constexpr std::int64_t kSoftMarkSeconds = 595;
constexpr std::int64_t kHardMarkSeconds = 1190;

std::atomic<int> tries_override{0};

bool is_clue(const PUZZLE_CELL* cell) { return (cell->given & 1) != 0; }

void make_clue(PUZZLE_CELL* cell) {
  cell->given = 1;
  cell->elim_bits = static_cast<std::uint32_t>(cell->answer);
}

// A snapshot of an attempt: its cells and all counters.
struct Attempt {
  PUZZLE_CELL cells[81];
  std::int32_t stats[STAT_COUNT];

  void take(const Puzzle& p) {
    std::memcpy(cells, p.cells, sizeof cells);
    std::memcpy(stats, p.stats, sizeof stats);
  }
  void restore(Puzzle& p) const {
    std::memcpy(p.cells, cells, sizeof cells);
    std::memcpy(p.stats, stats, sizeof stats);
  }
  int clue_count() const {
    int n = 0;
    for (const PUZZLE_CELL& c : cells) n += c.given & 1;
    return n;
  }
};

PUZZLE_CELL* p_sym_cell(Puzzle& puzzle, PUZZLE_CELL* cell);
void set_center(Puzzle& puzzle);
int make_puzzle(Puzzle& puzzle, int mode);

}  // namespace

void set_tries_override(int tries) { tries_override.store(tries > 0 ? tries : 0, std::memory_order_relaxed); }

namespace {

const CLUE_PARAMETERS& clue_entry(const Puzzle& puzzle) {
  return clue_parameters[puzzle.difficulty][puzzle.mapType == MAP_IRREGULAR ? 1 : 0]
                        [puzzle.adjacency_type == ADJ_X ? 1 : 0];
}

}  // namespace

const CLUE_OPTION& current_option(const Puzzle& puzzle) {
  const CLUE_PARAMETERS& e = clue_entry(puzzle);
  return e.options[e.order[e.n_options - 1]];
}

bool uses_accepted_technique(const Puzzle& puzzle, const std::int32_t counters[STAT_COUNT]) {
  const CLUE_PARAMETERS& e = clue_entry(puzzle);
  for (int i = 0; i < e.n_options; ++i)
    if (counters[e.options[e.order[i]].technique] != 0) return true;
  return false;
}

int construct_puzzle(Puzzle& puzzle, int /*mode*/, int map_type) {
  engine_assert_text(map_type == puzzle.mapType, "map_type == mapType");
  puzzle.define_are_neighbors_array();
  set_n_clues(puzzle, 2);
  const int s = kivara::random_below(8);
  puzzle.symmetry = s == 0 ? kNoSymmetry : (s == 1 ? kMirrorSymmetry : kRotationSymmetry);
  if (puzzle.symmetry != kNoSymmetry) build_sym_pool(puzzle);
  puzzle.define_overlap_maps();
  const int result = make_puzzle(puzzle, 2);
  for (PUZZLE_CELL& c : puzzle.cells) c.given &= ~2;
  puzzle.free_are_neighbors_array();
  return result;
}

// The target is drawn from cumulative weights: entry i covers min + i clues.
void set_n_clues(Puzzle& puzzle, int mode) {
  const CLUE_OPTION& o = current_option(puzzle);
  const int span = o.max_clues - o.min_clues;
  if (mode == 0 && puzzle.difficulty >= QUALITY_MODERATELY_HARD) {
    puzzle.target_nclues = o.max_clues;
    return;
  }
  const int f = kivara::random_below(o.weights[span] + 1);
  int i = 0;
  while (i < span && o.weights[i] < f) ++i;
  puzzle.target_nclues = o.min_clues + i;
  if (mode == 1 && puzzle.difficulty >= QUALITY_MODERATELY_HARD && puzzle.target_nclues <= o.min_clues + 1)
    puzzle.target_nclues += 2;
}

// The cells that lead a symmetric pair: those below their partner.
void build_sym_pool(Puzzle& puzzle) {
  puzzle.sym_pool_count = 0;
  for (int i = 0; i < 81; ++i)
    if (i < puzzle.index_of(p_sym_cell(puzzle, &puzzle.cells[i]))) puzzle.sym_pool[puzzle.sym_pool_count++] = i;
}

namespace {

PUZZLE_CELL* p_sym_cell(Puzzle& puzzle, PUZZLE_CELL* cell) {
  const int r = cell->row;
  const int c = cell->col;
  if (puzzle.symmetry == kMirrorSymmetry) return &puzzle.cells[r * 9 + (8 - c)];
  if (puzzle.symmetry == kRotationSymmetry) return &puzzle.cells[(8 - r) * 9 + (8 - c)];
  return cell;
}

// An odd target under a symmetry needs one clue that is its own partner.
void set_center(Puzzle& puzzle) {
  if (puzzle.symmetry == kNoSymmetry || (puzzle.target_nclues & 1) == 0) return;
  if (puzzle.symmetry == kRotationSymmetry)
    make_clue(&puzzle.cells[40]);
  else
    make_clue(&puzzle.cells[kivara::random_below(9) * 9 + 4]);
}

}  // namespace

void set_initial_clues(Puzzle& puzzle, int count) {
  int pool[81];
  int pool_size;
  if (puzzle.symmetry != kNoSymmetry) {
    pool_size = puzzle.sym_pool_count;
    for (int i = 0; i < pool_size; ++i) pool[i] = puzzle.sym_pool[i];
    count /= 2;
  } else {
    pool_size = 81;
    for (int i = 0; i < 81; ++i) pool[i] = i;
  }
  puzzle.n_initial_picks = count;
  do {
    for (PUZZLE_CELL& c : puzzle.cells) {
      c.given = 0;
      c.elim_bits = kAllCandidates;
    }
    set_center(puzzle);
    int order[81];
    for (int i = 0; i < pool_size; ++i) order[i] = i;
    const int* shuffled = random_combination(pool_size, pool_size, order);
    for (int i = 0; i < pool_size; ++i) {
      PUZZLE_CELL* cell = &puzzle.cells[pool[shuffled[i]]];
      puzzle.clue_list[i] = cell;
      if (i < count) {
        make_clue(cell);
        if (puzzle.symmetry != kNoSymmetry) make_clue(p_sym_cell(puzzle, cell));
      }
    }
  } while (long_run_of_clues(puzzle));
  puzzle.clue_list_start = puzzle.clue_list;
  puzzle.next_clue = puzzle.clue_list + count;
}

bool long_run_of_clues(const Puzzle& puzzle) {
  for (int dim = 0; dim < puzzle.dimension_count(); ++dim) {
    const int houses = dim < 3 ? 9 : 1;
    for (int h = 0; h < houses; ++h) {
      const PUZZLE_CELL* first = puzzle.first_in_dim[dim][h];
      int clues = 0;
      const PUZZLE_CELL* p = first;
      do {
        clues += p->given & 1;
        p = p->step(dim);
      } while (p != first);
      if (clues > kMaxCluesInHouse) return true;
    }
  }
  return false;
}

void add_a_clue_or_two(Puzzle& puzzle) {
  PUZZLE_CELL* pcell = *puzzle.next_clue;
  make_clue(pcell);
  if (puzzle.symmetry != kNoSymmetry) {
    engine_assert_text(pcell != p_sym_cell(puzzle, pcell), "pcell != p_sym_cell(pcell)");
    make_clue(p_sym_cell(puzzle, pcell));
  }
  ++puzzle.next_clue;
}

// Easy techniques start from about half the grid and add clues in list order
// until the ladder solves it; hard ones take the target count as drawn.
void make_solvable_puzzle(Puzzle& puzzle) {
  const int technique = current_option(puzzle).technique;
  int initial = puzzle.target_nclues;
  if (technique <= METHOD_INTERSECTION) initial = puzzle.symmetry != kNoSymmetry ? 40 + (puzzle.target_nclues & 1) : 40;
  set_initial_clues(puzzle, initial);
  const int tmp_nclues = puzzle.count_mask();
  engine_assert_text(tmp_nclues >= puzzle.target_nclues, "tmp_nclues >= target_nclues");
  puzzle.apply_mask();
  if (technique > METHOD_INTERSECTION) {
    solve(puzzle, technique);
    return;
  }
  // The candidate masks carry over from one solve to the next. A cancel
  // makes every solve end unsolved, so it ends the loop too, as does the end
  // of the clue list.
  PUZZLE_CELL** const list_end = puzzle.clue_list + clue_list_length(puzzle);
  for (;;) {
    solve(puzzle, technique);
    if (puzzle.stats[STAT_UNSOLVED] == 0 || puzzle.cancelled() || puzzle.next_clue >= list_end) break;
    add_a_clue_or_two(puzzle);
  }
}

int rate_puzzle(const Puzzle& puzzle, const std::int32_t counters[STAT_COUNT]) {
  const CLUE_OPTION& o = current_option(puzzle);
  const int clues = counters[STAT_CLUE_COUNT];
  if (clues > o.max_clues) return 0;
  const auto& coef = rating_coefficients[o.rating_row];
  std::int64_t rating = static_cast<std::int64_t>(40 - clues) * coef[0];
  for (int i = 0; i <= 26; ++i) rating += static_cast<std::int64_t>(counters[i]) * coef[i + 1];
  if (rating > INT32_MAX) return INT32_MAX;
  if (rating < INT32_MIN) return INT32_MIN;
  return static_cast<int>(rating);
}

// Removes the initial clues one at a time (a pair under a symmetry) as long
// as the ladder still solves the puzzle, down to the target, and returns the
// rating of the best state found (left in the cells), or 0.
int remove_clues_returning_rating(Puzzle& puzzle, std::int64_t time_limit_s, int passes) {
  if (puzzle.target_nclues >= puzzle.count_mask()) {
    if (puzzle.stats[STAT_UNSOLVED] != 0 || !uses_accepted_technique(puzzle, puzzle.stats)) return 0;
    const int r = rate_puzzle(puzzle, puzzle.stats);
    return r > 0 ? r : 0;
  }
  const int technique = current_option(puzzle).technique;
  const bool paired = puzzle.symmetry != kNoSymmetry;
  Attempt best{};
  Attempt pass_result{};
  int best_rating = 0;
  bool have_best = false;
  for (int pass = 0; pass < passes; ++pass) {
    if (pass > 0) {
      int order[81];
      for (int i = 0; i < puzzle.n_initial_picks; ++i) order[i] = i;
      const int* shuffled = random_combination(puzzle.n_initial_picks, puzzle.n_initial_picks, order);
      PUZZLE_CELL* picks[81];
      for (int i = 0; i < puzzle.n_initial_picks; ++i) picks[i] = puzzle.clue_list[shuffled[i]];
      for (int i = 0; i < puzzle.n_initial_picks; ++i) puzzle.clue_list[i] = picks[i];
    }
    bool have_pass_result = false;
    bool pass_result_accepted = false;
    int clues = puzzle.count_mask();
    for (int i = 0; i < puzzle.n_initial_picks && clues > puzzle.target_nclues; ++i) {
      if (kivara::wall_seconds() > time_limit_s) return 0;
      PUZZLE_CELL* cell = puzzle.clue_list[i];
      // A clue taken out in an earlier pass stays out.
      if (!is_clue(cell)) continue;
      PUZZLE_CELL* partner = paired ? p_sym_cell(puzzle, cell) : cell;
      cell->given = 0;
      partner->given = 0;
      puzzle.apply_mask();
      solve(puzzle, technique);
      if (puzzle.stats[STAT_UNSOLVED] == 0) {
        clues = puzzle.count_mask();
        const bool accepted = uses_accepted_technique(puzzle, puzzle.stats);
        if ((accepted && rate_puzzle(puzzle, puzzle.stats) > 0) || !have_pass_result || !pass_result_accepted) {
          pass_result.take(puzzle);
          have_pass_result = true;
          pass_result_accepted = accepted;
        }
      } else {
        cell->given = 1;
        partner->given = 1;
      }
    }
    if (have_pass_result && pass_result_accepted) {
      const int r = rate_puzzle(puzzle, pass_result.stats);
      if (r > best_rating) {
        best_rating = r;
        best = pass_result;
        have_best = true;
      }
    }
  }
  if (!have_best) return 0;
  best.restore(puzzle);
  return best_rating;
}

namespace {

int make_puzzle(Puzzle& puzzle, int mode) {
  const CLUE_OPTION& o = current_option(puzzle);
  const int override_tries = tries_override.load(std::memory_order_relaxed);
  const int tries = override_tries > 0 ? override_tries : o.tries[mode];
  const std::int64_t start = kivara::wall_seconds();
  const std::int64_t hard_mark = start + kHardMarkSeconds;
  const std::int64_t soft_mark = start + kSoftMarkSeconds;

  int best_rating = 0;
  Attempt best{};
  int min_clues = 81;
  int too_many_clues[82] = {};
  int wrong_technique = 0;
  int no_removable = 0;
  int technique_totals[28] = {};

  int itry = 0;
  while (itry < tries) {
    if (puzzle.cancelled() || kivara::wall_seconds() > hard_mark) break;
    make_solvable_puzzle(puzzle);
    const int r = remove_clues_returning_rating(puzzle, kivara::wall_seconds() + kPassSeconds, 1);
    ++itry;
    const int clues = puzzle.count_mask();
    if (r > best_rating) {
      best_rating = r;
      best.take(puzzle);
      if (o.flag == 1 && clues == puzzle.target_nclues) break;
      continue;
    }
    if (clues < min_clues) min_clues = clues;
    if (clues > o.max_clues)
      ++too_many_clues[clues];
    else if (uses_accepted_technique(puzzle, puzzle.stats))
      ++no_removable;
    else
      ++wrong_technique;
    for (int i = 0; i < 28; ++i) technique_totals[i] += puzzle.stats[i];
  }

  if (best_rating > 0) {
    if (puzzle.cancelled()) {
      if (puzzle.difficulty < QUALITY_FIENDISH) return -4;
      if (kivara::wall_seconds() <= soft_mark && best.clue_count() > puzzle.target_nclues + 2) return -4;
    }
    best.restore(puzzle);
    std::fprintf(stderr, "make_puzzle: itries=%d/%d rating=%d nclues=%d x_wing=%d\n", itry, tries, best_rating,
                 puzzle.count_mask(), puzzle.stats[METHOD_X_WING]);
    return puzzle.target_nclues;
  }
  // A cancelled run without a result is no failure to report: the caller
  // asked for it to end.
  if (puzzle.cancelled()) return -4;
  std::fprintf(stderr, "make_puzzle FAILED -3: itries=%d/%d timeout=%s technique=%d difficulty=%d too_many_clues={ ",
               itry, tries, kivara::wall_seconds() > hard_mark ? "yes" : "no", o.technique, puzzle.difficulty);
  for (int n = 0; n <= 81; ++n)
    if (too_many_clues[n] != 0) std::fprintf(stderr, "%d:%d ", n, too_many_clues[n]);
  std::fprintf(stderr, "} wrong_technique=%d no_removable=%d min_clues=%d max_allowed=%d\n", wrong_technique,
               no_removable, min_clues, o.max_clues);
  std::fprintf(stderr, "  technique_totals: by_mult=%d dbl_restr=%d x_wing=%d x_chain=%d xy_chain=%d als=%d\n",
               technique_totals[METHOD_SUBSETS], technique_totals[METHOD_DOUBLE_RESTRICTION],
               technique_totals[METHOD_X_WING], technique_totals[METHOD_X_CHAIN], technique_totals[METHOD_XY_CHAIN],
               technique_totals[METHOD_ALMOST_LOCKED_SETS]);
  return -3;
}

}  // namespace
