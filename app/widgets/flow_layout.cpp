/*
 * Keeps its items in a vector it owns and runs one routine, _place, both to measure them
 * (heightForWidth, sizeHint) and to position them (setGeometry). Because both paths use the same
 * routine, the height the layout asks for matches the rows it actually lays out.
 */
#include "app/widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacingX, int spacingY)
    : QLayout(parent), spacingX_(spacingX), spacingY_(spacingY) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<size_t>(index)];
  items_.erase(items_.begin() + index);
  return item;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  _place(rect, true);
}

QSize FlowLayout::sizeHint() const {
  if (preferredWidth_ > 0) return {preferredWidth_, heightForWidth(preferredWidth_)};
  return minimumSize();
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  return size;
}

int FlowLayout::_place(const QRect& rect, bool apply) const {
  int x = rect.x(), y = rect.y(), rowHeight = 0;
  for (QLayoutItem* item : items_) {
    const QSize hint = item->sizeHint();
    // A row wraps only once it already holds an item. An item wider than the whole width therefore
    // sits alone on its row, overflowing, with no empty row before it. rect.right() + 1 is the
    // exclusive right edge: at width 100, an item of width 50 at x 60 ends at 110 and wraps.
    if (x > rect.x() && x + hint.width() > rect.right() + 1) {
      x = rect.x();
      y += rowHeight + spacingY_;
      rowHeight = 0;
    }
    if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
    x += hint.width() + spacingX_;
    rowHeight = qMax(rowHeight, hint.height());
  }
  // The bottom of the last row, measured from the top, is 0 with no items.
  return y + rowHeight - rect.y();
}
