/*
 * Draws the board in passes over one 81-cell read of the bytes: region fills, cell borders,
 * digits, then the X diagonals and the outer frame, each pass over the ones before. Cell i sits at
 * row i / 9 and column i % 9.
 */
#include "app/models/thumbnail_renderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "app/models/saved_game.h"
#include "app/puzzle/puzzle_ffi.h"
#include "app/theme/board_palette.h"

namespace {

std::array<CellData, 81> _readCells(const QByteArray& puzzleBytes) {
  PuzzleFFI ffi;
  ffi.restoreBytes(puzzleBytes);
  std::array<CellData, 81> cells;
  for (int i = 0; i < 81; ++i) cells[i] = ffi.getCell(i);
  return cells;
}

// Square maps use only the group's parity, so boxes 0, 1 and 2 take colours 0, 1 and 0. On other
// maps a group outside colorMap, such as -1, falls back to colour 0, and looked-up values are
// clamped so the palette is indexed only at 0-3.
int _colorIndex(const CellData& cell, SudokuMapType mapType, const std::vector<int>& colorMap) {
  if (mapType == SudokuMapType::square) return cell.group & 1;
  const int index = cell.group >= 0 && cell.group < static_cast<int>(colorMap.size()) ? colorMap[cell.group] : 0;
  return std::clamp(index, 0, 3);
}

}  // namespace

QImage renderThumbnailFromBytes(const QByteArray& puzzleBytes, SudokuMapType mapType, SudokuAdjType adjType,
                                const std::vector<int>& colorMap) {
  const std::array<CellData, 81> cells = _readCells(puzzleBytes);
  const qreal size = kThumbnailSize;
  // One cell's side, about 56.9 pixels, is kept fractional so the ninth cell ends exactly on the
  // image edge.
  const qreal c = size / 9;
  auto cellRect = [c](int row, int col) { return QRectF(col * c, row * c, c, c); };

  QImage image(kThumbnailSize, kThumbnailSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

  for (int i = 0; i < 81; ++i)
    painter.fillRect(cellRect(i / 9, i % 9),
                     QColor::fromRgba(board_colors::kRegionPalette[_colorIndex(cells[i], mapType, colorMap)]));

  // Each cell draws its right and bottom edge: thick where a region ends.
  const QPen thin(QColor::fromRgba(board_colors::kThinLine), 1.0);
  const QPen thick(QColor::fromRgba(board_colors::kThickLine), 3.0);
  // Comparing only with the right and lower neighbour draws each inner edge once; the last column
  // and row are left to the outer frame.
  for (int i = 0; i < 81; ++i) {
    const QRectF r = cellRect(i / 9, i % 9);
    if (i % 9 < 8) {
      // Example: on a square map cells 2 and 3 lie in boxes 0 and 1, so the edge between them is
      // thick.
      painter.setPen(cells[i + 1].group == cells[i].group ? thin : thick);
      painter.drawLine(r.topRight(), r.bottomRight());
    }
    if (i / 9 < 8) {
      painter.setPen(cells[i + 9].group == cells[i].group ? thin : thick);
      painter.drawLine(r.bottomLeft(), r.bottomRight());
    }
  }

  QFont givenFont;
  // Digits are 55% of a cell high: 31 pixels at c ≈ 56.9.
  givenFont.setPixelSize(qRound(0.55 * c));
  givenFont.setWeight(QFont::Bold);
  QFont answerFont = givenFont;
  answerFont.setWeight(QFont::Normal);
  answerFont.setItalic(true);
  for (int i = 0; i < 81; ++i) {
    const CellData& cell = cells[i];
    const bool given = cell.given != 0;
    // Blank unless given or answered with a positive digit; a given shows its solution digit.
    if (!given && cell.userAnswer < 1) continue;
    const QFont& font = given ? givenFont : answerFont;
    const qreal textHeight = QFontMetricsF(font).height();
    const QRectF r = cellRect(i / 9, i % 9);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(given ? board_colors::kGivenDigit : board_colors::kUserDigit));
    painter.drawText(QRectF(r.left(), r.top() + (c - textHeight) / 2, c, textHeight), Qt::AlignHCenter | Qt::AlignTop,
                     QString::number(given ? cell.solution : cell.userAnswer));
  }

  if (adjType == SudokuAdjType::xSudoku) {
    // Each diagonal cell is clipped on its own, so the band keeps one shade
    // where two cells meet.
    painter.setPen(QPen(QColor::fromRgba(board_colors::kDiagonal), std::sqrt(2.0) * c / 4, Qt::SolidLine, Qt::FlatCap));
    for (int k = 0; k < 9; ++k) {
      const QRectF main = cellRect(k, k);
      painter.setClipRect(main);
      painter.drawLine(main.topLeft(), main.bottomRight());
      const QRectF anti = cellRect(k, 8 - k);
      painter.setClipRect(anti);
      painter.drawLine(anti.topRight(), anti.bottomLeft());
    }
    // Without this, the outer frame would be clipped to the last cell drawn.
    painter.setClipping(false);
  }

  painter.setPen(thick);
  painter.setBrush(Qt::NoBrush);
  // The 3-pixel pen is centred on the image edge, so only its inner half shows.
  painter.drawRect(QRectF(0, 0, size, size));
  painter.end();
  return image;
}

QImage renderThumbnailFromBytes(const SavedGame& game) {
  return renderThumbnailFromBytes(game.puzzleBytes(), game.mapType(), game.adjType(), game.colorMap());
}
