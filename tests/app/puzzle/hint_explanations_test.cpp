// The step-by-step explanations in exact English, with hint arrows on and
// off: one fixture position per family and form (empty rectangle, naked and
// hidden subsets, forcing net, X- and XY-chains), then the beats, highlights
// and conclusions the board follows, and the hints that get no explanation.
#include "app/puzzle/hint_explanations.h"

#include <gtest/gtest.h>

#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/technique_prose.h"
#include "tests/support/test_support.h"

namespace {

using kivara::test::kIrregularGroups;
using kivara::test::parse_grid;
using kivara::test::square_groups;
using T = HintHouseType;

// Tests buildExplanation by feeding it hand-built HintTechnique fixtures, a natural-candidate
// function and a region function, then comparing the summary, step texts, beats, highlights and
// conclusion flags it returns against fixed expectations. The fixture builders fill the atom,
// houses, pattern, chain and steps of one hint each. kExplanations pairs each fixture with a
// position, a map type and the expected texts, and GoldenTexts runs every case with arrows on and
// off. Other tests pin the beat numbering, the absent explanation for hints that fit no family, a
// placement played through premises, and a region function that knows no cell. Cells are 0-based
// row-major indices built from 1-based row and column, so r1c1 is 0 and r9c9 is 80.
int rc(int row, int col) { return (row - 1) * 9 + (col - 1); }
// Worked example: at(2, 6, 5) is cell (2 - 1) * 9 + (6 - 1) = 14 with digit 5.
HintCandidate at(int row, int col, int digit) { return {rc(row, col), digit}; }

std::vector<int> groupsOf(SudokuMapType map) {
  // Every map type other than irregular falls back to the square boxes.
  const auto g = map == SudokuMapType::irregular ? kIrregularGroups : square_groups();
  return {g.begin(), g.end()};
}

// A position's natural candidates: each empty cell keeps the digits that no
// placed peer holds (diagonals only on X boards).
NaturalCandidates naturalOf(const char* values, SudokuMapType map, bool isX = false) {
  // A placed digit is non-zero and an empty cell is 0, as the check below relies on.
  const auto v = parse_grid(values);
  // The geometry is held by a shared pointer so the returned closure keeps it alive after
  // naturalOf returns; isX adds the diagonals to each cell's peers.
  const auto geometry = std::make_shared<BoardGeometry>(groupsOf(map), isX);
  return [v, geometry](int cell) {
    // A filled cell has no candidates.
    if (v[cell] != 0) return 0;
    // 1022 is binary 1111111110: bits 1 through 9 set, one per digit, bit 0 clear.
    int mask = 1022;
    // An empty peer holds 0 and clears bit 0, which is already clear, so only placed peers remove
    // a digit.
    for (int peer : geometry->peers()[cell]) mask &= ~(1 << v[peer]);
    return mask;
  };
}

// Maps a cell to its group index; the vector is copied into the closure so it outlives this call.
RegionOf regionsOf(SudokuMapType map) {
  const std::vector<int> groups = groupsOf(map);
  return [groups](int cell) { return groups[cell]; };
}

// 81 dots: every cell is empty, so every cell's natural mask is 1022 and all nine digits are
// candidates everywhere.
const char* const kOpenBoard = ".................................................................................";
// Columns 1 and 5 filled but for r1c1, r6c1 and r2c5, r6c5; no 5 placed, so
// 5 has exactly two places in each of the two columns.
const char* const kTwoColumnsOfFives =
    "....1....1........2...3....3...4....4...6.............6...7....7...8....8...9....";

// The reasons come first to match HintStep's member order; a step without reasons defaults to an
// empty list.
HintStep step(HintCandidate target, std::vector<HintCandidate> reasons = {}) { return {std::move(reasons), target}; }

// Box 1's 5s lie on row 2 and column 2; the strong link r7c2-r7c6 takes 5
// from r2c6.
HintTechnique emptyRectangle() {
  HintTechnique t;
  t.atom = atoms::kEmptyRectangle;
  // House indices are 0-based, so box 0, row 1 and column 1 are box 1, row 2 and column 2.
  t.houses = {{T::box, 0}, {T::row, 1}, {T::col, 1}};
  // The first four candidates are the box's 5s and the last two the strong link;
  // BeatsHighlightsAndConclusions expects the first step to ring the four and the second the link.
  t.pattern = {at(1, 2, 5), at(2, 1, 5), at(2, 3, 5), at(3, 2, 5), at(7, 2, 5), at(7, 6, 5)};
  // One elimination, r2c6, justified by the whole pattern.
  t.steps = {step(at(2, 6, 5), t.pattern)};
  return t;
}

// A naked pair on digit 3 in row 1 and box 1, with eliminations in both houses.
HintTechnique nakedPair() {
  HintTechnique t;
  t.atom = atoms::kNakedPair;
  t.houses = {{T::row, 0}, {T::box, 0}};
  // The cells are listed r1c2 before r1c1, yet the expected summary names them r1c1 and r1c2.
  t.pattern = {at(1, 2, 3), at(1, 1, 3)};
  // Two targets lie in row 1 and one, r3c3, only in the box; the expected steps name the house
  // each shares with the set.
  t.steps = {step(at(1, 5, 3)), step(at(1, 7, 3)), step(at(3, 3, 3))};
  return t;
}

// r1c1, r5c5 and r9c9 share no house, so no houses are given and the text falls back to "a house
// with the set".
HintTechnique nakedTripleApart() {
  HintTechnique t;
  t.atom = atoms::kNakedTriple;
  t.pattern = {at(1, 1, 2), at(5, 5, 2), at(9, 9, 2)};
  // Both steps target r1c9, and the expected text merges them into one line naming 2 and 6.
  t.steps = {step(at(1, 9, 2)), step(at(1, 9, 6))};
  return t;
}

HintTechnique hiddenPair() {
  HintTechnique t;
  t.atom = atoms::kHiddenPair;
  // Row 4 is row 5 on the board.
  t.houses = {{T::row, 4}};
  // Each of the two cells appears with both locked digits, 4 and 7.
  t.pattern = {at(5, 1, 4), at(5, 1, 7), at(5, 6, 4), at(5, 6, 7)};
  // r5c1 loses 1 and 2 across non-adjacent steps; the expected text gathers them into one line per
  // cell, in first-seen order: r5c1 (1 and 2), then r5c6 (9).
  t.steps = {step(at(5, 1, 1)), step(at(5, 6, 9)), step(at(5, 1, 2))};
  return t;
}

// The step solver's form: one of the subset's cells with the subset's digits.
HintTechnique hiddenTripleAtOneCell() {
  HintTechnique t;
  t.atom = atoms::kHiddenTriple;
  // Column 2 is column 3 on the board.
  t.houses = {{T::col, 2}};
  // Only r4c3 is given, which is why the summary says "r4c3 among them".
  t.pattern = {at(4, 3, 1), at(4, 3, 5), at(4, 3, 8)};
  t.steps = {step(at(4, 3, 2)), step(at(4, 3, 6)), step(at(4, 3, 9))};
  return t;
}

// The chain's first candidate is the assumption, each later one a forced move, and the last one
// the contradiction.
HintTechnique forcingNet(int chainLength) {
  HintTechnique t;
  t.atom = atoms::kCellForcingNet;
  t.pattern = {at(1, 1, 5)};
  const std::vector<HintCandidate> path = {at(1, 1, 5), at(1, 4, 3), at(2, 6, 7), at(3, 6, 7)};
  // chainLength must be at most 4, the path's size; with 4 the text has two "Then" lines, with 2
  // it goes from the assumption straight to the contradiction at r1c4.
  t.chain.assign(path.begin(), path.begin() + chainLength);
  t.steps = {step(at(1, 1, 5), t.pattern)};
  return t;
}

HintTechnique skyscraper() {
  HintTechnique t;
  t.atom = atoms::kSkyscraper;
  // The pattern holds the chain's two ends, r1c1 and r2c5.
  t.pattern = {at(1, 1, 5), at(2, 5, 5)};
  // Links alternate strong, weak, strong: column 1, row 6, column 5.
  t.chain = {at(1, 1, 5), at(6, 1, 5), at(6, 5, 5), at(2, 5, 5)};
  // Row 0 is row 1, where two of the four targets lie.
  t.secondaryHouses = {{T::row, 0}};
  // Each of the four eliminations is a cell that sees both ends, all justified by the same
  // pattern.
  t.steps = {step(at(1, 4, 5), t.pattern), step(at(1, 6, 5), t.pattern), step(at(2, 2, 5), t.pattern),
             step(at(2, 3, 5), t.pattern)};
  return t;
}

// Bivalue cells r1c1 {3, 6}, r1c5 {6, 9}, r2c6 {9, 3}; r2c1 sees both ends.
HintTechnique xyChain() {
  HintTechnique t;
  t.atom = atoms::kXYChain;
  t.pattern = {at(1, 1, 3), at(2, 6, 3)};
  // Each cell appears twice, as (cell, digit in) then (cell, digit out), so the chain pairs 3 and
  // 6 at r1c1, 6 and 9 at r1c5, and 9 and 3 at r2c6.
  t.chain = {at(1, 1, 3), at(1, 1, 6), at(1, 5, 6), at(1, 5, 9), at(2, 6, 9), at(2, 6, 3)};
  t.steps = {step(at(2, 1, 3), t.pattern)};
  return t;
}

// Links between cells that share no house but a diagonal; with `diagonalHouse`
// the hint names the main diagonal among its houses.
HintTechnique chainAcrossTheDiagonal(bool diagonalHouse) {
  HintTechnique t;
  t.atom = atoms::kXChain;
  if (diagonalHouse) t.houses = {{T::diagonal, 0}};
  // r1c1-r1c9 and r5c5-r9c5 are the strong links on row 1 and column 5; the weak link r1c9-r5c5
  // shares only the anti-diagonal.
  t.chain = {at(1, 1, 7), at(1, 9, 7), at(5, 5, 7), at(9, 5, 7)};
  t.steps = {step(at(9, 1, 7))};
  return t;
}

// One golden case: a trace name, the fixture, a position from which natural candidates are
// derived, and a map type that drives both the regions and the wording ("box" versus "group").
struct ExplanationCase {
  const char* name;
  HintTechnique technique;
  const char* position;
  SudokuMapType map;
  const char* summary;
  std::vector<const char*> stepsWithArrows;
  std::vector<const char*> stepsWithoutArrows;  // empty: as with arrows
};

// With arrows on, strong-link lines start with "blue —" and weak-link lines with "red —"; with
// arrows off the colour prefix is dropped. The irregular case expects "group" where the square
// case says "box". The two skyscraper cases differ only in position: on kTwoColumnsOfFives the
// strong links name their column, on the open board they don't.
const ExplanationCase kExplanations[] = {
    {"empty rectangle",
     emptyRectangle(),
     kOpenBoard,
     SudokuMapType::square,
     "Whichever of r7c6 or r7c2 is 5, r2c6 ends up unable to hold 5 \u2014 so 5 can not go there.",
     {"In this box, 5 only fits on row 2 or column 2, so the box's 5 sits on one of those two lines.",
      "blue \u2014 5 must be in r7c6 or r7c2 (one of them is 5).",
      "If it is r7c6: r2c6 sees it, so 5 can not go there.",
      "If it is r7c2: the box's 5 is forced onto row 2, which r2c6 also lies on \u2014 so 5 can not go there.",
      "Either way, 5 can not be in r2c6."},
     {"In this box, 5 only fits on row 2 or column 2, so the box's 5 sits on one of those two lines.",
      "5 must be in r7c6 or r7c2 (one of them is 5).", "If it is r7c6: r2c6 sees it, so 5 can not go there.",
      "If it is r7c2: the box's 5 is forced onto row 2, which r2c6 also lies on \u2014 so 5 can not go there.",
      "Either way, 5 can not be in r2c6."}},
    {"empty rectangle in a group",
     emptyRectangle(),
     kOpenBoard,
     SudokuMapType::irregular,
     "Whichever of r7c6 or r7c2 is 5, r2c6 ends up unable to hold 5 \u2014 so 5 can not go there.",
     {"In this group, 5 only fits on row 2 or column 2, so the group's 5 sits on one of those two lines.",
      "blue \u2014 5 must be in r7c6 or r7c2 (one of them is 5).",
      "If it is r7c6: r2c6 sees it, so 5 can not go there.",
      "If it is r7c2: the group's 5 is forced onto row 2, which r2c6 also lies on \u2014 so 5 can not go there.",
      "Either way, 5 can not be in r2c6."},
     {"In this group, 5 only fits on row 2 or column 2, so the group's 5 sits on one of those two lines.",
      "5 must be in r7c6 or r7c2 (one of them is 5).", "If it is r7c6: r2c6 sees it, so 5 can not go there.",
      "If it is r7c2: the group's 5 is forced onto row 2, which r2c6 also lies on \u2014 so 5 can not go there.",
      "Either way, 5 can not be in r2c6."}},
    {"naked pair",
     nakedPair(),
     kOpenBoard,
     SudokuMapType::square,
     "Cells r1c1 and r1c2 share only two candidates between them, so those two digits are locked in and clear from "
     "the rest of row 1 and this box.",
     {"Cells r1c1 and r1c2 share only two candidates between them, so those two digits are locked in and clear from "
      "the rest of row 1 and this box.",
      "r1c5 is in row 1 with the set, so 3 can not go there.", "r1c7 is in row 1 with the set, so 3 can not go there.",
      "r3c3 is in this box with the set, so 3 can not go there."},
     {}},
    {"naked triple of cells in no common house",
     nakedTripleApart(),
     kOpenBoard,
     SudokuMapType::square,
     "Cells r1c1, r5c5 and r9c9 share only three candidates between them, so those three digits are locked in and "
     "clear from the rest of their shared houses.",
     {"Cells r1c1, r5c5 and r9c9 share only three candidates between them, so those three digits are locked in and "
      "clear from the rest of their shared houses.",
      "r1c9 is in a house with the set, so 2 and 6 can not go there."},
     {}},
    {"hidden pair",
     hiddenPair(),
     kOpenBoard,
     SudokuMapType::square,
     "In row 5, two digits fit only r5c1 and r5c6, so those cells must hold them \u2014 every other candidate there "
     "can "
     "go.",
     {"In row 5, two digits fit only r5c1 and r5c6, so those cells must hold them \u2014 every other candidate there "
      "can go.",
      "r5c1 can only hold the locked set, so 1 and 2 both leave it.",
      "r5c6 can only hold the locked set, so 9 leaves it."},
     {}},
    {"hidden triple named at one of its cells",
     hiddenTripleAtOneCell(),
     kOpenBoard,
     SudokuMapType::square,
     "In column 3, the three digits 1, 5 and 8 fit only three cells, r4c3 among them, so those cells must hold them "
     "\u2014 every other candidate there can go.",
     {"In column 3, the three digits 1, 5 and 8 fit only three cells, r4c3 among them, so those cells must hold them "
      "\u2014 every other candidate there can go.",
      "r4c3 can only hold the locked set, so 2, 6 and 9 all leave it."},
     {}},
    {"forcing net",
     forcingNet(4),
     kOpenBoard,
     SudokuMapType::square,
     "Assume 5 in r1c1 and the forced moves that follow collide at r3c6 \u2014 a contradiction. So 5 can not go in "
     "r1c1.",
     {"Suppose r1c1 were 5.", "Then r1c4 can only be 3.", "Then r2c6 can only be 7.",
      "But that runs into a contradiction at r3c6 \u2014 so 5 can not go in r1c1."},
     {}},
    {"forcing net of two candidates",
     forcingNet(2),
     kOpenBoard,
     SudokuMapType::square,
     "Assume 5 in r1c1 and the forced moves that follow collide at r1c4 \u2014 a contradiction. So 5 can not go in "
     "r1c1.",
     {"Suppose r1c1 were 5.", "But that runs into a contradiction at r1c4 \u2014 so 5 can not go in r1c1."},
     {}},
    {"X-chain with conjugate columns",
     skyscraper(),
     kTwoColumnsOfFives,
     SudokuMapType::square,
     "One end of the chain must be 5; 4 cells see both ends, so 5 can not go there.",
     {"blue \u2014 in column 1, 5 fits only r1c1 and r6c1, so one of them must be 5.",
      "red \u2014 r6c1 and r6c5 (same row 6) can not both be 5.",
      "blue \u2014 in column 5, 5 fits only r6c5 and r2c5, so one of them must be 5.",
      "So one end of the chain \u2014 r1c1 or r2c5 \u2014 must be 5.",
      "r1c4, r1c6, r2c2 and r2c3 see both ends, so 5 can not go there."},
     {"In column 1, 5 fits only r1c1 and r6c1, so one of them must be 5.",
      "r6c1 and r6c5 (same row 6) can not both be 5.",
      "In column 5, 5 fits only r6c5 and r2c5, so one of them must be 5.",
      "So one end of the chain \u2014 r1c1 or r2c5 \u2014 must be 5.",
      "r1c4, r1c6, r2c2 and r2c3 see both ends, so 5 can not go there."}},
    {"X-chain without conjugate houses",
     skyscraper(),
     kOpenBoard,
     SudokuMapType::square,
     "One end of the chain must be 5; 4 cells see both ends, so 5 can not go there.",
     {"blue \u2014 5 fits only r1c1 and r6c1, so one of them must be 5.",
      "red \u2014 r6c1 and r6c5 (same row 6) can not both be 5.",
      "blue \u2014 5 fits only r6c5 and r2c5, so one of them must be 5.",
      "So one end of the chain \u2014 r1c1 or r2c5 \u2014 must be 5.",
      "r1c4, r1c6, r2c2 and r2c3 see both ends, so 5 can not go there."},
     {"5 fits only r1c1 and r6c1, so one of them must be 5.", "r6c1 and r6c5 (same row 6) can not both be 5.",
      "5 fits only r6c5 and r2c5, so one of them must be 5.",
      "So one end of the chain \u2014 r1c1 or r2c5 \u2014 must be 5.",
      "r1c4, r1c6, r2c2 and r2c3 see both ends, so 5 can not go there."}},
    {"XY-chain",
     xyChain(),
     kOpenBoard,
     SudokuMapType::square,
     "One end of the chain must be 3; r2c1 sees both ends, so 3 can not go there.",
     {"blue \u2014 r1c1 has only 3 and 6 left, so it must be one of them.",
      "red \u2014 r1c1 and r1c5 (same row 1) can not both be 6.",
      "blue \u2014 r1c5 has only 6 and 9 left, so it must be one of them.",
      "red \u2014 r1c5 and r2c6 (same box) can not both be 9.",
      "blue \u2014 r2c6 has only 9 and 3 left, so it must be one of them.",
      "So one end of the chain \u2014 r1c1 or r2c6 \u2014 must be 3.", "r2c1 sees both ends, so 3 can not go there."},
     {"r1c1 has only 3 and 6 left, so it must be one of them.", "r1c1 and r1c5 (same row 1) can not both be 6.",
      "r1c5 has only 6 and 9 left, so it must be one of them.", "r1c5 and r2c6 (same box) can not both be 9.",
      "r2c6 has only 9 and 3 left, so it must be one of them.",
      "So one end of the chain \u2014 r1c1 or r2c6 \u2014 must be 3.", "r2c1 sees both ends, so 3 can not go there."}},
    {"a weak link along a diagonal the hint names",
     chainAcrossTheDiagonal(true),
     kOpenBoard,
     SudokuMapType::square,
     "One end of the chain must be 7; r9c1 sees both ends, so 7 can not go there.",
     {"blue \u2014 7 fits only r1c1 and r1c9, so one of them must be 7.",
      "red \u2014 r1c9 and r5c5 (same anti-diagonal) can not both be 7.",
      "blue \u2014 7 fits only r5c5 and r9c5, so one of them must be 7.",
      "So one end of the chain \u2014 r1c1 or r9c5 \u2014 must be 7.", "r9c1 sees both ends, so 7 can not go there."},
     {"7 fits only r1c1 and r1c9, so one of them must be 7.", "r1c9 and r5c5 (same anti-diagonal) can not both be 7.",
      "7 fits only r5c5 and r9c5, so one of them must be 7.",
      "So one end of the chain \u2014 r1c1 or r9c5 \u2014 must be 7.", "r9c1 sees both ends, so 7 can not go there."}},
    {"without a diagonal house the diagonals are no houses",
     chainAcrossTheDiagonal(false),
     kOpenBoard,
     SudokuMapType::square,
     "One end of the chain must be 7; r9c1 sees both ends, so 7 can not go there.",
     {"blue \u2014 7 fits only r1c1 and r1c9, so one of them must be 7.", "red \u2014 r1c9 and r5c5 can not both be 7.",
      "blue \u2014 7 fits only r5c5 and r9c5, so one of them must be 7.",
      "So one end of the chain \u2014 r1c1 or r9c5 \u2014 must be 7.", "r9c1 sees both ends, so 7 can not go there."},
     {"7 fits only r1c1 and r1c9, so one of them must be 7.", "r1c9 and r5c5 can not both be 7.",
      "7 fits only r5c5 and r9c5, so one of them must be 7.",
      "So one end of the chain \u2014 r1c1 or r9c5 \u2014 must be 7.", "r9c1 sees both ends, so 7 can not go there."}},
};

// GoldenTexts always passes isX = false to naturalOf, so the diagonals never restrict candidates
// here.
TEST(HintExplanations, GoldenTexts) {
  for (const ExplanationCase& c : kExplanations)
    for (const bool arrows : {true, false}) {
      // The trace names the case and the arrow setting, so a failure points to one of the two
      // runs.
      SCOPED_TRACE(testing::Message() << c.name << (arrows ? ", arrows on" : ", arrows off"));
      const HintExplanationRef e =
          buildExplanation(c.technique, naturalOf(c.position, c.map), regionsOf(c.map), c.map, arrows);
      EXPECT_EQ(e->summary.toStdString(), c.summary);
      // An empty stepsWithoutArrows list means the arrows-off text is expected to match the
      // arrows-on text.
      const auto& want = arrows || c.stepsWithoutArrows.empty() ? c.stepsWithArrows : c.stepsWithoutArrows;
      // ASSERT stops this run on a count mismatch before the loop indexes past either list.
      ASSERT_EQ(e->steps.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(e->steps[i]->text.toStdString(), want[i]) << "step " << i;
    }
}

// One expected step: its beat number, the candidates it highlights in order, and whether it is a
// conclusion.
struct Beat {
  int beat;
  std::vector<HintCandidate> highlights;
  bool conclusion;
};

void expectBeats(const HintExplanation& e, const std::vector<Beat>& want) {
  // ASSERT keeps the indexed checks below within both lists.
  ASSERT_EQ(e.steps.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    EXPECT_EQ(e.steps[i]->beat, want[i].beat);
    EXPECT_EQ(e.steps[i]->highlights, want[i].highlights);
    EXPECT_EQ(e.steps[i]->isConclusion, want[i].conclusion);
  }
}

TEST(HintExplanations, BeatsHighlightsAndConclusions) {
  const auto natural = naturalOf(kOpenBoard, SudokuMapType::square);
  const auto regions = regionsOf(SudokuMapType::square);
  // Every build here uses the open board, square regions and arrows on.
  const auto build = [&](const HintTechnique& t) {
    return buildExplanation(t, natural, regions, SudokuMapType::square, true);
  };

  const HintTechnique er = emptyRectangle();
  // Every step stays on beat 0. The link is highlighted r7c6 first, each branch pairs one link end
  // with the target r2c6, and only the last step, the target alone, concludes.
  expectBeats(*build(er), {{0, {at(1, 2, 5), at(2, 1, 5), at(2, 3, 5), at(3, 2, 5)}, false},
                           {0, {at(7, 6, 5), at(7, 2, 5)}, false},
                           {0, {at(7, 6, 5), at(2, 6, 5)}, false},
                           {0, {at(7, 2, 5), at(2, 6, 5)}, false},
                           {0, {at(2, 6, 5)}, true}});

  const HintTechnique pair = hiddenPair();
  // The opening step rings the whole pattern; each conclusion highlights one cell's removed
  // candidates, with r5c1's 1 and 2 grouped.
  expectBeats(*build(pair),
              {{0, pair.pattern, false}, {0, {at(5, 1, 1), at(5, 1, 2)}, true}, {0, {at(5, 6, 9)}, true}});

  const HintTechnique net = forcingNet(4);
  const auto& c = net.chain;
  // One beat per chain node, 0 to 3; each step highlights the previous and current node, and the
  // conclusion pairs the contradiction c[3] with the assumption c[0].
  expectBeats(*build(net),
              {{0, {c[0]}, false}, {1, {c[0], c[1]}, false}, {2, {c[1], c[2]}, false}, {3, {c[3], c[0]}, true}});

  const HintTechnique sky = skyscraper();
  const auto& s = sky.chain;
  std::vector<HintCandidate> targets;
  // The conclusion is expected to highlight every eliminated target, in step order.
  for (const HintStep& st : sky.steps) targets.push_back(st.target);
  // Beats start at 1 and rise with each link; the "one end" line reuses beat 3 and highlights the
  // two ends s[0] and s[3].
  expectBeats(*build(sky), {{1, {s[0], s[1]}, false},
                            {2, {s[1], s[2]}, false},
                            {3, {s[2], s[3]}, false},
                            {3, {s[0], s[3]}, false},
                            {3, targets, true}});
  // With more than one step, the step player is offered.
  EXPECT_TRUE(build(sky)->needsShowMe());
}

TEST(HintExplanations, HintsOutsideTheFamiliesGetTheEmptyExplanation) {
  // Each fixture is cut below what its family needs: a subset with one elimination, an X-chain of
  // two nodes, a naked single with a chain but no premises or houses, an empty rectangle without
  // its link, and a forcing net holding only the assumption.
  HintTechnique subsetOfOneStep = nakedPair();
  subsetOfOneStep.steps.resize(1);
  HintTechnique shortChain = skyscraper();
  shortChain.atom = atoms::kXChain;
  shortChain.chain.resize(2);
  HintTechnique placement;
  placement.atom = atoms::kNakedSingle;
  placement.placement = at(1, 1, 4);
  placement.chain = {at(2, 2, 1), at(2, 3, 1), at(3, 2, 1), at(3, 3, 1)};  // premises
  HintTechnique rectangleWithoutLink = emptyRectangle();
  rectangleWithoutLink.pattern.resize(1);
  HintTechnique netWithoutPath = forcingNet(4);
  netWithoutPath.chain.resize(1);

  for (const HintTechnique& t : {subsetOfOneStep, shortChain, placement, rectangleWithoutLink, netWithoutPath}) {
    // The trace prints the atom code, which tells the five fixtures apart.
    SCOPED_TRACE(t.atom);
    const HintExplanationRef e = buildExplanation(t, naturalOf(kOpenBoard, SudokuMapType::square),
                                                  regionsOf(SudokuMapType::square), SudokuMapType::square, true);
    // An absent explanation is expected to have an empty summary as well.
    EXPECT_TRUE(e->isAbsent());
    EXPECT_TRUE(e->summary.isEmpty());
  }
}

// A naked single at r5c5 that comes after a pointing and a naked pair: one
// line per premise, ringing what it rules out, the board slashing the
// premises up to the line's beat; then the placement's own sentence as the
// concluding line; the summary is the card's whole paragraph.
TEST(HintExplanations, APlacementThroughPremisesPlaysThemOneByOne) {
  HintTechnique t;
  t.atom = atoms::kNakedSingle;
  // Index 4 in each house type is row 5, column 5 and the centre box.
  t.houses = {{HintHouseType::row, 4}, {HintHouseType::col, 4}, {HintHouseType::box, 4}};
  t.placement = at(5, 5, 1);
  // The pointing removes one candidate and the naked pair three, four eliminations in all.
  t.premises = {{atoms::kPointing, {at(5, 5, 7)}}, {atoms::kNakedPair, {at(5, 5, 2), at(4, 3, 2), at(6, 6, 2)}}};
  // The chain is the premises' eliminations joined in premise order.
  for (const HintPremise& p : t.premises) t.chain.insert(t.chain.end(), p.eliminated.begin(), p.eliminated.end());
  // Six of the digits other than 1 are excluded by placed peers and the remaining two by the
  // premises; together they cover all eight.
  for (int d : {3, 4, 5, 6, 8, 9}) t.exclusions.push_back({at(5, 5, d), HintExclusion::Source::placed});
  for (int d : {2, 7}) t.exclusions.push_back({at(5, 5, d), HintExclusion::Source::premise});

  for (const bool arrows : {true, false}) {
    const HintExplanationRef e = buildExplanation(t, naturalOf(kOpenBoard, SudokuMapType::square),
                                                  regionsOf(SudokuMapType::square), SudokuMapType::square, arrows);
    // One step per premise, then the placement as the concluding line.
    ASSERT_EQ(e->steps.size(), 3u);
    EXPECT_EQ(e->steps[0]->text, "Locked Candidates (Pointing) rules out 7 at r5c5.");
    EXPECT_EQ(e->steps[1]->text, "Naked Pair rules out 2 at r5c5, r4c3 and r6c6.");
    EXPECT_EQ(e->steps[2]->text.toStdString(),
              "Every other digit but 2 and 7 is already placed somewhere in row 5, column 5, or this box containing "
              "r5c5; those eliminations rule out 2 and 7 at r5c5, so 1 is the only candidate left.");
    // The beats are the running count of premise eliminations: 1, then 1 + 3 = 4, and the
    // conclusion stays at 4.
    expectBeats(*e,
                {{1, t.premises[0].eliminated, false}, {4, t.premises[1].eliminated, false}, {4, {at(5, 5, 1)}, true}});
    // The summary is expected to be the same paragraph techniqueProse writes for this hint.
    EXPECT_EQ(e->summary, techniqueProse(t, SudokuMapType::square));
    EXPECT_TRUE(
        e->summary.startsWith("This placement comes after 4 eliminations, slashed on the board: 1 by Locked "
                              "Candidates (Pointing) and 3 by Naked Pair. "));
    EXPECT_TRUE(e->needsShowMe());
  }

  // Premises that rule out two digits list each with its cells.
  t.premises = {{atoms::kHiddenPair, {at(5, 5, 2), at(5, 5, 7), at(5, 6, 7)}}};
  const HintExplanationRef pair = buildExplanation(t, naturalOf(kOpenBoard, SudokuMapType::square),
                                                   regionsOf(SudokuMapType::square), SudokuMapType::square, true);
  // Eliminations are grouped by digit, each digit followed by its cells, the groups joined by a
  // semicolon.
  EXPECT_EQ(pair->steps[0]->text, "Hidden Pair rules out 2 at r5c5; 7 at r5c5 and r5c6.");
}

TEST(HintExplanations, CellsWithoutARecordCountAsRegionZero) {
  // Every cell maps to -1, yet the naked pair is expected to give the same four steps as in
  // GoldenTexts.
  const HintExplanationRef e = buildExplanation(
      nakedPair(), naturalOf(kOpenBoard, SudokuMapType::square), [](int) { return -1; }, SudokuMapType::square, true);
  EXPECT_EQ(e->steps.size(), 4u);
}

}  // namespace
