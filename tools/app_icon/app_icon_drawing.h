// The application icon, 64 x 64: a rounded brown square holding a 3 x 3
// board of tiles in the album's region colours, each tile's colour drawn
// from a fixed seed so that no two tiles side by side match, and the centre
// tile pale with a dark brown "K" made of strokes (no font, so the picture
// is the same wherever it is drawn). The tool writes it as
// assets/app_icon_64.png; the tests compare the committed file with it.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstdint>
#include <random>

namespace app_icon {

inline constexpr int kSize = 64;
inline constexpr std::uint32_t kSeed = 0x4B495641;  // "KIVA"

inline QImage drawAppIcon() {
  constexpr std::array<QRgb, 4> kRegionColours = {0xFFBED4EC, 0xFFB8D4B4, 0xFFEABCBC, 0xFFE0D09C};
  constexpr QRgb kBrown = 0xFF4A3728;
  constexpr QRgb kPale = 0xFFF5F0E8;
  constexpr int kMargin = 8;
  constexpr int kTile = 14;
  constexpr int kGap = 3;

  // Colours in reading order; each differs from the tile to its left and
  // the one above. Raw generator output keeps the choice the same on every
  // standard library.
  std::mt19937 random(kSeed);
  std::array<int, 9> colour{};
  for (int tile = 0; tile < 9; ++tile) {
    int pick = 0;
    do {
      pick = static_cast<int>(random() % kRegionColours.size());
    } while ((tile % 3 > 0 && colour[tile - 1] == pick) || (tile >= 3 && colour[tile - 3] == pick));
    colour[tile] = pick;
  }

  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kBrown));
  p.drawRoundedRect(QRectF(0, 0, kSize, kSize), 14, 14);
  for (int tile = 0; tile < 9; ++tile) {
    const QRectF area(kMargin + (tile % 3) * (kTile + kGap), kMargin + (tile / 3) * (kTile + kGap), kTile, kTile);
    p.setBrush(QColor::fromRgba(tile == 4 ? kPale : kRegionColours[colour[tile]]));
    p.drawRoundedRect(area, 3, 3);
    if (tile == 4) {
      p.setPen(QPen(QColor::fromRgba(kBrown), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const qreal left = area.left() + 4.5, right = area.right() - 3.5;
      const qreal top = area.top() + 3, bottom = area.bottom() - 3, middle = area.center().y();
      p.drawLine(QPointF(left, top), QPointF(left, bottom));
      p.drawPolyline(QPolygonF({QPointF(right, top), QPointF(left + 0.5, middle), QPointF(right, bottom)}));
      p.setPen(Qt::NoPen);
    }
  }
  p.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace app_icon
