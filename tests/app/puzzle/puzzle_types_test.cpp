// The puzzle vocabulary: stored difficulty numbers across both file schemas,
// cell names, labels and text forms.
#include "app/puzzle/puzzle_types.h"

#include <gtest/gtest.h>

namespace {

struct DifficultyCase { int n, schema; SudokuDifficulty want; };
// The same stored number can mean different levels by schema (2 is moderate in schema 1 but
// moderatelyEasy in schema 2), and numbers outside the scale still map to a level: 12 and -3 in
// schema 2 go to the two ends, 7 and -1 in schema 1 to moderate.
const DifficultyCase kDifficulties[] = {
    {2, 1, SudokuDifficulty::moderate},  {2, 2, SudokuDifficulty::moderatelyEasy},
    {12, 2, SudokuDifficulty::beyondHell}, {-3, 2, SudokuDifficulty::quickie},
    {7, 1, SudokuDifficulty::moderate},  {-1, 1, SudokuDifficulty::moderate},
    {0, 1, SudokuDifficulty::quickie},   {1, 0, SudokuDifficulty::easy},
    {3, 1, SudokuDifficulty::hard},      {4, 1, SudokuDifficulty::fiendish},
    {5, 1, SudokuDifficulty::hell},      {9, 3, SudokuDifficulty::beyondHell},
};

// Each table row is checked separately, with the number and schema printed on failure.
TEST(PuzzleTypes, DifficultyFromBothSchemas) {
  for (const auto& c : kDifficulties)
    EXPECT_EQ(difficultyFromJson(c.n, c.schema), c.want) << c.n << " schema " << c.schema;
}

// Labels are one-based: row cell / 9 + 1 and column cell % 9 + 1, so 40 gives r5c5 and 9 starts
// row 2.
TEST(PuzzleTypes, CellLabels) {
  EXPECT_EQ(cellLabel(0), "r1c1");
  EXPECT_EQ(cellLabel(9), "r2c1");
  EXPECT_EQ(cellLabel(40), "r5c5");
  EXPECT_EQ(cellLabel(80), "r9c9");
}

// The from-code readers still return a member for codes such as 5, -2 and 7.
TEST(PuzzleTypes, LabelsTextFormsAndClampedReaders) {
  EXPECT_EQ(label(SudokuDifficulty::moderatelyHard), "Moderately Hard");
  EXPECT_EQ(label(SudokuDifficulty::beyondHell), "Beyond Hell");
  EXPECT_EQ(toString(SudokuMapType::square), "SudokuMapType.square");
  EXPECT_EQ(toString(SudokuAdjType::xSudoku), "SudokuAdjType.xSudoku");
  EXPECT_EQ(toString(SudokuDifficulty::beyondHell), "SudokuDifficulty.beyondHell");
  EXPECT_EQ(toString(SudokuMarker::pen), "SudokuMarker.pen");
  EXPECT_EQ(mapTypeFromCode(5), SudokuMapType::irregular);
  EXPECT_EQ(adjTypeFromCode(-2), SudokuAdjType::normal);
  EXPECT_EQ(markerFromCode(7), SudokuMarker::pencil);
  EXPECT_EQ(code(SudokuDifficulty::hell), 8);
}

}  // namespace
