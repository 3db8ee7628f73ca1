// The open game's costs with a long history: how far the autosave's file
// falls behind steady play (a move every 100 ms, then the time from the last
// move until a write holding it has ended, and what was written meanwhile),
// and how long opening a game and leaving it (the save-back) hold the UI
// thread, each a synchronous call on it.
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/models/album_session.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "bench/app/bench_games.h"

namespace {

using kivara::bench::benchPlayedGame;


void pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The writes that reached the disk: how many undo entries each held (every
// entry is one JSON object) and when each ended.
struct WriteLog {
  QMutex mutex;
  QElapsedTimer clock;
  std::vector<std::pair<qsizetype, qint64>> writes;
  qint64 bytes = 0;
};

void BM_AutosaveLag(benchmark::State& state) {
  const int entries = int(state.range(0));
  constexpr int kMoves = 20;
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  double lag = 0, written = 0, writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto log = std::make_shared<WriteLog>();
    log->clock.start();
    const SavedGameRef game = benchPlayedGame(SudokuDifficulty::moderate, entries);
    SavedGameStore album;
    album.setFileWriter([log](const QString& path, const QByteArray& content) {
      std::optional<QString> failure = writeStoredFile(path, content);
      const qsizetype entries = std::count(content.begin(), content.end(), '{') - 1;
      QMutexLocker lock(&log->mutex);
      log->writes.emplace_back(entries, log->clock.elapsed());
      log->bytes += content.size();
      return failure;
    });
    if (const std::optional<QString> failure = album.save(game)) {
      state.SkipWithError(failure->toStdString().c_str());
      return;
    }
    ThumbnailCache thumbnails;
    PuzzleEngine engine;
    AlbumSession session(engine, album, thumbnails);
    if (session.open(album.games().back())) state.SkipWithError("open failed");
    pump(50);
    {
      QMutexLocker lock(&log->mutex);
      log->writes.clear();
      log->bytes = 0;
    }
    state.ResumeTiming();
    for (int move = 0; move < kMoves; ++move) {
      engine.selectCell((move * 7 + 3) % 81);
      pump(100);
    }
    const qint64 lastMove = log->clock.elapsed();
    const auto entries = static_cast<qsizetype>(engine.undoStack().size());
    const auto holdsLastMove = [&] {
      QMutexLocker lock(&log->mutex);
      return !log->writes.empty() && log->writes.back().first == entries;
    };
    while (!holdsLastMove() && log->clock.elapsed() - lastMove < 60000) pump(5);
    {
      QMutexLocker lock(&log->mutex);
      lag += double(log->writes.back().second - lastMove);
      written += double(log->bytes) / 1e6;
      writes += double(log->writes.size());
    }
    state.PauseTiming();
    session.abandon();
    album.waitForBackgroundWrites();
    engine.dispose();
    state.ResumeTiming();
  }
  state.counters["lag_ms"] = lag / double(state.iterations());
  state.counters["written_MB"] = written / double(state.iterations());
  state.counters["writes"] = writes / double(state.iterations());
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_AutosaveLag)->ArgName("entries")->Arg(500)->Arg(2500)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Opening the game as the slideshow does, then one move and leaving it: the
// two calls' times on the UI thread.
void BM_OpenAndLeave(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  SavedGameStore album;
  if (const std::optional<QString> failure = album.save(benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0))))) {
    state.SkipWithError(failure->toStdString().c_str());
    return;
  }
  ThumbnailCache thumbnails;
  PuzzleEngine engine;
  AlbumSession session(engine, album, thumbnails);
  double open = 0, leave = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    if (session.open(album.games().back())) state.SkipWithError("open failed");
    open += double(clock.nsecsElapsed()) / 1e6;
    engine.selectCell(int(state.iterations()) % 81);
    clock.restart();
    if (!session.leave(std::nullopt)) state.SkipWithError("leave failed");
    leave += double(clock.nsecsElapsed()) / 1e6;
  }
  state.counters["open_ms"] = open / double(state.iterations());
  state.counters["leave_ms"] = leave / double(state.iterations());
  engine.dispose();
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_OpenAndLeave)->ArgName("entries")->Arg(2000)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond);

// Opening the game, its history arrived, one move, then another puzzle
// loaded in its place (a new game started from the game screen): the time
// of that load on the UI thread, which saves the game first.
void BM_ReplaceThePlayedGame(benchmark::State& state) {
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  SavedGameStore album;
  const SavedGameRef played = benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0)));
  if (const std::optional<QString> failure = album.save(played)) {
    state.SkipWithError(failure->toStdString().c_str());
    return;
  }
  ThumbnailCache thumbnails;
  PuzzleEngine engine;
  AlbumSession session(engine, album, thumbnails);
  double replace = 0;
  for (auto _ : state) {
    if (session.open(album.games().front())) state.SkipWithError("open failed");
    QElapsedTimer waited;
    waited.start();
    while (engine.historyPending() && waited.elapsed() < 20000) {
      QEventLoop loop;
      QTimer::singleShot(2, &loop, &QEventLoop::quit);
      loop.exec();
    }
    engine.selectCell(int(state.iterations()) % 81);
    QElapsedTimer clock;
    clock.start();
    engine.loadSavedGame(played->puzzleBytes(), played->mapType(), played->adjType(), played->difficulty(),
                         played->colorMap(), {});
    replace += double(clock.nsecsElapsed()) / 1e6;
    session.abandon();
    album.waitForBackgroundWrites();
  }
  state.counters["replace_ms"] = replace / double(state.iterations());
  engine.dispose();
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_ReplaceThePlayedGame)->ArgName("entries")->Arg(2000)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
