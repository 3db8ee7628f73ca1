// The home screen's costs: from the root's creation to the home screen's
// first frame on screen (the launch, without the process start and the
// group maps), and one rebuild of its four rows over an album of 1000 games.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "app/kivara_app.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/screens/home_screen.h"
#include "bench/short_run.h"
#include "tests/app/screens/idle_harvests.h"
#include "bench/app/bench_games.h"

namespace {

using kivara::bench::benchPlayedGame;

using kivara::test::IdleHarvests;

// Runs the event loop until `done` holds, for at most `ms`; whether it held.
bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

AppStateSetup idleSetup(IdleHarvests& harvests) {
  AppStateSetup setup;
  setup.queues.harvester = harvests.factory();
  return setup;
}

// Root creation to the home screen's first frame, on an empty games folder
// with the stock queues; the start-up that follows is left to end outside
// the figure.
void BM_LaunchToHomeFirstFrame(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  for (auto _ : state) {
    IdleHarvests harvests;
    auto root = std::make_unique<KivaraApp>(idleSetup(harvests));
    root->resize(560, 800);
    root->show();
    HomeScreen* home = root->homeScreen();
    if (!waitFor([home] { return home->hasDrawnFirstFrame(); }, 10000)) state.SkipWithError("no frame");
    state.PauseTiming();
    if (!waitFor([home] { return home->isStartUpDone(); }, 20000)) state.SkipWithError("no start-up");
    harvests.release();
    root.reset();
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    state.ResumeTiming();
  }
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_LaunchToHomeFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(kivara::bench::iterations(5));

// One rebuild of the home screen's rows after the album notifies, with 1000
// games in the album.
void BM_HomeRebuild(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  {
    IdleHarvests harvests;
    KivaraApp root(idleSetup(harvests));
    root.resize(560, 800);
    root.show();
    HomeScreen* home = root.homeScreen();
    if (!waitFor([home] { return home->isStartUpDone(); }, 20000)) state.SkipWithError("no start-up");
    SavedGameStore& album = root.state().savedGames();
    for (int i = static_cast<int>(album.games().size()); i < 1000; ++i) (void)album.save(benchPlayedGame(static_cast<SudokuDifficulty>(i % kDifficultyCount), 0, i));
    QApplication::processEvents();
    for (auto _ : state) Q_EMIT album.changed();
    state.counters["games"] = static_cast<double>(album.games().size());
    harvests.release();
  }
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_HomeRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
