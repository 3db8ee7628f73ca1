// How soon a tap sets the next page moving: from the press of a real mouse
// tap on the window (through the window system's queue, as a player's tap
// comes) until the first frame of the page's slide is painted, for the four
// taps that open a page of the album's road:
// - a board kind on the home (the difficulty screen slides in);
// - a level on the difficulty screen (the game list);
// - a card of the game list (the slideshow);
// - the board on the slideshow (the game screen, its board in flight);
// and the one that closes it: Back on the game screen, a move after it
// opened (the slideshow slides back in, the board flying home), in portrait
// (560 x 800) and in landscape (1280 x 720).
// Each is a repetition of its own, the page closed again untimed between
// two; the figure to read is the median (the goal: 50 ms or less each, on
// one core shared with a busy loop:
//   taskset -c 3 sh -c 'while :; do :; done' & taskset -c 3 bench_app_tap_to_slide ...).
// "home to board, new game at the hardest level" is the whole road from the
// home to a new game of the hardest level on a square board: the kind, the
// level, "New game", the new card and its board, each tap sent as soon as
// its page is in place (the new card once it is in view), until the game
// screen stands in place; "taps" counts them.
// The real root (KivaraApp) runs in a 560 x 800 window with page animations
// on; the queue workers' harvests idle, so only the taps use the CPU. The
// album holds twelve games in the slot whose cards and slideshow are timed.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "app/app_routes.h"
#include "app/kivara_app.h"
#include "app/models/saved_game_store.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/widgets/game_card.h"
#include "app/widgets/navigator.h"
#include "bench/app/bench_games.h"
#include "bench/app/event_loop.h"
#include "bench/app/root_session.h"
#include "bench/short_run.h"

namespace {

using kivara::bench::benchPlayedGame;
using kivara::bench::runFor;
using kivara::bench::runUntil;
using kivara::bench::RootSession;

constexpr int kRepetitions = 15;
constexpr int kSlotGames = 12;
constexpr SudokuDifficulty kSlot = SudokuDifficulty::moderate;
constexpr SudokuDifficulty kHardest = SudokuDifficulty::beyondHell;

// Notes when the navigator's change layer paints while a page change runs:
// the layer is the navigator's one child of the plain widget class (the
// pages and the snack bar have classes of their own).
class SlideFrames : public QObject {
 public:
  explicit SlideFrames(Navigator& navigator) : navigator_(navigator) { qApp->installEventFilter(this); }
  ~SlideFrames() override { qApp->removeEventFilter(this); }
  void arm() {
    armed_ = true;
    firstFrameNs_.reset();
    secondFrameNs_.reset();
  }
  std::optional<qint64> firstFrameNs() const { return firstFrameNs_; }
  std::optional<qint64> secondFrameNs() const { return secondFrameNs_; }
  QElapsedTimer clock;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (armed_ && event->type() == QEvent::Paint && watched->parent() == &navigator_ &&
        watched->metaObject() == &QWidget::staticMetaObject && navigator_.isTransitionRunning()) {
      (firstFrameNs_ ? secondFrameNs_ : firstFrameNs_) = clock.nsecsElapsed();
      armed_ = !secondFrameNs_;
    }
    return false;
  }

 private:
  Navigator& navigator_;
  bool armed_ = false;
  std::optional<qint64> firstFrameNs_;
  std::optional<qint64> secondFrameNs_;
};

std::vector<SavedGameRef> slotGames() {
  std::vector<SavedGameRef> games;
  for (int i = 0; i < kSlotGames; ++i) games.push_back(benchPlayedGame(kSlot, 40, i));
  return games;
}

// The root on an album folder of its own, in a 560 x 800 window.
struct Session : RootSession {
  std::unique_ptr<SlideFrames> frames;

  Session() : RootSession(slotGames()) {
    frames = std::make_unique<SlideFrames>(navigator());
    frames->clock.start();
    runFor(200);
  }
  ~Session() { frames.reset(); }
  void resizeTo(QSize size) {
    if (root->size() == size) return;
    root->resize(size);
    runFor(100);
  }

  // Taps `widget` from the event loop and waits for the slide's first frame;
  // the milliseconds from the press, or none when no slide began. The
  // second frame, the first one drawn a step of the animation later, is
  // noted in `secondMs`.
  std::optional<double> timeTap(QWidget* widget, double* secondMs = nullptr) {
    auto pressNs = std::make_shared<std::optional<qint64>>();
    const QPointer<QWidget> target(widget);
    QTimer::singleShot(0, qApp, [this, pressNs, target] {
      if (!target) return;
      frames->arm();
      *pressNs = frames->clock.nsecsElapsed();
      tap(target);
    });
    if (!runUntil([&] { return pressNs->has_value() && frames->firstFrameNs().has_value(); }, 10000))
      return std::nullopt;
    if (secondMs && runUntil([&] { return frames->secondFrameNs().has_value(); }, 2000))
      *secondMs = (*frames->secondFrameNs() - **pressNs) / 1e6;
    return (*frames->firstFrameNs() - **pressNs) / 1e6;
  }
};

Session& session() { return kivara::bench::sharedSession<Session>(); }

// Times the tap on `widget`: the first frame as the iteration's time, the
// second as "second_ms".
void timeTap(benchmark::State& state, QWidget* widget) {
  double secondMs = 0;
  const std::optional<double> ms = session().timeTap(widget, &secondMs);
  if (!ms) {
    state.SkipWithError("no slide began");
    return;
  }
  state.SetIterationTime(*ms / 1000.0);
  state.counters["second_ms"] = secondMs;
}

AlbumRow* levelRow(DifficultyScreen* levels, SudokuDifficulty level) { return levels->rows()[code(level)]; }

// Where each timed tap starts: the home, the square levels, the slot's game
// list, and its slideshow at the first game.
HomeScreen* atHome() {
  Session& s = session();
  s.popTo(s.root->homeScreen());
  return s.root->homeScreen();
}

DifficultyScreen* atLevels() {
  Session& s = session();
  if (auto* levels = s.top<DifficultyScreen>()) return levels;
  s.tap(atHome()->rows()[0]);
  return s.waitFor<DifficultyScreen>();
}

GameListScreen* atGameList() {
  Session& s = session();
  if (auto* list = s.top<GameListScreen>()) return list;
  s.tap(levelRow(atLevels(), kSlot));
  auto* list = s.waitFor<GameListScreen>();
  runUntil([&] { return !list->cards().empty(); });
  return list;
}

SlideshowScreen* atSlideshow() {
  Session& s = session();
  if (auto* slideshow = s.top<SlideshowScreen>(); slideshow && !slideshow->isGameOpen()) return slideshow;
  s.tap(atGameList()->cards()[0]);
  return s.waitFor<SlideshowScreen>();
}

void BM_TapKind(benchmark::State& state) {
  for (auto _ : state) {
    HomeScreen* home = atHome();
    timeTap(state, home->rows()[0]);
    session().waitFor<DifficultyScreen>();
  }
}
BENCHMARK(BM_TapKind)->Name("tap to slide/home: board kind")->UseManualTime()->Iterations(1)->Repetitions(kivara::bench::repetitions(kRepetitions))->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_TapLevel(benchmark::State& state) {
  for (auto _ : state) {
    DifficultyScreen* levels = atLevels();
    timeTap(state, levelRow(levels, kSlot));
    session().waitFor<GameListScreen>();
    session().popTo(levels);
  }
}
BENCHMARK(BM_TapLevel)->Name("tap to slide/levels: level")->UseManualTime()->Iterations(1)->Repetitions(kivara::bench::repetitions(kRepetitions))->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_TapCard(benchmark::State& state) {
  for (auto _ : state) {
    GameListScreen* list = atGameList();
    timeTap(state, list->cards()[0]);
    session().waitFor<SlideshowScreen>();
    session().popTo(list);
  }
}
BENCHMARK(BM_TapCard)->Name("tap to slide/game list: card")->UseManualTime()->Iterations(1)->Repetitions(kivara::bench::repetitions(kRepetitions))->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_TapBoard(benchmark::State& state) {
  for (auto _ : state) {
    SlideshowScreen* slideshow = atSlideshow();
    QWidget* view = slideshow->pageWidget(0)->parentWidget();
    timeTap(state, view);
    session().waitFor<GameScreen>();
    session().popTo(slideshow);
    runUntil([&] { return !slideshow->isGameOpen(); });
  }
}
BENCHMARK(BM_TapBoard)->Name("tap to slide/slideshow: board")->UseManualTime()->Iterations(1)->Repetitions(kivara::bench::repetitions(kRepetitions))->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// Back from a game screen opened on the slideshow's first game, in which a
// digit was placed since it opened, the hint card made meanwhile.
void BM_TapBack(benchmark::State& state) {
  Session& s = session();
  s.resizeTo(state.range(0) == 1 ? QSize(1280, 720) : QSize(560, 800));
  for (auto _ : state) {
    SlideshowScreen* slideshow = atSlideshow();
    s.tap(slideshow->pageWidget(0)->parentWidget());
    GameScreen* game = s.waitFor<GameScreen>();
    runFor(GameScreen::kHintCardAfterMs + 100);
    PuzzleEngine& engine = s.root->state().puzzleEngine();
    for (int cell = 0; cell < 81; ++cell)
      if (const auto data = engine.cell(cell); data && data->given == 0 && data->userAnswer == 0) {
        engine.selectCell(cell);
        engine.setUserAnswer(cell, data->solution);
        break;
      }
    runFor(100);
    timeTap(state, game->actionButton(QStringLiteral("Back")));
    s.waitFor<SlideshowScreen>();
    runUntil([&] { return !slideshow->isGameOpen(); });
    runFor(50);
  }
  s.resizeTo(QSize(560, 800));
}
BENCHMARK(BM_TapBack)->Name("tap to slide/game screen: Back")->ArgName("landscape")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Repetitions(kivara::bench::repetitions(kRepetitions))->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The road to a new game of the hardest level, from the home.
void BM_HomeToNewHardestGame(benchmark::State& state) {
  Session& s = session();
  for (auto _ : state) {
    HomeScreen* home = atHome();
    int taps = 0;
    QElapsedTimer clock;
    clock.start();
    s.tap(home->rows()[0]);
    ++taps;
    DifficultyScreen* levels = s.waitFor<DifficultyScreen>();
    s.tap(levelRow(levels, kHardest));
    ++taps;
    GameListScreen* list = s.waitFor<GameListScreen>();
    const std::size_t before = list->games().size();
    s.tap(list->newGameButton());
    ++taps;
    GameCard* fresh = nullptr;
    const bool added = runUntil([&] {
      if (list->games().size() <= before) return false;
      const QString uuid = s.root->state().savedGames().exemplarFor(SudokuMapType::square, SudokuAdjType::normal, kHardest)->uuid();
      for (GameCard* card : list->cards())
        if (card->game()->uuid() == uuid && list->rect().contains(card->mapTo(list, card->rect().bottomRight())))
          fresh = card;
      return fresh != nullptr;
    });
    if (!added) {
      state.SkipWithError("no new game came");
      return;
    }
    s.tap(fresh);
    ++taps;
    SlideshowScreen* slideshow = s.waitFor<SlideshowScreen>();
    s.tap(slideshow->pageWidget(slideshow->currentIndex())->parentWidget());
    ++taps;
    s.waitFor<GameScreen>();
    state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    state.counters["taps"] = taps;
    s.popTo(home);
  }
}
BENCHMARK(BM_HomeToNewHardestGame)->Name("home to board, new game at the hardest level")->UseManualTime()->Iterations(1)->Repetitions(kivara::bench::repetitions(5))->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
