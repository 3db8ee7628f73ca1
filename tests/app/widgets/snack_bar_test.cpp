// Snack bars: one message at a time along the host's bottom edge, gone after
// its duration, found from any widget below its host.
#include "app/widgets/snack_bar.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/app_theme.h"
#include "tests/app/support/wait_for.h"

namespace {

// Qt's default timers may fire up to 5% of their interval early, and the
// test's clock counts whole milliseconds, a part of one lost to rounding.
int earliestEnd(int durationMs) { return durationMs * 95 / 100 - 1; }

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
  // Long enough that a loaded machine's late frames still end the slide in
  // well before the time is up.
  constexpr int kShownMs = 3000;
  QElapsedTimer shownFor;
  shownFor.start();
  bar.showMessage("Link copied", kShownMs);
  EXPECT_TRUE(bar.isShowing());
  EXPECT_EQ(bar.message(), "Link copied");
  ASSERT_EVENTUALLY(bar.geometry().bottom() == host.height() - 1 || !bar.isShowing(), 5000);
  ASSERT_TRUE(bar.isShowing()) << "hidden after " << shownFor.elapsed() << " ms, before it had slid in";
  EXPECT_EQ(bar.width(), host.width());
  const QImage shown = host.grab().toImage();
  EXPECT_EQ(shown.pixel(4, host.height() - 4), AppTheme::kInverseSurface);
  ASSERT_EVENTUALLY(!bar.isShowing(), 5000);
  EXPECT_GE(shownFor.elapsed(), earliestEnd(kShownMs));
  ASSERT_EVENTUALLY(!bar.isVisible(), 5000);
  EXPECT_EQ(bar.message(), QString());
}

TEST_F(SnackBarTest, ANewMessageReplacesTheOneOnShowWithItsOwnDuration) {
  bar.showMessage("first", 300);
  QTest::qWait(150);
  QElapsedTimer secondFor;
  secondFor.start();
  bar.showMessage("second", 800, QColor::fromRgba(AppTheme::kBugRed));
  EXPECT_EQ(bar.message(), "second");
  EXPECT_EQ(bar.background(), QColor::fromRgba(AppTheme::kBugRed));
  QTest::qWait(400);
  EXPECT_TRUE(bar.isShowing() || secondFor.elapsed() >= earliestEnd(800))
      << "the first message's time no longer counts";
  EXPECT_EQ(host.grab().toImage().pixel(4, host.height() - 4), AppTheme::kBugRed);
  ASSERT_EVENTUALLY(!bar.isShowing(), 5000);
  EXPECT_GE(secondFor.elapsed(), earliestEnd(800));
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
  ASSERT_EVENTUALLY(!bar.isVisible(), 5000);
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
  ASSERT_EVENTUALLY(bar.geometry().bottom() == host.height() - 1, 5000);
  host.resize(900, 500);
  EXPECT_EQ(bar.width(), 900);
  EXPECT_EQ(bar.geometry().bottom(), 499);
}

}  // namespace
