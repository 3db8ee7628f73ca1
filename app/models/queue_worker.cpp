#include "app/models/queue_worker.h"

#include <QDebug>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

void _log(const QString& line) { qDebug().noquote() << line; }

// Harvest threads of this process that have not ended their work yet.
std::atomic<int> g_harvestsRunning{0};

class _EngineHarvester : public QueueHarvester {
 public:
  std::vector<HarvestedPuzzle> harvest(SudokuMapType mapType, SudokuAdjType adjType, std::uint32_t seed) override {
    return board_.harvestInto(mapType, adjType, seed);
  }

 private:
  PuzzleFFI board_;  // owned; freed once the worker and its last harvest are done with it
};

QVariantList _puzzlesMessage(const std::vector<HarvestedPuzzle>& puzzles) {
  QVariantList list;
  for (const HarvestedPuzzle& p : puzzles) {
    QVariantList colours;
    for (int c : p.colorMap) colours.append(c);
    list.append(QVariantMap{{"bucket", p.bucket}, {"puzzleBytes", p.puzzleBytes}, {"colorMap", colours}});
  }
  return list;
}

}  // namespace

QueueHarvesterFactory engineQueueHarvester() {
  return [](int) { return std::make_unique<_EngineHarvester>(); };
}

std::uint32_t QueueWorker::initialSeed(int workerId) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(workerId) * 100003u + 1u);
}

std::uint32_t QueueWorker::nextSeed(std::uint32_t seed) { return (seed + 0x9E3779B9u) & 0x7FFFFFFFu; }

int QueueWorker::harvestsRunning() { return g_harvestsRunning.load(); }

void exitProgram(int status) {
  std::fflush(nullptr);
  if (QueueWorker::harvestsRunning() > 0) std::_Exit(status);
  std::exit(status);
}

// One harvest at a time runs on a thread of its own, which the worker waits
// for; a terminated worker stops waiting at once and leaves the harvest to
// run to its end. That thread touches nothing but the engine, the harvester
// (with its engine handle) and this record, and holds the last two itself.
// The engine's harvest cannot be told to stop: its C entry takes no handle
// whose cancel flag it would read, and nothing else bounds it but its node
// limit and the solution's deadline. So a harvest still running when the
// program ends would meet the destruction of the static data it reads (the
// engine's resource folder, among others): the program then ends without
// destroying them (exitProgram), once its own files are written.
struct _HarvestCall {
  std::mutex mutex;
  std::condition_variable changed;
  bool running = false;  // a harvest is in the engine
  bool stopped = false;  // the worker was terminated: no one reads the answer
  std::optional<std::vector<HarvestedPuzzle>> answer;
  std::string failure;  // why the harvest gave nothing, when it failed
};

// The worker's whole life on its own thread (_workerMain): its command port
// and engine handle, the handshake, then one command at a time until "stop".
class QueueWorker::Thread : public QThread {
 public:
  Thread(QueueWorkerConfig config, QueueHarvesterFactory harvester)
      : config_(std::move(config)), makeHarvester_(std::move(harvester)) {}

  std::atomic<bool> terminated{false};
  // Set as the last act of run(). QThread::wait's own synchronisation is
  // invisible to ThreadSanitizer (Qt is not built for it); reading this flag
  // after the wait shows it that the thread's work happened before.
  std::atomic<bool> finished{false};
  const std::shared_ptr<_HarvestCall> call = std::make_shared<_HarvestCall>();

  // Ends a wait for the harvest in hand; its answer is dropped.
  void stopWaiting() {
    std::lock_guard lock(call->mutex);
    call->stopped = true;
    call->changed.notify_all();
  }
  // Blocks until no harvest of this worker is in the engine.
  void waitUntilHarvestLeft() {
    std::unique_lock lock(call->mutex);
    call->changed.wait(lock, [&] { return !call->running; });
  }

 protected:
  void run() override {
    runWorker();
    finished.store(true, std::memory_order_release);
  }

 private:
  void runWorker() {
    std::shared_ptr<QueueHarvester> harvester;
    try {
      harvester = makeHarvester_(config_.workerId);
    } catch (const std::exception& e) {
      _log(QString("QueueWorker %1: could not start: %2").arg(config_.workerId).arg(e.what()));
      return;
    }
    std::uint32_t seed = initialSeed(config_.workerId);
    QueueMessageReceiver commands([&](const QVariantMap& message) {
      if (terminated) return;
      const QVariant cmd = message.value("cmd");
      if (cmd.isValid() && cmd.typeId() != QMetaType::QString) return;
      if (cmd.toString() == "stop") {
        quit();
      } else if (cmd.toString() == "generate") {
        seed = nextSeed(seed);
        const std::optional<std::vector<HarvestedPuzzle>> puzzles = _harvest(harvester, seed);
        if (puzzles) send({{"type", "harvest_result"}, {"puzzles", _puzzlesMessage(*puzzles)}});
      }
    });
    send({{"type", "handshake"}, {"sendPort", QVariant::fromValue(commands.sendPort())}});
    // A terminate that came before exec() has its quit remembered by the
    // thread; one that came before start() has only the flag.
    if (!terminated) exec();
    commands.close();
  }

  // The harvest's puzzles, none when the worker was terminated meanwhile.
  std::optional<std::vector<HarvestedPuzzle>> _harvest(const std::shared_ptr<QueueHarvester>& harvester,
                                                       std::uint32_t seed) {
    {
      std::lock_guard lock(call->mutex);
      if (call->stopped) return std::nullopt;
      call->running = true;
      call->answer.reset();
      call->failure.clear();
    }
    g_harvestsRunning.fetch_add(1);
    std::thread([call = call, harvester = harvester, map = mapTypeFromCode(config_.mapType),
                 adj = adjTypeFromCode(config_.adjType), seed]() mutable {
      std::vector<HarvestedPuzzle> puzzles;
      std::string failure;
      try {
        puzzles = harvester->harvest(map, adj, seed);
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "unknown error";
      }
      // The harvester, and the engine handle it owns, is let go of before
      // the harvest counts as out of the engine (it goes here when the
      // worker has ended already).
      harvester.reset();
      std::lock_guard lock(call->mutex);
      call->running = false;
      call->answer = std::move(puzzles);
      call->failure = std::move(failure);
      // From here on the thread touches only this record, which it holds,
      // and its own stack.
      g_harvestsRunning.fetch_sub(1);
      call->changed.notify_all();
    }).detach();
    std::unique_lock lock(call->mutex);
    call->changed.wait(lock, [&] { return call->answer.has_value() || call->stopped; });
    if (!call->answer) return std::nullopt;
    if (!call->failure.empty())
      _log(QString("QueueWorker %1: harvest failed: %2").arg(config_.workerId).arg(QString::fromStdString(call->failure)));
    return std::move(call->answer);
  }

  // Every message carries the worker's id and codes.
  void send(QVariantMap message) {
    if (terminated) return;
    message.insert("workerId", config_.workerId);
    message.insert("mapType", config_.mapType);
    message.insert("adjType", config_.adjType);
    message.insert("difficulty", config_.difficulty);
    config_.mainPort.send(message);
  }

  const QueueWorkerConfig config_;
  QueueHarvesterFactory makeHarvester_;
};

QueueWorker::QueueWorker(QueueWorkerConfig config, QueueHarvesterFactory harvester)
    : thread_(std::make_unique<Thread>(std::move(config), std::move(harvester))) {}

QueueWorker::~QueueWorker() {
  if (letGo_) return;  // its thread has ended; the harvest ends by itself
  terminate();
  wait();
}

void QueueWorker::start() { thread_->start(); }

void QueueWorker::terminate() {
  thread_->terminated = true;
  thread_->stopWaiting();
  thread_->quit();
}

void QueueWorker::wait() {
  thread_->wait();
  (void)thread_->finished.load(std::memory_order_acquire);
  thread_->waitUntilHarvestLeft();
}

void QueueWorker::letGo() {
  letGo_ = true;
  terminate();
  thread_->wait();
  (void)thread_->finished.load(std::memory_order_acquire);
}
