// Grades a clue grid by re-solving it with each of the sixteen ladder levels
// in turn, from a freshly prepared puzzle every time: a cell belongs to the
// first level at which it ends with a single candidate, and the puzzle to the
// hardest level that was needed. When a technique's fine counters say which
// variant did the work (hidden single in a group or a line, pointing or
// claiming, subset size, turbot shape, ...), the level's cells carry that
// finer code. When logic cannot finish, brute force counts the completions of
// what the Franken-fish level left and, for a unique one, fills the rest.
//
// The grading runs on a canonical form of the puzzle (the smallest of its
// eight orientations after relabelling digits and groups by first
// appearance), because the ladder walks cells in a fixed order and so could
// grade a mirrored copy differently.
#include "native/classifier.h"
#include "engine/brute_force.h"
#include "engine/ladder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

constexpr int kFirstAtom = 30;
constexpr int kLastAtom = 52;
constexpr int kAtomCount = kLastAtom - kFirstAtom + 1;
constexpr int kTurbotIndex = 7;
constexpr int kUnsolvedCode = -2;
// Level used below a technique that is not on the ladder, and by brute force.
constexpr int kForcingNetLevel = METHOD_CELL_FORCING_NET;
constexpr int kBruteForceStartLevel = METHOD_FRANKEN_FISH;
// The brute force prints a header and nine rows of "%3d " fields: 348 bytes.
constexpr int kSolutionTextSize = 2048;

constexpr const char* kTrivialDescription = "Trivial (all given)";
constexpr const char* kQuickieDescription = "Quickie — Naked Singles only";

// Clues needed for a naked-singles grid to be a quickie, by [irregular][X].
constexpr int kQuickieClues[2][2] = {{34, 32}, {31, 28}};

int clean_digit(int value) { return value >= 1 && value <= 9 ? value : 0; }
int stored_flag(int value) { return value == 1 ? 1 : 0; }

// The position (r, c) of the input takes under transform t, as a cell index.
int transformed_cell(int t, int r, int c) {
  switch (t) {
    case 0: return r * 9 + c;
    case 1: return (8 - r) * 9 + c;
    case 2: return r * 9 + (8 - c);
    case 3: return (8 - r) * 9 + (8 - c);
    case 4: return c * 9 + r;
    case 5: return (8 - c) * 9 + (8 - r);
    case 6: return c * 9 + (8 - r);
    default: return (8 - c) * 9 + r;
  }
}

// The puzzle in one orientation with digits and groups renumbered by first
// appearance in row-major order; `key` orders the orientations.
struct Orientation {
  int transform;
  int dest[81];      // input cell -> cell of this orientation
  int clues[81];     // relabelled digits, 0 empty
  int groups[81];    // renumbered groups
  int inverse[10];   // relabelled digit -> input digit
  char key[162];
};

void orient(const Matrix<int, 9>& clues, const Matrix<int, 9>& groups, int t, Orientation& o) {
  int raw_clues[81];
  int raw_groups[81];
  o.transform = t;
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      const int d = transformed_cell(t, r, c);
      o.dest[r * 9 + c] = d;
      raw_clues[d] = clean_digit(clues[r][c]);
      const int g = groups[r][c];
      raw_groups[d] = g >= 0 && g <= 15 ? g : 0;
    }
  }
  int label_of[10] = {};
  int next_label = 1;
  int group_of[16];
  std::memset(group_of, -1, sizeof(group_of));
  int next_group = 0;
  for (int i = 0; i < 81; ++i) {
    const int d = raw_clues[i];
    if (d != 0 && label_of[d] == 0) label_of[d] = next_label++;
    if (group_of[raw_groups[i]] < 0) group_of[raw_groups[i]] = next_group++;
  }
  for (int d = 1; d <= 9; ++d)
    if (label_of[d] == 0) label_of[d] = next_label++;
  o.inverse[0] = 0;
  for (int d = 1; d <= 9; ++d) o.inverse[label_of[d]] = d;
  for (int i = 0; i < 81; ++i) {
    o.clues[i] = raw_clues[i] != 0 ? label_of[raw_clues[i]] : 0;
    o.groups[i] = group_of[raw_groups[i]];
    o.key[i] = static_cast<char>('0' + o.clues[i]);
    o.key[81 + i] = static_cast<char>('0' + o.groups[i]);
  }
}

// Nine groups 0-8 of nine cells each: anything else is no board the engine
// can walk (a missing group has no ring).
bool is_board(const int groups[81]) {
  int sizes[9] = {};
  for (int i = 0; i < 81; ++i) {
    if (groups[i] < 0 || groups[i] > 8) return false;
    ++sizes[groups[i]];
  }
  for (int size : sizes)
    if (size != 9) return false;
  return true;
}

bool is_board(const Matrix<int, 9>& groups) {
  int flat[81];
  for (int i = 0; i < 81; ++i) flat[i] = groups.at(i);
  return is_board(flat);
}

bool solved_cell(const PUZZLE_CELL& c) { return (c.given & 1) != 0 || candidate_count(c.elim_bits) == 1; }

// Whether the single candidates of all 81 cells fill every house with nine
// different digits. The techniques only remove candidates that no solution
// holds, so when every cell is single this decides between exactly one
// solution and none.
bool singles_form_solution(const Puzzle& p) {
  for (int dim = 0; dim < p.dimension_count(); ++dim) {
    const int houses = dim < 3 ? 9 : 1;
    for (int h = 0; h < houses; ++h) {
      const PUZZLE_CELL* first = p.first_in_dim[dim][h];
      unsigned seen = 0;
      const PUZZLE_CELL* c = first;
      do {
        seen |= c->elim_bits & kAllCandidates;
        c = c->step(dim);
      } while (c != first);
      if (seen != kAllCandidates) return false;
    }
  }
  return true;
}

// Reads the solution the brute force printed: a header line, then 81 digits.
bool read_printed_solution(std::FILE* stream, int digits[81]) {
  std::fflush(stream);
  if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
  char header[64];
  if (std::fgets(header, sizeof(header), stream) == nullptr) return false;
  for (int i = 0; i < 81; ++i)
    if (std::fscanf(stream, "%d", &digits[i]) != 1) return false;
  return true;
}

// The grading of the canonical puzzle, before it is mapped back.
struct Grading {
  std::int32_t codes[81];
  std::int32_t digits[81];
  std::int32_t hardest_index = -1;
  bool solved = false;
  bool has_solution = false;
  bool unique = false;
  bool bf_limit_hit = false;
};

// Counts the completions of the candidates the Franken-fish level left
// (`start`, the cells at that level) and, for exactly one, fills the cells
// no level solved.
void run_brute_force(Puzzle& p, const PUZZLE_CELL (&start)[81], std::int64_t node_limit, BruteForceOrder order,
                     Grading& g) {
  std::memcpy(p.cells, start, sizeof(p.cells));
  for (PUZZLE_CELL& c : p.cells) c.given &= 1;
  char text[kSolutionTextSize];
  std::FILE* stream = fmemopen(text, sizeof(text), "w+");
  if (order == BruteForceOrder::kFewestCandidatesFirst)
    solve_by_brute_force_fewest_first(p, stream);
  else
    solve_by_brute_force(p, stream, node_limit);
  g.has_solution = p.bf_solutions == 1 || p.bf_solutions == 2;
  g.bf_limit_hit = p.bf_limit_hit != 0;
  // A limit (nodes or time) ends the count as two, never as one.
  g.unique = p.bf_solutions == 1 && !g.bf_limit_hit;
  int solution[81];
  if (g.unique && stream != nullptr && read_printed_solution(stream, solution)) {
    for (int i = 0; i < 81; ++i) {
      if ((p.cells[i].given & 1) || g.codes[i] != kUnsolvedCode) continue;
      g.codes[i] = METHOD_BRUTE_FORCE;
      g.digits[i] = clean_digit(solution[i]);
    }
    g.hardest_index = kBruteForceIndex;
    g.solved = true;
  }
  if (stream != nullptr) std::fclose(stream);
}

// The grading of every level from one run of the ladder. solve(L) for the
// level L at index li begins by running the level below it to a standstill
// from the same fresh state, so the first time the ladder run for the
// hardest level returns from level li, its state is exactly what a fresh
// solve(L) ends with. Each level is graded at that moment, in ladder order;
// the run stops as soon as a level leaves every cell solved.
class LadderGrader {
 public:
  LadderGrader(Puzzle& p, const Matrix<int, 9>& clues, Grading& g) : p_(p), clues_(clues), g_(g) {
    for (int i = 0; i < 81; ++i) prev_solved_[i] = clues.at(i) != 0;
    debug_ = std::getenv("SUDOKU_CLASSIFY_DEBUG") != nullptr;
  }

  // Runs the ladder; true when some level left every cell solved (the
  // grading is then complete), false when brute force must finish it.
  bool run() {
    std::memset(p_.stats, 0, sizeof(p_.stats));
    p_.stats[STAT_CLUE_COUNT] = p_.count_mask();
    level(static_cast<int>(kSolveLevels.size()) - 1);
    return done_;
  }

  // The cells as the Franken-fish level left them, where brute force starts.
  const PUZZLE_CELL (&brute_force_start() const)[81] { return brute_force_start_; }

 private:
  // solve_by_recursion for the level at index li, with the grading of the
  // level at its first return.
  int level(int li) {
    int r;
    if (li == 0) {
      r = solve_by_recursion(p_, kSolveLevels[0]);
    } else {
      const int code = kSolveLevels[li];
      for (;;) {
        r = level(li - 1);
        if (done_) return r;
        if (r == 0 || r == 5) break;
        if (!simplify(p_, code)) break;
        ++p_.stats[code];
        if (all_cells_single(p_)) {
          r = 0;
          break;
        }
      }
    }
    if (li == graded_) grade_level(li);
    return r;
  }

  void grade_level(int li) {
    ++graded_;
    const int code = kSolveLevels[li];
    if (code == kBruteForceStartLevel) std::memcpy(brute_force_start_, p_.cells, sizeof(brute_force_start_));
    bool now_solved[81];
    bool all_solved = true;
    for (int i = 0; i < 81; ++i) {
      now_solved[i] = solved_cell(p_.cells[i]);
      all_solved = all_solved && now_solved[i];
      if (now_solved[i] && !prev_solved_[i] && g_.codes[i] == kUnsolvedCode) {
        g_.codes[i] = code;
        g_.digits[i] = single_digit(p_.cells[i].elim_bits);
        g_.hardest_index = li;
      }
    }

    int grown = 0;
    int grown_atom = 0;
    int growth[kAtomCount];
    for (int a = 0; a < kAtomCount; ++a) {
      growth[a] = p_.stats[kFirstAtom + a] - prev_atoms_[a];
      if (growth[a] > 0) {
        ++grown;
        grown_atom = kFirstAtom + a;
      }
    }
    if (grown == 1) {
      for (std::int32_t& c : g_.codes)
        if (c == code) c = grown_atom;
    } else if (li == kTurbotIndex) {
      int best = 0;
      int best_growth = 0;
      for (int atom = STAT_TURBOT_SHAPE_1; atom <= STAT_TURBOT_SHAPE_3; ++atom) {
        if (growth[atom - kFirstAtom] > best_growth) {
          best_growth = growth[atom - kFirstAtom];
          best = atom;
        }
      }
      if (best != 0)
        for (std::int32_t& c : g_.codes)
          if (c == METHOD_TURBOT_FISH) c = best;
    }
    if (debug_) {
      std::fprintf(stderr, "level li=%d L=%d fine_atoms=%d:", li, code, grown);
      for (int a = 0; a < kAtomCount; ++a)
        if (growth[a] > 0) std::fprintf(stderr, " atom%d(+%d)", kFirstAtom + a, growth[a]);
      std::fprintf(stderr, "\n");
    }

    std::memcpy(prev_atoms_, &p_.stats[kFirstAtom], sizeof(prev_atoms_));
    std::memcpy(prev_solved_, now_solved, sizeof(prev_solved_));
    if (!all_solved) return;
    done_ = true;
    if (!singles_form_solution(p_)) {
      // Sound eliminations left one candidate per cell that breaks a
      // house: the clues admit no solution at all.
      for (int i = 0; i < 81; ++i) {
        g_.codes[i] = kUnsolvedCode;
        g_.digits[i] = clues_.at(i);
      }
      g_.hardest_index = -1;
      return;
    }
    g_.solved = g_.has_solution = g_.unique = true;
  }

  Puzzle& p_;
  const Matrix<int, 9>& clues_;
  Grading& g_;
  bool prev_solved_[81];
  std::int32_t prev_atoms_[kAtomCount] = {};
  PUZZLE_CELL brute_force_start_[81] = {};
  int graded_ = 0;  // levels graded so far; the next to grade is this index
  bool done_ = false;
  bool debug_ = false;
};

// Steps 2-4 of the grading on the canonical clues and groups.
void grade(Puzzle& p, int map_type, int adjacency, const Matrix<int, 9>& clues, const Matrix<int, 9>& groups,
           std::int64_t node_limit, BruteForceOrder order, const Puzzle* cancel_from, Grading& g) {
  for (int i = 0; i < 81; ++i) {
    g.codes[i] = kUnsolvedCode;
    g.digits[i] = clues.at(i);
  }
  // Clues that repeat a digit in a house have no completion, even when every
  // cell is a clue and so looks solved at level 0.
  setup_for_classify(p, map_type, adjacency, clues, groups);
  if (cancel_from != nullptr) p.cancel_source = &cancel_from->cancel_flag;
  if (clues_conflict(p)) return;
  LadderGrader ladder(p, clues, g);
  if (ladder.run()) return;
  run_brute_force(p, ladder.brute_force_start(), node_limit, order, g);
}

}  // namespace

void setup_for_classify(Puzzle& puzzle, int map_type, int adjacency, const Matrix<int, 9>& clues,
                        const Matrix<int, 9>& groups) {
  puzzle.reset();
  puzzle.mapType = stored_flag(map_type);
  puzzle.adjacency_type = stored_flag(adjacency);
  puzzle.difficulty = QUALITY_FIENDISH;
  puzzle.setup(groups);
  for (int i = 0; i < 81; ++i) {
    const int d = clean_digit(clues.at(i));
    if (d == 0) continue;
    puzzle.cells[i].given = 1;
    puzzle.cells[i].answer = static_cast<std::int32_t>(bit(d));
  }
  puzzle.apply_mask();
  puzzle.define_are_neighbors_array();
  puzzle.define_overlap_maps();
}

ClassificationResult classify_puzzle(int map_type, int adjacency, const Matrix<int, 9>& clues,
                                     const Matrix<int, 9>& groups, std::int64_t node_limit, BruteForceOrder order,
                                     const Puzzle* cancel_from) {

  // 1. Canonical form: the orientation with the smallest key, first on ties.
  Orientation candidates[2];
  Orientation* best = &candidates[0];
  Orientation* trial = &candidates[1];
  orient(clues, groups, 0, *best);
  for (int t = 1; t < 8; ++t) {
    orient(clues, groups, t, *trial);
    if (std::memcmp(trial->key, best->key, sizeof(trial->key)) < 0) {
      Orientation* swap = best;
      best = trial;
      trial = swap;
    }
  }
  Matrix<int, 9> canon_clues;
  Matrix<int, 9> canon_groups;
  int clue_count = 0;
  for (int i = 0; i < 81; ++i) {
    canon_clues.at(i) = best->clues[i];
    canon_groups.at(i) = best->groups[i];
    if (best->clues[i] != 0) ++clue_count;
  }

  // 2-4. Grading. A group map that is not nine groups of nine cells is no
  // board: it has no solution and is not solved.
  Grading g;
  for (int i = 0; i < 81; ++i) {
    g.codes[i] = kUnsolvedCode;
    g.digits[i] = best->clues[i];
  }
  if (is_board(best->groups)) {
    Puzzle puzzle;
    grade(puzzle, map_type, adjacency, canon_clues, canon_groups, node_limit, order, cancel_from, g);
  }

  // 5. Naming.
  ClassificationResult result;
  result.hardest_index = g.hardest_index;
  result.solved = g.solved;
  result.has_solution = g.has_solution;
  result.unique = g.unique;
  result.bf_limit_hit = g.bf_limit_hit;
  result.cancelled = cancel_from != nullptr && cancel_from->cancelled();
  result.clue_count = clue_count;
  const int h = g.hardest_index;
  bool quickie = false;
  if (g.solved && g.unique) {
    const int threshold = kQuickieClues[stored_flag(map_type)][stored_flag(adjacency)];
    quickie = h <= 0 && clue_count >= threshold;
    result.level_name = kPoolBucketNames[quickie ? QUALITY_QUICKIE : kLadder[h < 0 ? 0 : h].bucket];
  } else {
    result.level_name = kUnsolvableName;
  }
  result.description = classification_description(h, quickie);

  // 6. Map back to the input's orientation and digits.
  for (int i = 0; i < 81; ++i) {
    const int d = best->dest[i];
    result.given[i] = best->clues[d] != 0;
    result.codes[i] = g.codes[d];
    const int digit = g.digits[d];
    result.digits[i] = digit >= 1 && digit <= 9 ? best->inverse[digit] : 0;
  }
  return result;
}

const char* classification_description(int hardest_index, bool quickie) {
  if (hardest_index < 0) return kTrivialDescription;
  if (hardest_index == 0 && quickie) return kQuickieDescription;
  return kLadder[hardest_index > kBruteForceIndex ? kBruteForceIndex : hardest_index].description;
}

int gen_bucket_index(const char* name) {
  if (name == nullptr) return -1;
  for (int b = 0; b < 10; ++b)
    if (std::strcmp(name, kPoolBucketNames[b]) == 0) return b;
  return -1;
}

int candidate_state_at_level(int map_type, int adjacency, const Matrix<int, 9>& clues, const Matrix<int, 9>& groups,
                             int technique, std::int32_t* out) {
  if (out == nullptr) return 0;
  if (!is_board(groups)) {
    // No board to solve on: report the clues and full candidates, as the
    // mask leaves them before any technique.
    for (int i = 0; i < 81; ++i) {
      const int d = clean_digit(clues.at(i));
      out[i] = static_cast<std::int32_t>(d != 0 ? bit(d) : kAllCandidates);
    }
    return 1;
  }
  int level = METHOD_ELIMINATION;
  if (technique > 0) {
    level = kForcingNetLevel;
    for (int i = 1; i < static_cast<int>(kSolveLevels.size()); ++i) {
      if (kSolveLevels[i] == technique) {
        level = kSolveLevels[i - 1];
        break;
      }
    }
  }
  Puzzle puzzle;
  setup_for_classify(puzzle, map_type, adjacency, clues, groups);
  solve(puzzle, level);
  for (int i = 0; i < 81; ++i) out[i] = static_cast<std::int32_t>(puzzle.cells[i].elim_bits);
  return 1;
}
