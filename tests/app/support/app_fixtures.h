// Fixtures of the application tests: boards built through the bridge from
// the engine tests' known grids, and a temporary games folder.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "app/puzzle/puzzle_ffi.h"
#include "tests/support/test_support.h"

namespace kivara::test {

std::vector<int> toVector(const Grid& grid);

// Clues: every cell whose index is not a multiple of `stride` keeps its
// solution digit, so `stride` = 3 leaves 27 empty cells.
std::vector<int> cluesOf(const Grid& solution, int stride);

// A handle owned by a PuzzleFFI, built from clues and a solution on the
// square boxes or the irregular fixture map.
std::unique_ptr<PuzzleFFI> buildBoard(const std::vector<int>& clues, const Grid& solution, SudokuMapType map,
                                      SudokuAdjType adj);
// A classic unique puzzle of 30 clues whose solution is kSquareSolution.
extern const Grid kSquarePuzzle;
// The square normal board of kSquarePuzzle.
std::unique_ptr<PuzzleFFI> squareBoard();

// The little-endian int32 at a byte offset of an image.
int readInt(const QByteArray& bytes, int offset);
void writeInt(QByteArray& bytes, int offset, int value);

}  // namespace kivara::test
