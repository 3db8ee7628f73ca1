/*
 * Draws text in which each kMark character is replaced by a painted centre mark, a circle crossed
 * by two lines, sized from the font's cap height. _width measures such text, counting a mark's
 * advance in place of the character. drawMarkedText aligns the whole string in a box and draws the
 * pieces between marks one by one. GridEditorLabel wraps its text at spaces using the same measure
 * and paints each line through drawMarkedText. setText and setBold call updateGeometry, so layouts
 * ask heightForWidth again.
 */
#include "app/widgets/grid_editor_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QChar kMark(0x2316);

// The mark's square stands on the baseline's cap-height middle; its side is
// a little over the cap height and it keeps a small gap on either side.
double _markSide(const QFontMetricsF& metrics) { return metrics.capHeight() * 1.25; }
double _markGap(const QFontMetricsF& metrics) { return metrics.capHeight() * 0.12; }
double _markAdvance(const QFontMetricsF& metrics) { return _markSide(metrics) + 2 * _markGap(metrics); }

// Splitting on the mark gives one more piece than there are marks; for example, one mark gives two
// pieces and one mark advance.
double _width(const QFontMetricsF& metrics, const QString& text) {
  double width = 0;
  for (const QString& piece : text.split(kMark)) width += metrics.horizontalAdvance(piece);
  return width + text.count(kMark) * _markAdvance(metrics);
}

}  // namespace

void drawCentreMark(QPainter& painter, const QRectF& box, const QColor& color) {
  // Everything is sized from the shorter box side: pen width side / 11 (at least 1), circle radius
  // 0.3 × side, and cross lines spanning the full side.
  const double side = std::min(box.width(), box.height());
  const QPointF centre = box.center();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(color, std::max(1.0, side / 11), Qt::SolidLine, Qt::FlatCap));
  painter.drawEllipse(centre, side * 0.3, side * 0.3);
  painter.drawLine(QPointF(centre.x() - side / 2, centre.y()), QPointF(centre.x() + side / 2, centre.y()));
  painter.drawLine(QPointF(centre.x(), centre.y() - side / 2), QPointF(centre.x(), centre.y() + side / 2));
  painter.restore();
}

void drawMarkedText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text) {
  const QFontMetricsF metrics(painter.font());
  const double width = _width(metrics, text);
  double x = box.left();
  if (alignment & Qt::AlignHCenter) x = box.center().x() - width / 2;
  else if (alignment & Qt::AlignRight) x = box.right() - width;
  // By default the baseline sits one ascent below the top. AlignVCenter centres the span from
  // ascent to descent on the box's middle, and AlignBottom puts the descent on the bottom edge.
  double baseline = box.top() + metrics.ascent();
  if (alignment & Qt::AlignVCenter) baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
  else if (alignment & Qt::AlignBottom) baseline = box.bottom() - metrics.descent();

  const QStringList pieces = text.split(kMark);
  const double side = _markSide(metrics);
  // Marks take the current pen colour, so they match the text.
  const QColor color = painter.pen().color();
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      // Each mark's square is centred half a cap height above the baseline and starts one gap to
      // the right of x.
      const double middle = baseline - metrics.capHeight() / 2;
      drawCentreMark(painter, QRectF(x + _markGap(metrics), middle - side / 2, side, side), color);
      x += _markAdvance(metrics);
    }
    painter.drawText(QPointF(x, baseline), pieces[i]);
    x += metrics.horizontalAdvance(pieces[i]);
  }
}

GridEditorLabel::GridEditorLabel(int pixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
  QFont font = this->font();
  font.setPixelSize(pixelSize);
  setFont(font);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void GridEditorLabel::setText(const QString& text) {
  // Unchanged text skips relayout and repaint.
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void GridEditorLabel::setBold(bool bold) {
  QFont font = this->font();
  font.setBold(bold);
  setFont(font);
  updateGeometry();
}

void GridEditorLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QStringList GridEditorLabel::lines(int width) const {
  const QFontMetricsF metrics(font());
  QStringList lines;
  QString line;
  // Words are split at single spaces. A word wider than the width still starts its own line and is
  // never broken; empty text yields one empty line.
  for (const QString& word : text_.split(' ')) {
    const QString longer = line.isEmpty() ? word : line + ' ' + word;
    if (!line.isEmpty() && _width(metrics, longer) > width) {
      lines.append(line);
      line = word;
    } else {
      line = longer;
    }
  }
  lines.append(line);
  return lines;
}

int GridEditorLabel::heightForWidth(int width) const {
  // For example, 3 lines of height 15.6 give 46.8, rounded up to 47.
  return static_cast<int>(std::ceil(lines(width).size() * QFontMetricsF(font()).height()));
}

QSize GridEditorLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  return QSize(static_cast<int>(std::ceil(_width(metrics, text_))), static_cast<int>(std::ceil(metrics.height())));
}

// A minimum width of 0 lets layouts narrow the label and make it wrap.
QSize GridEditorLabel::minimumSizeHint() const { return QSize(0, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))); }

void GridEditorLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font());
  painter.setPen(color_);
  const QStringList rows = lines(width());
  const double lineHeight = QFontMetricsF(font()).height();
  // Centres the whole block of lines vertically in the widget.
  double top = (height() - rows.size() * lineHeight) / 2;
  for (const QString& row : rows) {
    // Keeps only the horizontal alignment and centres each row vertically within its own line box.
    drawMarkedText(painter, QRectF(0, top, width(), lineHeight), (alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                   row);
    top += lineHeight;
  }
}
