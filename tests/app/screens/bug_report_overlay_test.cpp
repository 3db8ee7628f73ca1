// The bug-report overlay: where the button floats and how it is dragged
// (never off the window), what a tap captures (never the button itself), the
// sizes of the screenshot and the thumbnail, the repro record, and the form
// opening over everything and closing again.
#include "app/screens/bug_report_overlay.h"

#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/models/app_settings.h"
#include "app/app_routes.h"
#include "app/models/saved_game_store.h"
#include "app/screens/bug_report_form.h"
#include "app/screens/game_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/screens/settings_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_dialog.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/services/local_report_server.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"

namespace {

// The colour the overlay's child fills itself with, so screenshot pixels can be compared against
// it.
constexpr QRgb kChildColour = 0xFF2060A0;

QWidget* solidChild() {
  auto* child = new QWidget();
  child->setAutoFillBackground(true);
  QPalette palette = child->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(kChildColour));
  child->setPalette(palette);
  return child;
}

// An empty optional gives a null image of size 0 x 0, so size checks fail rather than crash.
QImage decoded(const std::optional<QByteArray>& png) { return png ? QImage::fromData(*png, "PNG") : QImage(); }

// Where the bug button's 48 x 48 circle is drawn.
QRect _circleOf(const QWidget* button) {
  const QRect area = button->geometry();
  return QRect(area.center() - QPoint(23, 23), QSize(48, 48));
}

void _sendToButton(QWidget* button, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
  // The local position is mapped from the screen point for each event, because the button moves
  // between events and an earlier mapping would be stale.
  QMouseEvent event(type, button->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
  // sendEvent delivers at once, so the button has already moved before the next point is mapped.
  QApplication::sendEvent(button, &event);
}

// A press, two moves and a release, at screen points that follow the
// pointer (not the button, which moves under it).
void _dragButton(QWidget* button, QPoint by) {
  const QPoint start = button->mapToGlobal(button->rect().center());
  _sendToButton(button, QEvent::MouseButtonPress, start, Qt::LeftButton);
  _sendToButton(button, QEvent::MouseMove, start + by / 2, Qt::LeftButton);
  _sendToButton(button, QEvent::MouseMove, start + by, Qt::LeftButton);
  // The release carries no held buttons, ending the drag.
  _sendToButton(button, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
}

class BugReportOverlayTest : public testing::Test {
 protected:
  void SetUp() override {
    overlay.resize(kPortraitSize);
    overlay.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&overlay));
  }
  QWidget* button() const { return overlay.bugButton(); }
  QRect circle() const { return _circleOf(button()); }
  void drag(QPoint by) { _dragButton(button(), by); }

  // The overlay wraps the solid child, so anything in a screenshot that is not the button shows
  // kChildColour.
  BugReportOverlay overlay{solidChild()};
};

TEST_F(BugReportOverlayTest, ButtonFloatsAtTheRightEdgeAndNeverInTheScreenshot) {
  // Undragged, the 48-wide circle sits at x = 560 - 52 = 508, leaving 4 px to the right edge, and
  // at y = 336.
  EXPECT_EQ(circle().topLeft(), QPoint(560 - 52, 336));
  EXPECT_FALSE(overlay.buttonPosition());
  EXPECT_TRUE(button()->isVisible());
  QTest::mouseClick(button(), Qt::LeftButton);
  ASSERT_TRUE(overlay.isOpen());
  // The screenshot is taken without the button: every third pixel within 6 px around the circle
  // must be the child's colour; x stops below 560 because 508 + 47 + 6 = 561 lies past the window.
  const QImage screenshot = decoded(overlay.screenshot());
  ASSERT_EQ(screenshot.size(), kPortraitSize);
  for (int y = circle().top() - 6; y <= circle().bottom() + 6; y += 3)
    for (int x = circle().left() - 6; x <= circle().right() + 6 && x < 560; x += 3)
      ASSERT_EQ(screenshot.pixel(x, y), kChildColour) << x << "," << y;
}

TEST_F(BugReportOverlayTest, DraggingMovesTheButtonButNeverOffTheWindow) {
  // From (508, 336), a drag by (-100, 50) lands the circle at (408, 386).
  drag(QPoint(-100, 50));
  EXPECT_FALSE(overlay.isOpen()) << "a drag is not a tap";
  ASSERT_TRUE(overlay.buttonPosition());
  EXPECT_EQ(circle().topLeft(), QPoint(408, 386));

  // The circle is drawn at (508, 748), 4 px inside the right and bottom edges, while the stored
  // place keeps the far point.
  drag(QPoint(1000, 1000));  // the stored place may lie outside; the button is drawn inside
  EXPECT_GT(overlay.buttonPosition()->x(), 560);
  EXPECT_EQ(circle().topLeft(), QPoint(560 - 52, 800 - 52));
  drag(QPoint(-3000, -3000));
  EXPECT_EQ(circle().topLeft(), QPoint(4, 4));

  // At 40 x 40 the allowed x range runs from 4 to 40 - 52 = -12, which is empty, and the circle
  // falls back to (4, 4).
  overlay.resize(40, 40);  // too small for the ranges: the top-left corner
  EXPECT_EQ(circle().topLeft(), QPoint(4, 4));
}

// The player drags the button beside the board of a game played in a wide
// window, then the window turns tall: the button stands off the board
// (today's place of its dragged spot lies over the cells), and where it was
// dragged to once the window is wide again.
TEST(BugButtonOverTheGame, ADraggedButtonStaysOffTheBoardAfterAResize) {
  kivara::test::GamesFolder folder;
  kivara::test::RunningRoot running(false, QSize(1280, 720));
  ASSERT_NO_FATAL_FAILURE(running.showAndStart());
  const SavedGameRef game = kivara::test::makeGame({});
  // Saving returns no error, so the slideshow can open the game.
  ASSERT_EQ(running.state().savedGames().save(game), std::nullopt);
  running.root().routes().openSlideshow(game->mapType(), game->adjType(), game->difficulty(), 0)->_activateGame(0);
  auto* screen = qobject_cast<GameScreen*>(running.navigator().currentPage());
  ASSERT_NE(screen, nullptr);
  BugReportOverlay& overlay = *running.root().pages();
  QWidget* button = overlay.bugButton();
  // Recomputed on each call, because the board moves and resizes with the window.
  const auto board = [&] { return QRect(screen->board()->mapTo(&overlay, QPoint(0, 0)), screen->board()->size()); };
  // Lets pending layout events run so the board has its place before the drag.
  QTest::qWait(0);

  const QPoint dragged(4, 300);  // in the margin left of the board
  // Dragging by the difference from the circle's corner lands it exactly on `dragged`.
  _dragButton(button, dragged - _circleOf(button).topLeft());
  ASSERT_EQ(_circleOf(button).topLeft(), dragged);
  ASSERT_FALSE(_circleOf(button).intersects(board()));
  saveScreenPng(running.root().grab().toImage(), "bug_button_dragged_1280x720");

  running.root().resize(kPortraitSize);
  // Makes sure the stored spot now really overlaps the board, so the next check tests that the
  // button avoids it.
  ASSERT_TRUE(board().intersects(QRect(dragged, QSize(48, 48)))) << "the dragged spot lies on the board now";
  ASSERT_EVENTUALLY(!_circleOf(button).intersects(board()), 2000);
  EXPECT_TRUE(overlay.rect().contains(_circleOf(button)));
  ASSERT_TRUE(overlay.buttonPosition());
  // Only where the button is drawn changes; the stored place stays the one dragged to.
  EXPECT_EQ(overlay.buttonPosition()->toPoint(), dragged) << "the place dragged to is kept";
  saveScreenPng(running.root().grab().toImage(), "bug_button_dragged_then_560x800");

  running.root().resize(1280, 720);
  // Once the window is wide again, the button returns to its stored spot.
  ASSERT_EVENTUALLY(_circleOf(button).topLeft() == dragged, 2000);
}

TEST_F(BugReportOverlayTest, TapOpensTheFormOverEverythingAndCancelClosesIt) {
  overlay.setReproSource([] { return std::optional<QString>("{\"m\":0}"); });
  QTest::mouseClick(button(), Qt::LeftButton);
  ASSERT_TRUE(overlay.isOpen());
  _BugReportForm* form = overlay.form();
  ASSERT_NE(form, nullptr);
  // The form covers the whole overlay while the button is hidden.
  EXPECT_EQ(form->geometry(), overlay.rect());
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(button()->isVisible());
  EXPECT_EQ(overlay.repro(), "{\"m\":0}");
  // At 560 x 800 the 480 thumbnail limit scales by 480 / 800 = 0.6, giving 336 x 480.
  EXPECT_EQ(decoded(overlay.thumbnail()).size(), QSize(336, 480));

  // A second open while one is showing keeps the same form.
  overlay._openReport();  // open already: nothing new
  EXPECT_EQ(overlay.form(), form);

  QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
  EXPECT_FALSE(overlay.isOpen());
  EXPECT_EQ(overlay.form(), nullptr);
  EXPECT_TRUE(button()->isVisible());
  EXPECT_TRUE(overlay.screenshot()) << "the pictures stay until the next opening";
}

TEST_F(BugReportOverlayTest, ReproIsNoneWithoutAPuzzleOrWhenTheRecordFails) {
  // An empty source, one with no puzzle and one that throws must all leave repro empty while the
  // form still opens.
  const std::pair<const char*, BugReportOverlay::ReproSource> cases[] = {
      {"no source", {}},
      {"no puzzle", [] { return std::optional<QString>(); }},
      {"failing", []() -> std::optional<QString> { throw std::runtime_error("no engine"); }},
  };
  for (const auto& [name, source] : cases) {
    overlay.setReproSource(source);
    overlay._openReport();
    EXPECT_TRUE(overlay.isOpen()) << name;
    EXPECT_FALSE(overlay.repro()) << name;
    // Closing between cases makes the next _openReport build a new form instead of being ignored.
    overlay._closeReport();
  }
}

TEST_F(BugReportOverlayTest, ButtonStaysAboveTheNavigatorsDialogs) {
  auto* navigator = new Navigator();
  navigator->setAnimated(false);
  BugReportOverlay shell(navigator);
  shell.resize(kPortraitSize);
  // A page is pushed before showing, so the dialog below has a page to cover.
  navigator->push(new QWidget());
  shell.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
  showConfirmDialog(navigator, "Start over", "Clear all?", "Cancel", "Start Over", [](bool) {});
  ASSERT_TRUE(navigator->isOverlayOnTop());
  const QPoint centre = shell.bugButton()->geometry().center();
  // At its own centre the button is the topmost child, above the navigator's dialog.
  EXPECT_EQ(shell.childAt(centre), shell.bugButton());
  QTest::mouseClick(shell.bugButton(), Qt::LeftButton);
  ASSERT_TRUE(shell.isOpen());
  // The window's centre (280, 400) belongs to the form, so the form also lies above the dialog.
  EXPECT_TRUE(shell.form()->isAncestorOf(shell.childAt(QPoint(280, 400))));
}

TEST_F(BugReportOverlayTest, ASuccessfulSendClosesTheFormAfterItsMessage) {
  LocalReportServer server;
  // Set before the tap, so the form opened by it sends to the local server.
  overlay.setSendSettings({server.origin(), "support@kivara.example", std::chrono::seconds(5)});
  QTest::mouseClick(button(), Qt::LeftButton);
  ASSERT_TRUE(overlay.isOpen());
  QTest::mouseClick(overlay.form()->sendButton(), Qt::LeftButton);
  ASSERT_EVENTUALLY(server.requests().size() == 1u, 5000);
  // The request arrives first; the overlay closes only after the form's thanks, and the button
  // comes back.
  ASSERT_EVENTUALLY(!overlay.isOpen(), 5000);
  EXPECT_TRUE(button()->isVisible());
}

TEST(BugReportOverlayPictures, ButtonOverAPageAndTheFormAtBothSizes) {
  kivara::test::TemporaryGamesFolder folder;
  AppSettings settings;
  for (const auto& [size, name] : {std::pair{kPortraitSize, "portrait"}, std::pair{kLandscapeSize, "landscape"}}) {
    auto* navigator = new Navigator();
    navigator->setAnimated(false);
    navigator->push(new SettingsScreen(settings));
    BugReportOverlay shell(navigator);
    shell.resize(size);
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell));
    const QImage closed = shell.grab().toImage();
    const QPoint centre = shell.bugButton()->geometry().center();
    // 12 px left of the centre lies inside the circle, which is filled in kBugRed.
    EXPECT_EQ(closed.pixel(centre + QPoint(-12, 0)), AppTheme::kBugRed);
    saveScreenPng(closed, QString("bug_button_%1").arg(name));
    shell._openReport();
    saveScreenPng(shell.grab().toImage(), QString("bug_report_%1").arg(name));
  }
}

// A widget's logical size, the window ratio passed in, and the screenshot and thumbnail sizes
// expected back.
struct CaptureCase {
  QSize logical;
  double windowRatio;
  QSize screenshot;
  QSize thumbnail;
};

TEST(CaptureWidgetPng, SizesFollowTheWindowRatioAndTheThumbnailLimit) {
  // The screenshot is logical size times the ratio, kept within 1 to 3 and taken as 2 when 0; the
  // thumbnail scales by 480 over the longer side, at most 1 and at least 0.1, e.g. 2000 x 1600
  // gives 0.24 and 480 x 384, and 6000 x 30 gives 0.08, raised to 0.1 for 600 x 3.
  const CaptureCase cases[] = {
      {{1000, 800}, 2, {2000, 1600}, {480, 384}},
      {{560, 800}, 1, {560, 800}, {336, 480}},
      {{800, 560}, 1.5, {1200, 840}, {480, 336}},
      {{300, 200}, 1, {300, 200}, {300, 200}},    // never larger than the screenshot
      {{300, 200}, 5, {900, 600}, {480, 320}},    // the ratio is at most 3
      {{300, 200}, 0.5, {300, 200}, {300, 200}},  // and at least 1
      {{300, 200}, 0, {600, 400}, {480, 320}},    // 2 when the window gives none
      {{6000, 30}, 1, {6000, 30}, {600, 3}},      // the thumbnail ratio stops at 0.1
  };
  for (const CaptureCase& c : cases) {
    QWidget widget;
    widget.resize(c.logical);
    widget.setAutoFillBackground(true);
    EXPECT_EQ(decoded(captureWidgetPng(&widget, c.windowRatio)).size(), c.screenshot) << c.logical.width();
    EXPECT_EQ(decoded(captureWidgetPng(&widget, c.windowRatio, 480)).size(), c.thumbnail) << c.logical.width();
  }
  // A null widget and a zero-size widget both give no picture.
  EXPECT_FALSE(captureWidgetPng(nullptr, 1));
  QWidget empty;
  empty.resize(0, 0);
  EXPECT_FALSE(captureWidgetPng(&empty, 1));
}

}  // namespace
