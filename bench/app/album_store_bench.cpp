// The album's storage costs: loading an album of 1000 games (fresh games,
// and played games with 500-entry undo histories), saving one game, and
// drawing one thumbnail from the puzzle bytes or decoding its grid image.
#include <QBuffer>
#include <QDateTime>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/models/thumbnail_renderer.h"
#include "app/puzzle/puzzle_ffi.h"
#include "tests/support/test_support.h"

namespace {

using kivara::test::kSquareSolution;

QByteArray boardBytes() {
  PuzzleFFI board;
  const auto groups = kivara::test::square_groups();
  std::vector<int> clues(kSquareSolution.begin(), kSquareSolution.end());
  for (int i = 0; i < 81; i += 2) clues[i] = 0;
  board.buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, clues,
                       std::vector<int>(kSquareSolution.begin(), kSquareSolution.end()),
                       std::vector<int>(groups.begin(), groups.end()), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  board.setUserAnswer(2, kSquareSolution[2], 0, false);
  return board.snapshotBytes();
}

SavedGameRef game(int undoEntries, int index = 0) {
  static const QByteArray bytes = boardBytes();
  std::vector<UndoEntryRef> history;
  for (int i = 0; i < undoEntries; ++i)
    history.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, i % 81, SudokuMarker::pen, true, false}));
  return std::make_shared<const SavedGame>(
      QUuid::createUuid().toString(QUuid::WithoutBraces), QDateTime::currentDateTime().addSecs(-index),
      SudokuDifficulty::moderate, SudokuMapType::square, SudokuAdjType::normal, false, 40, bytes,
      std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0}, 0, 0, 3, 600, true, false, history, std::vector<UndoEntryRef>{},
      std::nullopt);
}

// One album folder per shape, written once per run.
QString album(int games, int undoEntries) {
  static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> albums;
  auto& dir = albums[{games, undoEntries}];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    setGamesFolderForTests(dir->path());
    SavedGameStore writer;
    for (int i = 0; i < games; ++i) (void)writer.save(game(undoEntries, i));
  }
  return dir->path();
}

void BM_LoadAlbum(benchmark::State& state) {
  const int games = int(state.range(0)), undoEntries = int(state.range(1));
  setGamesFolderForTests(album(games, undoEntries));
  for (auto _ : state) {
    SavedGameStore store;
    QFutureWatcher<void> loading;
    QEventLoop loop;
    QObject::connect(&loading, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    loading.setFuture(store.load());
    if (!loading.isFinished()) loop.exec();
    if (static_cast<int>(store.games().size()) != games) state.SkipWithError("not every game loaded");
  }
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_LoadAlbum)->ArgNames({"games", "undo"})->Args({1000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAlbum)->ArgNames({"games", "undo"})->Args({100, 500})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAlbum)->ArgNames({"games", "undo"})->Args({1000, 500})->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveGame(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  SavedGameStore store;
  const SavedGameRef one = game(int(state.range(0)));
  for (auto _ : state)
    if (store.save(one)) state.SkipWithError("save failed");
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_SaveGame)->ArgName("undo")->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_RenderThumbnail(benchmark::State& state) {
  const SavedGameRef one = game(0);
  for (auto _ : state) benchmark::DoNotOptimize(renderThumbnailFromBytes(*one));
}
BENCHMARK(BM_RenderThumbnail)->Name("render thumbnail from bytes")->Unit(benchmark::kMillisecond);

void BM_DecodeGridImage(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  const SavedGameRef one = game(0);
  SavedGameStore store;
  QByteArray png;
  QBuffer buffer(&png);
  renderThumbnailFromBytes(*one).save(&buffer, "PNG");
  (void)store.saveGridImage(one->uuid(), one->thumbSig(), png);
  for (auto _ : state) benchmark::DoNotOptimize(loadSidecarImage(one->uuid(), one->thumbSig()));
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_DecodeGridImage)->Name("decode grid image")->Unit(benchmark::kMillisecond);

}  // namespace
