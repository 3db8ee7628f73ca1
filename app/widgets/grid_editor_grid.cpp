/*
 * Paints the grid editor's board from a GridEditorPicture, and provides the widget that shows it
 * and turns pointer input into cell numbers. paintEditGrid draws in fixed layers (fills and
 * overlays, X diagonals, thin lines, thick borders, clues), so each layer covers the ones before.
 * _GridBody keeps the picture, centres a square in itself, translates the painter to that square
 * and calls paintEditGrid. A left press reports its cell through onTap_ and stores it in
 * dragCell_. Left-button moves report only newly entered cells through onPaint_, and a release
 * sets dragCell_ back to -1 so later moves report nothing.
 */
#include "app/widgets/grid_editor_grid.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/theme/app_theme.h"
#include "app/theme/board_palette.h"

namespace {

// Alphas applied to base colours: the selected cell gets the user-digit colour at 0.22, and cells
// of the region being recoloured get it at 0.16. 0.6 is the thin lines' alpha.
constexpr double kSelectedOpacity = 0.22;
constexpr double kColorRegionOpacity = 0.16;
constexpr double kThinLineOpacity = 0.6;

// Replaces whatever alpha `rgb` carries with `opacity`.
QColor _withOpacity(QRgb rgb, double opacity) {
  QColor color = QColor::fromRgba(rgb);
  color.setAlphaF(static_cast<float>(opacity));
  return color;
}

}  // namespace

void paintEditGrid(QPainter& painter, double side, const GridEditorPicture& picture) {
  // Cells are numbered row-major; for example, cell 10 is column 1, row 1, at (c, c).
  const double c = side / 9;
  auto cellRect = [c](int cell) { return QRectF(cell % 9 * c, cell / 9 * c, c, c); };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  // 1. Cell fills, each followed by its selection overlays.
  for (int cell = 0; cell < 81; ++cell) {
    const int group = picture.groupMap[cell];
    QColor fill = Qt::white;
    if (picture.colors) {
      // A group of -1 gets the unassigned fill. Any other group indexes `colors`, whose value mod
      // 4 picks a palette entry, so `colors` needs an entry for every group that appears.
      fill = group < 0 ? QColor::fromRgba(board_colors::kUnassignedFill)
                       : QColor::fromRgba(board_colors::kRegionPalette[(*picture.colors)[group] % 4]);
    }
    painter.fillRect(cellRect(cell), fill);
    if (cell == picture.selectedCell)
      painter.fillRect(cellRect(cell), _withOpacity(board_colors::kUserDigit, kSelectedOpacity));
    if (picture.colors && picture.colorRegion >= 0 && group == picture.colorRegion)
      painter.fillRect(cellRect(cell), _withOpacity(board_colors::kUserDigit, kColorRegionOpacity));
  }

  // 2. The diagonal bands of an X puzzle, one cell at a time.
  if (picture.isX) {
    // Each band is drawn cell by cell, clipped to that cell so its flat ends are cut at the cell
    // edges. The main diagonal is cells 0, 10, …, 80 and the anti-diagonal cells 8, 16, …, 72; the
    // centre cell 40 is drawn twice.
    painter.setPen(QPen(QColor::fromRgba(board_colors::kDiagonal), std::sqrt(2.0) * c / 4, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 9; ++i) {
      const QRectF main = cellRect(i * 9 + i);
      painter.setClipRect(main);
      painter.drawLine(main.topLeft(), main.bottomRight());
      const QRectF anti = cellRect(i * 9 + 8 - i);
      painter.setClipRect(anti);
      painter.drawLine(anti.topRight(), anti.bottomLeft());
    }
    // Without this, every later layer would be clipped to the last diagonal cell.
    painter.setClipping(false);
  }

  // 3. Thin lines around every cell.
  painter.setPen(QPen(_withOpacity(board_colors::kThinLine, kThinLineOpacity), 0.5));
  // Ten lines each way, k = 0 to 9, including the outer edges.
  for (int k = 0; k <= 9; ++k) {
    painter.drawLine(QPointF(k * c, 0), QPointF(k * c, side));
    painter.drawLine(QPointF(0, k * c), QPointF(side, k * c));
  }

  // 4. Thick lines: the boxes, or the borders between regions and the frame.
  painter.setPen(QPen(QColor::fromRgba(board_colors::kThickLine), 2));
  if (!picture.colors) {
    for (int k = 0; k <= 9; k += 3) {
      painter.drawLine(QPointF(k * c, 0), QPointF(k * c, side));
      painter.drawLine(QPointF(0, k * c), QPointF(side, k * c));
    }
  } else {
    for (int cell = 0; cell < 81; ++cell) {
      const int row = cell / 9;
      const int col = cell % 9;
      const QRectF r = cellRect(cell);
      // A border goes on a cell's right edge when its right neighbour's group differs, and on its
      // bottom edge when the cell below differs. col < 8 and row < 8 keep neighbours on the board;
      // the outer edges come from drawRect below. Two adjacent -1 cells compare equal and get no
      // border.
      if (col < 8 && picture.groupMap[cell] != picture.groupMap[cell + 1]) painter.drawLine(r.topRight(), r.bottomRight());
      if (row < 8 && picture.groupMap[cell] != picture.groupMap[cell + 9]) painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
    painter.drawRect(QRectF(0, 0, side, side));
  }

  // 5. The clues.
  QFont font(AppTheme::kFontFamily);
  font.setBold(true);
  // For example, side 324 gives c = 36 and 0.6 × 36 = 21.6, rounded to 22 px; never below 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(0.6 * c))));
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(board_colors::kGivenDigit));
  for (int cell = 0; cell < 81; ++cell)
    if (picture.clues[cell] != 0) painter.drawText(cellRect(cell), Qt::AlignCenter, QString::number(picture.clues[cell]));
  // Returns the caller's painter to its earlier render hints, pen, font and clip state.
  painter.restore();
}

_GridBody::_GridBody(QWidget* parent) : QWidget(parent) {
  setObjectName("editorGrid");
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Valid 81-entry vectors, so a paint before the first setPicture indexes safely.
  picture_.clues.assign(81, 0);
  picture_.groupMap.assign(81, -1);
}

void _GridBody::setPicture(const GridEditorPicture& picture) {
  // Compares every field, the optional colours included.
  if (picture == picture_) return;
  picture_ = picture;
  update();
}

QRect _GridBody::gridRect() const {
  // For example, a 400 × 300 widget gives side 276 placed at (62, 12); a widget smaller than the
  // margins gives side 0.
  const int side = std::max(0, std::min(width(), height()) - 2 * kMargin);
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

int _GridBody::cellAt(const QPointF& position) const {
  const QRect grid = gridRect();
  // The 1.0 floor avoids dividing by zero when the side is 0; the clamps map positions outside the
  // square to edge cells.
  const double cell = std::max(1.0, grid.width() / 9.0);
  const int col = std::clamp(static_cast<int>((position.x() - grid.left()) / cell), 0, 8);
  const int row = std::clamp(static_cast<int>((position.y() - grid.top()) / cell), 0, 8);
  return row * 9 + col;
}

void _GridBody::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect grid = gridRect();
  painter.translate(grid.topLeft());
  paintEditGrid(painter, grid.width(), picture_);
}

void _GridBody::mousePressEvent(QMouseEvent* event) {
  // Presses with other buttons go to QWidget.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragCell_ = cellAt(event->position());
  if (onTap_) onTap_(dragCell_);
}

void _GridBody::mouseMoveEvent(QMouseEvent* event) {
  // A dragCell_ of -1 means no left press began in this widget.
  if (!(event->buttons() & Qt::LeftButton) || dragCell_ < 0) return;
  const int cell = cellAt(event->position());
  // Staying inside one cell reports nothing more; the pressed cell itself goes only to onTap_.
  if (cell == dragCell_) return;
  dragCell_ = cell;
  if (onPaint_) onPaint_(cell);
}

void _GridBody::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragCell_ = -1;
}
