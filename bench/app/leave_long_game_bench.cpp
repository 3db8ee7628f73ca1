// A game played and left through the screens, as a player does it on the
// real root (KivaraApp, 560 x 800, page animations on): the home, its board
// kind, the level, the game's card, the slideshow's board, a few taps on the
// grid, each autosaved, and the back arrow.
// - "memory after leaving through the screens": the process's resident
//   memory 20 s after the game was left, on the slideshow, against its
//   figure there just before the game was opened the first time (the goal
//   for a game of 5,000 entries: within 15 MB), and "heap_kept_MB" the same
//   for the bytes the allocator holds in use (what the program still
//   references); "home_MB" is the resident memory 2 s after the way back to
//   the home. The game of 40 entries shows what the screens themselves
//   keep. Run it alone: an earlier benchmark's memory moves it.
// - "open": the longest time the UI thread is held, and its CPU time, from
//   the tap on the slideshow's board until the game screen stands in place
//   with the long game's history arrived (the page's slide included).
// - "back": the longest time the UI thread is held, from the back arrow's
//   tap until the slideshow has stood in place for 0.5 s, for the long
//   game; "back_call_ms" is the back arrow's own call (the board's picture,
//   the page's close, the save-back), "ui_cpu_ms" the UI thread's CPU time
//   until the slideshow stands (the slide included). "slideshow open": the
//   longest hold from the tap on a card (each open makes another game the
//   slot's exemplar) until the slideshow has stood 0.5 s.
//   With `unsynced_MiB`, that much of
//   another file's data lies in the page cache, not yet on disk, when the
//   tap comes, as after a large copy or download: whatever syncs the file
//   system waits for it (the goal: 20 ms or less each).
// The album holds the long game, the newest of its slot, three games of 40
// entries there, and the games a first start seeds from the queues.
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <memory>

#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/widgets/game_card.h"
#include "app/widgets/puzzle_grid.h"
#include "bench/app/bench_games.h"
#include "bench/app/event_loop.h"
#include "bench/short_run.h"
#include "bench/app/process_figures.h"
#include "bench/app/root_session.h"

namespace {

using kivara::bench::benchPlayedGame;
using kivara::bench::Heartbeat;
using kivara::bench::residentMegabytes;
using kivara::bench::threadCpuMilliseconds;
using kivara::bench::RootSession;
using kivara::bench::runFor;
using kivara::bench::runUntil;

constexpr SudokuDifficulty kSlot = SudokuDifficulty::moderate;
constexpr int kLongGameEntries = 5000;
constexpr int kShortGames = 3;
constexpr int kShortGameEntries = 40;

// The bytes the allocator holds in use, in MB: what the program still
// references, whatever of the freed memory the allocator keeps.
double heapInUseMegabytes() {
  const struct mallinfo2 heap = mallinfo2();
  return double(heap.uordblks + heap.hblkhd) / 1e6;
}

// Leaves `mebibytes` of a file's data in the page cache, written and never
// synced, in the file system of the games folder.
void leaveUnsynced(const QString& path, int mebibytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("could not write %s", qPrintable(path));
  const QByteArray block(1 << 20, 'u');
  for (int i = 0; i < mebibytes; ++i)
    if (file.write(block) != block.size()) qFatal("could not write %s", qPrintable(path));
}

std::vector<SavedGameRef> albumGames() {
  std::vector<SavedGameRef> games{benchPlayedGame(kSlot, kLongGameEntries)};
  for (int i = 1; i <= kShortGames; ++i) games.push_back(benchPlayedGame(kSlot, kShortGameEntries, 60 * i));
  return games;
}

struct Session : RootSession {
  QTemporaryDir elsewhere;  // beside the games folder, in its file system
  QString longGame, shortGame;
  // The album as written and the games the first start seeds from the
  // queues.
  explicit Session(const std::vector<SavedGameRef>& games = albumGames())
      : RootSession(games),
        elsewhere(folder.path() + "-unsynced"),
        longGame(games.front()->uuid()),
        shortGame(games.back()->uuid()) {
    runUntil([this] { return root->state().savedGames().games().size() > kShortGames + 1; });
    runFor(1000);
  }
  int cardOf(GameListScreen* list, const QString& uuid) {
    const std::vector<GameCard*> cards = list->cards();
    const auto card = std::find_if(cards.begin(), cards.end(), [&](GameCard* c) { return c->game()->uuid() == uuid; });
    return card == cards.end() ? -1 : int(card - cards.begin());
  }

  PuzzleEngine& engine() { return root->state().puzzleEngine(); }
  void waitForWrites() { root->state().savedGames().waitForBackgroundWrites(); }

  HomeScreen* atHome() {
    popTo(root->homeScreen());
    return root->homeScreen();
  }
  GameListScreen* atGameList() {
    if (auto* list = top<GameListScreen>()) return list;
    tap(atHome()->rows()[0]);
    auto* levels = waitFor<DifficultyScreen>();
    tap(levels->rows()[code(kSlot)]);
    auto* list = waitFor<GameListScreen>();
    runUntil([&] { return !list->cards().empty(); });
    return list;
  }
  // The slideshow at the game.
  SlideshowScreen* atSlideshow(const QString& uuid) {
    if (auto* slideshow = top<SlideshowScreen>(); slideshow && !slideshow->isGameOpen() &&
                                                    slideshow->games()[slideshow->currentIndex()]->uuid() == uuid)
      return slideshow;
    GameListScreen* list = atGameList();
    tap(list->cards()[cardOf(list, uuid)]);
    return waitFor<SlideshowScreen>();
  }
  // The game on the game screen, its history arrived, and `moves` taps on
  // the grid's cells, each autosaved.
  GameScreen* play(const QString& uuid, int moves) {
    SlideshowScreen* slideshow = atSlideshow(uuid);
    tap(slideshow->pageWidget(slideshow->currentIndex())->parentWidget());
    GameScreen* game = waitFor<GameScreen>();
    runUntil([&] { return !engine().historyPending(); });
    QWidget* grid = game->grid();
    for (int move = 0; move < moves; ++move) {
      const int cell = (move * 7 + 3) % 81;
      const double side = std::min(grid->width(), grid->height()) / 9.0;
      tapAt(grid, QPoint(int((cell % 9 + 0.5) * side), int((cell / 9 + 0.5) * side)));
      runFor(300);
    }
    runFor(700);
    return game;
  }
};

Session& session() { return kivara::bench::sharedSession<Session>(); }

void BM_MemoryAfterLeavingThroughTheScreens(benchmark::State& state) {
  Session& s = session();
  const QString uuid = state.range(0) == kLongGameEntries ? s.longGame : s.shortGame;
  double before = 0, heapBefore = 0, after = 0, heapAfter = 0, home = 0;
  for (auto _ : state) {
    s.atSlideshow(uuid);
    runFor(2000);
    if (before == 0) {
      before = residentMegabytes();
      heapBefore = heapInUseMegabytes();
    }
    GameScreen* game = s.play(uuid, 3);
    game->captureAndLeave();
    // The short form only sees that the road runs.
    runFor(kivara::bench::shortRun() ? 200 : 20000);
    after = residentMegabytes();
    heapAfter = heapInUseMegabytes();
    s.atHome();
    runFor(2000);
    home = residentMegabytes();
  }
  state.counters["before_MB"] = before;
  state.counters["after_MB"] = after;
  state.counters["kept_MB"] = after - before;
  state.counters["heap_kept_MB"] = heapAfter - heapBefore;
  state.counters["home_MB"] = home;
}
BENCHMARK(BM_MemoryAfterLeavingThroughTheScreens)
    ->Name("memory after leaving through the screens")
    ->ArgName("entries")
    ->Arg(kLongGameEntries)
    ->Arg(kShortGameEntries)
    ->Iterations(kivara::bench::iterations(2))
    ->Unit(benchmark::kSecond);

void BM_Back(benchmark::State& state) {
  Session& s = session();
  const int unsynced = int(state.range(0));
  double longest = 0, call = 0, cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameScreen* game = s.play(s.longGame, 1);
    if (unsynced > 0) leaveUnsynced(s.elsewhere.path() + "/data", unsynced);
    state.ResumeTiming();
    Heartbeat watch;
    QElapsedTimer clock;
    const QPointer<GameScreen> leaving(game);
    QTimer::singleShot(0, game, [&] {
      clock.start();
      if (leaving) leaving->captureAndLeave();
      call += double(clock.nsecsElapsed()) / 1e6;
    });
    const double started = threadCpuMilliseconds();
    runUntil([&] { return s.top<SlideshowScreen>() != nullptr; });
    cpu += threadCpuMilliseconds() - started;
    runFor(500);
    longest = std::max(longest, watch.longestMs());
    state.PauseTiming();
    s.waitForWrites();
    state.ResumeTiming();
  }
  state.counters["longest_hold_ms"] = longest;
  state.counters["back_call_ms"] = call / double(state.iterations());
  state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_Back)
    ->Name("back")
    ->ArgName("unsynced_MiB")
    ->ArgsProduct({kivara::bench::sizes({0, 512})})
    ->Iterations(kivara::bench::iterations(5))
    ->Unit(benchmark::kMillisecond);

void BM_Open(benchmark::State& state) {
  Session& s = session();
  double longest = 0, cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SlideshowScreen* slideshow = s.atSlideshow(s.longGame);
    QWidget* board = slideshow->pageWidget(slideshow->currentIndex())->parentWidget();
    state.ResumeTiming();
    const double started = threadCpuMilliseconds();
    {
      Heartbeat watch;
      QTimer::singleShot(0, slideshow, [&s, board] { s.tap(board); });
      runUntil([&] { return s.top<GameScreen>() != nullptr && !s.engine().historyPending(); });
      cpu += threadCpuMilliseconds() - started;
      longest = std::max(longest, watch.longestMs());
    }
    state.PauseTiming();
    s.popTo(slideshow);
    s.waitForWrites();
    state.ResumeTiming();
  }
  state.counters["longest_hold_ms"] = longest;
  state.counters["ui_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_Open)->Name("open")->Iterations(kivara::bench::iterations(5))->Unit(benchmark::kMillisecond);

void BM_SlideshowOpen(benchmark::State& state) {
  Session& s = session();
  const int unsynced = int(state.range(0));
  double longest = 0;
  int opened = 0;
  for (auto _ : state) {
    state.PauseTiming();
    GameListScreen* list = s.atGameList();
    if (unsynced > 0) leaveUnsynced(s.elsewhere.path() + "/data", unsynced);
    // Another game than the slot's exemplar, which the open makes it.
    const int longCard = s.cardOf(list, s.longGame);
    int index = opened++ % kShortGames;
    if (index >= longCard) ++index;
    GameCard* card = list->cards()[index];
    state.ResumeTiming();
    Heartbeat watch;
    QTimer::singleShot(0, list, [&s, card] { s.tap(card); });
    runUntil([&] { return s.top<SlideshowScreen>() != nullptr; });
    runFor(500);
    longest = std::max(longest, watch.longestMs());
    state.PauseTiming();
    s.popTo(list);
    state.ResumeTiming();
  }
  state.counters["longest_hold_ms"] = longest;
}
BENCHMARK(BM_SlideshowOpen)
    ->Name("slideshow open")
    ->ArgName("unsynced_MiB")
    ->ArgsProduct({kivara::bench::sizes({0, 512})})
    ->Iterations(kivara::bench::iterations(5))
    ->Unit(benchmark::kMillisecond);

}  // namespace
