// How long the window stands still during the player's actions: a 1 ms
// heartbeat timer runs on the UI thread, and each figure is the longest gap
// between two of its beats from the action until its result is on screen,
// plus a short settling time for work that follows it (the figure reported
// as the benchmark's time; "done_ms" is how long the action took in all).
// The actions run the real root (KivaraApp) in a 560 x 800 window, with
// the Qt platform services the program registers and every page opened
// through the root's routes, as a tap would open it:
// - from the start of the root until the home rows show the album's counts
//   and the start-up has seeded the album (a small album, and one of 1,000
//   games of 500 undo entries each);
// - the first "Scan QR" of the session (with GStreamer's plug-in registry
//   made afresh), and pasting a 7 MB game file on the import screen, with
//   its button and into the field;
// - opening a fresh game, a game of 5,000 and one of 2,000 undo entries from
//   the slideshow, and Back from each of the two; a cell tapped and Back at
//   once in the game of 5,000 entries, before its history has arrived;
// - Back from a game in the album of 1,000 games of 500 entries.
// The queue workers' harvests idle, so only the actions use the CPU. One
// iteration each: the first "Scan QR" and the first game of a session can
// only be measured once.
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "app/app_routes.h"
#include "app/kivara_app.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/platform/kivara_host.h"
#include "app/platform/qt_platform_services.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/qr_scan_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/widgets/navigator.h"
#include "tests/app/screens/idle_harvests.h"
#include "bench/app/bench_games.h"
#include "bench/app/event_loop.h"
#include "bench/app/process_figures.h"

namespace {

using kivara::bench::benchPlayedGame;
using kivara::bench::Heartbeat;
using kivara::bench::runFor;
using kivara::bench::runUntil;

using kivara::test::IdleHarvests;

constexpr int kSettleMs = 250;
constexpr int kBigAlbumGames = 1000;
constexpr int kBigAlbumEntries = 500;
constexpr int kPastedEntries = 1000;  // about 7 MB of game file

// Starts `action` from the event loop (as a click would), waits until
// `done` holds and a little longer, and reports the longest gap of the UI
// thread as the iteration's time.
void measure(benchmark::State& state, const std::function<void()>& action, const std::function<bool()>& done) {
  Heartbeat beat;
  runFor(20);
  beat.restart();
  QElapsedTimer clock;
  clock.start();
  QTimer::singleShot(0, action);
  if (!runUntil(done)) {
    state.SkipWithError("the action did not end in time");
    return;
  }
  const double doneMs = clock.nsecsElapsed() / 1e6;
  runFor(kSettleMs);
  state.SetIterationTime(beat.longestMs() / 1000.0);
  state.counters["done_ms"] = doneMs;
}

bool writeGame(const QString& folder, const SavedGame& game, const QByteArray& text) {
  QFile out(folder + "/" + game.uuid() + ".kvrjson");
  return out.open(QIODevice::WriteOnly) && out.write(text) == text.size();
}

// The album of 1,000 games of 500 entries: one file's text, each copy with
// its own uuid (the same length), about 3.5 GB.
bool writeBigAlbum(const QString& folder) {
  const SavedGameRef model = benchPlayedGame(SudokuDifficulty::moderate, kBigAlbumEntries);
  const QByteArray text = model->toFileText({}).text;
  const QByteArray uuid = model->uuid().toUtf8();
  for (int i = 0; i < kBigAlbumGames; ++i) {
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QByteArray file = text;
    file.replace(uuid, other.toUtf8());
    QFile out(folder + "/" + other + ".kvrjson");
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return false;
  }
  return true;
}

// The program's services, registered once for the process as the host does
// (deep links aside: no program hands links here).
void installServices() {
  static const bool installed = [] {
    KivaraHost host;
    for (const QString& name : kPlatformServiceNames)
      if (name != "DeepLinkService") host.registeredServices.append(name);
    installQtPlatformServices(host);
    return true;
  }();
  (void)installed;
}

// The album's games as the home rows count them.
int homeCount(const HomeScreen& home) {
  int games = 0;
  for (const AlbumRow* row : home.rows()) games += row->subtitle().section(' ', 0, 0).toInt();
  return games;
}

// The root on an album folder of its own, in a 560 x 800 window.
struct Session {
  QTemporaryDir folder;
  IdleHarvests harvests;
  std::unique_ptr<KivaraApp> root;

  Session() { setGamesFolderForTests(folder.path()); }
  ~Session() {
    harvests.release();
    root.reset();
    setGamesFolderForTests(QString());
  }
  // Starts the root and waits until the home rows count `games` (or more,
  // with the games the start-up seeds) and the start-up has ended (the album
  // seeded); timed when `state` is given, with the time the counts showed
  // as "counts_ms".
  void start(benchmark::State* state, int games) {
    installServices();
    QElapsedTimer clock;
    std::optional<double> countedMs;
    auto make = [this, &clock] {
      clock.start();
      AppStateSetup setup;
      setup.queues.harvester = harvests.factory();
      root = std::make_unique<KivaraApp>(std::move(setup));
      root->resize(560, 800);
      root->show();
    };
    auto started = [&] {
      if (!root || !root->homeScreen()) return false;
      if (!countedMs && homeCount(*root->homeScreen()) >= games) countedMs = clock.nsecsElapsed() / 1e6;
      return countedMs && root->homeScreen()->isStartUpDone();
    };
    if (state) {
      measure(*state, make, started);
      if (countedMs) state->counters["counts_ms"] = *countedMs;
    } else {
      make();
      runUntil(started);
    }
  }
  Navigator& navigator() { return *root->navigator(); }
  bool settled() { return !navigator().isTransitionRunning(); }
  template <typename Page>
  Page* top() {
    return settled() ? qobject_cast<Page*>(navigator().currentPage()) : nullptr;
  }
  void popToHome() {
    navigator().popUntilFirst();
    runUntil([this] { return settled() && navigator().depth() == 1; });
  }
  // The slideshow of `game`'s slot, untimed; the game is the slot's only
  // or first game, on the first page.
  SlideshowScreen* slideshowOf(const SavedGameRef& game) {
    SlideshowScreen* shown = root->routes().openSlideshow(game->mapType(), game->adjType(), game->difficulty(), 0);
    runUntil([&] { return top<SlideshowScreen>() == shown; });
    return shown;
  }
  SavedGameRef albumGame(const QString& uuid) const {
    for (const SavedGameRef& game : root->state().savedGames().games())
      if (game->uuid() == uuid) return game;
    return nullptr;
  }
  // Opens the slideshow's first game by a tap on its page; timed when
  // `state` is given.
  GameScreen* openFirstGame(SlideshowScreen* slideshow, benchmark::State* state) {
    auto open = [slideshow] { slideshow->_activateGame(0); };
    auto shown = [this] { return top<GameScreen>() != nullptr; };
    if (state) measure(*state, open, shown);
    else {
      open();
      runUntil(shown);
    }
    return top<GameScreen>();
  }
  // Back from the game screen over `slideshow`: the board is captured, the
  // page closes and the game is saved back.
  void back(benchmark::State& state, SlideshowScreen* slideshow) {
    GameScreen* game = top<GameScreen>();
    if (!game) {
      state.SkipWithError("no game open");
      return;
    }
    measure(
        state, [game] { game->onBackRequested(); },
        [this, slideshow] { return top<SlideshowScreen>() == slideshow && !slideshow->isGameOpen(); });
  }
};

// The two albums' roots, made by their start benchmarks or, when those are
// left out, untimed by the first benchmark that needs them. Both go before
// the application does.
std::unique_ptr<Session> gSmall, gBig;
SavedGameRef gGame5000, gGame2000;

void endSessions() {
  gSmall.reset();
  gBig.reset();
}

std::unique_ptr<Session> newSession() {
  endSessions();
  static const bool registered = (qAddPostRoutine(endSessions), true);
  (void)registered;
  return std::make_unique<Session>();
}

// The small album: a game of 5,000 and one of 2,000 entries, in slots of
// their own; the start-up seeds the other slots from the queues.
Session& smallSession(benchmark::State* timed = nullptr) {
  if (gSmall && !timed) return *gSmall;
  gSmall = newSession();
  gGame5000 = benchPlayedGame(SudokuDifficulty::easy, 5000);
  gGame2000 = benchPlayedGame(SudokuDifficulty::moderate, 2000);
  for (const SavedGameRef& game : {gGame5000, gGame2000})
    writeGame(gSmall->folder.path(), *game, game->toFileText({}).text);
  gSmall->start(timed, 2);
  return *gSmall;
}

Session& bigSession(benchmark::State* timed = nullptr) {
  if (gBig && !timed) return *gBig;
  gBig = newSession();
  if (!writeBigAlbum(gBig->folder.path()) && timed) timed->SkipWithError("could not write the album");
  gBig->start(timed, kBigAlbumGames);
  return *gBig;
}

void BM_StartToHomeCounts_SmallAlbum(benchmark::State& state) {
  for (auto _ : state) smallSession(&state);
}
BENCHMARK(BM_StartToHomeCounts_SmallAlbum)->Name("start-up until seeded/2 games")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The first "Scan QR" of the session, with GStreamer's plug-in registry
// made afresh (as on the first start after the system's media plug-ins were
// installed or updated, or with a new home folder), until the scan screen
// shows the camera picture or why there is none.
void BM_FirstScanQr(benchmark::State& state) {
  static QTemporaryDir registry;
  qputenv("GST_REGISTRY", (registry.path() + "/registry.bin").toLocal8Bit());
  Session& session = smallSession();
  ImportScreen* import = session.root->routes().openImport();
  runUntil([&] { return session.top<ImportScreen>() == import; });
  for (auto _ : state)
    measure(
        state, [import] { import->findChild<QPushButton*>("scanQr")->click(); },
        [&session] {
          QrScanScreen* scan = session.top<QrScanScreen>();
          return scan && (scan->unavailableReason() || scan->findChild<QWidget*>("cameraPicture")->isVisible());
        });
  session.popToHome();
}
BENCHMARK(BM_FirstScanQr)->Name("first Scan QR, fresh media registry")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A game file of about 7 MB, pasted with the "Paste from clipboard" button
// (0) or into the field itself (1), until its verdict is on show.
void BM_PasteGameFile(benchmark::State& state) {
  Session& session = smallSession();
  const QString text = QString::fromStdString(benchPlayedGame(SudokuDifficulty::easy, kPastedEntries)->toJson().dump());
  state.counters["MB"] = text.size() / 1e6;
  ImportScreen* import = session.root->routes().openImport();
  runUntil([&] { return session.top<ImportScreen>() == import; });
  QGuiApplication::clipboard()->setText(text);
  const bool intoTheField = state.range(0) != 0;
  for (auto _ : state)
    measure(
        state,
        [import, intoTheField] {
          if (intoTheField) import->findChild<QPlainTextEdit*>("importField")->paste();
          else import->findChild<QPushButton*>("paste")->click();
        },
        [import] { return !import->isReading() && import->result().has_value(); });
  session.popToHome();
}
BENCHMARK(BM_PasteGameFile)->Name("paste 7 MB game file")->ArgName("into_field")->DenseRange(0, 1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A game the start-up seeded from the queues: the first game of the session.
void BM_OpenAnyGame(benchmark::State& state) {
  Session& session = smallSession();
  SavedGameRef seeded;
  for (const SavedGameRef& game : session.root->state().savedGames().games())
    if (game->uuid() != gGame5000->uuid() && game->uuid() != gGame2000->uuid()) seeded = game;
  if (!seeded) {
    state.SkipWithError("no seeded game");
    return;
  }
  SlideshowScreen* slideshow = session.slideshowOf(seeded);
  for (auto _ : state) session.openFirstGame(slideshow, &state);
  session.popToHome();
}
BENCHMARK(BM_OpenAnyGame)->Name("open a fresh game")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenAndBack(benchmark::State& state) {
  Session& session = smallSession();
  const bool back = state.range(1) != 0;
  const SavedGameRef game = session.albumGame((state.range(0) == 5000 ? gGame5000 : gGame2000)->uuid());
  if (!game) {
    state.SkipWithError("not in the album");
    return;
  }
  SlideshowScreen* slideshow = session.slideshowOf(game);
  for (auto _ : state) {
    session.openFirstGame(slideshow, back ? nullptr : &state);
    if (back) session.back(state, slideshow);
  }
  session.popToHome();
}
BENCHMARK(BM_OpenAndBack)->Name("open game")->ArgNames({"entries", "back"})->Args({5000, 0})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndBack)->Name("back from game")->ArgNames({"entries", "back"})->Args({5000, 1})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndBack)->Name("open game")->ArgNames({"entries", "back"})->Args({2000, 0})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndBack)->Name("back from game")->ArgNames({"entries", "back"})->Args({2000, 1})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A cell tapped and Back at once after opening the game of 5,000 entries,
// before its history has arrived ("pending" counts whether it still had
// not when Back was pressed).
void BM_TapAndBackAtOnce(benchmark::State& state) {
  Session& session = smallSession();
  const SavedGameRef game = session.albumGame(gGame5000->uuid());
  if (!game) {
    state.SkipWithError("not in the album");
    return;
  }
  SlideshowScreen* slideshow = session.slideshowOf(game);
  for (auto _ : state) {
    session.openFirstGame(slideshow, nullptr);
    PuzzleEngine& engine = session.root->state().puzzleEngine();
    state.counters["pending"] = engine.historyPending();
    engine.selectCell(engine.selectedCell() == 40 ? 41 : 40);
    session.back(state, slideshow);
  }
  session.popToHome();
}
BENCHMARK(BM_TapAndBackAtOnce)->Name("tap and back at once/entries:5000")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartToHomeCounts_BigAlbum(benchmark::State& state) {
  for (auto _ : state) bigSession(&state);
}
BENCHMARK(BM_StartToHomeCounts_BigAlbum)->Name("start-up until seeded/1000 games of 500 entries")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BackInBigAlbum(benchmark::State& state) {
  Session& session = bigSession();
  SavedGameRef first;
  for (const SavedGameRef& game : session.root->state().savedGames().games())
    if (game->difficulty() == SudokuDifficulty::moderate && game->mapType() == SudokuMapType::square &&
        game->adjType() == SudokuAdjType::normal)
      first = game;
  if (!first) {
    state.SkipWithError("the album did not load");
    return;
  }
  SlideshowScreen* slideshow = session.slideshowOf(first);
  for (auto _ : state) {
    session.openFirstGame(slideshow, nullptr);
    session.back(state, slideshow);
  }
  session.popToHome();
  endSessions();
}
BENCHMARK(BM_BackInBigAlbum)->Name("back from game/1000 games of 500 entries")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
