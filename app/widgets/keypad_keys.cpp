/*
 * Paints and drives the keypad keys. KeypadKey turns mouse presses into a primary press and
 * release, or a secondary click, with a ripple that grows from the press point and fades on
 * release; if the key is hidden or disabled during a held press, it ends the press through
 * pressCancelled. Each kind of key fills in those hooks and paintContent, which paints over the
 * shared face. DigitKey reports taps with its digit and pencil flag. ActionKey adds a long-press
 * timer and a busy spinner. CheckKey turns the engine's answer checking on while held and latches
 * it after the long-press interval. paintKeyIcon draws the action icons on a 24-unit grid scaled
 * into a box.
 */
#include "app/widgets/keypad_keys.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/puzzle/puzzle_engine.h"
#include "app/services/sound_service.h"

namespace {

constexpr int kRippleGrowMs = 250;
constexpr int kRippleFadeMs = 200;
const QColor kRippleColor(0, 0, 0, 26);
// The face of a busy key, as if held down.
const QColor kBusyShade(0, 0, 0, 36);
constexpr int kSpinnerStepMs = 16;
// 8 degrees every 16 ms is 45 steps a turn, about 720 ms per revolution.
constexpr int kSpinnerStepDegrees = 8;

QFont _keyFont(const QFont& base, double pixels) {
  QFont font = base;
  // Keeps the size at one pixel at least when a small scale rounds to zero.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setWeight(QFont::DemiBold);
  return font;
}

// A four-pointed sparkle around c, `s` from its centre to a point.
QPainterPath _sparkle(QPointF c, double s) {
  // The inner corners sit at 0.28 s on both axes, pulling the sides in between the four points.
  const double waist = 0.28 * s;
  QPainterPath path(c + QPointF(0, -s));
  path.lineTo(c + QPointF(waist, -waist));
  path.lineTo(c + QPointF(s, 0));
  path.lineTo(c + QPointF(waist, waist));
  path.lineTo(c + QPointF(0, s));
  path.lineTo(c + QPointF(-waist, waist));
  path.lineTo(c + QPointF(-s, 0));
  path.lineTo(c + QPointF(-waist, -waist));
  path.closeSubpath();
  return path;
}

// An arrow that rises from the lower right and turns back to the left.
void _paintUndo(QPainter& painter) {
  // Coordinates are on the 24-unit grid that paintKeyIcon sets up.
  QPainterPath shaft(QPointF(19.5, 18.5));
  shaft.cubicTo(19.5, 12.5, 15.5, 9, 10.5, 9);
  shaft.lineTo(5, 9);
  painter.drawPath(shaft);
  // An open chevron whose tip meets the shaft's end at (4.5, 9).
  const QPointF head[] = {{9, 4.5}, {4.5, 9}, {9, 13.5}};
  painter.drawPolyline(head, 3);
}

}  // namespace

void paintKeyIcon(QPainter& painter, KeyIcon icon, const QRectF& box, const QColor& color) {
  // save and restore keep the translate, scale and pen from reaching the key's other painting.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Icons are drawn on a 24-unit square.
  painter.translate(box.topLeft());
  // The scale also widens the pen: with x = 2 the box is 44 px, so the 2.2-unit stroke is about 4
  // px.
  painter.scale(box.width() / 24, box.height() / 24);
  QPen pen(color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  switch (icon) {
    case KeyIcon::undo:
      _paintUndo(painter);
      break;
    case KeyIcon::redo:
      painter.translate(24, 0);
      // Together with the translate this maps x to 24 - x, so redo is undo mirrored.
      painter.scale(-1, 1);
      _paintUndo(painter);
      break;
    case KeyIcon::digitAssistant:
      pen.setWidthF(3);
      painter.setPen(pen);
      painter.drawLine(QPointF(4.5, 19.5), QPointF(14, 10));
      // The sparkles are filled, not outlined.
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      painter.drawPath(_sparkle({17.5, 6.5}, 4));
      painter.drawPath(_sparkle({20.5, 13.5}, 2.4));
      painter.drawPath(_sparkle({10.5, 3.8}, 2.4));
      break;
    case KeyIcon::check: {
      pen.setWidthF(2);
      painter.setPen(pen);
      painter.drawEllipse(QPointF(12, 12), 9, 9);
      pen.setWidthF(2.2);
      painter.setPen(pen);
      const QPointF tick[] = {{7.5, 12.3}, {10.6, 15.4}, {16.5, 9.3}};
      painter.drawPolyline(tick, 3);
      break;
    }
    case KeyIcon::hint: {
      pen.setWidthF(2);
      painter.setPen(pen);
      QPainterPath bulb(QPointF(9.5, 17));
      bulb.lineTo(9.3, 15.2);
      // Qt measures arc angles counterclockwise from three o'clock; the negative sweep runs
      // clockwise over the top and ends at -55 degrees, leaving the bulb open at the bottom for
      // the two lines to its base.
      bulb.arcTo(QRectF(6, 3, 12, 12), 235, -290);
      bulb.lineTo(14.5, 17);
      bulb.closeSubpath();
      painter.drawPath(bulb);
      painter.drawLine(QPointF(10, 20.3), QPointF(14, 20.3));
      break;
    }
  }
  painter.restore();
}

// ---- KeypadKey ---------------------------------------------------------------

KeypadKey::KeypadKey(QWidget* parent) : QWidget(parent) {
  rippleGrowth_.setStartValue(0.0);
  rippleGrowth_.setEndValue(1.0);
  rippleGrowth_.setDuration(kRippleGrowMs);
  rippleGrowth_.setEasingCurve(QEasingCurve::OutCubic);
  rippleFade_.setStartValue(1.0);
  rippleFade_.setEndValue(0.0);
  rippleFade_.setDuration(kRippleFadeMs);
  // Every animation step repaints, so the ripple moves.
  for (QVariantAnimation* animation : {&rippleGrowth_, &rippleFade_})
    connect(animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void KeypadKey::setScale(double scale) {
  if (scale == scale_) return;
  scale_ = scale;
  update();
}

void KeypadKey::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Opacity covers the face and everything painted after it, so an exhausted digit key fades
  // whole.
  painter.setOpacity(opacity_);
  QPainterPath face;
  face.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(face, QColor::fromRgba(keypad_colors::kKeyFace));

  // A held button keeps the ripple after growth ends, since the finished animation keeps its end
  // value of 1 and the circle stays at full size until the fade.
  const bool rippling = rippleGrowth_.state() == QAbstractAnimation::Running || primaryDown_ || secondaryDown_ ||
                        rippleFade_.state() == QAbstractAnimation::Running;
  if (rippling) {
    const double fade = rippleFade_.state() == QAbstractAnimation::Running ? rippleFade_.currentValue().toDouble() : 1.0;
    // The distance to the farthest corner, so a full-grown circle covers the key. Example: an
    // 80x60 key pressed at (20, 15) gives hypot(60, 45) = 75.
    const double reach = std::hypot(std::max(rippleCenter_.x(), width() - rippleCenter_.x()),
                                    std::max(rippleCenter_.y(), height() - rippleCenter_.y()));
    const double radius = reach * rippleGrowth_.currentValue().toDouble();
    painter.save();
    // Clipping to the rounded face keeps the circle off the corners.
    painter.setClipPath(face);
    QColor color = kRippleColor;
    // Example: alpha 26/255, halved halfway through the fade.
    color.setAlphaF(color.alphaF() * fade);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(rippleCenter_, radius, radius);
    painter.restore();
  }
  paintContent(painter);
}

// Qt delivers the second of two quick presses as a double click, which
// QWidget passes on here: it is a press like any other, so every press acts
// however fast the player taps.
void KeypadKey::mousePressEvent(QMouseEvent* event) {
  // Other buttons get QWidget's default handling.
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return QWidget::mousePressEvent(event);
  rippleCenter_ = event->position();
  rippleFade_.stop();
  rippleGrowth_.stop();
  // Stopping both first restarts growth from zero and drops the previous press's fade.
  rippleGrowth_.start();
  if (event->button() == Qt::LeftButton) {
    primaryDown_ = true;
    primaryPressed();
  } else {
    secondaryDown_ = true;
  }
  event->accept();
}

void KeypadKey::mouseReleaseEvent(QMouseEvent* event) {
  // Checked at the release point; the press ends either way, and each subclass decides what an
  // outside release means.
  const bool inside = rect().contains(event->position().toPoint());
  // Only a release of a button whose press this key saw counts; others pass to QWidget.
  if (event->button() == Qt::LeftButton && primaryDown_) {
    primaryDown_ = false;
    rippleFade_.start();
    primaryReleased(inside);
  } else if (event->button() == Qt::RightButton && secondaryDown_) {
    secondaryDown_ = false;
    rippleFade_.start();
    if (inside) secondaryClicked();
  } else {
    return QWidget::mouseReleaseEvent(event);
  }
  event->accept();
}

void KeypadKey::hideEvent(QHideEvent* event) {
  // Ends a held press so long-press timers and held checking stop with it.
  cancelPress();
  QWidget::hideEvent(event);
}

// A disabled widget receives no release, so its press ends here.
void KeypadKey::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled()) cancelPress();
  QWidget::changeEvent(event);
}

void KeypadKey::cancelPress() {
  // A secondary press has no cancel hook; only a primary press reports one.
  secondaryDown_ = false;
  if (!primaryDown_) return;
  primaryDown_ = false;
  rippleFade_.start();
  pressCancelled();
}

// ---- DigitKey ----------------------------------------------------------------

DigitKey::DigitKey(int digit, QWidget* parent) : KeypadKey(parent), digit_(digit) {
  setObjectName(QString("digit%1").arg(digit));
}

void DigitKey::setState(int remaining, bool pencil) {
  // Skips the repaint when nothing changed.
  if (remaining == remaining_ && pencil == pencil_) return;
  remaining_ = remaining;
  pencil_ = pencil;
  opacity_ = remaining == 0 ? keypad_colors::kExhaustedOpacity : 1.0;
  update();
}

// An exhausted key still places its digit.
void DigitKey::primaryReleased(bool inside) {
  if (inside && onTap) onTap(digit_, pencil_);
}

void DigitKey::paintContent(QPainter& painter) {
  const double x = scale();
  const bool exhausted = remaining_ == 0;
  // Example: x = 1.8 gives 23 px in pencil mode and 32 px for answers.
  painter.setFont(_keyFont(font(), pencil_ ? 13 * x : 18 * x));
  painter.setPen(QColor::fromRgba(exhausted ? keypad_colors::kMuted
                                  : pencil_ ? keypad_colors::kPencilDigit
                                            : keypad_colors::kInk));
  painter.drawText(rect(), Qt::AlignCenter, QString::number(digit_));
  painter.setFont(_keyFont(font(), 9 * x));
  painter.setPen(exhausted ? QColor::fromRgba(keypad_colors::kMuted) : QColor(Qt::white));
  // The count sits 3 px in from the right and bottom edges.
  painter.drawText(QRectF(rect()).adjusted(0, 0, -3, -3), Qt::AlignRight | Qt::AlignBottom,
                   QString::number(remaining_));
}

// ---- ActionKey ---------------------------------------------------------------

namespace {

const char* _iconName(KeyIcon icon) {
  switch (icon) {
    case KeyIcon::undo: return "undo";
    case KeyIcon::redo: return "redo";
    case KeyIcon::digitAssistant: return "digitAssistant";
    case KeyIcon::check: return "check";
    case KeyIcon::hint: return "hint";
  }
  // Reached only for a value outside the listed icons.
  return "";
}

}  // namespace

ActionKey::ActionKey(KeyIcon icon, QWidget* parent) : KeypadKey(parent), icon_(icon) {
  setObjectName(_iconName(icon));
  longPressTimer_.setSingleShot(true);
  longPressTimer_.setInterval(kLongPressMs);
  connect(&longPressTimer_, &QTimer::timeout, this, [this] {
    // Marks the press as used, so its release runs no tap.
    longPressed_ = true;
    if (onLongPress) onLongPress();
  });
  spinnerTurn_.setInterval(kSpinnerStepMs);
  connect(&spinnerTurn_, &QTimer::timeout, this, [this] {
    // Wraps at 360, so the angle stays in 0 to 352.
    spinnerAngle_ = (spinnerAngle_ + kSpinnerStepDegrees) % 360;
    update();
  });
}

void ActionKey::setBusy(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  // Each busy period starts the spinner from the same angle.
  spinnerAngle_ = 0;
  if (busy)
    spinnerTurn_.start();
  else
    spinnerTurn_.stop();
  update();
}

void ActionKey::setState(bool enabled, bool active) {
  if (enabled == isEnabled() && active == active_) return;
  active_ = active;
  // Stopping the timer first keeps a pending long press from firing on a key that is now disabled;
  // setEnabled then ends the press through changeEvent.
  if (!enabled) longPressTimer_.stop();
  setEnabled(enabled);
  update();
}

void ActionKey::primaryPressed() {
  // Each press starts unmarked.
  longPressed_ = false;
  // Keys without a long-press action start no timer and act only on release.
  if (onLongPress) longPressTimer_.start();
}

// A press held past the long press was the long press, not a tap.
void ActionKey::primaryReleased(bool inside) {
  longPressTimer_.stop();
  if (!longPressed_ && inside && onTap) onTap();
}

void ActionKey::pressCancelled() { longPressTimer_.stop(); }

void ActionKey::secondaryClicked() {
  // A right click runs the long-press action at once, with no timer.
  if (onLongPress) onLongPress();
}

void ActionKey::paintContent(QPainter& painter) {
  if (busy_) {
    QPainterPath face;
    face.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(face, kBusyShade);
    // The stroke is at least 2 px at small scales.
    const double side = 18 * scale(), stroke = std::max(2.0, 2.5 * scale());
    const QRectF arc = QRectF(QPointF(width() - side, height() - side) / 2, QSizeF(side, side))
                           .adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(QPen(QColor::fromRgba(keypad_colors::kActive), stroke, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree; the negative start moves the arc clockwise each
    // tick, and the 270-degree span leaves a quarter gap.
    painter.drawArc(arc, -spinnerAngle_ * 16, 270 * 16);
    return;
  }
  // Active beats enabled; a disabled, inactive key is muted.
  const QRgb color = active_ ? keypad_colors::kActive : isEnabled() ? keypad_colors::kInk : keypad_colors::kMuted;
  const double side = 22 * scale();
  paintKeyIcon(painter, icon_, QRectF(QPointF(width() - side, height() - side) / 2, QSizeF(side, side)),
               QColor::fromRgba(color));
}

// ---- CheckKey ----------------------------------------------------------------

CheckKey::CheckKey(PuzzleEngine& engine, SoundService& sounds, QWidget* parent)
    : KeypadKey(parent), engine_(engine), sounds_(sounds) {
  setObjectName("check");
  latchTimer_.setSingleShot(true);
  latchTimer_.setInterval(kLongPressMs);
  connect(&latchTimer_, &QTimer::timeout, this, &CheckKey::latch);
  sounds_.preloadTock();
}

CheckKey::~CheckKey() { latchTimer_.stop(); }

// Checking goes on at once; held for 500 ms it stays on. A press on a check
// that is already on turns it off at the release.
void CheckKey::primaryPressed() {
  held_ = true;
  latched_ = false;
  // If checking is already on, no timer starts and latched_ stays false, so primaryReleased turns
  // checking off.
  if (engine_.checkAnswer()) return;
  engine_.setCheckAnswer(true);
  latchTimer_.start();
}

void CheckKey::primaryReleased(bool) {
  // A release before the interval stops the timer, so the check never latches.
  latchTimer_.stop();
  // held_ is already false when the press was cancelled, and there is nothing left to undo.
  if (!held_) return;
  held_ = false;
  if (!latched_) engine_.setCheckAnswer(false);
}

void CheckKey::pressCancelled() {
  latchTimer_.stop();
  // A cancelled press acts like an early release: unlatched checking goes off.
  if (held_ && !latched_) engine_.setCheckAnswer(false);
  held_ = false;
}

void CheckKey::secondaryClicked() {
  if (engine_.checkAnswer()) {
    engine_.setCheckAnswer(false);
    latched_ = false;
  } else {
    engine_.setCheckAnswer(true);
    // Turning checking on with a right click latches at once, tock included.
    latch();
  }
}

// The tock sounds whether or not sound effects are on.
void CheckKey::latch() {
  latched_ = true;
  sounds_.playTock();
}

void CheckKey::paintContent(QPainter& painter) {
  const double side = 22 * scale();
  // The colour follows the engine's checking, latched or merely held.
  const QRgb color = engine_.checkAnswer() ? keypad_colors::kActive : keypad_colors::kInk;
  paintKeyIcon(painter, KeyIcon::check, QRectF(QPointF(width() - side, height() - side) / 2, QSizeF(side, side)),
               QColor::fromRgba(color));
}
