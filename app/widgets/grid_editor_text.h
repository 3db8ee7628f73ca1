// Text of the grid editor that may hold the centre region's mark "⌖"
// (U+2316), which no installed font is sure to have: the mark is drawn by
// hand wherever it stands in a text, as a ring crossed by two lines, the
// width of a digit.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

// The mark in `box` (a square is best), in `color`.
void drawCentreMark(QPainter& painter, const QRectF& box, const QColor& color);

// One line of `text` in the painter's font and pen colour, placed in `box`
// by `alignment` (horizontal and vertical flags), every mark drawn by hand.
void drawMarkedText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);

// A label for such texts: word-wrapped, in one pixel size, colour and
// weight. Its height follows its width.
class GridEditorLabel : public QWidget {
 public:
  GridEditorLabel(int pixelSize, const QColor& color, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setBold(bool bold);
  void setAlignment(Qt::Alignment alignment);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The text broken into lines that fit `width` (a word wider than the
  // width stands alone on its line).
  QStringList lines(int width) const;

  QString text_;
  QColor color_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};
