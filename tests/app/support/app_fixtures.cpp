/*
 * Builds the boards and byte helpers the application tests share. cluesOf blanks cells of a known
 * solution, and buildBoard passes the clues, the solution, a group map and a fixed colour row to
 * PuzzleFFI::buildFromClues. squareBoard applies this to the classic puzzle. readInt and writeInt
 * patch int32 fields inside a saved image. Each board comes back as a unique_ptr that the calling
 * test owns.
 */
#include "tests/app/support/app_fixtures.h"

#include <cstring>

namespace kivara::test {

std::vector<int> toVector(const Grid& grid) { return std::vector<int>(grid.begin(), grid.end()); }

std::vector<int> cluesOf(const Grid& solution, int stride) {
  std::vector<int> clues(81);
  // With stride 2, indices 0, 2, …, 80 are blanked, which leaves 41 empty cells and 40 clues.
  for (int i = 0; i < 81; ++i) clues[i] = i % stride == 0 ? 0 : solution[i];
  return clues;
}

std::unique_ptr<PuzzleFFI> buildBoard(const std::vector<int>& clues, const Grid& solution, SudokuMapType map,
                                      SudokuAdjType adj) {
  auto board = std::make_unique<PuzzleFFI>();
  // Only the square map takes the computed square groups; any other map type gets the irregular
  // fixture groups.
  const Grid groups = map == SudokuMapType::square ? square_groups() : kIrregularGroups;
  board->buildFromClues(map, adj, SudokuDifficulty::easy, clues, toVector(solution), toVector(groups),
                        {0, 1, 0, 1, 0, 1, 0, 1, 0});
  return board;
}

const Grid kSquarePuzzle = parse_grid(
    "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79");

std::unique_ptr<PuzzleFFI> squareBoard() {
  return buildBoard(toVector(kSquarePuzzle), kSquareSolution, SudokuMapType::square, SudokuAdjType::normal);
}

int readInt(const QByteArray& bytes, int offset) {
  std::int32_t v;
  // memcpy reads the four bytes whatever their alignment; nothing checks bounds, so offset + 4
  // must lie within the image.
  std::memcpy(&v, bytes.constData() + offset, 4);
  return v;
}

void writeInt(QByteArray& bytes, int offset, int value) {
  const std::int32_t v = value;
  std::memcpy(bytes.data() + offset, &v, 4);
}

}  // namespace kivara::test
