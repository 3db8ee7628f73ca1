/*
 * Paints the fill-progress dots for both widgets through one colour rule, dotProgressColor, and
 * one painting routine, _paintDots. _paintDots sets up an antialiased, pen-less painter and hands
 * it to a layout function: _DotProgressPainter lines the dots up in a strip with group gaps, and
 * _DotProgressGridPainter places them on a 9 x 9 grid.
 */
#include "app/widgets/dot_progress.h"

#include <QPainter>

#include <algorithm>

#include "app/theme/app_theme.h"

namespace {

constexpr int kDots = 81;
constexpr QRgb kGivenDot = AppTheme::kBrown;
constexpr QRgb kProgressFrom = 0xFF8A6A30;
constexpr QRgb kProgressTo = 0xFFFFAA00;
constexpr QRgb kEmptyDot = 0xFFD0C8B8;

// Channel by channel, truncated like the colour mixing of the rest of the app.
int _lerpChannel(int from, int to, double t) { return std::clamp(static_cast<int>(from + (to - from) * t), 0, 255); }

QColor _mix(QRgb from, QRgb to, double t) {
  return QColor(_lerpChannel(qRed(from), qRed(to), t), _lerpChannel(qGreen(from), qGreen(to), t),
                _lerpChannel(qBlue(from), qBlue(to), t), _lerpChannel(qAlpha(from), qAlpha(to), t));
}

void _dot(QPainter& painter, QPointF centre, double radius, const QColor& color) {
  painter.setBrush(color);
  painter.drawEllipse(centre, radius, radius);
}

void _DotProgressPainter(QPainter& painter, QSizeF size, int clues, int filled) {
  const double radius = DotProgress::dotRadius(size.width());
  for (int i = 0; i < kDots; ++i)
    _dot(painter, {DotProgress::dotCenterX(i, size.width()), size.height() / 2}, radius,
         dotProgressColor(i, clues, filled));
}

void _DotProgressGridPainter(QPainter& painter, QSizeF size, int clues, int filled) {
  const double w = size.width() / 9;
  const double h = size.height() / 9;
  // The radius comes from the shorter cell side, so dots keep clear of their neighbours even when
  // the widget is not square.
  const double radius = 0.35 * std::min(w, h);
  for (int i = 0; i < kDots; ++i)
    _dot(painter, {(i % 9 + 0.5) * w, (i / 9 + 0.5) * h}, radius, dotProgressColor(i, clues, filled));
}

void _paintDots(QWidget* widget, void (*paint)(QPainter&, QSizeF, int, int), int clues, int filled) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  paint(painter, widget->size(), clues, filled);
}

}  // namespace

QColor dotProgressColor(int index, int clues, int filled) {
  // Dot order matches the counts: the first `clues` indices are givens, the next `filled` are
  // player digits.
  if (index < clues) return QColor::fromRgba(kGivenDot);
  if (index < clues + filled)
    return _mix(kProgressFrom, kProgressTo, std::clamp((clues + filled) / double(kDots), 0.0, 1.0));
  return QColor::fromRgba(kEmptyDot);
}

DotProgress::DotProgress(int clues, int filled, QWidget* parent) : QWidget(parent), clues_(clues), filled_(filled) {
  // The strip never grows wider than its 270-px hint and keeps its 20-px height.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void DotProgress::setCounts(int clues, int filled) {
  // Unchanged counts cause no repaint.
  if (clues == clues_ && filled == filled_) return;
  clues_ = clues;
  filled_ = filled;
  update();
}

// The 24 px of the pitch's formula are the eight 3-px gaps between groups.
double DotProgress::dotCenterX(int index, double width) {
  const double pitch = (width - (kGroupSize - 1) * kGroupGap) / kDots;
  // index / kGroupSize counts the group gaps already passed. At width 270 the pitch is 246/81 ≈
  // 3.04, so dot 9, the first of the second group, centres at 1.52 + 27.33 + 3 ≈ 31.85.
  return pitch / 2 + index * pitch + kGroupGap * (index / kGroupSize);
}

double DotProgress::dotRadius(double width) { return 0.38 * (width - (kGroupSize - 1) * kGroupGap) / kDots; }

void DotProgress::paintEvent(QPaintEvent*) { _paintDots(this, _DotProgressPainter, clues_, filled_); }

DotProgressGrid::DotProgressGrid(int clues, int filled, QWidget* parent)
    : QWidget(parent), clues_(clues), filled_(filled) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Together with heightForWidth returning the width, this keeps the grid square in a layout.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void DotProgressGrid::setCounts(int clues, int filled) {
  if (clues == clues_ && filled == filled_) return;
  clues_ = clues;
  filled_ = filled;
  update();
}

void DotProgressGrid::paintEvent(QPaintEvent*) { _paintDots(this, _DotProgressGridPainter, clues_, filled_); }
