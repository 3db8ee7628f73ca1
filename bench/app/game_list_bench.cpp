// The game list with a slot of 500 games: from building the screen to its
// first frame, and one frame of scrolling (a step of 120 px down the grid,
// cards handed to the rows coming into view, then the frame drawn). The
// pictures come from a cache that answers at once, so the figures are the
// list's own cost.
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include "app/app_state.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/screens/game_list_screen.h"

#include <QScrollBar>

namespace {

constexpr int kGames = 500;

struct World {
  World() {
    setGamesFolderForTests(dir.path());
    const QByteArray bytes(5184, '\0');
    for (int i = 0; i < kGames; ++i) {
      auto game = std::make_shared<const SavedGame>(
          SavedGameFields{.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces),
                          .created = QDateTime::currentDateTime(),
                          .difficulty = SudokuDifficulty::easy,
                          .userHasWon = i % 7 == 0,
                          .distance = 40 - i % 40,
                          .puzzleBytes = bytes,
                          .colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0}});
      (void)state.savedGames().save(game);
    }
    // Every object the list reads is made before any timing starts.
    state.thumbnails();
    state.puzzleEngine();
    state.queues();
    state.settings();
  }
  static AppStateSetup setup(const QString& folder) {
    AppStateSetup setup;
    setup.queues.assetPath = folder + "/none.z";
    setup.thumbnailRenderer = [](const SavedGame&) {
      QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
      image.fill(QColor(0xBE, 0xD4, 0xEC));
      return QtFuture::makeReadyFuture(image);
    };
    return setup;
  }
  QTemporaryDir dir;
  AppState state{setup(dir.path())};
};

World& world() {
  static World w;
  return w;
}

void BM_GameListFirstFrame(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    GameListScreen screen(w.state, SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy);
    screen.resize(560, 800);
    const QPixmap frame = screen.grab();
    benchmark::DoNotOptimize(frame.cacheKey());
  }
}
BENCHMARK(BM_GameListFirstFrame)->Unit(benchmark::kMillisecond);

void BM_GameListScrollFrame(benchmark::State& state) {
  World& w = world();
  GameListScreen screen(w.state, SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy);
  screen.resize(560, 800);
  screen.grab();
  QScrollBar* bar = screen.scrollBar();
  QPixmap frame(screen.size());
  for (auto _ : state) {
    bar->setValue(bar->value() + 120 > bar->maximum() ? 0 : bar->value() + 120);
    screen.render(&frame);
    benchmark::DoNotOptimize(frame.cacheKey());
  }
}
BENCHMARK(BM_GameListScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
