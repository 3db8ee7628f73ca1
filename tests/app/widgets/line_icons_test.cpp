// The line icons: every icon draws inside its square in its one colour, at
// twice the pixels; the square ends differ from the round ones; and an icon
// painted into a box lands in that box.
#include "app/widgets/line_icons.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr LineIcon kLastIcon = LineIcon::blockedSign;
constexpr QRgb kInk = 0xFF805611;

// How many pixels of `image` are mostly opaque, and how many fully opaque
// ones are not the ink (beyond the rounding where edges overlap).
struct Ink {
  int pixels = 0;
  int otherColour = 0;
};

Ink inkOf(const QImage& image) {
  Ink ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qAlpha(pixel) < 128) continue;
      ++ink.pixels;
      const int off = std::max({std::abs(qRed(pixel) - qRed(kInk)), std::abs(qGreen(pixel) - qGreen(kInk)),
                                std::abs(qBlue(pixel) - qBlue(kInk))});
      if (qAlpha(pixel) == 255 && off > 4) ++ink.otherColour;
    }
  return ink;
}

TEST(LineIcons, EveryIconDrawsInItsColourAtTwiceThePixels) {
  for (int i = 0; i <= static_cast<int>(kLastIcon); ++i) {
    const auto icon = static_cast<LineIcon>(i);
    const QPixmap pixmap = makeLineIconPixmap(icon, QColor::fromRgba(kInk), 24);
    EXPECT_EQ(pixmap.size(), QSize(48, 48)) << i;
    EXPECT_EQ(pixmap.devicePixelRatio(), 2) << i;
    const Ink ink = inkOf(pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_GT(ink.pixels, 20) << "icon " << i << " draws nothing";
    // The copy icon fills its front sheet with the page colour.
    if (icon != LineIcon::copy) EXPECT_EQ(ink.otherColour, 0) << "icon " << i;
  }
}

TEST(LineIcons, SquareEndsReachFurtherThanRoundOnes) {
  const QImage round = makeLineIconPixmap(LineIcon::close, Qt::black, 24, LineEnds::round).toImage();
  const QImage square = makeLineIconPixmap(LineIcon::close, Qt::black, 24, LineEnds::square).toImage();
  EXPECT_NE(round, square);
  // The cross's top left end at (6, 6): the square cap covers its corner.
  EXPECT_GT(qAlpha(square.pixel(10, 10)), qAlpha(round.pixel(10, 10)));
}

TEST(LineIcons, PaintedIntoABoxStaysInTheBox) {
  for (const LineIcon icon : {LineIcon::back, LineIcon::digits, LineIcon::addToAlbumSmall, LineIcon::blockedSign}) {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box(40, 30, 32, 32);
    paintLineIcon(p, icon, box, Qt::black);
    p.end();
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (qAlpha(image.pixel(x, y)) > 0) ++(box.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 20) << static_cast<int>(icon);
    EXPECT_EQ(outside, 0) << static_cast<int>(icon);
  }
}

}  // namespace
