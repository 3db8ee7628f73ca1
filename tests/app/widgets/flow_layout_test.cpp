// The flow layout: items at their preferred sizes left to right, a new row
// when the next item does not fit, a height that follows the width.
#include "app/widgets/flow_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A box of a fixed size.
class _Box : public QWidget {
 public:
  _Box(QSize size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return size_; }

 private:
  QSize size_;
};

// Four boxes 100 x 30 (the third 100 x 40), 10 apart across and 5 down.
struct FourBoxes {
  FourBoxes() : layout(new FlowLayout(&holder, 10, 5)) {
    for (int i = 0; i < 4; ++i) {
      boxes.push_back(new _Box(QSize(100, i == 2 ? 40 : 30), &holder));
      layout->addWidget(boxes.back());
    }
  }
  QWidget holder;
  FlowLayout* layout;
  std::vector<QWidget*> boxes;
};

struct FlowCase {
  int width;
  int height;                     // the rows' height at that width
  std::vector<QPoint> positions;  // of the four boxes
};

const FlowCase kFlows[] = {
    {430, 40, {{0, 0}, {110, 0}, {220, 0}, {330, 0}}},  // one row
    {429, 75, {{0, 0}, {110, 0}, {220, 0}, {0, 45}}},   // the last wraps under a taller row
    {210, 75, {{0, 0}, {110, 0}, {0, 35}, {110, 35}}},  // two rows
    {50, 145, {{0, 0}, {0, 35}, {0, 70}, {0, 115}}},    // a box wider than the width stands alone
};

TEST(FlowLayout, WrapsWhereTheNextItemDoesNotFit) {
  for (const FlowCase& c : kFlows) {
    FourBoxes four;
    EXPECT_EQ(four.layout->heightForWidth(c.width), c.height) << c.width;
    four.layout->setGeometry(QRect(0, 0, c.width, c.height));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(four.boxes[i]->pos(), c.positions[i]) << c.width << " box " << i;
      EXPECT_EQ(four.boxes[i]->width(), 100);
    }
  }
}

TEST(FlowLayout, AsksForItsWidestItemOrItsPreferredWidth) {
  FourBoxes four;
  EXPECT_EQ(four.layout->sizeHint(), QSize(100, 40));
  four.layout->setPreferredWidth(210);
  EXPECT_EQ(four.layout->sizeHint(), QSize(210, 75));
}

}  // namespace
