#include "native/classifier.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/brute_force.h"
#include "tests/support/soundness.h"
#include "tests/support/test_support.h"

using namespace kivara::test;

namespace {

// kSquareSolution dug down to 33 clues that naked singles alone finish.
const Grid kNakedSingles33 =
    parse_grid(".3...8...67....34...8.4...7...7.14....68...9..13924.5.961.3...42.7...6.5..5...17.");
// In kSquareSolution, r0c3 r0c4 r3c3 r3c4 hold 6 7 / 7 6 in two boxes: with
// those four cells empty the grid has exactly two solutions.
const int kDeadlyRectangle[4] = {3, 4, 30, 31};
// A hard puzzle that logic alone does not finish.
const Grid kBruteForcePuzzle =
    parse_grid("8..........36......7..9.2...5...7.......457.....1...3...1....68..85...1..9....4..");

Grid with_cells_emptied(Grid grid, std::initializer_list<int> cells) {
  for (int c : cells) grid[c] = 0;
  return grid;
}

Grid two_solution_grid() {
  Grid g = kSquareSolution;
  for (int c : kDeadlyRectangle) g[c] = 0;
  return g;
}

ClassificationResult classify(const Grid& clues, const Grid& groups, bool irregular, bool x, std::int64_t limit = 0) {
  return classify_puzzle(irregular ? 1 : 0, x ? 1 : 0, to_matrix(clues), to_matrix(groups), limit);
}

struct VerdictCase {
  const char* name;
  Grid clues;
  Grid groups;
  bool irregular, x;
  const char* level;
  const char* description;  // null: not checked
  int hardest;              // -99: not checked
  bool has_solution, unique, solved;
};

// Built on first use: the grids it copies live in another file's statics.
const std::vector<VerdictCase>& verdict_cases() {
  static const std::vector<VerdictCase> cases = {
    {"all given", kSquareSolution, square_groups(), false, false, "quickie", "Trivial (all given)", -1, true, true,
     true},
    {"34 naked-single clues", [] {
       Grid g = kNakedSingles33;
       g[0] = kSquareSolution[0];
       return g;
     }(),
     square_groups(), false, false, "quickie", "Quickie — Naked Singles only", 0, true, true, true},
    {"33 naked-single clues", kNakedSingles33, square_groups(), false, false, "easy", "Easy — Naked Singles only", 0,
     true, true, true},
    {"needs brute force", kBruteForcePuzzle, square_groups(), false, false, "beyond_hell",
     "Beyond Hell — Brute Force", 16, true, true, true},
    {"two solutions", two_solution_grid(), square_groups(), false, false, "unsolvable", nullptr, -99, true, false,
     false},
    {"empty grid", Grid{}, square_groups(), false, false, "unsolvable", nullptr, -99, true, false, false},
    // Two equal clues in one house of each kind, the rest of the grid empty.
    {"row conflict", [] {
       Grid g{};
       g[0] = g[8] = 5;
       return g;
     }(),
     square_groups(), false, false, "unsolvable", nullptr, -99, false, false, false},
    {"column conflict", [] {
       Grid g{};
       g[4] = g[76] = 2;
       return g;
     }(),
     square_groups(), false, false, "unsolvable", nullptr, -99, false, false, false},
    {"box conflict", [] {
       Grid g{};
       g[0] = g[20] = 9;
       return g;
     }(),
     square_groups(), false, false, "unsolvable", nullptr, -99, false, false, false},
    {"irregular group conflict", [] {
       Grid g{};
       g[0] = g[19] = 9;  // both in region 0 of kIrregularGroups, different rows and columns
       return g;
     }(),
     kIrregularGroups, true, false, "unsolvable", nullptr, -99, false, false, false},
    {"main diagonal conflict on X", [] {
       Grid g{};
       g[0] = g[80] = 4;
       return g;
     }(),
     square_groups(), false, true, "unsolvable", nullptr, -99, false, false, false},
    {"anti-diagonal conflict on X", [] {
       Grid g{};
       g[8] = g[72] = 4;
       return g;
     }(),
     square_groups(), false, true, "unsolvable", nullptr, -99, false, false, false},
    // Every cell given and one row holding a digit twice: every cell looks
    // solved at the first level, yet there is no solution.
    {"all given with a conflict", [] {
       Grid g = kSquareSolution;
       g[1] = g[0];
       return g;
     }(),
     square_groups(), false, false, "unsolvable", nullptr, -99, false, false, false},
    // A diagonal conflict only counts on an X board: on a normal board the
    // same clues are just a sparse (ambiguous) grid.
    {"diagonal pair on a normal board", [] {
       Grid g{};
       g[0] = g[80] = 4;
       return g;
     }(),
     square_groups(), false, false, "unsolvable", nullptr, -99, true, false, false},
  };
  return cases;
}

TEST(ClassifyPuzzle, VerdictTable) {
  for (const VerdictCase& c : verdict_cases()) {
    SCOPED_TRACE(c.name);
    const ClassificationResult r = classify(c.clues, c.groups, c.irregular, c.x);
    EXPECT_STREQ(r.level_name, c.level);
    if (c.description != nullptr) EXPECT_STREQ(r.description, c.description);
    if (c.hardest != -99) EXPECT_EQ(r.hardest_index, c.hardest);
    EXPECT_EQ(r.has_solution, c.has_solution);
    EXPECT_EQ(r.unique, c.unique);
    EXPECT_EQ(r.solved, c.solved);
    int clues = 0;
    for (int i = 0; i < 81; ++i) {
      clues += c.clues[i] != 0;
      EXPECT_EQ(r.given[i], c.clues[i] != 0) << i;
      if (c.clues[i] != 0) {
        EXPECT_EQ(r.codes[i], -2) << i;
        EXPECT_EQ(r.digits[i], c.clues[i]) << i;
      }
    }
    EXPECT_EQ(r.clue_count, clues);
  }
}

// Solved cells carry the solution digit and a code of a ladder level, a fine
// atom or brute force; nothing is solved in a grid that has no solution.
TEST(ClassifyPuzzle, SolvedCellsHoldTheSolution) {
  const ClassificationResult r = classify(kBruteForcePuzzle, square_groups(), false, false);
  ASSERT_TRUE(r.solved);
  Grid digits;
  for (int i = 0; i < 81; ++i) digits[i] = r.digits[i];
  EXPECT_TRUE(is_valid_solution(digits, square_groups(), false));
  for (int i = 0; i < 81; ++i) {
    if (r.given[i]) continue;
    const int code = r.codes[i];
    EXPECT_TRUE((code >= 0 && code <= 27) || (code >= 30 && code <= 52)) << i << " " << code;
  }

  const ClassificationResult singles =
      classify(with_cells_emptied(kSquareSolution, {0, 1}), square_groups(), false, false);
  EXPECT_TRUE(singles.solved);
  EXPECT_EQ(singles.codes[0], 0);
  EXPECT_EQ(singles.codes[1], 0);
  EXPECT_EQ(singles.digits[1], kSquareSolution[1]);
}

// A count stopped by the node limit or by the clock never reads as unique,
// even for a puzzle that has exactly one solution.
TEST(ClassifyPuzzle, LimitsNeverReadAsUnique) {
  const ClassificationResult nodes = classify(kBruteForcePuzzle, square_groups(), false, false, 1);
  EXPECT_TRUE(nodes.bf_limit_hit);
  EXPECT_FALSE(nodes.unique);
  EXPECT_FALSE(nodes.solved);
  EXPECT_STREQ(nodes.level_name, "unsolvable");
  EXPECT_FALSE(classify(two_solution_grid(), square_groups(), false, false).bf_limit_hit);

  const int saved = brute_force_time_limit();
  set_brute_force_time_limit(-1);  // the deadline has passed before the search starts
  const ClassificationResult timed_out = classify(kBruteForcePuzzle, square_groups(), false, false);
  set_brute_force_time_limit(saved);
  EXPECT_TRUE(timed_out.bf_limit_hit);
  EXPECT_FALSE(timed_out.unique);
  EXPECT_STREQ(timed_out.level_name, "unsolvable");
}

// The transform t of the classifier's canonical form applied to a grid, as
// new position of input cell i; relabelling by `perm` (perm[d] = new digit).
int transformed(int t, int i) {
  const int r = i / 9, c = i % 9;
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

struct Board {
  const char* name;
  Grid clues;
  Grid groups;
  bool irregular, x;
};

// Keeps a fixed scatter of a solution's cells.
Grid dig(const Grid& solution, int keep_every) {
  Grid g{};
  for (int i = 0; i < 81; ++i)
    if ((i * 7 + i / 9) % keep_every == 0 || i % 10 == 0) g[i] = solution[i];
  return g;
}

TEST(ClassifyPuzzle, EquivalentPuzzlesGradeAlike) {
  const int perm[10] = {0, 4, 7, 1, 9, 2, 8, 3, 6, 5};
  const Board boards[] = {
      {"square hard", kBruteForcePuzzle, square_groups(), false, false},
      // Ambiguous, but graded by hidden singles first: codes and group renumbering still count.
      {"irregular X", dig(kIrregularXSolution, 4), kIrregularGroups, true, true},
  };
  for (const Board& b : boards) {
    const ClassificationResult base = classify(b.clues, b.groups, b.irregular, b.x);
    for (int t = 0; t < 8; ++t) {
      SCOPED_TRACE(std::string(b.name) + " transform " + std::to_string(t));
      Grid clues{}, groups{};
      for (int i = 0; i < 81; ++i) {
        clues[transformed(t, i)] = perm[b.clues[i]];
        groups[transformed(t, i)] = (b.groups[i] * 5 + 3) % 9;  // renamed groups
      }
      const ClassificationResult r = classify(clues, groups, b.irregular, b.x);
      EXPECT_STREQ(r.level_name, base.level_name);
      EXPECT_STREQ(r.description, base.description);
      EXPECT_EQ(r.hardest_index, base.hardest_index);
      EXPECT_EQ(r.unique, base.unique);
      for (int i = 0; i < 81; ++i) {
        const int j = transformed(t, i);
        EXPECT_EQ(r.codes[j], base.codes[i]) << i;
        EXPECT_EQ(r.digits[j], perm[base.digits[i]]) << i;
        EXPECT_EQ(r.given[j], base.given[i]) << i;
      }
    }
  }
}

TEST(ClassifyPuzzle, DescriptionsFitTheRecord) {
  for (int h = -1; h <= 16; ++h) {
    for (bool quickie : {false, true}) {
      const char* d = classification_description(h, quickie);
      ASSERT_NE(d, nullptr);
      EXPECT_GT(std::strlen(d), 0u);
      EXPECT_LE(std::strlen(d), 63u) << d;
    }
  }
  EXPECT_STREQ(classification_description(7, false), "Vicious \xE2\x80\x94 Turbot family");
  for (const char* name : kPoolBucketNames) EXPECT_LE(std::strlen(name), 15u);
  EXPECT_LE(std::strlen(kUnsolvableName), 15u);
}

TEST(GenBucketIndex, ExactNamesOnly) {
  for (int b = 0; b < 10; ++b) EXPECT_EQ(gen_bucket_index(kPoolBucketNames[b]), b);
  for (const char* other : {"unsolvable", "Easy", "easy ", "", "medium"}) EXPECT_EQ(gen_bucket_index(other), -1);
  EXPECT_EQ(gen_bucket_index(nullptr), -1);
}

TEST(ClassifyPuzzle, DebugLinesOnStandardError) {
  setenv("SUDOKU_CLASSIFY_DEBUG", "1", 1);
  testing::internal::CaptureStderr();
  classify(kSquareSolution, square_groups(), false, false);
  const std::string all_given = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  classify(kBruteForcePuzzle, square_groups(), false, false);
  const std::string hard = testing::internal::GetCapturedStderr();
  unsetenv("SUDOKU_CLASSIFY_DEBUG");
  testing::internal::CaptureStderr();
  classify(kSquareSolution, square_groups(), false, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(all_given, "level li=0 L=0 fine_atoms=0:\n");
  std::istringstream lines(hard);
  std::string text;
  int n = 0;
  while (std::getline(lines, text)) {
    // "level li=%d L=%d fine_atoms=%d:" then one " atom%d(+%d)" per grown atom.
    int li = -1, level = -1, atoms = -1, used = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "level li=%d L=%d fine_atoms=%d:%n", &li, &level, &atoms, &used), 3) << text;
    EXPECT_EQ(li, n);
    EXPECT_EQ(level, kSolveLevels[n]);
    int listed = 0, atom = 0, growth = 0, more = 0;
    for (const char* rest = text.c_str() + used; *rest != '\0'; rest += more, ++listed) {
      ASSERT_EQ(std::sscanf(rest, " atom%d(+%d)%n", &atom, &growth, &more), 2) << text;
      EXPECT_TRUE(atom >= 30 && atom <= 52 && growth > 0) << text;
    }
    EXPECT_EQ(listed, atoms) << text;
    ++n;
  }
  EXPECT_EQ(n, 16);  // every level runs before brute force
}

TEST(CandidateStateAtLevel, BelowTheTechnique) {
  const Grid clues = kBruteForcePuzzle;
  const auto clue_m = to_matrix(clues), groups = to_matrix(square_groups());
  EXPECT_EQ(candidate_state_at_level(0, 0, clue_m, groups, 1, nullptr), 0);

  // Technique 1 runs level 0, technique 2 level 1, and so on; an unknown
  // technique runs the forcing-net level. Later levels only remove more.
  const int techniques[] = {0, 1, 2, 3, 12, 26, 99};
  std::int32_t previous[81];
  for (int k = 0; k < 7; ++k) {
    std::int32_t out[81];
    ASSERT_EQ(candidate_state_at_level(0, 0, clue_m, groups, techniques[k], out), 1);
    for (int i = 0; i < 81; ++i) {
      if (clues[i] != 0) EXPECT_EQ(out[i], 1 << clues[i]) << i;
      EXPECT_NE(out[i], 0) << i;
      if (k > 0) EXPECT_EQ(out[i] & ~previous[i], 0) << "technique " << techniques[k] << " cell " << i;
    }
    std::memcpy(previous, out, sizeof(out));
  }
  // Technique 0 and a negative one both stop after elimination.
  std::int32_t zero[81], negative[81];
  candidate_state_at_level(0, 0, clue_m, groups, 0, zero);
  candidate_state_at_level(0, 0, clue_m, groups, -4, negative);
  EXPECT_EQ(std::memcmp(zero, negative, sizeof(zero)), 0);
}

// A group map that is not nine groups of nine cells is no board: graded as
// unsolvable without touching memory outside the grid.
TEST(ClassifyPuzzle, MalformedInputIsUnsolvable) {
  Grid groups = square_groups();
  groups[0] = 1;  // group 0 has 8 cells, group 1 has 10
  const ClassificationResult r = classify(Grid{}, groups, false, false);
  EXPECT_STREQ(r.level_name, "unsolvable");
  EXPECT_FALSE(r.has_solution);

  // Clue values outside 1-9 count as empty cells.
  Grid odd = kSquareSolution;
  odd[0] = 12;
  odd[1] = -3;
  const ClassificationResult o = classify(odd, square_groups(), false, false);
  EXPECT_STREQ(o.level_name, "quickie");
  EXPECT_EQ(o.clue_count, 79);
  EXPECT_EQ(o.digits[0], kSquareSolution[0]);
  EXPECT_EQ(o.digits[1], kSquareSolution[1]);
}

}  // namespace

namespace {

// Every clue differs from its house-mates, yet the sound eliminations leave
// one candidate per cell that puts the same digit twice into a house: the
// grid has no solution and must not read as solved.
const Grid kSinglesBreakAHouse =
    parse_grid(".3.67..8267.195.4..98..2..7.5.7.1.234.685.7.1.13..4.5696.5..2.428.4.96.......6.7.");

TEST(ClassifyPuzzle, SinglesThatBreakAHouseAreUnsolvable) {
  Puzzle p;
  setup_for_classify(p, 0, 0, to_matrix(kSinglesBreakAHouse), to_matrix(square_groups()));
  ASSERT_FALSE(clues_conflict(p));
  EXPECT_EQ(count_solutions(square_groups(), false, kSinglesBreakAHouse, 2), 0);

  const ClassificationResult r = classify(kSinglesBreakAHouse, square_groups(), false, false);
  EXPECT_STREQ(r.level_name, "unsolvable");
  EXPECT_FALSE(r.has_solution);
  EXPECT_FALSE(r.unique);
  EXPECT_FALSE(r.solved);
  // Level 0 alone solves cells here; only the house check clears them all
  // again (a brute force finding nothing would keep them).
  EXPECT_EQ(r.hardest_index, -1);
  for (int i = 0; i < 81; ++i) {
    EXPECT_EQ(r.codes[i], -2) << i;
    EXPECT_EQ(r.digits[i], kSinglesBreakAHouse[i]) << i;
  }
}

}  // namespace
