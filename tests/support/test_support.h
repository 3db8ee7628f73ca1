// Shared fixtures of the engine tests: group maps, known solution grids and
// handles built from them.
#pragma once

#include <array>
#include <string>

#include "engine/matrix.h"
#include "native/sudoku.h"

namespace kivara::test {

using Grid = std::array<int, 81>;

// The 3 x 3 boxes as a group map.
Grid square_groups();
Matrix<int, 9> to_matrix(const Grid& grid);
// Parses 81 characters: digits, and '.' or '0' for an empty cell.
Grid parse_grid(const std::string& text);

// A complete grid valid on a square board with normal houses.
extern const Grid kSquareSolution;
// A complete grid valid on a square board with both long diagonals as houses.
extern const Grid kSquareXSolution;
// An irregular group map and a complete grid valid on it with both diagonals.
extern const Grid kIrregularGroups;
extern const Grid kIrregularXSolution;

// Whether `solution` satisfies every house of the board given by `groups`.
bool is_valid_solution(const Grid& solution, const Grid& groups, bool x_board);

// A handle built from clues (non-zero entries of `clues`) and a solution.
SudokuHandle build_handle(const Grid& clues, const Grid& solution, const Grid& groups, bool irregular, bool x_board);

}  // namespace kivara::test
