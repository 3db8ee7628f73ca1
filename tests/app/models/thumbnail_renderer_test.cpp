// Thumbnails drawn from puzzle bytes, checked by their pixels: region
// colours by map kind, thick region borders, givens and the player's digits,
// and the translucent diagonals of X games.
#include "app/models/thumbnail_renderer.h"
#include "app/theme/board_palette.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include "app/models/saved_game.h"
#include "tests/app/models/saved_game_fixtures.h"

using namespace kivara::test;

namespace {

// The test checks that thumbnails are 512 pixels, so a cell is about 56.9 pixels wide. Coordinates
// are truncated to int wherever this is used.
constexpr double kCell = kThumbnailSize / 9.0;
// These are the exact colours expected for thick region borders, given digits and the player's
// answers.
constexpr QRgb kThick = 0xFF4A3728;
constexpr QRgb kGiven = 0xFF1A0A00;
constexpr QRgb kAnswer = 0xFF1A4A8A;

// Saves the picture for a look by eye when KIVARA_PICTURES_DIR is set.
void keep(const QImage& image, const char* name) {
  const QString dir = qEnvironmentVariable("KIVARA_PICTURES_DIR");
  if (!dir.isEmpty()) image.save(dir + "/" + name + ".png");
}

// A point near a cell's top-left corner: off the grid lines and the digit.
QRgb nearCorner(const QImage& image, int cell, double inset = 9) {
  // Samples at a fixed inset from the cell's corner, for example cell 10 (row 1, column 1) at (65,
  // 65) with the default inset of 9.
  return image.pixel(int((cell % 9) * kCell + inset), int((cell / 9) * kCell + inset));
}

// How many pixels of the cell's middle lie within `tolerance` of a colour.
int pixelsNear(const QImage& image, int cell, QRgb color, int tolerance = 40) {
  int count = 0;
  // Scans the cell with a 12-pixel margin on each side, about 33×33 pixels, so grid lines do not
  // count.
  const int left = int((cell % 9) * kCell), top = int((cell / 9) * kCell);
  for (int y = top + 12; y < top + kCell - 12; ++y)
    for (int x = left + 12; x < left + kCell - 12; ++x) {
      const QRgb p = image.pixel(x, y);
      // The distance is the sum of the absolute channel differences, so a tolerance of 40 allows
      // small anti-aliasing shifts.
      if (std::abs(qRed(p) - qRed(color)) + std::abs(qGreen(p) - qGreen(color)) + std::abs(qBlue(p) - qBlue(color)) <=
          tolerance)
        ++count;
    }
  return count;
}

QRgb over(QRgb background, QRgb translucent) {
  // This is source-over blending of a translucent colour on an opaque background, with each
  // channel rounded. For example, alpha 0x30 gives a weight of 48/255, about 0.19.
  const double a = qAlpha(translucent) / 255.0;
  auto mix = [a](int top, int bottom) { return int(std::lround(top * a + bottom * (1 - a))); };
  return qRgb(mix(qRed(translucent), qRed(background)), mix(qGreen(translucent), qGreen(background)),
              mix(qBlue(translucent), qBlue(background)));
}

void expectColor(QRgb actual, QRgb expected, const std::string& where) {
  // A slack of 2 per channel absorbs rounding differences between this blend and the painter's.
  EXPECT_NEAR(qRed(actual), qRed(expected), 2) << where;
  EXPECT_NEAR(qGreen(actual), qGreen(expected), 2) << where;
  EXPECT_NEAR(qBlue(actual), qBlue(expected), 2) << where;
}

TEST(ThumbnailRenderer, SquareBoardsAlternateTheFirstTwoColoursWhateverTheColourMap) {
  auto board = squareBoard();
  board->setUserAnswer(2, 4, 0, false);
  const QImage image =
      renderThumbnailFromBytes(board->snapshotBytes(), SudokuMapType::square, SudokuAdjType::normal,
                               {0, 2, 0, 2, 0, 2, 0, 2, 0});
  keep(image, "thumbnail_square");
  ASSERT_EQ(image.size(), QSize(512, 512));
  for (int cell = 0; cell < 81; ++cell) {
    // Box index from the cell: for example cell 40 gives 40/27 = 1, so row band 3, plus 40%9/3 =
    // 1, making box 4. Its parity 0 selects palette colour 0.
    const int box = cell / 27 * 3 + cell % 9 / 3;
    EXPECT_EQ(nearCorner(image, cell), board_colors::kRegionPalette[box & 1]) << cell;
  }
}

TEST(ThumbnailRenderer, GivensUprightAndAnswersInTheirOwnColourEmptyCellsPlain) {
  auto board = squareBoard();
  board->setUserAnswer(2, 4, 0, false);
  const QImage image =
      renderThumbnailFromBytes(board->snapshotBytes(), SudokuMapType::square, SudokuAdjType::normal, {});
  const int given = 0, answered = 2, empty = 3;  // kSquarePuzzle: 5 given, 2 and 3 open
  EXPECT_GT(pixelsNear(image, given, kGiven), 40);
  EXPECT_EQ(pixelsNear(image, given, kAnswer), 0);
  EXPECT_GT(pixelsNear(image, answered, kAnswer), 25);
  EXPECT_EQ(pixelsNear(image, answered, kGiven), 0);
  // A wide tolerance of 200 checks that an empty cell has no digit-coloured ink at all.
  EXPECT_EQ(pixelsNear(image, empty, kGiven, 200) + pixelsNear(image, empty, kAnswer, 200), 0);
}

TEST(ThumbnailRenderer, IrregularRegionsTakeTheirColourAndThickBordersWhereRegionsMeet) {
  const std::vector<int> colors = {3, 2, 1, 0, 3, 2, 1, 0, 7};  // the last is clamped to 3
  const QImage image =
      renderThumbnailFromBytes(irregularXBoard()->snapshotBytes(), SudokuMapType::irregular, SudokuAdjType::normal, colors);
  keep(image, "thumbnail_irregular");
  for (int cell = 0; cell < 81; ++cell)
    EXPECT_EQ(nearCorner(image, cell), board_colors::kRegionPalette[std::min(colors[kIrregularGroups[cell]], 3)])
        << cell;

  for (int cell = 0; cell < 81; ++cell) {
    if (cell % 9 == 8) continue;
    // Samples the shared edge with the next cell at mid-height. The thick colour must appear there
    // exactly when the two cells belong to different regions.
    const QRgb edge = image.pixel(int((cell % 9 + 1) * kCell), int((cell / 9 + 0.5) * kCell));
    const bool border = kIrregularGroups[cell] != kIrregularGroups[cell + 1];
    EXPECT_EQ(edge == kThick, border) << cell;
  }
  // The outer frame is thick on the left and top edges.
  EXPECT_EQ(image.pixel(0, 300), kThick);
  EXPECT_EQ(image.pixel(300, 0), kThick);
}

TEST(ThumbnailRenderer, XGamesShowTranslucentBandsOnTheDiagonalCellsOnly) {
  const QByteArray bytes = irregularXBoard()->snapshotBytes();
  const std::vector<int> colors = {0, 1, 2, 3, 0, 1, 2, 3, 0};
  const QImage x = renderThumbnailFromBytes(bytes, SudokuMapType::irregular, SudokuAdjType::xSudoku, colors);
  const QImage normal = renderThumbnailFromBytes(bytes, SudokuMapType::irregular, SudokuAdjType::normal, colors);
  keep(x, "thumbnail_irregular_x");
  // This is the band colour in ARGB with alpha 0x30.
  const QRgb band = 0x30C89040;
  for (int k = 0; k < 9; ++k) {
    // Diagonal cells of row k: for example k = 2 gives main cell 20 and anti-diagonal cell 24.
    const int main = k * 9 + k, anti = k * 9 + 8 - k;
    const QRgb mainColor = board_colors::kRegionPalette[colors[kIrregularGroups[main]]];
    const QRgb antiColor = board_colors::kRegionPalette[colors[kIrregularGroups[anti]]];
    expectColor(nearCorner(x, main, 12), over(mainColor, band), "main " + std::to_string(k));
    EXPECT_EQ(nearCorner(normal, main, 12), mainColor) << k;
    // The anti-diagonal runs from the cell's top-right corner.
    const QPoint topRight(int((8 - k + 1) * kCell - 12), int(k * kCell + 12));
    expectColor(x.pixel(topRight), over(antiColor, band), "anti " + std::to_string(k));
    EXPECT_EQ(normal.pixel(topRight), antiColor) << k;
  }
  // A cell off both diagonals keeps its plain colour at the same spot.
  EXPECT_EQ(nearCorner(x, 1, 12), board_colors::kRegionPalette[colors[kIrregularGroups[1]]]);
}

TEST(ThumbnailRenderer, BytesTheBridgeRefusesFailTheRender) {
  // A zero-filled 5184-byte buffer is refused by the bridge, while a 12-byte buffer is too short
  // and throws out_of_range.
  EXPECT_THROW(renderThumbnailFromBytes(QByteArray(5184, 0), SudokuMapType::square, SudokuAdjType::normal, {}),
               PuzzleBytesError);
  EXPECT_THROW(renderThumbnailFromBytes(QByteArray(12, 0), SudokuMapType::square, SudokuAdjType::normal, {}),
               std::out_of_range);
}

}  // namespace
