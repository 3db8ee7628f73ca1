/*
 * Draws a single-choice row of segments, each a checkable button that paints its own piece of one
 * shared outline. addSegment builds each segment, tells the one before that it is no longer last,
 * and turns a click into the chosen signal only when the clicked segment is not the current one.
 * No click checks a segment by itself; only setCurrent changes which segment is filled. A
 * segment's outline depends on the segments added after it, so the order of adding sets the shape.
 */
#include "app/widgets/segmented_control.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "app/theme/app_theme.h"

namespace {

// Kept in every segment's size in drawnCheck mode, checked or not, so a segment's width does not
// change with the choice.
constexpr int kCheckWidth = 26;  // the drawn check mark and its gap
constexpr int kIconSide = 16;
constexpr int kIconGap = 6;

// One segment: its piece of the control's outline, filled while checked,
// then its content.
class _Segment : public QAbstractButton {
 public:
  // `first` is fixed here; `last` starts true and is cleared by the control when another segment
  // is added after this one.
  _Segment(const SegmentLook& look, const QString& label, std::optional<LineIcon> icon, bool first, QWidget* parent)
      : QAbstractButton(parent), look_(look), icon_(icon), first_(first) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A pixel size of 0 keeps the inherited font, and the weight is applied only together with a
    // pixel size.
    if (look_.pixelSize > 0) {
      QFont font = this->font();
      font.setPixelSize(look_.pixelSize);
      font.setWeight(look_.weight);
      setFont(font);
    }
    if (look_.fillsWidth) setMinimumHeight(look_.height);
  }

  void setLast(bool last) { last_ = last; }

  QSize sizeHint() const override {
    // Label advance plus padding on both sides, plus the check room and the icon with its gap; for
    // example a 40-px label, 12-px padding and a drawn check give 40 + 24 + 26 = 90 px.
    int width = fontMetrics().horizontalAdvance(text()) + 2 * look_.paddingX;
    if (look_.mark == SegmentMark::drawnCheck) width += kCheckWidth;
    if (icon_) width += kIconSide + kIconGap;
    return QSize(width, look_.height);
  }

 protected:
  // Left empty so that a click does not toggle the check state; the button still emits clicked,
  // and the owner decides through setCurrent.
  void nextCheckState() override {}

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (look_.fillsWidth)
      paintJoinedHalf(p);
    else
      paintPiece(p);
    const QColor ink = QColor::fromRgba(AppTheme::kOnSurface);
    p.setPen(ink);
    if (icon_) {
      const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      // Icon, gap and label are centred as one block: with a 100-px box and a 40-px label the
      // block is 62 px wide and starts about 31 px left of the centre.
      const double contentWidth = kIconSide + kIconGap + fontMetrics().horizontalAdvance(text());
      const double left = box.center().x() - contentWidth / 2;
      paintLineIcon(p, *icon_, QRectF(left, box.center().y() - kIconSide / 2.0, kIconSide, kIconSide), ink);
      // The pen is set again after the icon is drawn, so the label is drawn with the ink pen.
      p.setPen(ink);
      p.drawText(QRectF(left + kIconSide + kIconGap, box.top(), box.width(), box.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, text());
    } else if (look_.mark == SegmentMark::drawnCheck) {
      const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      QRectF content = box.adjusted(look_.paddingX, 0, -look_.paddingX, 0);
      // Checked, the mark takes the first 26 px and the label is centred in the rest. Unchecked,
      // 13 px come off each side, so the label is centred in the middle of the same width.
      if (isChecked()) {
        const double x = content.left() + 1;
        const double y = content.center().y();
        p.setPen(QPen(ink, 2));
        // A 2-px check: 5 px down and right, then 10 px up and right.
        p.drawPolyline(QPolygonF({QPointF(x, y), QPointF(x + 5, y + 5), QPointF(x + 15, y - 5)}));
        content.adjust(kCheckWidth, 0, 0, 0);
      } else {
        content.adjust(kCheckWidth / 2, 0, -kCheckWidth / 2, 0);
      }
      p.drawText(content, Qt::AlignCenter, text());
    } else {
      const bool marked = look_.mark == SegmentMark::checkText && isChecked();
      p.drawText(rect(), Qt::AlignCenter, marked ? QStringLiteral("✓ ") + text() : text());
    }
  }

 private:
  // Its piece of one pill-shaped outline: the piece past its own edges is
  // clipped away, and a line parts it from the segment before.
  void paintPiece(QPainter& p) {
    // The half-pixel inset puts the 1-px outline on pixel centres so it stays sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    QPainterPath outline;
    // Each inner side is pushed out by a full diameter, so its rounded end lies outside the widget
    // and the clip leaves a straight edge. Only the first and last segments keep a rounded end; a
    // 32-px-high segment has a radius of 15.5 and is pushed out by 31 px.
    outline.addRoundedRect(box.adjusted(first_ ? 0 : -2 * radius, 0, last_ ? 0 : 2 * radius, 0), radius, radius);
    p.setClipRect(rect());
    if (isChecked()) p.fillPath(outline, QColor::fromRgba(AppTheme::kSecondaryContainer));
    p.setPen(QPen(QColor::fromRgba(AppTheme::kOutline), 1));
    p.drawPath(outline);
    // Every segment but the first draws a divider at its left edge.
    if (!first_) p.drawLine(box.topLeft(), box.bottomLeft());
  }

  // A shape of its own, rounded on the outer side only, so that two
  // segments make one pill.
  void paintJoinedHalf(QPainter& p) {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, first_ ? 0 : -0.5, -0.5);
    const qreal r = box.height() / 2;
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    shape.addRoundedRect(box, r, r);
    // The rounded rectangle is joined with a plain rectangle over its inner half, and simplified()
    // merges them into one outline, square on the inner side.
    shape.addRect(first_ ? box.adjusted(r, 0, 0, 0) : box.adjusted(0, 0, -r, 0));
    shape = shape.simplified();
    if (isChecked()) p.fillPath(shape, QColor::fromRgba(AppTheme::kSecondaryContainer));
    p.setPen(QPen(QColor::fromRgba(AppTheme::kOutline), 1));
    p.drawPath(shape);
  }

  SegmentLook look_;
  std::optional<LineIcon> icon_;
  bool first_;
  bool last_ = true;
};

}  // namespace

SegmentedControl::SegmentedControl(const SegmentLook& look, QWidget* parent) : QWidget(parent), look_(look) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
}

QAbstractButton* SegmentedControl::addSegment(const QString& label, std::optional<LineIcon> icon) {
  // The segment that was last loses its rounded outer end.
  if (!segments_.empty()) static_cast<_Segment*>(segments_.back())->setLast(false);
  auto* segment = new _Segment(look_, label, icon, segments_.empty(), this);
  // Captured before the push, so it equals this segment's position in segments_.
  const int index = count();
  connect(segment, &QAbstractButton::clicked, this, [this, index] {
    if (index != current_) Q_EMIT chosen(index);
  });
  // A stretch of 1 for every segment splits the width equally when fillsWidth is set.
  static_cast<QHBoxLayout*>(layout())->addWidget(segment, look_.fillsWidth ? 1 : 0);
  segments_.push_back(segment);
  return segment;
}

void SegmentedControl::setCurrent(int index) {
  current_ = index;
  // An index outside the range leaves every segment unchecked, but current_ still holds it.
  for (int i = 0; i < count(); ++i) segments_[i]->setChecked(i == index);
}
