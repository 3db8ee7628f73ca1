/*
 * Draws each game icon as antialiased strokes and fills in one colour on a 24-unit grid, and wraps
 * the result in a QIcon. makeGameIcon renders into a transparent pixmap with twice the requested
 * pixels and a device pixel ratio of 2, then scales the painter so the 24-unit grid fills the
 * requested size. makeGameIconButton chains that icon into makeIconButton, which builds the shared
 * flat tool button. _draw starts every icon with the same round-capped pen and no brush; a case
 * that changes pen or brush does so only for its own later shapes.
 */
#include "app/widgets/game_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QtMath>

namespace {

// Every icon is drawn on a 24 x 24 grid, scaled to the requested size.
void _draw(QPainter& p, GameIcon icon, QColor color) {
  // Width 2 on the 24-unit grid; at size 48 the scale of 2 makes it 4 logical pixels.
  const QPen line(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(line);
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case GameIcon::back:
      p.drawLine(QPointF(5, 12), QPointF(20, 12));
      p.drawPolyline(QPolygonF({QPointF(12, 5), QPointF(5, 12), QPointF(12, 19)}));
      break;
    case GameIcon::paste:
      p.drawRoundedRect(QRectF(5, 5, 14, 16), 2, 2);
      p.setBrush(color);
      p.drawRoundedRect(QRectF(9, 3, 6, 4), 1, 1);
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(9, 12), QPointF(15, 12));
      p.drawLine(QPointF(9, 16), QPointF(15, 16));
      break;
    case GameIcon::help: {
      p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
      QPainterPath hook;
      hook.moveTo(9, 9.5);
      // The first curve is the hook's top arc from (9, 9.5) over to (15, 9.5); the second bends
      // down to the stem's end at (12, 14.5).
      hook.cubicTo(9, 6, 15, 6, 15, 9.5);
      hook.cubicTo(15, 12, 12, 12, 12, 14.5);
      p.drawPath(hook);
      // The dot is filled with no pen, so its 1.3 radius is its whole size.
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(12, 17.6), 1.3, 1.3);
      break;
    }
    case GameIcon::settings: {
      // Eight teeth around a ring with a hole.
      QPainterPath gear;
      const int teeth = 8;
      // Four points per tooth, 32 in all, each step π/16 (11.25°). Points i % 4 of 0 and 1 lie on
      // the outer radius 10, and 2 and 3 on the inner radius 7.5. For example, i = 0 and 1 sit at
      // -16.875° and -5.625°, and i = 2 and 3 at 5.625° and 16.875°.
      for (int i = 0; i < teeth * 4; ++i) {
        const double angle = (i - 1.5) * M_PI / (teeth * 2);
        const double radius = (i % 4 == 0 || i % 4 == 1) ? 10 : 7.5;
        const QPointF point(12 + radius * qCos(angle), 12 + radius * qSin(angle));
        if (i == 0) gear.moveTo(point);
        else gear.lineTo(point);
      }
      gear.closeSubpath();
      // The thinner 1.6 pen applies to both the gear outline and the hole.
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(gear);
      p.drawEllipse(QPointF(12, 12), 3, 3);
      break;
    }
    case GameIcon::album:
      // Rows at y 6.5, 12 and 17.5. The pen is dropped for each bullet and restored to `line` so
      // the next row's stroke uses it.
      for (int i = 0; i < 3; ++i) {
        const double y = 6.5 + i * 5.5;
        p.drawLine(QPointF(9, y), QPointF(20, y));
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(4.8, y), 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(line);
      }
      break;
    case GameIcon::close:
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
      break;
    case GameIcon::play:
      p.setBrush(color);
      p.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
      break;
    case GameIcon::pause:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawRect(QRectF(6.5, 5, 4, 14));
      p.drawRect(QRectF(13.5, 5, 4, 14));
      break;
    case GameIcon::skipBack:
      p.setBrush(color);
      p.drawPolygon(QPolygonF({QPointF(18, 6), QPointF(9, 12), QPointF(18, 18)}));
      p.drawLine(QPointF(6.5, 6), QPointF(6.5, 18));
      break;
    case GameIcon::skipForward:
      p.setBrush(color);
      p.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(15, 12), QPointF(6, 18)}));
      p.drawLine(QPointF(17.5, 6), QPointF(17.5, 18));
      break;
    case GameIcon::grid:
      p.setPen(QPen(color, 1.5));
      p.drawRoundedRect(QRectF(2.5, 2.5, 19, 19), 1.5, 1.5);
      for (int i = 1; i < 4; ++i) {
        // The interior lines fall at 7.25, 12 and 16.75, splitting the 19-unit square into four.
        const double at = 2.5 + i * 19.0 / 4;
        p.drawLine(QPointF(at, 2.5), QPointF(at, 21.5));
        p.drawLine(QPointF(2.5, at), QPointF(21.5, at));
      }
      break;
  }
}

}  // namespace

QIcon makeGameIcon(GameIcon icon, QColor color, int size) {
  // Twice the pixels with ratio 2 keeps the logical size at `size`; for example, size 24 gives 48
  // x 48 device pixels with a painter scale of 1.
  QPixmap pixmap(size * 2, size * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  _draw(p, icon, color);
  // Ends painting before the pixmap is copied into the icon.
  p.end();
  return QIcon(pixmap);
}

QToolButton* makeGameIconButton(GameIcon icon, QColor color, const QString& tooltip, QWidget* parent, int size) {
  // The same `size` sets both the drawn pixmap and the button's icon size.
  return makeIconButton(makeGameIcon(icon, color, size), tooltip, parent, size);
}

QToolButton* makeIconButton(const QIcon& icon, const QString& tooltip, QWidget* parent, int size) {
  // The button becomes a child of `parent` and is deleted with it; with a null parent the caller
  // owns it.
  auto* button = new QToolButton(parent);
  button->setIcon(icon);
  button->setIconSize(QSize(size, size));
  button->setToolTip(tooltip);
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoRaise(true);
  return button;
}
