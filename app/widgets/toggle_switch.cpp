/*
 * Draws a checkable button of a fixed size as a track and thumb. The thumb is drawn at the on or
 * off end with no animation between them.
 */
#include "app/widgets/toggle_switch.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const SwitchLook& look, QWidget* parent) : QAbstractButton(parent), look_(look) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFixedSize(look_.size);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The track is inset by 1 px, and its radius is half its height so the ends are fully round.
  // With a 52 x 32 widget the track is 50 x 30 and the radius 15; an onThumbInset of 4 gives an
  // 11-px thumb centred 15 px from the right end.
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  if (isChecked()) {
    p.setPen(Qt::NoPen);
    p.setBrush(look_.onTrack);
    p.drawRoundedRect(track, radius, radius);
    p.setBrush(look_.onThumb);
    const double thumb = radius - look_.onThumbInset;
    p.drawEllipse(QPointF(track.right() - radius, track.center().y()), thumb, thumb);
  } else {
    const double inset = look_.offLineInset;
    p.setPen(QPen(look_.offLine, 2));
    if (look_.offFill) p.setBrush(*look_.offFill);
    else p.setBrush(Qt::NoBrush);
    // The radius shrinks by the same inset as the rectangle, so the outline's curves stay
    // concentric with the track.
    p.drawRoundedRect(track.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);
    p.setPen(Qt::NoPen);
    p.setBrush(look_.offThumb);
    const double thumb = radius - look_.offThumbInset;
    p.drawEllipse(QPointF(track.left() + radius, track.center().y()), thumb, thumb);
  }
}
