/*
 * Parses 81-cell grid strings and holds the shared board maps and solution grids. It also turns a
 * Grid into the engine's 9×9 Matrix, checks a grid against every house, and builds a handle
 * through the engine's sudoku_ calls.
 */
#include "tests/support/test_support.h"

#include <stdexcept>

namespace kivara::test {

Grid parse_grid(const std::string& text) {
  Grid grid{};
  int n = 0;
  // Characters other than 1-9, '.' and '0' are skipped, so a string may carry separators. Reading
  // stops at the 81st cell, and a string with fewer cells throws.
  for (char ch : text) {
    if (ch >= '1' && ch <= '9')
      grid.at(n++) = ch - '0';
    else if (ch == '.' || ch == '0')
      grid.at(n++) = 0;
    if (n == 81) break;
  }
  if (n != 81) throw std::invalid_argument("a grid needs 81 cells");
  return grid;
}

Grid square_groups() {
  Grid groups{};
  // The block is three per band of 27 cells plus the column third. Cell 40 gives 1 × 3 + 4 / 3 =
  // 4, and cell 80 gives 2 × 3 + 2 = 8.
  for (int i = 0; i < 81; ++i) groups[i] = (i / 27) * 3 + (i % 9) / 3;
  return groups;
}

Matrix<int, 9> to_matrix(const Grid& grid) {
  Matrix<int, 9> m;
  for (int i = 0; i < 81; ++i) m.at(i) = grid[i];
  return m;
}

const Grid kSquareSolution = parse_grid(
    "534678912672195348198342567859761423426853791713924856961537284287419635345286179");
const Grid kSquareXSolution = parse_grid(
    "869125743415367982732984516273416859541298367698753124354872691926531478187649235");
const Grid kIrregularGroups = parse_grid(
    "000111122000111222003112252033444552333444555363444855366777885666778888666777788");
const Grid kIrregularXSolution = parse_grid(
    "216835749435916872897243615783462591154789263962351487621578934349627158578194326");

bool is_valid_solution(const Grid& solution, const Grid& groups, bool x_board) {
  auto house_ok = [&](auto member) {
    int seen = 0;
    for (int k = 0; k < 9; ++k) {
      const int d = solution[member(k)];
      // Bit d marks digit d as seen. A digit outside 1-9 or a repeat fails the house.
      if (d < 1 || d > 9 || (seen & (1 << d))) return false;
      seen |= 1 << d;
    }
    return true;
  };
  for (int h = 0; h < 9; ++h) {
    if (!house_ok([h](int k) { return h * 9 + k; })) return false;
    if (!house_ok([h](int k) { return k * 9 + h; })) return false;
    int members[9];
    int n = 0;
    // Collection stops at nine cells. When every group value is 0-8, a group with extra cells
    // leaves another with fewer than nine, and the n != 9 test then catches it.
    for (int i = 0; i < 81 && n < 9; ++i)
      if (groups[i] == h) members[n++] = i;
    if (n != 9 || !house_ok([&](int k) { return members[k]; })) return false;
  }
  if (x_board) {
    // k * 10 walks the main diagonal 0, 10, ..., 80. k * 9 + 8 - k walks the other diagonal 8, 16,
    // ..., 72.
    if (!house_ok([](int k) { return k * 10; })) return false;
    if (!house_ok([](int k) { return k * 9 + 8 - k; })) return false;
  }
  return true;
}

SudokuHandle build_handle(const Grid& clues, const Grid& solution, const Grid& groups, bool irregular, bool x_board) {
  SudokuHandle h = sudoku_new();
  const int32_t colors[9] = {0, 1, 0, 1, 0, 1, 0, 1, 0};
  sudoku_build_from_clues(h, irregular ? 1 : 0, x_board ? 1 : 0, 1, clues.data(), solution.data(), groups.data(),
                          colors);
  return h;
}

}  // namespace kivara::test
