// The recycling strip: only the items of the range have widgets, a widget
// leaving the range is hidden and taken by the next item entering it, and
// widgets are made only when none is kept.
#include "app/widgets/recycling_strip.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A strip over a parent widget that counts the widgets it made and records
// which calls placed a fresh widget.
struct Strip {
  Strip() : strip([this] { return made.emplace_back(new QWidget(&parent)); }) {}
  void show(int first, int last) {
    fresh.clear();
    strip.showRange(first, last, [&](int index, QWidget* widget, bool isFresh) {
      widget->setProperty("item", index);
      if (isFresh) fresh.push_back(index);
    });
  }
  QWidget parent;
  std::vector<QWidget*> made;
  std::vector<int> fresh;
  RecyclingStrip<QWidget> strip;
};

TEST(RecyclingStrip, KeepsWidgetsOnlyForTheRangeAndReusesThoseThatLeaveIt) {
  Strip s;
  s.show(0, 2);
  EXPECT_EQ(s.made.size(), 3u);
  EXPECT_EQ(s.fresh, (std::vector<int>{0, 1, 2}));
  QWidget* const first = s.strip.at(0);

  s.show(1, 3);  // item 0 leaves, item 3 comes and takes its widget
  EXPECT_EQ(s.made.size(), 3u);
  EXPECT_EQ(s.fresh, (std::vector<int>{3}));
  EXPECT_EQ(s.strip.at(0), nullptr);
  EXPECT_EQ(s.strip.at(3), first);
  EXPECT_EQ(s.strip.indexOf(first), 3);
  EXPECT_EQ(first->property("item").toInt(), 3);

  s.show(10, 14);  // a jump: the three kept widgets and two new ones
  EXPECT_EQ(s.made.size(), 5u);
  EXPECT_EQ(s.fresh, (std::vector<int>{10, 11, 12, 13, 14}));
  const std::vector<QWidget*> shown = s.strip.shown();
  ASSERT_EQ(shown.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(shown[i]->property("item").toInt(), 10 + i);
  for (QWidget* widget : shown) EXPECT_FALSE(widget->isHidden());
}

TEST(RecyclingStrip, HideAllAndAnEmptyRangeHideEveryWidgetAndKeepIt) {
  Strip s;
  s.show(0, 1);
  s.strip.hideAll();
  for (QWidget* widget : s.made) EXPECT_TRUE(widget->isHidden());
  EXPECT_TRUE(s.strip.shown().empty());
  EXPECT_EQ(s.strip.indexOf(s.made[0]), -1);
  s.show(5, 6);
  EXPECT_EQ(s.made.size(), 2u) << "the hidden widgets are taken again";
  s.show(0, -1);
  for (QWidget* widget : s.made) EXPECT_TRUE(widget->isHidden());
}

}  // namespace
