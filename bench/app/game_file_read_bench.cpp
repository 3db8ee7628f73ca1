// Reading one game file as the album's start does (SavedGame::fromFileText),
// on a long game's file and on damaged or hostile files of the same size
// whose values the quick stack reader does not take: millions of empty
// objects in a stack or beside the stacks, a key written with an escape
// (which sends the whole text to the JSON reading), and deep nesting. For
// each: the time of one read or refusal, whether the game was read, and the
// peak of the resident memory above what it was before the read, the file's
// text already in memory.
//
// A start's load of an album of 200 played games beside one such file: the
// time until the album is there, the games listed and whether the file was
// told as not read, with the peak memory.
//
// For comparison, the same files at a quarter of the size read as one JSON
// tree (the reading used before for such files, still SavedGame::fromJson's),
// but for the deep nesting, which overflows the stack that way.
#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/models/games_folder.h"
#include "app/models/saved_game.h"
#include "app/models/saved_game_store.h"
#include "bench/app/bench_games.h"
#include "bench/app/bench_memory.h"
#include "bench/short_run.h"

namespace {

using kivara::bench::benchPlayedGame;
using kivara::bench::resetPeakMemory;
using kivara::bench::statusMegabytes;

constexpr qsizetype kMiB = 1024 * 1024;

enum FileKind {
  kLongHistory,
  kEscapedKeyEmptyObjectsInTheStack,
  kEscapedKeyEmptyObjectsBesideTheStacks,
  kEmptyObjectsBesideTheStacks,
  kDeepNestingBesideTheStacks,
  kEscapedKeyDeepNesting,
};
const char* const kFileKindNames[] = {"long history",
                                      "escaped key, empty objects in the stack",
                                      "escaped key, empty objects beside the stacks",
                                      "empty objects beside the stacks",
                                      "deep nesting beside the stacks",
                                      "escaped key, deep nesting beside the stacks"};

// A game file of about `size` bytes of the kind.
QByteArray gameFileOf(FileKind kind, qsizetype size) {
  if (kind == kLongHistory) {
    const qsizetype entry = benchPlayedGame(SudokuDifficulty::moderate, 1)->toFileText({}).text.size() -
                            benchPlayedGame(SudokuDifficulty::moderate, 0)->toFileText({}).text.size();
    return benchPlayedGame(SudokuDifficulty::moderate, static_cast<int>(size / entry))->toFileText({}).text;
  }
  QByteArray text = benchPlayedGame(SudokuDifficulty::moderate, 0)->toFileText({}).text;
  const bool escaped = kind == kEscapedKeyEmptyObjectsInTheStack || kind == kEscapedKeyEmptyObjectsBesideTheStacks ||
                       kind == kEscapedKeyDeepNesting;
  if (escaped) text.replace(R"("distance")", R"("dist\u0061nce")");
  const qsizetype room = size - text.size();
  QByteArray values;
  if (kind == kDeepNestingBesideTheStacks || kind == kEscapedKeyDeepNesting) {
    values = QByteArray(room / 2, '[') + QByteArray(room / 2, ']');
  } else {
    values.reserve(room);
    values += '[';
    while (values.size() < room - 3) values += "{},";
    values += "{}]";
  }
  if (kind == kEscapedKeyEmptyObjectsInTheStack) return text.replace(R"("undoStack":[])", "\"undoStack\":" + values);
  return text.replace(R"("uuid")", "\"x\":" + values + R"(,"uuid")");
}

// Runs `read` once a round, and reports the memory it took at its peak.
template <typename Read>
void measureReads(benchmark::State& state, const QByteArray& file, Read read) {
  double peakAbove = 0;
  bool wasRead = false;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = statusMegabytes("VmRSS");
    resetPeakMemory();
    state.ResumeTiming();
    wasRead = read(file);
    state.PauseTiming();
    peakAbove = std::max(peakAbove, statusMegabytes("VmHWM") - before);
    state.ResumeTiming();
  }
  state.SetLabel(kFileKindNames[state.range(0)]);
  state.counters["file_MB"] = static_cast<double>(file.size()) / kMiB;
  state.counters["peak_above_MB"] = peakAbove;
  state.counters["read"] = wasRead;
}

void BM_ReadGameFile(benchmark::State& state) {
  const QByteArray file = gameFileOf(static_cast<FileKind>(state.range(0)), kivara::bench::shortRun() ? 8 * kMiB : 64 * kMiB);
  measureReads(state, file, [](const QByteArray& text) {
    try {
      benchmark::DoNotOptimize(SavedGame::fromFileText(text));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  });
}
BENCHMARK(BM_ReadGameFile)->ArgName("kind")->DenseRange(kLongHistory, kEscapedKeyDeepNesting)->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

bool writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void BM_LoadAlbumBesideAFile(benchmark::State& state) {
  constexpr int kGames = 200;
  QTemporaryDir dir;
  setGamesFolderForTests(dir.path());
  for (int i = 0; i < kGames; ++i) {
    const SavedGameRef game = benchPlayedGame(SudokuDifficulty::moderate, 20, i);
    if (!writeFile(dir.path() + "/" + game->uuid() + ".kvrjson", game->toFileText({}).text))
      state.SkipWithError("cannot write the album");
  }
  const bool besideAFile = state.range(0) >= 0;
  if (besideAFile) {
    const QByteArray file = gameFileOf(static_cast<FileKind>(state.range(0)), kivara::bench::shortRun() ? 8 * kMiB : 64 * kMiB);
    const QByteArray key = R"("uuid":")";
    const QString uuid = QString::fromLatin1(file.mid(file.indexOf(key) + key.size(), 36));
    if (!writeFile(dir.path() + "/" + uuid + ".kvrjson", file)) state.SkipWithError("cannot write the file");
  }
  double peakAbove = 0;
  int listed = 0, told = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double before = statusMegabytes("VmRSS");
    resetPeakMemory();
    state.ResumeTiming();
    SavedGameStore store;
    QSignalSpy unreadable(&store, &SavedGameStore::gameFilesUnreadable);
    QFutureWatcher<void> loading;
    QEventLoop loop;
    QObject::connect(&loading, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    loading.setFuture(store.load());
    if (!loading.isFinished()) loop.exec();
    state.PauseTiming();
    peakAbove = std::max(peakAbove, statusMegabytes("VmHWM") - before);
    listed = static_cast<int>(store.games().size());
    told = static_cast<int>(unreadable.count());
    state.ResumeTiming();
  }
  state.SetLabel(besideAFile ? kFileKindNames[state.range(0)] : "no other file");
  state.counters["listed"] = listed;
  state.counters["told"] = told;
  state.counters["peak_above_MB"] = peakAbove;
  setGamesFolderForTests(QString());
}
BENCHMARK(BM_LoadAlbumBesideAFile)->ArgName("kind")->DenseRange(-1, kEscapedKeyDeepNesting)->Iterations(kivara::bench::iterations(3))
    ->Unit(benchmark::kMillisecond);

void BM_ReadGameFileAsOneJsonTree(benchmark::State& state) {
  const QByteArray file = gameFileOf(static_cast<FileKind>(state.range(0)), 16 * kMiB);
  measureReads(state, file, [](const QByteArray& text) {
    try {
      benchmark::DoNotOptimize(SavedGame::fromJson(nlohmann::ordered_json::parse(text.begin(), text.end())));
      return true;
    } catch (const std::exception&) {
      return false;
    }
  });
}
BENCHMARK(BM_ReadGameFileAsOneJsonTree)->ArgName("kind")->DenseRange(kLongHistory, kEmptyObjectsBesideTheStacks)
    ->Iterations(kivara::bench::iterations(1))->Unit(benchmark::kMillisecond);

}  // namespace
