// The open game's costs with a long history: how far the autosave's file
// falls behind steady play (a move every 100 ms, then the time from the last
// move until a write holding it has ended, and what was written meanwhile;
// also on a slow disk),
// how soon a move made while the history is still being built reaches the
// file, how long opening a game and leaving it (the save-back) hold the
// UI thread, each a synchronous call on it, and how much of the memory a
// long game took the process still holds 2 s after leaving it.
//
// KIVARA_BENCH_ALLOCATOR=fixed sets the allocator's thresholds at the start
// of the run (large blocks mapped from 1 MiB, the heap trimmed past 4 MiB),
// in place of glibc's own thresholds that grow with the blocks freed, to
// compare their costs; they cannot be undone within a process.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <vector>

#include "app/background_pool.h"
#include "app/freed_memory.h"
#include "app/models/album_session.h"
#include "app/models/games_folder.h"
#include "app/models/play_journal.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "bench/app/bench_games.h"
#include "bench/app/event_loop.h"
#include "bench/app/process_figures.h"
#include "bench/short_run.h"

namespace {

using kivara::bench::benchPlayedGame;
using kivara::bench::pump;
using kivara::bench::residentMegabytes;
using kivara::bench::threadCpuMilliseconds;


// Applied once, before the first benchmark of the run allocates.
const bool kFixedThresholds = [] {
  if (qgetenv("KIVARA_BENCH_ALLOCATOR") != "fixed") return false;
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
  return true;
}();

// The writes that reached the disk: how many undo entries the game held
// with each (every entry is one JSON object) and when each ended.
struct WriteLog {
  QMutex mutex;
  QElapsedTimer clock;
  std::vector<std::pair<qsizetype, qint64>> writes;
  qint64 bytes = 0;
  qsizetype fileEntries = 0;  // those of the game file as last written whole
};

// The store's file writer, logging each write that reached the disk. A play
// journal holds the steps it keeps of the file, then its own. With
// `megabytesPerSecond`, each write takes as long as on a disk of that speed
// (a hard disk or a memory card busy with other work, a network home).
GameFiles::FileWriter loggedWriter(std::shared_ptr<WriteLog> log, int megabytesPerSecond = 0) {
  return [log, megabytesPerSecond](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    std::optional<QString> failure = writeStoredFile(path, content, stop);
    if (megabytesPerSecond > 0) QThread::usleep(static_cast<unsigned long>(content.size() / megabytesPerSecond));
    const qint64 ended = log->clock.elapsed();
    QMutexLocker lock(&log->mutex);
    qsizetype entries = std::count(content.begin(), content.end(), '{') - 1;
    if (path.endsWith(kPlayJournalSuffix)) {
      const qsizetype line = content.indexOf('\n');
      const nlohmann::json kept = nlohmann::json::parse(content.left(line).toStdString())["keep"]["undo"];
      entries = (kept.is_number() ? kept.get<qsizetype>() : log->fileEntries) +
                std::count(content.begin() + line, content.end(), '{') - 1;
    } else {
      log->fileEntries = entries;
    }
    log->writes.emplace_back(entries, ended);
    log->bytes += content.size();
    return failure;
  };
}

// A games folder of its own holding one played game, and a session on it.
struct PlayedAlbum {
  QTemporaryDir dir;
  SavedGameStore album;
  ThumbnailCache thumbnails;
  PuzzleEngine engine;
  AlbumSession session{engine, album, thumbnails};
  bool saved = false;

  // Saves `game`, its file written by `writer` when given; the benchmark
  // skips with the reason when it cannot be saved.
  PlayedAlbum(benchmark::State& state, const SavedGameRef& game, GameFiles::FileWriter writer = nullptr) {
    setGamesFolderForTests(dir.path());
    if (writer) album.setFileWriter(std::move(writer));
    const std::optional<QString> failure = album.save(game);
    // Written on the owner's thread: once it is, the album keeps the
    // history in the file.
    album.waitForBackgroundWrites();
    QCoreApplication::processEvents();
    if (!failure && !album.unsavedPlays().empty()) state.SkipWithError("the game could not be written");
    if (failure) state.SkipWithError(failure->toStdString().c_str());
    saved = !failure && album.unsavedPlays().empty();
  }
  ~PlayedAlbum() {
    session.abandon();
    album.waitForBackgroundWrites();
    engine.dispose();
    setGamesFolderForTests(QString());
  }
};

void BM_AutosaveLag(benchmark::State& state) {
  const int entries = int(state.range(0));
  const int diskMBps = int(state.range(1));
  constexpr int kMoves = 20;
  double lag = 0, written = 0, writes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto log = std::make_shared<WriteLog>();
    log->clock.start();
    auto played =
        std::make_unique<PlayedAlbum>(state, benchPlayedGame(SudokuDifficulty::moderate, entries), loggedWriter(log));
    if (!played->saved) return;
    // The save wrote the file as a new game, through the batch writer the
    // log does not see: it holds the game's entries.
    log->fileEntries = entries;
    played->album.setFileWriter(loggedWriter(log, diskMBps));
    PuzzleEngine& engine = played->engine;
    if (played->session.open(played->album.games().back())) state.SkipWithError("open failed");
    pump(50);
    {
      QMutexLocker lock(&log->mutex);
      log->writes.clear();
      log->bytes = 0;
    }
    state.ResumeTiming();
    qint64 lastMove = 0;
    for (int move = 0; move < kMoves; ++move) {
      engine.selectCell((move * 7 + 3) % 81);
      lastMove = log->clock.elapsed();
      if (move + 1 < kMoves) pump(100);
    }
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
    played.reset();
    state.ResumeTiming();
  }
  state.counters["lag_ms"] = lag / double(state.iterations());
  state.counters["written_MB"] = written / double(state.iterations());
  state.counters["writes"] = writes / double(state.iterations());
}
BENCHMARK(BM_AutosaveLag)
    ->ArgNames({"entries", "disk_MBps"})
    ->ArgsProduct({kivara::bench::sizes({500, 2500, 5000}), {0, 20}})
    ->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

// A move made at once after opening the game, while its history is still
// being built: the time from the move until a write holding it has ended,
// and until the engine has the history. With `busy_ms`, every thread of the
// program's pool is taken that long first, as the thumbnails of a start or
// of a long game list take it, so the history's build waits for a thread.
void BM_FirstMoveReachesTheFile(benchmark::State& state) {
  const int entries = int(state.range(0));
  const int busyMs = int(state.range(1));
  double toFile = 0, built = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto log = std::make_shared<WriteLog>();
    log->clock.start();
    auto played =
        std::make_unique<PlayedAlbum>(state, benchPlayedGame(SudokuDifficulty::moderate, entries), loggedWriter(log));
    if (!played->saved) return;
    log->fileEntries = entries;  // written as a new game, which the log does not see
    PuzzleEngine& engine = played->engine;
    for (int thread = 0; busyMs > 0 && thread < backgroundPool().maxThreadCount(); ++thread)
      backgroundPool().start([busyMs] { QThread::msleep(busyMs); });
    state.ResumeTiming();
    if (played->session.open(played->album.games().back())) state.SkipWithError("open failed");
    engine.selectCell(40);
    const qint64 moved = log->clock.elapsed();
    const auto holdsTheMove = [&] {
      QMutexLocker lock(&log->mutex);
      return std::any_of(log->writes.begin(), log->writes.end(), [&](const auto& write) { return write.first > entries; });
    };
    qint64 arrived = -1;
    while ((!holdsTheMove() || arrived < 0) && log->clock.elapsed() - moved < 60000) {
      if (arrived < 0 && !engine.historyPending()) arrived = log->clock.elapsed();
      pump(2);
    }
    {
      QMutexLocker lock(&log->mutex);
      const auto first = std::find_if(log->writes.begin(), log->writes.end(),
                                      [&](const auto& write) { return write.first > entries; });
      if (first != log->writes.end()) toFile += double(first->second - moved);
    }
    built += double(arrived - moved);
    state.PauseTiming();
    played.reset();
    state.ResumeTiming();
  }
  state.counters["move_on_disk_ms"] = toFile / double(state.iterations());
  state.counters["history_built_ms"] = built / double(state.iterations());
}
BENCHMARK(BM_FirstMoveReachesTheFile)
    ->ArgNames({"entries", "busy_ms"})
    ->ArgsProduct({kivara::bench::sizes({500, 2500, 5000}), {0, 3000}})
    ->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

// Opening the game as the slideshow does, then one move and leaving it: the
// two calls' times on the UI thread.
void BM_OpenAndLeave(benchmark::State& state) {
  PlayedAlbum played(state, benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0))));
  if (!played.saved) return;
  SavedGameStore& album = played.album;
  PuzzleEngine& engine = played.engine;
  AlbumSession& session = played.session;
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
  state.counters["fixed_thresholds"] = kFixedThresholds;
}
BENCHMARK(BM_OpenAndLeave)
    ->ArgName("entries")
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(kivara::bench::iterations(5))
    ->Unit(benchmark::kMillisecond);

// Quitting inside a long game: its history arrived, one move autosaved to
// its journal, another made, then what closing the window does (the game
// left, every play flushed to disk); the journal may hold the play, so the
// whole file need not be written before the window goes.
void BM_CloseInsideALongGame(benchmark::State& state) {
  const SavedGameRef game = benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0)));
  double close = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto played = std::make_unique<PlayedAlbum>(state, game);
    if (!played->saved) return;
    if (played->session.open(played->album.games().front())) state.SkipWithError("open failed");
    QElapsedTimer waited;
    waited.start();
    while (played->engine.historyPending() && waited.elapsed() < 20000) pump(2);
    played->engine.selectCell(1);
    played->album.putPlay(played->session.gameInPlay());
    played->album.waitForBackgroundWrites();
    played->engine.selectCell(2);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    played->session.leave(std::nullopt);
    if (!played->session.writeUnsavedPlay().empty()) state.SkipWithError("a play was not written");
    close += double(clock.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    played.reset();
    state.ResumeTiming();
  }
  state.counters["close_ms"] = close / double(state.iterations());
}
BENCHMARK(BM_CloseInsideALongGame)
    ->ArgName("entries")
    ->Arg(5000)
    ->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

// Deleting a long game from the list just after it was left (its whole
// write under way): the time of the call on the UI thread, and until the
// files are gone.
void BM_DeleteALongGame(benchmark::State& state) {
  const SavedGameRef game = benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0)));
  double call = 0, gone = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto played = std::make_unique<PlayedAlbum>(state, game);
    if (!played->saved) return;
    if (played->session.open(played->album.games().front())) state.SkipWithError("open failed");
    played->engine.selectCell(1);
    played->session.leave(std::nullopt);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    played->album.deleteGame(game->uuid(), [&done](const std::optional<QString>&) { done = true; });
    call += double(clock.nsecsElapsed()) / 1e6;
    while (!done && clock.elapsed() < 20000) pump(1);
    gone += double(clock.nsecsElapsed()) / 1e6;
    state.PauseTiming();
    played.reset();
    state.ResumeTiming();
  }
  state.counters["call_ms"] = call / double(state.iterations());
  state.counters["files_gone_ms"] = gone / double(state.iterations());
}
BENCHMARK(BM_DeleteALongGame)
    ->ArgName("entries")
    ->Arg(5000)
    ->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

// Opening the game, its history arrived, one move, then another puzzle
// loaded in its place (a new game started from the game screen): the time
// of that load on the UI thread, which saves the game first.
void BM_ReplaceThePlayedGame(benchmark::State& state) {
  const SavedGameRef game = benchPlayedGame(SudokuDifficulty::moderate, int(state.range(0)));
  PlayedAlbum played(state, game);
  if (!played.saved) return;
  SavedGameStore& album = played.album;
  PuzzleEngine& engine = played.engine;
  AlbumSession& session = played.session;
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
    engine.loadSavedGame(game->puzzleBytes(), game->mapType(), game->adjType(), game->difficulty(), game->colorMap(),
                         {});
    replace += double(clock.nsecsElapsed()) / 1e6;
    session.abandon();
    album.waitForBackgroundWrites();
  }
  state.counters["replace_ms"] = replace / double(state.iterations());
}
BENCHMARK(BM_ReplaceThePlayedGame)
    ->ArgName("entries")
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

// Opening the game, its history arrived (the UI thread's CPU time for
// both), one move, leaving it, then 2 s of the event loop: the resident memory after the last time against its
// figure before the game was first opened (run alone, for a figure that no
// earlier benchmark's memory moves). With `returned` 0 the freed memory is never given back
// (the program's return of it replaced by nothing), to show what it does.
void BM_MemoryAfterLeaving(benchmark::State& state) {
  const int entries = int(state.range(0));
  const bool returned = state.range(1) != 0;
  if (!returned) setFreedMemoryReturner([] {});
  double before = 0, after = 0, open = 0;
  {
    PlayedAlbum played(state, benchPlayedGame(SudokuDifficulty::moderate, entries));
    if (!played.saved) return;
    PuzzleEngine& engine = played.engine;
    AlbumSession& session = played.session;
    for (auto _ : state) {
      played.album.waitForBackgroundWrites();
      if (before == 0) {
        // The figure of a settled album: what writing the game took first
        // is given back before it is read.
        malloc_trim(0);
        pump(200);
        before = residentMegabytes();
      }
      const double uiStarted = threadCpuMilliseconds();
      if (session.open(played.album.games().back())) state.SkipWithError("open failed");
      QElapsedTimer waited;
      waited.start();
      while (engine.historyPending() && waited.elapsed() < 20000) pump(2);
      open += threadCpuMilliseconds() - uiStarted;
      engine.selectCell(int(state.iterations()) % 81);
      if (!session.leave(std::nullopt)) state.SkipWithError("leave failed");
      pump(2000);
      after = residentMegabytes();
    }
  }
  setFreedMemoryReturner(nullptr);
  state.counters["before_MB"] = before;
  state.counters["after_MB"] = after;
  state.counters["kept_MB"] = after - before;
  state.counters["open_ui_cpu_ms"] = open / double(state.iterations());
  state.counters["fixed_thresholds"] = kFixedThresholds;
}
BENCHMARK(BM_MemoryAfterLeaving)
    ->ArgNames({"entries", "returned"})
    ->ArgsProduct({{5000}, {1, 0}})
    ->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
