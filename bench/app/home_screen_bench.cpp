// The home screen's costs: from the root's creation to the home screen's
// first frame on screen (the launch, without the process start and the
// group maps), and one rebuild of its four rows over an album of 1000 games.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "app/kivara_app.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_ffi.h"
#include "app/screens/home_screen.h"
#include "tests/app/screens/idle_harvests.h"
#include "tests/support/test_support.h"

namespace {

using kivara::test::IdleHarvests;
using kivara::test::kSquareSolution;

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

// A square board with every other cell open.
QByteArray boardBytes() {
  PuzzleFFI board;
  const auto groups = kivara::test::square_groups();
  std::vector<int> clues(kSquareSolution.begin(), kSquareSolution.end());
  for (int i = 0; i < 81; i += 2) clues[i] = 0;
  board.buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, clues,
                       std::vector<int>(kSquareSolution.begin(), kSquareSolution.end()),
                       std::vector<int>(groups.begin(), groups.end()), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  return board.snapshotBytes();
}

// A square game of the level `index` picks, made `index` seconds ago.
SavedGameRef game(int index) {
  static const QByteArray bytes = boardBytes();
  const auto level = static_cast<SudokuDifficulty>(index % kDifficultyCount);
  return std::make_shared<const SavedGame>(SavedGameFields{.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                           .created = QDateTime::currentDateTime().addSecs(-index),
                                                           .difficulty = level,
                                                           .distance = 40,
                                                           .puzzleBytes = bytes,
                                                           .colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0},
                                                           .elapsedSeconds = 600,
                                                           .digitAssistant = true});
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
BENCHMARK(BM_LaunchToHomeFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    for (int i = static_cast<int>(album.games().size()); i < 1000; ++i) (void)album.save(game(i));
    QApplication::processEvents();
    for (auto _ : state) Q_EMIT album.changed();
    state.counters["games"] = static_cast<double>(album.games().size());
    harvests.release();
  }
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_HomeRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
