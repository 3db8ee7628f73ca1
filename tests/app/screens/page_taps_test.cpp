// Taps as the player makes them while pages change, through the real root
// with page animations on: mouse presses and releases handed to the window
// (so whatever lies over the pages, such as a page change's frames, gets
// them first), never sent to a widget directly.
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <functional>

#include <algorithm>
#include <vector>

#include "app/app_routes.h"
#include "app/kivara_app.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/widgets/cached_thumbnail.h"
#include "app/widgets/game_card.h"
#include "app/widgets/puzzle_grid.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"
#include "tests/app/support/screen_pictures.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

constexpr SudokuDifficulty kLevel = SudokuDifficulty::moderate;

// A tap at `at` (the window's coordinates) as the window system delivers it.
void tapWindow(QWidget* window, QPoint at) {
  QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
}

QPoint centreIn(const QWidget* widget, const QWidget* window) { return widget->mapTo(window, widget->rect().center()); }

// The empty cells of the board the engine holds.
std::vector<int> emptyCells(const PuzzleEngine& engine) {
  std::vector<int> cells;
  for (int cell = 0; cell < 81; ++cell)
    if (engine.cell(cell) && engine.cell(cell)->given == 0 && engine.cell(cell)->userAnswer == 0) cells.push_back(cell);
  return cells;
}

// The window root over one album game, its slideshow standing in place.
class GameOpening {
 public:
  explicit GameOpening(QSize size) : running_(false, size) {}

  void SetUp() {
    ASSERT_NO_FATAL_FAILURE(running_.showAndStart());
    running_.navigator().setAnimated(true);
    ASSERT_EQ(running_.state().savedGames().save(makeGame({.difficulty = kLevel})), std::nullopt);
    slideshow_ = running_.root().routes().openSlideshow(SudokuMapType::square, SudokuAdjType::normal, kLevel, 0);
    ASSERT_EVENTUALLY(!running_.navigator().isTransitionRunning(), 5000);
  }
  KivaraApp& window() const { return running_.root(); }
  Navigator& navigator() const { return running_.navigator(); }
  PuzzleEngine& engine() const { return running_.state().puzzleEngine(); }
  SlideshowScreen* slideshow() const { return slideshow_; }
  QWidget* slideBoard() const { return slideshow_->pageWidget(slideshow_->currentIndex())->findChild<QWidget*>(); }

  // Taps the board on the slideshow; the game screen it opened, or null.
  GameScreen* tapTheBoard() {
    tapWindow(&window(), centreIn(slideshow_->pageWidget(slideshow_->currentIndex()), &window()));
    return dynamic_cast<GameScreen*>(navigator().currentPage());
  }
  // Leaves the game screen and waits for the slideshow to stand again.
  void leave(GameScreen* game) {
    game->captureAndLeave();
    ASSERT_EVENTUALLY(!navigator().isTransitionRunning() && navigator().currentPage() == slideshow_ &&
                          !slideshow_->isGameOpen(),
                      10000);
  }

 private:
  RunningRoot running_;
  SlideshowScreen* slideshow_ = nullptr;
};

// From the tap that opens the game, a tap on an empty cell at each moment of
// the table: during the slide (the board in flight) and after it. Each is
// taken on the cell it was aimed at. In the tall window the slideshow lays
// its board where the game screen does, so the cell lies under the same
// point throughout the flight; in the wide one the board flies aside, and
// the taps wait for the end of the slide.
TEST(TapsOnAGameScreenOpening, EveryTapOnTheBoardIsTakenDuringAndAfterTheSlide) {
  struct Case {
    int afterMs;  // after the tap that opened the game
  };
  const std::vector<Case> moments = {{0}, {30}, {80}, {130}, {190}, {250}, {320}, {400}, {480}, {600}, {900}};
  for (const QSize size : {kPortraitSize, kWideSize}) {
    const bool tall = size.height() > size.width();
    SCOPED_TRACE(tall ? "tall window" : "wide window");
    GamesFolder folder;
    GameOpening opening(size);
    ASSERT_NO_FATAL_FAILURE(opening.SetUp());
    int duringTheSlide = 0;
    for (std::size_t i = 0; i < moments.size(); ++i) {
      const Case& moment = moments[i];
      SCOPED_TRACE(testing::Message() << moment.afterMs << " ms after the opening tap");
      const QRect slidePlace(opening.slideBoard()->mapTo(&opening.window(), QPoint()), opening.slideBoard()->size());
      QElapsedTimer sinceOpening;
      sinceOpening.start();
      GameScreen* game = opening.tapTheBoard();
      ASSERT_NE(game, nullptr);
      if (!tall) ASSERT_EVENTUALLY(!opening.navigator().isTransitionRunning(), 5000);
      while (sinceOpening.elapsed() < moment.afterMs) QTest::qWait(1);

      const std::vector<int> empty = emptyCells(opening.engine());
      ASSERT_GT(empty.size(), i);
      const int cell = empty[empty.size() / 2 + (i % 2 ? 1 : -1) * static_cast<int>(i / 2)];
      PuzzleGrid* grid = game->grid();
      const QPoint at = grid->mapTo(&opening.window(), grid->cellRect(cell).center().toPoint());
      if (tall) {
        // The aim holds over the whole flight: the two places of the board
        // differ by far less than half a cell.
        const QRect gamePlace(game->board()->mapTo(&opening.window(), QPoint()), game->board()->size());
        const int slack = static_cast<int>(grid->cellRect(cell).width() / 4);
        ASSERT_LE((slidePlace.topLeft() - gamePlace.topLeft()).manhattanLength(), slack);
        ASSERT_LE(std::abs(slidePlace.width() - gamePlace.width()), slack);
      }
      const bool sliding = opening.navigator().isTransitionRunning();
      duringTheSlide += sliding;
      tapWindow(&opening.window(), at);
      ASSERT_EVENTUALLY(opening.engine().selectedCell() == cell, 2000)
          << (sliding ? "tapped during the slide" : "tapped after the slide");
      EXPECT_FALSE(opening.navigator().isTransitionRunning()) << "a tap on the slide ends it: the board stands";
      ASSERT_NO_FATAL_FAILURE(opening.leave(game));
    }
    if (tall) EXPECT_GT(duringTheSlide, 0) << "some of the taps came while the board flew";
  }
}

}  // namespace

namespace {

// Notes the first frame a page change paints (the change layer is the
// navigator's one child of the plain widget class), and how often a page
// other than the one standing when armed, or a widget on it, painted before
// that frame (its picture is taken by painting it).
class FirstSlideFrame : public QObject {
 public:
  explicit FirstSlideFrame(Navigator& navigator) : navigator_(navigator) { qApp->installEventFilter(this); }
  ~FirstSlideFrame() override { qApp->removeEventFilter(this); }
  void arm(std::function<void()> atFrame) {
    atFrame_ = std::move(atFrame);
    painted_ = false;
    pageBefore_ = navigator_.currentPage();
    newPagePaints_ = 0;
  }
  bool painted() const { return painted_; }
  int newPagePaintsBeforeFrame() const { return newPagePaints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (painted_ || !atFrame_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    if (watched->parent() == &navigator_ && watched->metaObject() == &QWidget::staticMetaObject &&
        navigator_.isTransitionRunning()) {
      painted_ = true;
      atFrame_();
      return false;
    }
    // The navigator's child that holds the widget: a page, the snack bar or
    // the change layer.
    QWidget* page = static_cast<QWidget*>(watched);
    while (page != nullptr && page->parentWidget() != &navigator_) page = page->parentWidget();
    if (page != nullptr && page != pageBefore_ && page->metaObject() != &QWidget::staticMetaObject &&
        qobject_cast<SnackBar*>(page) == nullptr)
      ++newPagePaints_;
    return false;
  }

 private:
  Navigator& navigator_;
  std::function<void()> atFrame_;
  bool painted_ = false;
  QPointer<QWidget> pageBefore_;
  int newPagePaints_ = 0;
};

// Each tap of the album's road sets its page sliding before the parts the
// page makes later: the kind on the home, a level, a card and the board.
// The first frame of each slide comes before the new page is painted for its
// picture, before the pictures of the new page are scaled finely (which waits CachedThumbnail::kFineScaleAfterMs after
// their first paint) and, for the game screen, before its hint card is made.
TEST(TapsOnTheAlbumsRoad, EachTapsPageStartsSlidingBeforeItsLaterParts) {
  for (const QSize size : {kPortraitSize, QSize(1280, 720)}) {
  SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
  GamesFolder folder;
  RunningRoot running(false, size);
  ASSERT_NO_FATAL_FAILURE(running.showAndStart());
  for (int i = 0; i < 6; ++i)
    ASSERT_EQ(running.state().savedGames().save(makeGame({.difficulty = kLevel})), std::nullopt);
  Navigator& navigator = running.navigator();
  navigator.setAnimated(true);
  FirstSlideFrame frame(navigator);
  QWidget* window = &running.root();
  struct Step {
    const char* name;
    std::function<QWidget*()> target;  // what is tapped, on the page standing now
  };
  const std::vector<Step> road = {
      {"a board kind on the home", [&] { return running.home().rows()[0]; }},
      {"a level", [&] { return dynamic_cast<DifficultyScreen*>(navigator.currentPage())->rows()[code(kLevel)]; }},
      {"a card", [&] { return dynamic_cast<GameListScreen*>(navigator.currentPage())->cards()[0]; }},
      {"the board", [&] {
         auto* slideshow = dynamic_cast<SlideshowScreen*>(navigator.currentPage());
         return slideshow->pageWidget(slideshow->currentIndex());
       }},
  };
  for (const Step& step : road) {
    SCOPED_TRACE(step.name);
    QWidget* target = step.target();
    ASSERT_NE(target, nullptr);
    QElapsedTimer sinceTap;
    qint64 frameMs = -1;
    bool hintCardMade = false;
    int finePictures = 0;
    frame.arm([&] {
      frameMs = sinceTap.elapsed();
      if (auto* game = dynamic_cast<GameScreen*>(navigator.currentPage())) hintCardMade = game->hintCard() != nullptr;
      for (const CachedThumbnail* picture : navigator.currentPage()->findChildren<CachedThumbnail*>())
        finePictures += picture->finelyScaled();
    });
    sinceTap.start();
    tapWindow(window, centreIn(target, window));
    ASSERT_EVENTUALLY(frame.painted(), 5000);
    // Order, not time: on a loaded machine the frame may come late, but the
    // page's fine pictures and its hint card still come after it.
    EXPECT_EQ(frame.newPagePaintsBeforeFrame(), 0) << "the slide waited for the new page's picture";
    EXPECT_EQ(finePictures, 0) << "the slide waited for the page's fine pictures";
    if (frameMs < GameScreen::kHintCardAfterMs) EXPECT_FALSE(hintCardMade) << "the slide waited for the hint card";
    ASSERT_EVENTUALLY(!navigator.isTransitionRunning(), 5000);
    QTest::qWait(CachedThumbnail::kFineScaleAfterMs + 150);  // the page as it stands once filled in
    saveScreenPng(window->screen()->grabWindow(window->winId()).toImage(),
                  QStringLiteral("road_%1_%2x%3").arg(QString(step.name).replace(' ', '_')).arg(size.width()).arg(size.height()));
  }
  auto* game = dynamic_cast<GameScreen*>(navigator.currentPage());
  ASSERT_NE(game, nullptr);
  ASSERT_EVENTUALLY(game->hintCard() != nullptr, 5000) << "the hint card follows";
  }
}

}  // namespace
