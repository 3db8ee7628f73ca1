// Snack bars: one message at a time along the host's bottom edge, gone after
// its duration, found from any widget below its host.
#include "app/widgets/snack_bar.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/app_theme.h"

namespace {

class SnackBarTest : public testing::Test {
 protected:
  void SetUp() override {
    host.resize(560, 800);
    host.show();
  }
  QWidget host;
  SnackBar bar{&host};
};

TEST_F(SnackBarTest, ShowsAlongTheBottomEdgeForItsDuration) {
  bar.showMessage("Link copied", 400);
  EXPECT_TRUE(bar.isShowing());
  EXPECT_EQ(bar.message(), "Link copied");
  QTRY_COMPARE_WITH_TIMEOUT(bar.geometry().bottom(), host.height() - 1, 1000);
  EXPECT_EQ(bar.width(), host.width());
  const QImage shown = host.grab().toImage();
  EXPECT_EQ(shown.pixel(4, host.height() - 4), AppTheme::kInverseSurface);
  QTRY_VERIFY_WITH_TIMEOUT(!bar.isShowing(), 1500);
  QTRY_VERIFY_WITH_TIMEOUT(!bar.isVisible(), 1500);
  EXPECT_EQ(bar.message(), QString());
}

TEST_F(SnackBarTest, ANewMessageReplacesTheOneOnShowWithItsOwnDuration) {
  bar.showMessage("first", 300);
  QTest::qWait(150);
  bar.showMessage("second", 800, QColor::fromRgba(AppTheme::kBugRed));
  EXPECT_EQ(bar.message(), "second");
  EXPECT_EQ(bar.background(), QColor::fromRgba(AppTheme::kBugRed));
  QTest::qWait(400);
  EXPECT_TRUE(bar.isShowing()) << "the first message's time no longer counts";
  EXPECT_EQ(host.grab().toImage().pixel(4, host.height() - 4), AppTheme::kBugRed);
  QTRY_VERIFY_WITH_TIMEOUT(!bar.isShowing(), 2000);
}

TEST_F(SnackBarTest, HideCurrentAndALongMessageThatWraps) {
  const QString longMessage =
      "No simple-technique hint here \u2014 this position needs chains, ALS, or wings, which the hint engine "
      "doesn't pattern-match yet. Try working from pencil marks.";
  bar.showMessage("short");
  const int oneLine = bar.height();
  bar.showMessage(longMessage, 6000);
  EXPECT_GT(bar.height(), oneLine) << "the long message wraps onto more lines";
  bar.hideCurrent();
  EXPECT_FALSE(bar.isShowing());
  QTRY_VERIFY_WITH_TIMEOUT(!bar.isVisible(), 1500);
}

TEST_F(SnackBarTest, OfFindsTheNearestHost) {
  QWidget inner(&host);
  auto* deeper = new QLabel(&inner);
  EXPECT_EQ(SnackBar::of(deeper), &bar);
  SnackBar own(&inner);  // a form with messages of its own
  EXPECT_EQ(SnackBar::of(deeper), &own);
  QWidget stray;
  EXPECT_EQ(SnackBar::of(&stray), nullptr);
}

TEST_F(SnackBarTest, FollowsTheHostsSize) {
  bar.showMessage("resized", 5000);
  QTRY_COMPARE_WITH_TIMEOUT(bar.geometry().bottom(), host.height() - 1, 1000);
  host.resize(900, 500);
  EXPECT_EQ(bar.width(), 900);
  EXPECT_EQ(bar.geometry().bottom(), 499);
}

}  // namespace
