// Hand-built step-solver positions. Each starts from a board of empty cells
// that all hold the nine candidates (no single and no technique finds
// anything there) and carves one pattern into it, so the pattern is the
// only one on the board. Cells are named r<row>c<column>, counting from 1.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/puzzle/candidate_grid.h"
#include "app/puzzle/solve_step.h"
#include "app/puzzle/technique_move.h"
#include "tests/support/test_support.h"

namespace kivara::test {

inline int rc(int row, int col) { return (row - 1) * 9 + (col - 1); }

inline std::vector<int> boxGroups() {
  const Grid g = square_groups();
  return {g.begin(), g.end()};
}
inline std::vector<int> irregularGroups() { return {kIrregularGroups.begin(), kIrregularGroups.end()}; }

// Every cell empty with all nine candidates.
inline CandidateGrid seaGrid(bool isX = false, const std::vector<int>& groups = boxGroups()) {
  return CandidateGrid(std::vector<int>(81, 0), groups, isX);
}
// Leaves the cell only the given candidates.
inline void keep(CandidateGrid& grid, int cell, std::initializer_list<int> digits) {
  for (int d = 1; d <= 9; ++d)
    if (std::find(digits.begin(), digits.end(), d) == digits.end()) grid.eliminate(cell, d);
}
// Takes the digit from every listed cell.
inline void drop(CandidateGrid& grid, const std::vector<int>& cells, int digit) {
  for (int cell : cells) grid.eliminate(cell, digit);
}
// Takes the digit from the cells of a row, except the listed columns.
inline void rowOnlyAt(CandidateGrid& grid, int row, std::initializer_list<int> cols, int digit) {
  for (int c = 1; c <= 9; ++c)
    if (std::find(cols.begin(), cols.end(), c) == cols.end()) grid.eliminate(rc(row, c), digit);
}
inline void colOnlyAt(CandidateGrid& grid, int col, std::initializer_list<int> rows, int digit) {
  for (int r = 1; r <= 9; ++r)
    if (std::find(rows.begin(), rows.end(), r) == rows.end()) grid.eliminate(rc(r, col), digit);
}

// "r1c1=5 r1c2=5"
inline std::string literalsText(const std::vector<Literal>& literals) {
  std::string text;
  for (const Literal& l : literals) text += (text.empty() ? "" : " ") + l.toString().toStdString();
  return text;
}
inline std::string unitsText(const std::vector<int>& units) {
  std::string text;
  for (int u : units) text += (text.empty() ? "" : " ") + std::to_string(u);
  return text;
}
// The whole record: its text, pattern, chain and units.
inline std::string describe(const Elimination& e) {
  const Justification& why = *e.justification;
  return e.toString().toStdString() + " | " + literalsText(why.literals) + " | chain " +
         (why.chain ? "[" + literalsText(*why.chain) + "]" : "none") + " | base [" + unitsText(why.baseUnits) +
         "] cover [" + unitsText(why.coverUnits) + "]";
}
inline std::vector<std::string> describeAll(const std::vector<Elimination>& all) {
  std::vector<std::string> texts;
  for (const auto& e : all) texts.push_back(describe(e));
  return texts;
}
// Every record a move finds on the grid, described.
inline std::vector<std::string> found(const Move& move, const CandidateGrid& grid) {
  return describeAll(move.findAll(grid));
}
// The described records of one pattern: the digit from each target in turn.
inline std::vector<std::string> records(const char* name, int digit, const std::vector<int>& targets,
                                        const std::string& pattern,
                                        const std::string& rest = "chain none | base [] cover []") {
  std::vector<std::string> texts;
  for (int cell : targets)
    texts.push_back("erase " + std::to_string(digit) + " @ " + cellLabel(cell).toStdString() + "  [" + name + "] | " +
                    pattern + " | " + rest);
  return texts;
}

// --- One position per technique, in the engine's order. ---

// Box 1 holds 5 only in r1c1 and r1c2: pointing along row 1.
inline CandidateGrid lockedCandidatesPosition() {
  CandidateGrid g = seaGrid();
  drop(g, {rc(1, 3), rc(2, 1), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)}, 5);
  return g;
}
// r1c1 and r1c2 hold {3, 7}: one row and one box.
inline CandidateGrid nakedPairPosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {3, 7});
  keep(g, rc(1, 2), {3, 7});
  return g;
}
// Row 1 has 1 and 9 only in r1c1 and r1c5.
inline CandidateGrid hiddenPairPosition() {
  CandidateGrid g = seaGrid();
  rowOnlyAt(g, 1, {1, 5}, 1);
  rowOnlyAt(g, 1, {1, 5}, 9);
  return g;
}
// r1c1 {1, 2}, r1c4 {2, 3}, r1c7 {1, 3}.
inline CandidateGrid nakedTriplePosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {1, 2});
  keep(g, rc(1, 4), {2, 3});
  keep(g, rc(1, 7), {1, 3});
  return g;
}
// Row 1 has 4, 5 and 6 only in r1c2, r1c5 and r1c8.
inline CandidateGrid hiddenTriplePosition() {
  CandidateGrid g = seaGrid();
  for (int d : {4, 5, 6}) rowOnlyAt(g, 1, {2, 5, 8}, d);
  return g;
}
// Rows 2 and 6 have 4 only in columns 3 and 7.
inline CandidateGrid xWingPosition() {
  CandidateGrid g = seaGrid();
  rowOnlyAt(g, 2, {3, 7}, 4);
  rowOnlyAt(g, 6, {3, 7}, 4);
  return g;
}
// r1c1 {1, 2}, r1c3 {2, 3}, r1c5 {3, 4}, r1c7 {1, 4}.
inline CandidateGrid nakedQuadPosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {1, 2});
  keep(g, rc(1, 3), {2, 3});
  keep(g, rc(1, 5), {3, 4});
  keep(g, rc(1, 7), {1, 4});
  return g;
}
// Row 1 has 1, 2, 3 and 4 only in r1c1, r1c3, r1c5 and r1c7.
inline CandidateGrid hiddenQuadPosition() {
  CandidateGrid g = seaGrid();
  for (int d : {1, 2, 3, 4}) rowOnlyAt(g, 1, {1, 3, 5, 7}, d);
  return g;
}
// Digit 7 in rows 2, 5 and 8 only at columns {5, 8}, {2, 5} and {2, 8}:
// two positions a line, the cover in first-seen order 5, 8, 2.
inline CandidateGrid swordfishPosition() {
  CandidateGrid g = seaGrid();
  rowOnlyAt(g, 2, {5, 8}, 7);
  rowOnlyAt(g, 5, {2, 5}, 7);
  rowOnlyAt(g, 8, {2, 8}, 7);
  return g;
}
// Digit 2 in rows 1, 3, 5 and 7 only at columns {1, 4}, {4, 7}, {5, 7}, {1, 5}.
inline CandidateGrid jellyfishPosition() {
  CandidateGrid g = seaGrid();
  rowOnlyAt(g, 1, {1, 4}, 2);
  rowOnlyAt(g, 3, {4, 7}, 2);
  rowOnlyAt(g, 5, {5, 7}, 2);
  rowOnlyAt(g, 7, {1, 5}, 2);
  return g;
}
// Pivot r1c1 {1, 2}, wings r1c5 {1, 5} and r5c1 {2, 5}.
inline CandidateGrid xyWingPosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {1, 2});
  keep(g, rc(1, 5), {1, 5});
  keep(g, rc(5, 1), {2, 5});
  return g;
}
// Pivot r1c1 {1, 2, 5}, wings r1c5 {1, 5} and r2c2 {2, 5}.
inline CandidateGrid xyzWingPosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {1, 2, 5});
  keep(g, rc(1, 5), {1, 5});
  keep(g, rc(2, 2), {2, 5});
  return g;
}
// r1c1 and r5c5 hold {4, 8}; row 9 has 8 only in r9c1 and r9c5.
inline CandidateGrid wWingPosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {4, 8});
  keep(g, rc(5, 5), {4, 8});
  rowOnlyAt(g, 9, {1, 5}, 8);
  return g;
}
// Box 1 has 3 only in r1c1, r1c2 and r2c1 (row 1 and column 1); row 5 has 3
// only in r5c1 and r5c6.
inline CandidateGrid emptyRectanglePosition() {
  CandidateGrid g = seaGrid();
  drop(g, {rc(1, 3), rc(2, 2), rc(2, 3), rc(3, 1), rc(3, 2), rc(3, 3)}, 3);
  rowOnlyAt(g, 5, {1, 6}, 3);
  return g;
}
// Digit 6: row 2 only at columns 2 and 8, row 6 at 2, 8 and the fin r6c9.
inline CandidateGrid finnedXWingPosition(bool isX = false, const std::vector<int>& groups = boxGroups()) {
  CandidateGrid g = seaGrid(isX, groups);
  rowOnlyAt(g, 2, {2, 8}, 6);
  rowOnlyAt(g, 6, {2, 8, 9}, 6);
  return g;
}
// Digit 9: rows 2, 5 and 8 at columns {1, 5}, {5, 9} and {1, 7, 9}; the fin r8c7.
inline CandidateGrid finnedSwordfishPosition() {
  CandidateGrid g = seaGrid();
  rowOnlyAt(g, 2, {1, 5}, 9);
  rowOnlyAt(g, 5, {5, 9}, 9);
  rowOnlyAt(g, 8, {1, 7, 9}, 9);
  return g;
}
// Digit 2 in rows 2, 4, 7 and 9 at columns {3, 5}, {4, 5, 7}, {1, 7} and
// {2, 4}: cover columns 3, 5, 4, 7 and the fins r7c1 and r9c2 in box 7.
inline CandidateGrid finnedJellyfishPosition() {
  CandidateGrid g = seaGrid();
  rowOnlyAt(g, 2, {3, 5}, 2);
  rowOnlyAt(g, 4, {4, 5, 7}, 2);
  rowOnlyAt(g, 7, {1, 7}, 2);
  rowOnlyAt(g, 9, {2, 4}, 2);
  return g;
}
// Digit 1: row 1 only in r1c2 and r1c7, column 1 only in r2c1 and r8c1;
// r1c2 and r2c1 share box 1 (a kite).
inline CandidateGrid xChainPosition() {
  CandidateGrid g = seaGrid();
  rowOnlyAt(g, 1, {2, 7}, 1);
  colOnlyAt(g, 1, {2, 8}, 1);
  return g;
}
// r1c1 {1, 2} - r1c5 {2, 3} - r5c5 {3, 4} - r5c9 {4, 1}.
inline CandidateGrid xyChainPosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {1, 2});
  keep(g, rc(1, 5), {2, 3});
  keep(g, rc(5, 5), {3, 4});
  keep(g, rc(5, 9), {1, 4});
  return g;
}
// A = r1c1 {1, 2}; B = r1c4 {1, 3, 4}, r2c5 {2, 3, 4}, r3c6 {3, 4} in box 2.
inline CandidateGrid almostLockedSetPosition() {
  CandidateGrid g = seaGrid();
  keep(g, rc(1, 1), {1, 2});
  keep(g, rc(1, 4), {1, 3, 4});
  keep(g, rc(2, 5), {2, 3, 4});
  keep(g, rc(3, 6), {3, 4});
  return g;
}
// A position from an irregular puzzle of the harvest (values and candidate
// masks as the solver left them) where only the forcing net finds anything.
inline CandidateGrid forcingNetPosition() {
  const char* values = "000005000000003080001000006900000503740091600406000000000020000024500900000002000";
  const char* groups = "001111222001111122003334422005534442605534472655534477665533377668888877666888877";
  const int masks[81] = {78,  202, 900, 964, 466, 32,  134, 662, 662, 102, 226, 644, 708, 210, 8,   150, 256,
                         694, 292, 416, 2,   392, 440, 912, 412, 692, 64,  512, 322, 132, 18,  336, 272, 32,
                         132, 8,   128, 16,  300, 268, 512, 2,   64,  44,  36,  16,  552, 64,  654, 424, 896,
                         396, 686, 902, 362, 874, 680, 666, 4,   464, 400, 746, 930, 330, 4,   16,  32,  458,
                         448, 512, 202, 386, 362, 874, 808, 456, 458, 4,   386, 762, 946};
  std::vector<int> v, m;
  for (int i = 0; i < 81; ++i) {
    v.push_back(values[i] - '0');
    m.push_back(groups[i] - '0');
  }
  CandidateGrid g(v, m, false);
  for (int cell = 0; cell < 81; ++cell)
    for (int d = 1; d <= 9; ++d)
      if (!((masks[cell] >> d) & 1)) g.eliminate(cell, d);
  return g;
}
// Nothing on the board but a known solution: only brute force can act.
inline CandidateGrid bruteForcePosition() {
  CandidateGrid g = seaGrid();
  g.setSolution({kSquareSolution.begin(), kSquareSolution.end()});
  return g;
}

}  // namespace kivara::test
