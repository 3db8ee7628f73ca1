// The page stack: results handed back on every way a route closes, the
// overlays and their dismissal, back requests, page changes and the flight
// of a shared element, each with animations on where timing matters.
#include "app/widgets/navigator.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/widgets/snack_bar.h"
#include "tests/app/support/wait_for.h"

namespace {

// A page that says which it is, with a coloured square that can carry a tag.
class TestPage : public QWidget {
 public:
  explicit TestPage(const QString& name, QColor color = Qt::white) {
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    square = new QWidget(this);
    square->setAutoFillBackground(true);
    QPalette s = square->palette();
    s.setColor(QPalette::Window, Qt::darkBlue);
    square->setPalette(s);
  }
  QWidget* square;
};

class RefusingPage : public TestPage, public BackRequestHandler {
 public:
  RefusingPage() : TestPage("refusing") {}
  void onBackRequested() override { ++requests; }
  int requests = 0;
};

struct Results {
  std::vector<QVariant> values;
  RouteResult collect() {
    return [this](const QVariant& v) { values.push_back(v); };
  }
};

class NavigatorTest : public testing::Test {
 protected:
  void SetUp() override {
    navigator.resize(560, 800);
    navigator.setAnimated(false);
    navigator.show();
    navigator.push(new TestPage("home"));
  }
  QString topName() const { return navigator.topRoute() ? navigator.topRoute()->objectName() : QString(); }
  QRgb pixel(QPoint at) { return navigator.grab().toImage().pixel(at); }

  Navigator navigator;
};

TEST_F(NavigatorTest, PushThenPopHandsTheResultBackOnce) {
  Results results;
  navigator.push(new TestPage("second"), results.collect());
  EXPECT_EQ(navigator.depth(), 2);
  EXPECT_EQ(topName(), "second");
  EXPECT_EQ(Navigator::of(navigator.topRoute()), &navigator);

  EXPECT_TRUE(navigator.pop(QByteArray("png")));
  ASSERT_EQ(results.values.size(), 1u);
  EXPECT_EQ(results.values[0].toByteArray(), "png");
  EXPECT_EQ(topName(), "home");
  EXPECT_FALSE(navigator.pop()) << "the home page is never popped";
  EXPECT_EQ(results.values.size(), 1u);
}

TEST_F(NavigatorTest, TypedResultsAndNone) {
  std::vector<std::optional<QByteArray>> got;
  auto typed = routeResult<QByteArray>([&got](std::optional<QByteArray> png) { got.push_back(png); });
  navigator.push(new TestPage("a"), typed);
  navigator.pop(QByteArray("bytes"));
  navigator.push(new TestPage("b"), typed);
  navigator.pop();
  navigator.push(new TestPage("c"), typed);
  navigator.pop(true);  // a value of another type reads as none
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], QByteArray("bytes"));
  EXPECT_EQ(got[1], std::nullopt);
  EXPECT_EQ(got[2], std::nullopt);
}

TEST_F(NavigatorTest, PoppedPageIsDeletedAfterItsCallbackWhileTheOneBelowStays) {
  QPointer<QWidget> home = navigator.topRoute();
  QPointer<QWidget> page = new TestPage("page");
  bool aliveInCallback = false;
  navigator.push(page, [&](const QVariant&) { aliveInCallback = !page.isNull() && !home.isNull(); });
  navigator.pop();
  EXPECT_TRUE(aliveInCallback);
  EXPECT_FALSE(navigator.holds(page));
  ASSERT_EVENTUALLY(page.isNull(), 5000);
  EXPECT_FALSE(home.isNull());
}

TEST_F(NavigatorTest, PopUntilFirstClosesTopFirstWithoutResultsWhileLowerPagesLive) {
  std::vector<QString> order;
  QPointer<QWidget> slideshow = new TestPage("slideshow");
  bool slideshowAliveWhenGameClosed = false;
  navigator.push(new TestPage("list"), [&](const QVariant& v) { order.push_back("list:" + v.toString()); });
  navigator.push(slideshow, [&](const QVariant& v) { order.push_back("slideshow:" + v.toString()); });
  navigator.push(new TestPage("game"), [&](const QVariant& v) {
    order.push_back("game:" + v.toString());
    slideshowAliveWhenGameClosed = !slideshow.isNull();
  });
  navigator.showDialog(new QLabel("dialog"), [&](const QVariant& v) { order.push_back("dialog:" + v.toString()); });

  navigator.popUntilFirst();
  EXPECT_EQ(order, (std::vector<QString>{"dialog:", "game:", "slideshow:", "list:"}));
  EXPECT_TRUE(slideshowAliveWhenGameClosed);
  EXPECT_EQ(navigator.depth(), 1);
  EXPECT_EQ(topName(), "home");
  EXPECT_TRUE(navigator.topRoute()->isVisible());
  navigator.popUntilFirst();  // nothing above home: nothing happens
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(NavigatorTest, PushReplacementClosesTheReplacedRouteWithItsResult) {
  Results importResults, listResults;
  navigator.push(new TestPage("import"), importResults.collect());
  navigator.pushReplacement(new TestPage("list"), listResults.collect(), QString("added"));
  ASSERT_EQ(importResults.values.size(), 1u);
  EXPECT_EQ(importResults.values[0].toString(), "added");
  EXPECT_EQ(navigator.depth(), 2);
  EXPECT_EQ(topName(), "list");
  navigator.pop(7);
  ASSERT_EQ(listResults.values.size(), 1u);
  EXPECT_EQ(listResults.values[0].toInt(), 7);
  EXPECT_EQ(topName(), "home");
}

TEST_F(NavigatorTest, CloseRemovesARouteUnderTheTopAndKeepsTheTop) {
  Results results;
  auto* middle = new TestPage("middle");
  navigator.push(middle, results.collect());
  navigator.push(new TestPage("top"));
  auto* inside = new QWidget(middle);
  EXPECT_TRUE(navigator.close(inside, 3)) << "any widget inside a route names it";
  ASSERT_EQ(results.values.size(), 1u);
  EXPECT_EQ(results.values[0].toInt(), 3);
  EXPECT_EQ(navigator.depth(), 2);
  EXPECT_EQ(topName(), "top");
  EXPECT_FALSE(navigator.close(navigator.currentPage()->parentWidget())) << "the navigator is no route";
  QWidget* home = nullptr;
  navigator.popUntilFirst();
  home = navigator.topRoute();
  EXPECT_FALSE(navigator.close(home));
}

TEST_F(NavigatorTest, OnlyTheTopPageAndItsOverlaysAreShown) {
  auto* lower = new TestPage("lower");
  auto* upper = new TestPage("upper");
  navigator.push(lower);
  navigator.push(upper);
  EXPECT_FALSE(lower->isVisible());
  EXPECT_TRUE(upper->isVisible());
  auto* dialog = new QLabel("question");
  navigator.showDialog(dialog);
  EXPECT_TRUE(upper->isVisible()) << "a dialog leaves the page under it in sight";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(navigator.currentPage(), upper);
  EXPECT_TRUE(navigator.isOverlayOnTop());
  navigator.pop();
  navigator.pop();
  EXPECT_TRUE(lower->isVisible());
}

// The dialogs' ways of closing, each with the result its callback sees.
struct DismissCase {
  const char* name;
  bool dismissible;
  std::function<void(Navigator&, QWidget*)> act;
  bool closed;
};

TEST_F(NavigatorTest, DialogsCloseByBarrierTapAndEscapeOnlyWhenAllowed) {
  auto tapOutside = [](Navigator& n, QWidget*) { QTest::mouseClick(n.topRoute()->parentWidget(), Qt::LeftButton, {}, {5, 5}); };
  auto tapInside = [](Navigator&, QWidget* d) { QTest::mouseClick(d, Qt::LeftButton, {}, {5, 5}); };
  auto escape = [](Navigator& n, QWidget*) { QTest::keyClick(&n, Qt::Key_Escape); };
  auto back = [](Navigator& n, QWidget*) { n.maybePop(); };
  const DismissCase cases[] = {
      {"tap outside", true, tapOutside, true},   {"tap outside, not allowed", false, tapOutside, false},
      {"tap on the dialog", true, tapInside, false}, {"escape", true, escape, true},
      {"escape, not allowed", false, escape, false}, {"back request", true, back, true},
      {"back request, not allowed", false, back, false},
  };
  for (const DismissCase& c : cases) {
    Results results;
    auto* dialog = new QLabel("Start over?");
    dialog->setMinimumSize(300, 200);
    navigator.showDialog(dialog, results.collect(), c.dismissible);
    c.act(navigator, dialog);
    EXPECT_EQ(navigator.isOverlayOnTop(), !c.closed) << c.name;
    if (c.closed) {
      ASSERT_EQ(results.values.size(), 1u) << c.name;
      EXPECT_FALSE(results.values[0].isValid()) << c.name;
    } else {
      EXPECT_TRUE(results.values.empty()) << c.name;
      navigator.close(dialog, true);
      ASSERT_EQ(results.values.size(), 1u) << c.name;
      EXPECT_TRUE(results.values[0].toBool()) << c.name;
    }
  }
}

TEST_F(NavigatorTest, DialogIsCentredOverADimmedPageAndSheetSitsOnTheBottomEdge) {
  const QRgb before = pixel({300, 50});
  auto* dialog = new QLabel("dialog");
  dialog->setFixedSize(300, 160);
  navigator.showDialog(dialog);
  EXPECT_EQ(dialog->geometry(), QRect((560 - 300) / 2, (800 - 160) / 2, 300, 160));
  const QRgb dimmed = pixel({300, 50});
  EXPECT_LT(qRed(dimmed), qRed(before) / 2 + 10) << "the scrim darkens the page";
  navigator.pop();

  auto* sheet = new QLabel("sheet");
  sheet->setFixedHeight(200);
  navigator.showBottomSheet(sheet);
  EXPECT_EQ(sheet->geometry().bottom(), 799);
  EXPECT_EQ(sheet->geometry().height(), 200);
  navigator.pop();
}

TEST_F(NavigatorTest, BackRequestsGoToAPageThatHandlesThemAndPopOthers) {
  auto* refusing = new RefusingPage();
  Results results;
  navigator.push(refusing, results.collect());
  EXPECT_TRUE(navigator.maybePop());
  EXPECT_EQ(refusing->requests, 1);
  EXPECT_EQ(navigator.depth(), 2) << "the page decides how it leaves";
  navigator.push(new TestPage("plain"));
  QTest::mouseClick(&navigator, Qt::BackButton, {}, {5, 5});
  EXPECT_EQ(topName(), "refusing");
  navigator.close(refusing, 1);
  EXPECT_FALSE(navigator.maybePop()) << "nothing above home";
}

TEST_F(NavigatorTest, SnackBarStaysAboveNewPages) {
  navigator.snackBar()->showMessage("saved", 5000);
  navigator.push(new TestPage("next"));
  EXPECT_EQ(SnackBar::of(navigator.topRoute()), navigator.snackBar());
  const QList<QObject*> children = navigator.children();
  EXPECT_EQ(children.indexOf(navigator.snackBar()), children.size() - 1) << "the snack bar is the top child";
}

class AnimatedNavigatorTest : public NavigatorTest {
 protected:
  void SetUp() override {
    NavigatorTest::SetUp();
    navigator.setAnimated(true);
  }
};

TEST_F(AnimatedNavigatorTest, PageChangeRunsOverTheStackAndEndsOnTheNewPage) {
  Results results;
  auto* next = new TestPage("next", Qt::yellow);
  navigator.push(next, results.collect());
  EXPECT_TRUE(navigator.isTransitionRunning());
  EXPECT_EQ(topName(), "next") << "the stack changes at once; only the picture moves";
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  EXPECT_EQ(pixel({280, 700}), QColor(Qt::yellow).rgb());

  navigator.pop(5);
  ASSERT_EQ(results.values.size(), 1u) << "the result does not wait for the animation";
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  EXPECT_EQ(pixel({280, 700}), QColor(Qt::white).rgb());
}

// A page whose inner area makes its content on its first resize, as a grid
// of cards does once it knows its width.
class BuildsOnFirstResize : public QWidget {
 public:
  BuildsOnFirstResize() {
    auto* column = new QVBoxLayout(this);
    area = new Area();
    column->addWidget(area);
  }
  struct Area : QWidget {
    void resizeEvent(QResizeEvent*) override {
      if (made) return;
      made = new QWidget(this);
      made->setGeometry(0, 0, 40, 40);
      made->show();
    }
    QWidget* made = nullptr;
  };
  Area* area;
};

// However a page comes in, what it builds during the change's pictures
// paints afterwards.
TEST_F(AnimatedNavigatorTest, APageLaidOutForTheChangesPicturesPaintsAfterwards) {
  const std::function<void(QWidget*)> ways[] = {
      [&](QWidget* page) { navigator.push(page); },
      [&](QWidget* page) { navigator.pushReplacement(page); },
      [&](QWidget* page) { navigator.showDialog(page); },
  };
  for (const auto& comeIn : ways) {
    auto* page = new BuildsOnFirstResize();
    comeIn(page);
    navigator.finishTransition();
    ASSERT_NE(page->area->made, nullptr);
    EXPECT_TRUE(page->area->made->updatesEnabled()) << navigator.depth();
    EXPECT_TRUE(page->area->updatesEnabled()) << navigator.depth();
  }
}

TEST_F(AnimatedNavigatorTest, MidwayTheNewPageSlidesInFromTheRight) {
  PageTransition slow;
  slow.durationMs = slow.reverseDurationMs = 4000;
  navigator.push(new TestPage("next", Qt::yellow), {}, slow);
  // The right edge shows the new page as soon as the slide has started (on a
  // busy machine the first frames may come late); the left edge still shows
  // the page below for most of the four seconds.
  QImage frame;
  ASSERT_EVENTUALLY((frame = navigator.grab().toImage()).pixel(555, 700) == QColor(Qt::yellow).rgb(), 3000);
  EXPECT_NE(frame.pixel(5, 700), QColor(Qt::yellow).rgb()) << "the left edge still shows the page below";
  navigator.finishTransition();
  EXPECT_EQ(navigator.grab().toImage().pixel(5, 700), QColor(Qt::yellow).rgb());
}

TEST_F(AnimatedNavigatorTest, ANewChangeFinishesTheRunningOne) {
  navigator.push(new TestPage("a"));
  navigator.push(new TestPage("b"));
  navigator.pop();
  navigator.showDialog(new QLabel("d"));
  EXPECT_EQ(navigator.depth(), 3);
  EXPECT_TRUE(navigator.isOverlayOnTop());
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  navigator.popUntilFirst();
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  EXPECT_EQ(topName(), "home");
  EXPECT_TRUE(navigator.topRoute()->isVisible());
}

TEST_F(AnimatedNavigatorTest, CustomTransitionPaintsEveryFrameFromClosedToOpenAndBack) {
  std::vector<double> opening, closing;
  PageTransition flip;
  // Long enough that the look after 60 ms still falls inside the turn on a
  // loaded machine.
  flip.durationMs = flip.reverseDurationMs = 1000;
  flip.paint = [&](const TransitionFrame& f) {
    (f.opening ? opening : closing).push_back(f.t);
    f.painter.fillRect(f.area, Qt::red);
  };
  navigator.push(new TestPage("help"), {}, flip);
  QTest::qWait(60);
  EXPECT_EQ(navigator.grab().toImage().pixel(5, 5), QColor(Qt::red).rgb());
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  navigator.pop();
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  ASSERT_GE(opening.size(), 2u);
  ASSERT_GE(closing.size(), 2u);
  EXPECT_TRUE(std::is_sorted(opening.begin(), opening.end()));
  EXPECT_TRUE(std::is_sorted(closing.rbegin(), closing.rend()));
  EXPECT_LT(opening.front(), 0.5);
  EXPECT_GT(closing.front(), 0.5);
}

// A page with a tagged board of `side` px at (left, top).
TestPage* boardPage(const QString& name, const QString& tag, QRect place) {
  auto* page = new TestPage(name);
  page->square->setGeometry(place);
  Navigator::setHeroTag(page->square, tag);
  return page;
}

TEST_F(AnimatedNavigatorTest, SharedElementFliesBetweenItsPlacesAndLandsVisible) {
  PageTransition slow;
  // Long enough that a loaded machine still grabs the flight midway.
  slow.durationMs = slow.reverseDurationMs = 10000;
  const QRect thumb(40, 100, 100, 100), board(0, 300, 560, 460);
  auto* slideshow = boardPage("slideshow", "slide_grid_1234", thumb);
  navigator.push(slideshow);
  navigator.finishTransition();
  auto* game = boardPage("game", "slide_grid_1234", board);
  navigator.push(game, {}, slow);
  // Midway the only board drawn is the one in flight, between the
  // thumbnail's place and its own: neither page's picture shows its copy.
  const QRgb blue = QColor(Qt::darkBlue).rgb();
  QRect drawn;
  const auto drawnBoard = [&] {
    const QImage midway = navigator.grab().toImage();
    drawn = QRect();
    for (int y = 0; y < midway.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(midway.constScanLine(y));
      for (int x = 0; x < midway.width(); ++x)
        if (line[x] == blue) drawn |= QRect(x, y, 1, 1);
    }
    return drawn;
  };
  ASSERT_EVENTUALLY(drawnBoard().width() > thumb.width() + 20, 5000);
  EXPECT_LT(drawn.width(), board.width());
  EXPECT_GT(drawn.top(), thumb.top());
  EXPECT_LT(drawn.top(), board.top());
  EXPECT_LT(drawn.bottom(), board.bottom() - 20);
  navigator.finishTransition();
  EXPECT_TRUE(game->square->isVisible());
  EXPECT_EQ(game->square->graphicsEffect(), nullptr) << "nothing is left hiding the landed element";
  EXPECT_EQ(navigator.grab().toImage().pixel(board.center()), blue);

  navigator.pop();
  QTest::qWait(100);
  navigator.finishTransition();
  EXPECT_TRUE(slideshow->square->isVisible());
  EXPECT_EQ(slideshow->square->graphicsEffect(), nullptr);
  EXPECT_EQ(navigator.grab().toImage().pixel(thumb.center()), blue);
}

// Notes the presses and releases that reach the widgets it watches, with
// where they landed in the widget's own coordinates.
class TapRecorder : public QObject {
 public:
  struct Tap {
    QObject* widget;
    QEvent::Type type;
    QPointF at;
  };
  void watch(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<Tap> taps;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
      taps.push_back({watched, event->type(), static_cast<QMouseEvent*>(event)->position()});
    return false;
  }
};

// The bounding box of the pixels of one colour in a picture, each channel
// within `tolerance` of it (a page below a slide is dimmed a little).
QRect _areaOf(const QImage& picture, QRgb colour, int tolerance = 0) {
  const auto near = [&](QRgb pixel) {
    return std::abs(qRed(pixel) - qRed(colour)) <= tolerance && std::abs(qGreen(pixel) - qGreen(colour)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(colour)) <= tolerance;
  };
  QRect area;
  for (int y = 0; y < picture.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if (near(line[x])) area |= QRect(x, y, 1, 1);
  }
  return area;
}

// The game page of the tap tests: yellow, its tagged board at `board`.
TestPage* _yellowGamePage(QRect board) {
  auto* game = boardPage("game", "slide_grid_1234", board);
  QPalette yellowPage = game->palette();
  yellowPage.setColor(QPalette::Window, Qt::yellow);
  game->setPalette(yellowPage);
  return game;
}

// A tap at `at` as the window hands it over.
void _tapWindow(Navigator& navigator, QPoint at) {
  QTest::mousePress(navigator.windowHandle(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(navigator.windowHandle(), Qt::LeftButton, {}, at);
}

// The tap on a change reached `expected` (the widget under the spot has each
// event first; a plain widget lets it go on to its page, as any tap), press
// first, each event within `slack` of `expectedAt`, and the change ended;
// with no `expected` nothing had it and the change goes on.
void _expectTapReached(const Navigator& navigator, const TapRecorder& recorder, const QObject* expected,
                       QPointF expectedAt, double slack) {
  if (expected == nullptr) {
    EXPECT_TRUE(recorder.taps.empty());
    EXPECT_TRUE(navigator.isTransitionRunning());
    return;
  }
  EXPECT_FALSE(navigator.isTransitionRunning());
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const auto tap = std::find_if(recorder.taps.begin(), recorder.taps.end(),
                                  [&](const TapRecorder::Tap& t) { return t.type == type; });
    ASSERT_NE(tap, recorder.taps.end()) << (type == QEvent::MouseButtonPress ? "no press" : "no release");
    EXPECT_EQ(tap->widget, expected);
    EXPECT_NEAR(tap->at.x(), expectedAt.x(), slack);
    EXPECT_NEAR(tap->at.y(), expectedAt.y(), slack);
  }
  EXPECT_EQ(recorder.taps.front().type, QEvent::MouseButtonPress);
}

// A tap on a page change, as the window hands it over, goes where the frame
// showed it: on the element in flight to the same spot of it in its place,
// on the incoming page to its spot on that page, and the change ends at
// once; a tap on the page going away is dropped and the change goes on.
TEST_F(AnimatedNavigatorTest, ATapOnAPageChangeReachesWhatTheFrameShowedUnderIt) {
  enum class On { flight, incomingPage, leavingPage };
  struct Case {
    const char* name;
    On on;
  };
  const Case cases[] = {{"on the element in flight", On::flight},
                        {"on the incoming page", On::incomingPage},
                        {"on the page going away", On::leavingPage}};
  const QRect thumb(40, 100, 100, 100), board(100, 300, 400, 400);
  const QRgb blue = QColor(Qt::darkBlue).rgb(), yellow = QColor(Qt::yellow).rgb();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* slideshow = boardPage("slideshow", "slide_grid_1234", thumb);
    navigator.push(slideshow);
    navigator.finishTransition();
    auto* game = _yellowGamePage(board);
    TapRecorder recorder;
    for (QWidget* widget : {static_cast<QWidget*>(slideshow), slideshow->square, static_cast<QWidget*>(game), game->square})
      recorder.watch(widget);
    PageTransition slow;  // slow enough that the frame stays where it was grabbed until the tap
    slow.durationMs = 20000;
    navigator.push(game, {}, slow);
    QRect flying, incoming;
    ASSERT_EVENTUALLY((flying = _areaOf(navigator.grab().toImage(), blue)).width() > thumb.width() + 4 &&
                          (incoming = _areaOf(navigator.grab().toImage(), yellow)).width() > 40,
                      5000);
    ASSERT_LT(incoming.left(), navigator.width() - 40) << "the incoming page shows";

    QPoint at;
    QObject* expected = nullptr;
    QPointF expectedAt;
    if (c.on == On::flight) {
      at = flying.topLeft() + QPoint(flying.width() / 4, flying.height() * 3 / 4);
      expected = game->square;
      expectedAt = QPointF(board.width() / 4.0, board.height() * 3 / 4.0);
    } else if (c.on == On::incomingPage) {
      at = QPoint(std::max(incoming.left(), flying.right()) + 20, 40);
      expected = game;
      expectedAt = QPointF(at.x() - incoming.left(), 40);
    } else {
      ASSERT_GT(std::min(incoming.left(), flying.left()), 30);
      at = QPoint(10, 40);
    }
    _tapWindow(navigator, at);
    _expectTapReached(navigator, recorder, expected, expectedAt,
                      c.on == On::flight ? board.width() / double(flying.width()) * 2 + 2 : 2);
    navigator.finishTransition();
    navigator.pop();
    navigator.finishTransition();
    navigator.pop();
    navigator.finishTransition();
    QTest::qWait(0);
  }
}

// A plain widget of one colour at `place` on `page`.
QWidget* _colouredBox(QWidget* page, QRect place, QColor colour) {
  auto* box = new QWidget(page);
  box->setAutoFillBackground(true);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, colour);
  box->setPalette(palette);
  box->setGeometry(place);
  return box;
}

// A tap while a page slides away (Back) goes where the frame showed it: on
// the page below, which drifts back into place under the slide, to the spot
// of it that the frame showed, not to what lies under the finger once it is
// in place; on the element flying home, to the same spot of it in its place
// below; and the change ends at once. A tap on the page going away is
// dropped and the change goes on.
TEST_F(AnimatedNavigatorTest, ATapOnABackSlideReachesWhatTheFrameShowedUnderIt) {
  enum class On { pageBelow, flight, leavingPage };
  const struct {
    const char* name;
    On on;
  } cases[] = {{"on the page below", On::pageBelow}, {"on the element in flight", On::flight},
               {"on the page going away", On::leavingPage}};
  const QRect thumb(40, 600, 100, 100), board(100, 300, 400, 400);
  const QRgb blue = QColor(Qt::darkBlue).rgb(), yellow = QColor(Qt::yellow).rgb(), green = QColor(Qt::darkGreen).rgb();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* slideshow = boardPage("slideshow", "slide_grid_1234", thumb);
    // Side by side: the frame shows the drifting page with `shown` where, in
    // place, `under` lies.
    QWidget* under = _colouredBox(slideshow, QRect(20, 100, 175, 100), Qt::red);
    QWidget* shown = _colouredBox(slideshow, QRect(200, 100, 100, 100), Qt::darkGreen);
    PageTransition slow;  // slow enough that the frame hardly moves between its picture and the tap
    slow.reverseDurationMs = 6000;
    navigator.push(slideshow);
    navigator.finishTransition();
    auto* game = _yellowGamePage(board);
    navigator.push(game, {}, slow);
    navigator.finishTransition();
    TapRecorder recorder;
    for (QWidget* widget : {static_cast<QWidget*>(slideshow), slideshow->square, under, shown, static_cast<QWidget*>(game), game->square})
      recorder.watch(widget);

    ASSERT_TRUE(navigator.pop());
    QRect leaving, frameShown, flying;
    ASSERT_EVENTUALLY((leaving = _areaOf(navigator.grab().toImage(), yellow)).left() > 300, 10000);
    const QImage frame = navigator.grab().toImage();
    frameShown = _areaOf(frame, green, 24);
    flying = _areaOf(frame, blue);
    ASSERT_TRUE(navigator.isTransitionRunning());
    ASSERT_TRUE(under->geometry().contains(frameShown.center())) << "the page below has not drifted home yet";

    QPoint at;
    QObject* expected = nullptr;
    QPointF expectedAt;
    if (c.on == On::pageBelow) {
      at = frameShown.center();
      expected = shown;
      expectedAt = QPointF(at - frameShown.topLeft());
    } else if (c.on == On::flight) {
      at = flying.topLeft() + QPoint(flying.width() / 4, flying.height() * 3 / 4);
      expected = slideshow->square;
      expectedAt = QPointF(thumb.width() / 4.0, thumb.height() * 3 / 4.0);
    } else {
      at = QPoint(leaving.left() + 40, 40);
    }
    _tapWindow(navigator, at);
    // The frame moves a little between its picture and the tap.
    _expectTapReached(navigator, recorder, expected, expectedAt,
                      c.on == On::flight ? thumb.width() / double(std::max(1, flying.width())) * 4 + 2 : 6);
    navigator.finishTransition();
    navigator.pop();
    navigator.finishTransition();
    QTest::qWait(0);
  }
}

// A result made while the page slides away (the game screen's PNG): the
// slide starts before it is made, the callback gets it once it is there,
// and ending the change early waits for it; without an animation it is
// waited for at once.
TEST_F(AnimatedNavigatorTest, ALateResultComesWhileThePageSlidesAway) {
  for (const char* way : {"made during the slide", "the change ended early", "no animation"}) {
    SCOPED_TRACE(way);
    const bool early = std::string(way) == "the change ended early";
    const bool still = std::string(way) == "no animation";
    Results results;
    auto* page = new TestPage("leaving");
    navigator.push(page, results.collect());
    navigator.finishTransition();
    navigator.setAnimated(!still);
    std::atomic<bool> release = still;
    bool asked = false;
    ASSERT_TRUE(navigator.closeWithLateResult(page, [&] {
      asked = true;
      return QtConcurrent::run([&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // still being made when the change ends
        return QVariant(QByteArray("png"));
      });
    }));
    if (still) {
      EXPECT_TRUE(asked);
    } else {
      EXPECT_TRUE(navigator.isTransitionRunning());
      EXPECT_FALSE(asked) << "the result is made once the slide is under way";
      ASSERT_EVENTUALLY(asked, 2000);
      EXPECT_TRUE(results.values.empty());
      release = true;
      if (early) navigator.finishTransition();
      else ASSERT_EVENTUALLY(!results.values.empty(), 2000);
      EXPECT_TRUE(navigator.isTransitionRunning() == !early);
    }
    ASSERT_EQ(results.values.size(), 1u);
    EXPECT_EQ(results.values[0].toByteArray(), QByteArray("png"));
    navigator.setAnimated(true);
    navigator.finishTransition();
  }
}

TEST_F(AnimatedNavigatorTest, DialogFadesInAndOut) {
  Results results;
  auto* dialog = new QLabel("dialog");
  dialog->setFixedSize(300, 160);
  navigator.showDialog(dialog, results.collect());
  EXPECT_TRUE(navigator.isTransitionRunning());
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  navigator.pop(true);
  ASSERT_EQ(results.values.size(), 1u);
  ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
  EXPECT_EQ(pixel({300, 50}), QColor(Qt::white).rgb()) << "the scrim is gone";
}

}  // namespace
