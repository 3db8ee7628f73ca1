// The puzzle queues: how long the real workers (the engine's harvest, four
// at a time) take to bring all 40 queues from empty to their desired depth,
// with the time each combination got there and the slowest one named; and
// what a dequeue costs the UI thread.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include "app/models/games_folder.h"
#include "app/models/puzzle_queue_store.h"
#include "bench/short_run.h"

namespace {

int _desired(const QueueCombination& c) {
  return sudokuDesiredQueueDepth(code(c.mapType), code(c.adjType), code(c.difficulty));
}

// The depth the fill waits for: the desired depth, or in the short form a
// queue's first puzzle.
int _filledAt(const QueueCombination& c) { return kivara::bench::shortRun() ? std::min(1, _desired(c)) : _desired(c); }

void BM_FillAllQueuesFromEmpty(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir folder;
    setGamesFolderForTests(folder.path());
    PuzzleQueueStoreSetup setup;
    setup.assetPath = folder.path() + "/no-stock.z";  // every queue starts empty
    PuzzleQueueStore store(std::move(setup));
    QFuture<void> loading = store.load();
    while (!loading.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    std::map<QString, double> reached;  // seconds from the start of the workers
    QElapsedTimer clock;
    const auto check = [&] {
      for (const QueueCombination& c : queueCombinations())
        if (reached.count(queueKey(c)) == 0 && store.depth(c.mapType, c.adjType, c.difficulty) >= _filledAt(c))
          reached[queueKey(c)] = clock.elapsed() / 1000.0;
    };
    QObject::connect(&store, &PuzzleQueueStore::changed, check);
    clock.start();
    store.startWorkers();
    while (reached.size() < queueCombinations().size() && clock.elapsed() < 30 * 60 * 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double total = clock.elapsed() / 1000.0;
    store.dispose();
    setGamesFolderForTests(QString());

    QString slowest;
    for (const auto& [key, seconds] : reached)
      if (slowest.isEmpty() || seconds > reached[slowest]) slowest = key;
    state.counters["total_s"] = total;
    state.counters["filled"] = static_cast<double>(reached.size());
    for (const auto& [key, seconds] : reached) state.counters["s_" + key.toStdString()] = seconds;
    state.SetLabel("slowest " + slowest.toStdString());
  }
}

// One dequeue from a queue of 60 puzzles of full size: the front entry, the
// copy handed to the file write and the write's scheduling; the write itself
// runs on the pool. The queue is refilled (untimed) when it runs dry, ten
// times in all.
void BM_Dequeue(benchmark::State& state) {
  QTemporaryDir folder;
  setGamesFolderForTests(folder.path());
  constexpr QueueCombination kHell{SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::hell};
  std::vector<PuzzleQueueEntry> full;
  for (int i = 0; i < PuzzleQueueStore::kQueueCap; ++i) {
    QByteArray bytes(5184, '\0');
    bytes[0] = static_cast<char>(i);
    full.push_back({bytes, {0, 1, 2, 3, 0, 1, 2, 3, 0}, kHell.mapType, kHell.adjType, kHell.difficulty});
  }
  const auto fresh = [&] {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const PuzzleQueueEntry& e : full) array.push_back(e.toJson());
    QDir().mkpath(folder.path() + "/queues");
    QFile file(folder.path() + "/queues/queue_" + queueKey(kHell) + ".json");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QByteArray::fromStdString(array.dump()));
    file.close();
    PuzzleQueueStoreSetup setup;
    setup.assetPath = folder.path() + "/no-stock.z";
    auto store = std::make_unique<PuzzleQueueStore>(std::move(setup));
    QFuture<void> loading = store->load();
    while (!loading.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return store;
  };
  auto store = fresh();
  for (auto _ : state) {
    if (store->depth(kHell.mapType, kHell.adjType, kHell.difficulty) == 0) {
      state.PauseTiming();
      store.reset();
      store = fresh();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(store->dequeue(kHell.mapType, kHell.adjType, kHell.difficulty));
  }
  store.reset();
  setGamesFolderForTests(QString());
}

}  // namespace

BENCHMARK(BM_FillAllQueuesFromEmpty)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_Dequeue)->Iterations(kivara::bench::iterations(600))->Unit(benchmark::kMicrosecond);
