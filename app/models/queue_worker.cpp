#include "app/models/queue_worker.h"

#include <QDebug>

#include <exception>

namespace {

void _log(const QString& line) { qDebug().noquote() << line; }

class _EngineHarvester : public QueueHarvester {
 public:
  std::vector<HarvestedPuzzle> harvest(SudokuMapType mapType, SudokuAdjType adjType, std::uint32_t seed) override {
    return board_.harvestInto(mapType, adjType, seed);
  }

 private:
  PuzzleFFI board_;  // owned; freed when the worker ends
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

 protected:
  void run() override {
    runWorker();
    finished.store(true, std::memory_order_release);
  }

 private:
  void runWorker() {
    std::unique_ptr<QueueHarvester> harvester;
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
        send({{"type", "harvest_result"}, {"puzzles", _puzzlesMessage(_harvest(*harvester, seed))}});
      }
    });
    send({{"type", "handshake"}, {"sendPort", QVariant::fromValue(commands.sendPort())}});
    // A terminate that came before exec() has its quit remembered by the
    // thread; one that came before start() has only the flag.
    if (!terminated) exec();
    commands.close();
  }

  std::vector<HarvestedPuzzle> _harvest(QueueHarvester& harvester, std::uint32_t seed) {
    try {
      return harvester.harvest(mapTypeFromCode(config_.mapType), adjTypeFromCode(config_.adjType), seed);
    } catch (const std::exception& e) {
      _log(QString("QueueWorker %1: harvest failed: %2").arg(config_.workerId).arg(e.what()));
    } catch (...) {
      _log(QString("QueueWorker %1: harvest failed").arg(config_.workerId));
    }
    return {};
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
  terminate();
  wait();
}

void QueueWorker::start() { thread_->start(); }

void QueueWorker::terminate() {
  thread_->terminated = true;
  thread_->quit();
}

void QueueWorker::wait() {
  thread_->wait();
  (void)thread_->finished.load(std::memory_order_acquire);
}
