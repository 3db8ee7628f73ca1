/*
 * Paints the LineIcon set in one colour with QPainter along two paths. Most icons are drawn by
 * _drawOnGrid in fixed coordinates on a square whose side _gridUnits gives, after the caller
 * scales the painter so that square fills the target. gridFrame, gridTiles and blockedSign are
 * routed by _drawnInBox to _drawInBox, which measures in box pixels instead. paintLineIcon draws
 * into a caller's painter and box and restores the painter afterwards. makeLineIconPixmap draws
 * into a transparent pixmap of twice the pixels at a device pixel ratio of 2, and the icon and
 * button makers build on that pixmap.
 */
#include "app/widgets/line_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "app/theme/app_theme.h"

namespace {

// The signs drawn straight into their box rather than on a grid.
bool _drawnInBox(LineIcon icon) {
  // _drawOnGrid draws nothing for these three, so both callers test this before choosing a path.
  return icon == LineIcon::gridFrame || icon == LineIcon::gridTiles || icon == LineIcon::blockedSign;
}

// The side of the square an icon is drawn on.
double _gridUnits(LineIcon icon) {
  // The scale is the box side over this: addToAlbumSmall in a 36-px box scales by 36/18 = 2.
  switch (icon) {
    case LineIcon::addToAlbumSmall: return 18;
    case LineIcon::digits:
    case LineIcon::regions:
    case LineIcon::colors: return 16;
    default: return 24;
  }
}

// The stroke width an icon starts with, in its grid's units.
double _penWidth(LineIcon icon) {
  // The width is in grid units, so it scales with the icon: a width of 2 on 24 units drawn at 48
  // px is 4 px wide.
  switch (icon) {
    case LineIcon::noCamera: return 1.8;
    case LineIcon::copy: return 2.1;
    case LineIcon::addToAlbumSmall: return 1.6;
    case LineIcon::digits:
    case LineIcon::regions:
    case LineIcon::colors: return 1.5;
    default: return 2;
  }
}

// A question mark's hook from (9, 9.5) over the top to (12, 14.5); `top` is
// the height of the curve's control points.
QPainterPath _questionHook(double top) {
  QPainterPath hook;
  hook.moveTo(9, 9.5);
  // The first curve arches from (9, 9.5) to (15, 9.5) with both control points at height `top`, so
  // a smaller `top` arches higher; help passes 6 and question 5.5.
  hook.cubicTo(9, top, 15, top, 15, 9.5);
  // The second curve bends back in to end the stem at (12, 14.5), above the dot each caller adds.
  hook.cubicTo(15, 12, 12, 12, 12, 14.5);
  return hook;
}

// The icons on a grid, in the grid's units.
void _drawOnGrid(QPainter& p, LineIcon icon, const QColor& color, LineEnds ends) {
  // Round ends give round caps and joins; square ends give square caps and mitred joins. `line` is
  // kept so cases can switch back to it after a fill.
  const QPen line(color, _penWidth(icon), Qt::SolidLine, ends == LineEnds::round ? Qt::RoundCap : Qt::SquareCap,
                  ends == LineEnds::round ? Qt::RoundJoin : Qt::MiterJoin);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  // The dot is a filled disc of radius 1.3, drawn under save/restore so the stroke pen and empty
  // brush remain for later strokes.
  auto dot = [&](QPointF at) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(at, 1.3, 1.3);
    p.restore();
  };
  switch (icon) {
    case LineIcon::back:
      p.drawLine(QPointF(5, 12), QPointF(20, 12));
      p.drawPolyline(QPolygonF({QPointF(12, 5), QPointF(5, 12), QPointF(12, 19)}));
      break;
    case LineIcon::chevron: p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)})); break;
    case LineIcon::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case LineIcon::help:
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      p.drawPath(_questionHook(6));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 17.6), 1.3, 1.3);
      break;
    case LineIcon::helpLetter: {
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      // The "?" is text, not a path: a bold 13-px font in grid units, so it scales with the icon,
      // centred in the whole 24-unit square.
      QFont font(AppTheme::kFontFamily);
      font.setPixelSize(13);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "?");
      break;
    }
    case LineIcon::paste:
      p.drawRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
      // The clip at the top is filled over the board's edge; the brush is cleared again before the
      // two lines.
      p.setBrush(color);
      p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(9, 12), QPointF(15, 12));
      p.drawLine(QPointF(9, 16), QPointF(15, 16));
      break;
    case LineIcon::clipboard:
      p.drawRoundedRect(QRectF(5, 4, 14, 17), 2, 2);
      p.setBrush(color);
      p.drawRoundedRect(QRectF(9, 2.5, 6, 3.5), 1, 1);
      break;
    case LineIcon::settings: {
      // Eight teeth around a ring with a hole.
      QPainterPath gear;
      const int teeth = 8;
      for (int i = 0; i < teeth * 4; ++i) {
        // Each of the 32 vertices is a sixteenth of pi (11.25 degrees) further round; the -1.5
        // offset starts vertex 0 at -16.875 degrees.
        const double angle = (i - 1.5) * M_PI / (teeth * 2);
        // Vertices go in groups of four, two on the outer radius (a tooth's flat top) and two on
        // the inner (the gap between teeth), giving eight teeth.
        const double radius = (i % 4 == 0 || i % 4 == 1) ? 10 : 7.5;
        const QPointF point(12 + radius * qCos(angle), 12 + radius * qSin(angle));
        if (i == 0)
          gear.moveTo(point);
        else
          gear.lineTo(point);
      }
      gear.closeSubpath();
      // This gear uses its own thinner pen with round caps and joins whatever `ends` asks.
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(gear);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      break;
    }
    case LineIcon::gear: {
      QPainterPath gear;
      gear.addEllipse(QPointF(12, 12), 7, 7);
      for (int tooth = 0; tooth < 8; ++tooth) {
        QPainterPath rect;
        rect.addRoundedRect(QRectF(10, 1.5, 4, 6), 1, 1);
        // Each tooth, a 4 x 6 rounded rectangle above the centre, is turned about (12, 12) by
        // moving the centre to the origin, rotating by 45 degrees per tooth and moving back, then
        // merged into the body.
        gear = gear.united(QTransform().translate(12, 12).rotate(tooth * 45.0).translate(-12, -12).map(rect));
      }
      QPainterPath hole;
      hole.addEllipse(QPointF(12, 12), 3, 3);
      // The gear is filled, never stroked, so the pen width and `ends` do not affect it.
      p.fillPath(gear.subtracted(hole), color);
      break;
    }
    case LineIcon::album:
      for (int i = 0; i < 3; ++i) {
        // The rows sit at y 6.5, 12 and 17.5; each bullet is filled with the pen off, then the pen
        // is set back for the next row.
        const double y = 6.5 + i * 5.5;
        p.drawLine(QPointF(9, y), QPointF(20, y));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(4.8, y), 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(line);
      }
      break;
    case LineIcon::play:
      p.setBrush(color);
      p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
      break;
    case LineIcon::pause:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRect(QRectF(6.5, 5, 4, 14));
      p.drawRect(QRectF(13.5, 5, 4, 14));
      break;
    case LineIcon::skipBack:
      p.setBrush(color);
      p.drawPolygon(QPolygonF({QPointF(18, 6), QPointF(9, 12), QPointF(18, 18)}));
      p.drawLine(QPointF(6.5, 6), QPointF(6.5, 18));
      break;
    case LineIcon::skipForward:
      p.setBrush(color);
      p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(15, 12), QPointF(6, 18)}));
      p.drawLine(QPointF(17.5, 6), QPointF(17.5, 18));
      break;
    case LineIcon::plus:
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    case LineIcon::arrowIntoTray:
      p.drawLine(QPointF(12, 3), QPointF(12, 14));
      p.drawPolyline(QPolygonF({QPointF(7, 9.5), QPointF(12, 14.5), QPointF(17, 9.5)}));
      p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
      break;
    case LineIcon::arrowIntoSmallTray:
      p.drawLine(QPointF(12, 4), QPointF(12, 14));
      p.drawPolyline(QPolygonF({QPointF(8, 10.5), QPointF(12, 14.5), QPointF(16, 10.5)}));
      p.drawPolyline(QPolygonF({QPointF(5, 14), QPointF(5, 19), QPointF(19, 19), QPointF(19, 14)}));
      break;
    case LineIcon::qrCode:
      // Three 7 x 7 outlined finder squares sit at the corners; four 2 x 2 filled squares make the
      // bottom right.
      for (const QPointF corner : {QPointF(4, 4), QPointF(13, 4), QPointF(4, 13)})
        p.drawRect(QRectF(corner, QSizeF(7, 7)));
      p.setBrush(color);
      p.drawRect(QRectF(14.5, 14.5, 2, 2));
      p.drawRect(QRectF(18, 18, 2, 2));
      p.drawRect(QRectF(14.5, 18, 2, 2));
      p.drawRect(QRectF(18, 14.5, 2, 2));
      break;
    case LineIcon::qrScanner:
      p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 3), QPointF(8, 3)}));
      p.drawPolyline(QPolygonF({QPointF(16, 3), QPointF(21, 3), QPointF(21, 8)}));
      p.drawPolyline(QPolygonF({QPointF(3, 16), QPointF(3, 21), QPointF(8, 21)}));
      p.drawPolyline(QPolygonF({QPointF(16, 21), QPointF(21, 21), QPointF(21, 16)}));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRect(QRectF(7, 7, 4, 4));
      p.drawRect(QRectF(13, 7, 4, 4));
      p.drawRect(QRectF(7, 13, 4, 4));
      p.drawRect(QRectF(13.5, 13.5, 2.5, 2.5));
      break;
    case LineIcon::imageSearch:
      p.drawPolyline(QPolygonF({QPointF(12, 19), QPointF(3, 19), QPointF(3, 5), QPointF(19, 5), QPointF(19, 10)}));
      p.drawPolyline(QPolygonF({QPointF(5, 16), QPointF(9, 11), QPointF(12, 14)}));
      p.drawEllipse(QPointF(16.5, 15.5), 3, 3);
      p.drawLine(QPointF(18.7, 17.7), QPointF(21.5, 20.5));
      break;
    case LineIcon::question:
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      p.drawPath(_questionHook(5.5));
      dot(QPointF(12, 17.5));
      break;
    case LineIcon::info:
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      p.drawLine(QPointF(12, 11), QPointF(12, 17));
      dot(QPointF(12, 7.5));
      break;
    case LineIcon::blocked:
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      p.drawLine(QPointF(5.3, 18.7), QPointF(18.7, 5.3));
      break;
    case LineIcon::addToAlbum:
      p.drawRoundedRect(QRectF(7, 3, 14, 14), 1.5, 1.5);
      p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(3, 21), QPointF(17, 21)}));
      p.drawLine(QPointF(14, 6.5), QPointF(14, 13.5));
      p.drawLine(QPointF(10.5, 10), QPointF(17.5, 10));
      break;
    case LineIcon::addToAlbumSmall:
      p.drawPolyline(QPolygonF({QPointF(2.5, 5), QPointF(2.5, 15.5), QPointF(13, 15.5)}));
      p.drawRoundedRect(QRectF(5.5, 2, 10.5, 10.5), 1.5, 1.5);
      p.drawLine(QPointF(10.75, 4.5), QPointF(10.75, 10));
      p.drawLine(QPointF(8, 7.25), QPointF(13.5, 7.25));
      break;
    case LineIcon::noCamera:
      p.drawRoundedRect(QRectF(3, 7, 18, 12), 2, 2);
      p.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(9.5, 4.5), QPointF(14.5, 4.5), QPointF(16, 7)}));
      p.drawEllipse(QPointF(12, 13), 3.5, 3.5);
      p.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
    case LineIcon::copy:
      p.drawRoundedRect(QRectF(8.7, 3.3, 12, 14.7), 2, 2);
      p.setBrush(QColor::fromRgba(AppTheme::kPageBackground));
      p.drawRoundedRect(QRectF(3.3, 7.3, 12, 14.7), 2, 2);
      break;
    case LineIcon::rotateLeft:
    case LineIcon::rotateRight:
      if (icon == LineIcon::rotateRight) {
        // Mirrors x to 24 - x, so rotateRight reuses the left turn's coordinates.
        p.translate(24, 0);
        p.scale(-1, 1);
      }
      // Angles are in sixteenths of a degree: the arc starts at the top and sweeps 270 degrees
      // clockwise, so the arrowhead at (12, 5) marks its start.
      p.drawArc(QRectF(5, 5, 14, 14), 90 * 16, -270 * 16);
      p.drawPolyline(QPolygonF({QPointF(8, 2.5), QPointF(12, 5), QPointF(8.5, 8.5)}));
      break;
    case LineIcon::scanner:
      for (const QPointF corner : {QPointF(3, 3), QPointF(21, 3), QPointF(21, 21), QPointF(3, 21)}) {
        const double sx = corner.x() < 12 ? 1 : -1;
        // The signs point each bracket inward: corner (21, 3) gives sx -1 and sy 1, so its points
        // are (21, 8), (21, 3) and (16, 3).
        const double sy = corner.y() < 12 ? 1 : -1;
        p.drawPolyline(QPolygonF({corner + QPointF(0, 5 * sy), corner, corner + QPointF(5 * sx, 0)}));
      }
      p.drawLine(QPointF(6, 12), QPointF(18, 12));
      break;
    case LineIcon::digits:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.drawEllipse(QPointF(3 + 5 * c, 3 + 5 * r), 1.6, 1.6);
      break;
    case LineIcon::regions:
      p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(9.5, 1.5), QPointF(9.5, 6.5), QPointF(14.5, 6.5),
                               QPointF(14.5, 14.5), QPointF(5.5, 14.5), QPointF(5.5, 9.5), QPointF(1.5, 9.5)}));
      // Two short inner lines split the outline, one horizontal at y 9.5 and one vertical at x
      // 9.5.
      p.drawLine(QPointF(5.5, 9.5), QPointF(9.5, 9.5));
      p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 9.5));
      break;
    case LineIcon::colors: {
      QPainterPath palette;
      palette.addEllipse(QPointF(8, 8), 6.5, 6.5);
      QPainterPath notch;
      notch.addEllipse(QPointF(11.5, 11.5), 2.2, 2.2);
      // The notch is cut out of the disc, and the resulting outline is stroked.
      p.drawPath(palette.subtracted(notch));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(5, 7), 1.3, 1.3);
      p.drawEllipse(QPointF(8, 4.5), 1.3, 1.3);
      p.drawEllipse(QPointF(11, 6.5), 1.3, 1.3);
      break;
    }
    case LineIcon::gridFour:
      p.setPen(QPen(color, 1.5));
      p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 1.5, 1.5);
      for (int i = 1; i < 4; ++i) {
        // The three inner lines divide the 19-unit frame in quarters, at 7.25, 12 and 16.75.
        const double at = 2.5 + i * 19.0 / 4;
        p.drawLine(QPointF(at, 2.5), QPointF(at, 21.5));
        p.drawLine(QPointF(2.5, at), QPointF(21.5, at));
      }
      break;
    case LineIcon::gridNine:
      p.drawRect(QRectF(3, 3, 18, 18));
      p.drawLine(QPointF(9, 3), QPointF(9, 21));
      p.drawLine(QPointF(15, 3), QPointF(15, 21));
      p.drawLine(QPointF(3, 9), QPointF(21, 9));
      p.drawLine(QPointF(3, 15), QPointF(21, 15));
      break;
    case LineIcon::gridFrame:
    case LineIcon::gridTiles:
    // Box-drawn icons are painted by _drawInBox; on the grid they draw nothing.
    case LineIcon::blockedSign: break;
  }
}

// The signs whose strokes follow their box's size, drawn in box coordinates.
void _drawInBox(QPainter& p, LineIcon icon, const QRectF& box, const QColor& color) {
  switch (icon) {
    case LineIcon::gridFrame: {
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(color, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
      p.setBrush(Qt::NoBrush);
      // The 1-px inset keeps the outer half of the 2-px pen inside the box.
      const QRectF frame = box.adjusted(1, 1, -1, -1);
      p.drawRoundedRect(frame, 2, 2);
      for (int i = 1; i < 3; ++i) {
        const double x = frame.left() + frame.width() * i / 3;
        const double y = frame.top() + frame.height() * i / 3;
        p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
      }
      p.restore();
      break;
    }
    case LineIcon::gridTiles: {
      p.save();
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      // The cell is taken from the box width for both rows and columns; each tile is inset 3 px,
      // so a 48-px box gives 10 x 10 tiles 16 px apart.
      const qreal cell = box.width() / 3.0;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          p.drawRoundedRect(QRectF(box.left() + c * cell + 3, box.top() + r * cell + 3, cell - 6, cell - 6), 3, 3);
      p.restore();
      break;
    }
    case LineIcon::blockedSign: {
      const double side = std::min(box.width(), box.height());
      const double radius = side * 0.4;
      const QPointF centre = box.center();
      // Line ends at 45 degrees on the ring are radius times the square root of one half from the
      // centre on each axis.
      const double d = radius * std::sqrt(0.5);
      p.save();
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(Qt::NoBrush);
      // The stroke grows with the box but never below 1.5 px: a 27-px side gives 3 px, a 9-px side
      // gives 1.5.
      p.setPen(QPen(color, std::max(1.5, side / 9)));
      p.drawEllipse(centre, radius, radius);
      // With y growing downward, this runs from top left to bottom right, the opposite diagonal to
      // the grid-drawn blocked icon.
      p.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
      p.restore();
      break;
    }
    // Grid icons are drawn by _drawOnGrid; here they draw nothing.
    default: break;
  }
}

}  // namespace

// Antialiasing is not switched on for grid icons here; they use the painter's own hints. Of the
// box-drawn icons, gridFrame and blockedSign turn it on themselves.
void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& box, const QColor& color, LineEnds ends) {
  if (_drawnInBox(icon)) {
    _drawInBox(painter, icon, box, color);
    return;
  }
  const double units = _gridUnits(icon);
  painter.save();
  painter.translate(box.topLeft());
  // A non-square box stretches the grid unevenly: 48 x 24 over 24 units scales by 2 across and 1
  // down.
  painter.scale(box.width() / units, box.height() / units);
  _drawOnGrid(painter, icon, color, ends);
  painter.restore();
}

QPixmap makeLineIconPixmap(LineIcon icon, const QColor& color, int size, LineEnds ends) {
  // A 24-px icon is a 48 x 48 pixmap; the ratio of 2 keeps its logical size at 24, so drawing
  // below uses logical coordinates.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  // The pixmap is cleared to transparent, so only the icon's strokes and fills show.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (_drawnInBox(icon)) {
    _drawInBox(p, icon, QRectF(0, 0, size, size), color);
  } else {
    const double units = _gridUnits(icon);
    // The scale is logical size over grid units; the device pixel ratio supplies the doubling.
    p.scale(size / units, size / units);
    _drawOnGrid(p, icon, color, ends);
  }
  // The painter is ended before the pixmap is returned.
  p.end();
  return pixmap;
}

QIcon makeLineIcon(LineIcon icon, const QColor& color, int size, LineEnds ends) {
  return QIcon(makeLineIconPixmap(icon, color, size, ends));
}

QToolButton* makeLineIconButton(LineIcon icon, const QColor& color, const QString& tooltip, QWidget* parent, int size,
                                LineEnds ends) {
  // The icon is drawn at the button's icon size, so it is not rescaled.
  return makeIconButton(makeLineIcon(icon, color, size, ends), tooltip, parent, size);
}

QToolButton* makeIconButton(const QIcon& icon, const QString& tooltip, QWidget* parent, int size) {
  auto* button = new QToolButton(parent);
  button->setIcon(icon);
  // The icon size is in logical pixels, matching the pixmap's logical size rather than its doubled
  // pixels.
  button->setIconSize(QSize(size, size));
  button->setToolTip(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  // Auto-raise keeps the button flat until hovered.
  button->setAutoRaise(true);
  return button;
}
