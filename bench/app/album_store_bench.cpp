// The album's storage costs: loading an album of 1000 games (fresh games,
// and played games with 100- and 500-entry undo histories) with the time and
// the peak resident memory of the load; a start of 200 long games (1.1 MB
// each) with and without a play journal beside each, its peak resident
// memory and when the counts show; opening one game with a 2000-entry
// history; saving one game, also the time save() holds the UI thread while
// another program has 512 MiB written and not yet on disk; and drawing one
// thumbnail from the puzzle bytes or decoding its grid image.
//
// The albums are written once per run into temporary folders (500-entry
// games make about 3.5 GB of files) and read from the page cache.
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/models/game_file_text.h"
#include "app/models/games_folder.h"
#include "app/models/play_journal.h"
#include "app/models/saved_game_store.h"
#include "app/models/sidecar_files.h"
#include "app/models/thumbnail_cache.h"
#include "app/models/thumbnail_renderer.h"
#include "app/puzzle/puzzle_engine.h"
#include "bench/app/bench_games.h"
#include "bench/app/bench_memory.h"
#include "bench/short_run.h"

namespace {

using kivara::bench::benchPlayedGame;
using kivara::bench::resetPeakMemory;
using kivara::bench::statusMegabytes;


// One album folder per shape, written once per run: the file of one game,
// with the uuid and the creation time of each game put in place (both keep
// their length), so that writing 3.5 GB costs no more than the disk.
QString album(int games, int undoEntries) {
  static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> albums;
  auto& dir = albums[{games, undoEntries}];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    const SavedGameRef model = benchPlayedGame(SudokuDifficulty::moderate, undoEntries);
    const QByteArray text = model->toFileText({}).text;
    const QByteArray uuid = model->uuid().toUtf8();
    const QByteArray created = QByteArray::fromStdString(localTimeToJson(model->created()));
    for (int i = 0; i < games; ++i) {
      const SavedGameRef one = benchPlayedGame(SudokuDifficulty::moderate, 0, i);
      QByteArray file = text;
      file.replace(uuid, one->uuid().toUtf8());
      file.replace(created, QByteArray::fromStdString(localTimeToJson(one->created())).leftJustified(created.size(), '0', true));
      QFile out(dir->path() + "/" + one->uuid() + ".kvrjson");
      if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) return QString();
    }
  }
  return dir->path();
}

void BM_LoadAlbum(benchmark::State& state) {
  const int games = int(state.range(0)), undoEntries = int(state.range(1));
  setGamesFolderForTests(album(games, undoEntries));
  double peak = 0, before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    before = statusMegabytes("VmRSS");
    resetPeakMemory();
    state.ResumeTiming();
    SavedGameStore store;
    QFutureWatcher<void> loading;
    QEventLoop loop;
    QObject::connect(&loading, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    loading.setFuture(store.load());
    if (!loading.isFinished()) loop.exec();
    if (static_cast<int>(store.games().size()) != games) state.SkipWithError("not every game loaded");
    peak = std::max(peak, statusMegabytes("VmHWM"));
  }
  // The process's resident memory at the load's peak, and before the load.
  state.counters["peak_MB"] = peak;
  state.counters["before_MB"] = before;
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_LoadAlbum)->ArgNames({"games", "undo"})->Args({1000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAlbum)
    ->ArgNames({"games", "undo"})
    ->Args({1000, 100})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kivara::bench::iterations(5));
BENCHMARK(BM_LoadAlbum)
    ->ArgNames({"games", "undo"})
    ->Args({1000, 500})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kivara::bench::iterations(3));

// A start of 200 long games (about 1.1 MB each), each with the journal of
// a play of two moves beside it (a quit inside each game) or without:
// the start joins each journal into its file. The peak resident memory of
// the start, and the milliseconds until the counts show.
void BM_StartWithJournals(benchmark::State& state) {
  constexpr int kGames = 200, kEntries = 155;
  const bool journals = state.range(0) != 0;
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  const SavedGameRef model = benchPlayedGame(SudokuDifficulty::moderate, kEntries);
  const QByteArray text = model->toFileText({.revision = 1}).text;
  const QByteArray uuid = model->uuid().toUtf8();
  std::vector<std::pair<QString, QByteArray>> files;  // path, content: each game file and its journal
  const SavedGameRef moves = benchPlayedGame(SudokuDifficulty::moderate, 2);
  for (int i = 0; i < kGames; ++i) {
    const SavedGameRef one = benchPlayedGame(SudokuDifficulty::moderate, 0, i);
    QByteArray file = text;
    file.replace(uuid, one->uuid().toUtf8());
    files.emplace_back(dir.path() + "/" + one->uuid() + ".kvrjson", file);
    if (!journals) continue;
    const std::string_view view(file.constData(), file.size());
    const std::optional<StackSpans> spans = findCheckedStacks(view);
    if (!spans) {
      state.SkipWithError("the model file is not laid out as written");
      return;
    }
    const SavedGame play = one->withHistory(std::make_shared<const GameHistory>(
        GameHistory::Stacks{moves->undoStack(), {}}));
    QByteArray body = play.toFileText({.revision = 2}).text;
    files.emplace_back(dir.path() + "/" + one->uuid() + kPlayJournalSuffix,
                       playJournalText(gameFileStateOf(view, *spans, 1), {kEntries, 0}, body));
  }
  double peak = 0, before = 0, countsMs = 0, albumMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [path, content] : files) {
      QFile out(path);
      if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        state.SkipWithError("could not write the album");
    }
    before = statusMegabytes("VmRSS");
    resetPeakMemory();
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    SavedGameStore store;
    double counted = -1;
    QObject::connect(&store, &SavedGameStore::changed, [&] {
      if (counted < 0 && store.kindCount(SudokuMapType::square, SudokuAdjType::normal) > 0)
        counted = timer.nsecsElapsed() / 1e6;
    });
    QFutureWatcher<void> loading;
    QEventLoop loop;
    QObject::connect(&loading, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    loading.setFuture(store.load());
    if (!loading.isFinished()) loop.exec();
    albumMs = timer.nsecsElapsed() / 1e6;
    countsMs = counted;
    if (static_cast<int>(store.games().size()) != kGames) state.SkipWithError("not every game loaded");
    if (journals && QDir(dir.path()).entryList({"*" + kPlayJournalSuffix}).size() != 0)
      state.SkipWithError("a journal was not joined");
    peak = std::max(peak, statusMegabytes("VmHWM"));
  }
  state.counters["peak_MB"] = peak;
  state.counters["peak_over_before_MB"] = peak - before;
  state.counters["counts_ms"] = countsMs;
  state.counters["album_ms"] = albumMs;
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_StartWithJournals)->ArgName("journals")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// Checking one game file's stacks in memory, as the load does for every
// file after reading it: the reader's throughput without the disk.
void BM_CheckStacks(benchmark::State& state) {
  const QByteArray text = benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0)))->toFileText({}).text;
  for (auto _ : state)
    benchmark::DoNotOptimize(findCheckedStacks(std::string_view(text.constData(), text.size())));
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_CheckStacks)->ArgName("undo")->Arg(500)->Unit(benchmark::kMillisecond);

// Opening an album game as the slideshow does: its history built from the
// file, its board restored, the current game loaded with both.
void BM_OpenGame(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  {
    SavedGameStore writer;
    if (writer.save(benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0))))) state.SkipWithError("save failed");
    writer.waitForBackgroundWrites();
  }
  SavedGameStore store;
  QEventLoop loop;
  QFutureWatcher<void> loading;
  QObject::connect(&loading, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
  loading.setFuture(store.load());
  if (!loading.isFinished()) loop.exec();
  const SavedGameRef g = store.games().at(0);
  PuzzleEngine engine;
  for (auto _ : state) {
    std::optional<GameFiles::BuiltHistory> built;
    store.files().buildHistory(g->uuid(), *g->history().file(),
                               [&built](GameFiles::BuiltHistory history) { built = std::move(history); });
    while (!built) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    GameHistory::Stacks& history = built->stacks;
    if (static_cast<int>(history.undo.size()) != state.range(0)) state.SkipWithError("history not built");
    engine.loadSavedGame(g->puzzleBytes(), g->mapType(), g->adjType(), g->difficulty(), g->colorMap(),
                         {std::move(history.undo), std::move(history.redo), g->elapsedSeconds()});
  }
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_OpenGame)->ArgName("undo")->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SaveGame(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  SavedGameStore store;
  const SavedGameRef one = benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0)));
  for (auto _ : state) {
    if (store.save(one)) state.SkipWithError("save failed");
    store.waitForBackgroundWrites();  // the file on disk
  }
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_SaveGame)->ArgName("undo")->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);

// save() of a new game (an import, the editor, the new-game flow) while
// another program has 512 MiB written and not yet on disk: the time the
// call holds the UI thread, which writes and syncs nothing (the file is
// written and synced on the owner's thread). The worst call of the runs.
void BM_SaveWithUnwrittenData(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path() + "/games");
  SavedGameStore store;
  const QByteArray chunk(8 << 20, 'x');
  double worst = 0;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      QFile other(dir.path() + "/another program's file");
      if (!other.open(QIODevice::WriteOnly | QIODevice::Truncate)) state.SkipWithError("could not write");
      for (int k = 0; k < 64; ++k) other.write(chunk);  // left in the page cache, not synced
    }
    const SavedGameRef game = benchPlayedGame(SudokuDifficulty::moderate, 20, ++i);
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    if (store.save(game)) state.SkipWithError("save failed");
    worst = std::max(worst, timer.nsecsElapsed() / 1e6);
    state.PauseTiming();
    store.waitForBackgroundWrites();
    state.ResumeTiming();
  }
  state.counters["ui_worst_ms"] = worst;
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_SaveWithUnwrittenData)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_RenderThumbnail(benchmark::State& state) {
  const SavedGameRef one = benchPlayedGame(SudokuDifficulty::moderate, 0);
  for (auto _ : state) benchmark::DoNotOptimize(renderThumbnailFromBytes(*one));
}
BENCHMARK(BM_RenderThumbnail)->Name("render thumbnail from bytes")->Unit(benchmark::kMillisecond);

void BM_DecodeGridImage(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  const SavedGameRef one = benchPlayedGame(SudokuDifficulty::moderate, 0);
  QByteArray png;
  QBuffer buffer(&png);
  renderThumbnailFromBytes(*one).save(&buffer, "PNG");
  sidecarFiles().saveGridImage(one->uuid(), one->thumbSig(), png);
  sidecarFiles().waitUntilIdle();
  for (auto _ : state) benchmark::DoNotOptimize(loadSidecarImage(one->uuid(), one->thumbSig()));
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_DecodeGridImage)->Name("decode grid image")->Unit(benchmark::kMillisecond);

}  // namespace
