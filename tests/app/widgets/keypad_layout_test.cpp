// The landscape keypad dragged by its handle: past the middle it snaps to
// the other side in 200 ms and saves the side, before the middle it slides
// back; the handle turns to face the board; a setting changed elsewhere
// moves the keypad at once; the board and the block sit where the travel
// says.
#include <QTest>

#include <gtest/gtest.h>

#include "tests/app/widgets/board_fixtures.h"

namespace {

using namespace kivara::test;

struct Landscape {
  Landscape() : game(BoardKind::square), area(game, kLandscapeWindow, &sounds) { area.show(); }

  DraggableKeypadLayout& layout() { return *area.layout; }
  QWidget& handle() { return *area.layout->handle(); }
  double travel() { return layout().width() - (DraggableKeypadLayout::kHandleWidth + layout().keypadWidth()); }

  // A drag of the handle by `dx` pixels in small moves; the handle moves
  // along, so each move is aimed at the handle where it now is.
  void drag(double dx, bool release = true) {
    QPoint at = layout().mapFromGlobal(handle().mapToGlobal(handle().rect().center()));
    QTest::mousePress(&handle(), Qt::LeftButton, {}, handle().mapFrom(&layout(), at));
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      const QPoint next = at + QPoint(static_cast<int>(dx * i / steps) - static_cast<int>(dx * (i - 1) / steps), 0);
      QTest::mouseMove(&handle(), handle().mapFrom(&layout(), next));
      at = next;
    }
    if (release) QTest::mouseRelease(&handle(), Qt::LeftButton, {}, handle().mapFrom(&layout(), at));
  }

  BoardGame game;
  SoundService sounds{nullptr};
  PlayArea area;
};

TEST(DraggableKeypad, StartsOnTheRightWithTheHandleFacingTheBoard) {
  Landscape play;
  DraggableKeypadLayout& layout = play.layout();
  EXPECT_EQ(layout.position(), 1);
  EXPECT_FALSE(layout.keypadOnLeft());
  const int v = layout.height();
  EXPECT_EQ(layout.board()->geometry(), QRect(8, 4, v - 8, v - 8));
  EXPECT_LT(play.handle().x(), layout.keypad()->x());
  EXPECT_EQ(play.handle().x(), static_cast<int>(std::lround(play.travel())));
  EXPECT_EQ(layout.keypad()->geometry().right(), layout.width() - 1);
  EXPECT_EQ(play.handle().cursor().shape(), Qt::OpenHandCursor);
}

TEST(DraggableKeypad, PastTheMiddleItSnapsToTheOtherSideAndSavesIt) {
  Landscape play;
  DraggableKeypadLayout& layout = play.layout();
  play.drag(-0.7 * play.travel(), false);
  EXPECT_TRUE(layout.isDragging());
  EXPECT_NEAR(layout.position(), 0.3, 0.02);
  EXPECT_EQ(play.handle().cursor().shape(), Qt::ClosedHandCursor);
  QTest::mouseRelease(&play.handle(), Qt::LeftButton, {}, play.handle().rect().center());
  EXPECT_TRUE(play.game.settings().leftHandedKeypad()) << "saved as the slide starts";
  EXPECT_FALSE(layout.keypadOnLeft()) << "the handle turns when the slide ends";
  // It slides from where it was let go rather than jumping.
  EXPECT_TRUE(layout.isDragging());
  EXPECT_NEAR(layout.position(), 0.3, 0.02);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !layout.isDragging(); }, 5000));
  EXPECT_EQ(layout.position(), 0);
  EXPECT_TRUE(layout.keypadOnLeft());
  // Keypad, handle, then the board.
  EXPECT_EQ(layout.keypad()->x(), 0);
  EXPECT_EQ(play.handle().x(), static_cast<int>(std::lround(layout.keypadWidth())));
  EXPECT_EQ(layout.board()->x(), DraggableKeypadLayout::kHandleWidth + static_cast<int>(std::lround(layout.keypadWidth())) + 8);
  EXPECT_EQ(play.handle().cursor().shape(), Qt::OpenHandCursor);
}

TEST(DraggableKeypad, BeforeTheMiddleItSlidesBack) {
  Landscape play;
  play.drag(-0.3 * play.travel());
  EXPECT_FALSE(play.game.settings().leftHandedKeypad());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !play.layout().isDragging(); }, 5000));
  EXPECT_EQ(play.layout().position(), 1);
  // Exactly the middle counts as left.
  play.drag(-0.5 * play.travel());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !play.layout().isDragging(); }, 5000));
  EXPECT_TRUE(play.game.settings().leftHandedKeypad());
  EXPECT_EQ(play.layout().position(), 0);
}

TEST(DraggableKeypad, ASettingChangedElsewhereMovesItAtOnce) {
  Landscape play;
  play.game.settings().setLeftHandedKeypad(true);
  EXPECT_EQ(play.layout().position(), 0);
  EXPECT_TRUE(play.layout().keypadOnLeft());
  EXPECT_FALSE(play.layout().isDragging());
  play.game.settings().setLeftHandedKeypad(false);
  EXPECT_EQ(play.layout().position(), 1);
}

TEST(DraggableKeypad, AClickOnTheHandleMovesNothing) {
  Landscape play;
  QTest::mouseClick(&play.handle(), Qt::LeftButton, {}, play.handle().rect().center());
  EXPECT_FALSE(play.layout().isDragging());
  EXPECT_EQ(play.layout().position(), 1);
}

}  // namespace
