// The progress dots, checked by the pixels at each dot's centre: the three
// colour bands, the warming of the filled dots, the strip's pitch and group
// gaps, and the square grid's rows.
#include "app/widgets/dot_progress.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr QRgb kGiven = 0xFF4A3728;
constexpr QRgb kEmpty = 0xFFD0C8B8;

// Dots are little more than 2 px across at the strip's size, so pictures
// are drawn at four times the pixel density: a dot's centre pixel is then
// fully inside it. Outside the dots the picture stays transparent.
constexpr int kDensity = 4;

QImage render(QWidget& widget) {
  QPixmap pixmap(widget.size() * kDensity);
  pixmap.setDevicePixelRatio(kDensity);
  pixmap.fill(Qt::transparent);
  widget.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
  return pixmap.toImage();
}

QImage grabStrip(int clues, int filled, int width = 270) {
  DotProgress strip(clues, filled);
  strip.resize(width, 20);
  return render(strip);
}

// The pixel at logical point (x, y).
QRgb at(const QImage& image, double x, double y) { return image.pixel(qFloor(x * kDensity), qFloor(y * kDensity)); }

QRgb stripDot(const QImage& image, int i) {
  return at(image, DotProgress::dotCenterX(i, image.width() / kDensity), 10);
}

TEST(DotProgress, ThirtyGivensAndTwentyDigitsShowThreeBands) {
  const QImage image = grabStrip(30, 20);
  // 50/81 of the way from #8A6A30 to #FFAA00, channel by channel.
  const QColor warm = dotProgressColor(30, 30, 20);
  EXPECT_EQ(warm, QColor(0x8A + int((0xFF - 0x8A) * 50 / 81.0), 0x6A + int((0xAA - 0x6A) * 50 / 81.0),
                         int(0x30 - 0x30 * 50 / 81.0)));
  for (int i = 0; i < 81; ++i) {
    const QRgb want = i < 30 ? kGiven : i < 50 ? warm.rgb() : kEmpty;
    EXPECT_EQ(stripDot(image, i), want) << "dot " << i;
  }
}

TEST(DotProgress, FullBoardHasNoPaleDotAndItsFilledDotsAreAmber) {
  const QImage image = grabStrip(25, 56);
  for (int i = 0; i < 81; ++i) EXPECT_NE(stripDot(image, i), kEmpty) << i;
  EXPECT_EQ(QColor(stripDot(image, 80)), QColor(0xFF, 0xAA, 0x00));
  EXPECT_EQ(QColor(stripDot(image, 25)), QColor(0xFF, 0xAA, 0x00));
  // More digits than cells never push the colour past amber.
  EXPECT_EQ(dotProgressColor(40, 30, 90), QColor(0xFF, 0xAA, 0x00));
}

TEST(DotProgress, PitchAndGroupGapsOfA270PxStrip) {
  const double pitch = 246.0 / 81;
  for (int i : {0, 8, 9, 40, 80})
    EXPECT_DOUBLE_EQ(DotProgress::dotCenterX(i, 270), pitch / 2 + i * pitch + 3 * (i / 9)) << i;
  EXPECT_DOUBLE_EQ(DotProgress::dotRadius(270), 0.38 * pitch);
  // Between the ninth and tenth dot lies the group gap: background, no dot.
  const QImage image = grabStrip(81, 0);
  const double gapX = (DotProgress::dotCenterX(8, 270) + DotProgress::dotCenterX(9, 270)) / 2;
  EXPECT_EQ(qAlpha(at(image, gapX, 10)), 0);
  EXPECT_EQ(stripDot(image, 8), kGiven);
  EXPECT_EQ(stripDot(image, 9), kGiven);
  // The last dot ends inside the strip.
  EXPECT_LT(DotProgress::dotCenterX(80, 270) + DotProgress::dotRadius(270), 270);
}

TEST(DotProgress, NarrowerSlotShrinksTheStrip) {
  const QImage image = grabStrip(10, 5, 150);
  EXPECT_EQ(stripDot(image, 9), kGiven);
  EXPECT_EQ(stripDot(image, 14), dotProgressColor(14, 10, 5).rgb());
  EXPECT_EQ(stripDot(image, 80), kEmpty);
  EXPECT_LT(DotProgress::dotCenterX(80, 150) + DotProgress::dotRadius(150), 150);
}

TEST(DotProgress, NewCountsRepaintTheStrip) {
  DotProgress strip(3, 4);
  strip.resize(270, 20);
  strip.setCounts(5, 4);
  EXPECT_EQ(strip.clues(), 5);
  EXPECT_EQ(strip.filled(), 4);
  EXPECT_EQ(stripDot(render(strip), 4), kGiven);
}

TEST(DotProgressGrid, RowsOfNineInASquare) {
  DotProgressGrid grid(12, 30);
  grid.resize(90, 90);
  EXPECT_TRUE(grid.hasHeightForWidth());
  EXPECT_EQ(grid.heightForWidth(72), 72);
  const QImage image = render(grid);
  auto dot = [&image](int i) { return at(image, (i % 9) * 10 + 5, (i / 9) * 10 + 5); };
  for (int i = 0; i < 81; ++i) {
    const QRgb want = i < 12 ? kGiven : i < 42 ? dotProgressColor(i, 12, 30).rgb() : kEmpty;
    EXPECT_EQ(dot(i), want) << "dot " << i;
  }
  // Radius 0.35 of a 10-px cell: a cell's corner is background.
  EXPECT_EQ(qAlpha(at(image, 0.5, 0.5)), 0);
  EXPECT_EQ(qAlpha(at(image, 5, 1.2)), 0);
  EXPECT_NE(qAlpha(at(image, 5, 1.8)), 0);
}

}  // namespace
