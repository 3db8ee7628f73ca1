// The segmented control: a click on another segment says which one was
// chosen and changes nothing by itself; a click on the current one says
// nothing; setCurrent checks exactly one segment; and the segments are as
// wide as their content or share the width.
#include "app/widgets/segmented_control.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const SegmentLook kContentWide{40, 12, 14, QFont::Medium, SegmentMark::drawnCheck};
const SegmentLook kSharedWidth{40, 24, 0, QFont::Normal, SegmentMark::checkText, true};

// Three segments "One", "Two", "Three", the second current.
struct ThreeSegments {
  explicit ThreeSegments(const SegmentLook& look) : control(look) {
    for (const char* label : {"One", "Two", "Three"}) control.addSegment(label);
    control.setCurrent(1);
    control.resize(look.fillsWidth ? QSize(360, 40) : control.sizeHint());
    control.show();
  }
  std::vector<bool> checked() const {
    std::vector<bool> states;
    for (int i = 0; i < control.count(); ++i) states.push_back(control.segment(i)->isChecked());
    return states;
  }
  SegmentedControl control;
};

TEST(SegmentedControl, ClickOnAnotherSegmentIsReportedAndLeavesTheChoiceToItsOwner) {
  for (const SegmentLook& look : {kContentWide, kSharedWidth}) {
    ThreeSegments three(look);
    QSignalSpy chosen(&three.control, &SegmentedControl::chosen);
    QTest::mouseClick(three.control.segment(2), Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_EQ(three.checked(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(three.control.current(), 1);

    QTest::mouseClick(three.control.segment(1), Qt::LeftButton);
    EXPECT_EQ(chosen.count(), 1) << "the current segment is not chosen again";
    EXPECT_EQ(three.checked(), (std::vector<bool>{false, true, false}));
  }
}

TEST(SegmentedControl, SetCurrentChecksExactlyOneSegment) {
  ThreeSegments three(kContentWide);
  three.control.setCurrent(0);
  EXPECT_EQ(three.checked(), (std::vector<bool>{true, false, false}));
  three.control.setCurrent(-1);
  EXPECT_EQ(three.checked(), (std::vector<bool>{false, false, false}));
}

TEST(SegmentedControl, SegmentsAreAsWideAsTheirLabelsOrShareTheWidth) {
  ThreeSegments wide(kContentWide);
  EXPECT_GT(wide.control.segment(2)->width(), wide.control.segment(1)->width()) << "\"Three\" is wider than \"Two\"";
  ThreeSegments shared(kSharedWidth);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(shared.control.segment(i)->width(), 120, 1) << i;
}

}  // namespace
