// Where the pieces of the board lie in its square area inside the frame:
// the 81 cells without gaps, and in each cell the 3 x 3 sub-squares of the
// candidate marks (a 1-px margin and 1-px gaps, sub-square p for digit p + 1).
// The cells draw their marks in these sub-squares and the hint layer aims its
// rings and arrows at their centres, so both use this one description.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class BoardArea {
 public:
  explicit BoardArea(QSizeF size) : w_(size.width() / 9), h_(size.height() / 9) {}

  double cellWidth() const { return w_; }
  double cellHeight() const { return h_; }

  QRectF cellRect(int cell) const { return {cell % 9 * w_, cell / 9 * h_, w_, h_}; }

  // The sub-square of candidate `digit` (1-9) of `cell`, and of a cell at `cellRect`.
  QRectF candidateRect(int cell, int digit) const { return candidateRectIn(cellRect(cell), digit); }
  static QRectF candidateRectIn(const QRectF& cellRect, int digit) {
    const double sw = (cellRect.width() - 4) / 3, sh = (cellRect.height() - 4) / 3;
    return {cellRect.x() + 1 + (digit - 1) % 3 * (sw + 1), cellRect.y() + 1 + (digit - 1) / 3 * (sh + 1), sw, sh};
  }
  QPointF candidateCenter(int cell, int digit) const { return candidateRect(cell, digit).center(); }

  // The unit of the hint layer's rings: one sub-square's width.
  double ringUnit() const { return (w_ - 4) / 3; }

 private:
  double w_;
  double h_;
};
