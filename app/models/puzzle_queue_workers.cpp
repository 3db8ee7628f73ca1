// The store's side of the worker protocol. Every combination has one worker
// or more (up to three while its harvests run long); a kick hands a generate
// command to an idle worker of a combination below its desired depth, never
// more than four at once, and the kicks in turn start one combination further
// along each time so that no combination waits behind the others for long.
// Every harvest result frees its slot and kicks again.
#include <QCoreApplication>
#include <QDebug>

#include "app/models/puzzle_queue_store.h"
#include "app/models/queue_worker_port.h"

namespace {

void _log(const QString& line) { qDebug().noquote() << line; }

// The two commands a worker acts on by their "cmd" key; built once and sent as copies.
const QVariantMap kGenerate{{"cmd", "generate"}};
const QVariantMap kStop{{"cmd", "stop"}};

// Turns the integer codes a worker puts on each message back into the combination whose key
// indexes workers_.
QueueCombination _combinationOf(int m, int a, int d) {
  return {mapTypeFromCode(m), adjTypeFromCode(a), difficultyFromCode(d)};
}

}  // namespace

void PuzzleQueueStore::startWorkers() {
  if (disposed_) return;
  // The receiver is made only once per start; after stopWorkers or letWorkersGo has reset it, a
  // later call makes a new one, and UniqueConnection keeps the quit hook from being connected
  // twice.
  if (receivePort_ == nullptr) {
    receivePort_ = std::make_unique<QueueMessageReceiver>([this](const QVariantMap& m) { _onWorkerMessage(m); });
    if (QCoreApplication* application = QCoreApplication::instance())
      connect(application, &QCoreApplication::aboutToQuit, this, &PuzzleQueueStore::letWorkersGo,
              Qt::UniqueConnection);
  }
  for (const QueueCombination& c : queueCombinations()) {
    const QString key = queueKey(c);
    // A combination that already has a list keeps its workers, so calling this again spawns only
    // for combinations without one.
    if (workers_.count(key) != 0) continue;
    workers_[key];
    _spawnWorker(c.mapType, c.adjType, c.difficulty);
  }
}

// The worker is registered before its thread starts, so its handshake always
// finds it.
void PuzzleQueueStore::_spawnWorker(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
  if (receivePort_ == nullptr) return;
  // Ids only grow within a store and are never reused, so a handshake or result is matched to
  // exactly one entry of its combination's list.
  const int workerId = nextWorkerId_++;
  auto worker = std::make_unique<QueueWorker>(
      QueueWorkerConfig{receivePort_->sendPort(), code(m), code(a), code(d), workerId}, setup_.harvester);
  // Taken before the move: the QueueWorker lives behind the unique_ptr, so this reference stays
  // valid even when push_back reallocates the vector.
  QueueWorker& started = *worker;
  _WorkerEntry entry;
  entry.worker = std::move(worker);
  entry.workerId = workerId;
  workers_[_key(m, a, d)].push_back(std::move(entry));
  started.start();
}

void PuzzleQueueStore::_onWorkerMessage(const QVariantMap& message) {
  // Messages of any other type are ignored.
  const QString type = message.value("type").toString();
  if (type == "handshake")
    _onHandshake(message);
  else if (type == "harvest_result")
    _onHarvestResult(message);
}

void PuzzleQueueStore::_onHandshake(const QVariantMap& message) {
  const QueueCombination c = _combinationOf(message.value("mapType").toInt(), message.value("adjType").toInt(),
                                            message.value("difficulty").toInt());
  _WorkerEntry* worker = _findWorker(queueKey(c), message.value("workerId").toInt());
  // A worker that was pruned or stopped before its handshake arrived is no longer registered; its
  // handshake is dropped.
  if (worker == nullptr) return;
  // With its port set the worker counts as ready, and _idleWorker can now pick it, hence the kick.
  worker->sendPort = message.value("sendPort").value<QueueMessagePort>();
  _kickPendingWorkers();
}

void PuzzleQueueStore::_onHarvestResult(const QVariantMap& message) {
  const int mapCode = message.value("mapType").toInt();
  const int adjCode = message.value("adjType").toInt();
  const QueueCombination c = _combinationOf(mapCode, adjCode, message.value("difficulty").toInt());
  const QString key = queueKey(c);
  if (_WorkerEntry* worker = _findWorker(key, message.value("workerId").toInt())) {
    worker->busy = false;
    worker->growthTimer.reset();
  }
  // The slot is given back even when the worker is unknown; the clamp keeps the count within 0 to
  // kMaxActive if results outnumber the commands counted.
  activeCount_ = std::clamp(activeCount_ - 1, 0, kMaxActive);

  const QVariantList puzzles = message.value("puzzles").toList();
  int kept = 0;
  for (const QVariant& item : puzzles) {
    if (item.typeId() != QMetaType::QVariantMap) continue;
    const QVariantMap puzzle = item.toMap();
    const QVariant bucket = puzzle.value("bucket");
    // The bucket, not the worker's own difficulty, picks the queue: a worker of difficulty 1
    // returning bucket 3 feeds the difficulty-3 queue of the same map and adjacency.
    if (bucket.typeId() != QMetaType::Int || bucket.toInt() < 0 || bucket.toInt() >= kDifficultyCount) continue;
    std::vector<int> colorMap;
    for (const QVariant& colour : puzzle.value("colorMap").toList()) colorMap.push_back(colour.toInt());
    PuzzleQueueEntry entry{puzzle.value("puzzleBytes").toByteArray(), std::move(colorMap), c.mapType, c.adjType,
                           static_cast<SudokuDifficulty>(bucket.toInt())};
    const QString entryKey = _key(entry.mapType, entry.adjType, entry.difficulty);
    Queue& queue = queues_[entryKey];
    // Puzzles for a full queue, and those _appendUnlessQueued refuses, are skipped; each kept
    // puzzle persists its queue.
    if (queue.size() >= static_cast<std::size_t>(kQueueCap) || !_appendUnlessQueued(queue, std::move(entry))) continue;
    _persistQueue(entryKey, queue);
    ++kept;
  }
  // One signal per result, and none when nothing was kept.
  if (kept > 0) Q_EMIT changed();
  _log(QString("queue %1: harvested %2 buckets, kept %3 (target bin depth %4)")
           .arg(key)
           .arg(puzzles.size())
           .arg(kept)
           .arg(depth(c.mapType, c.adjType, c.difficulty)));
  // Pruning first ends the surplus idle siblings, then the kick can use the freed slot.
  _pruneIdleWorkers(key);
  _kickPendingWorkers();
}

void PuzzleQueueStore::_maybeKickWorker(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
  if (activeCount_ >= kMaxActive) return;
  const int desired = sudokuDesiredQueueDepth(code(m), code(a), code(d));
  const int current = depth(m, a, d);
  // Nothing is sent while the combination already holds its desired depth.
  if (current >= desired) return;
  const QString key = _key(m, a, d);
  _WorkerEntry* worker = _idleWorker(key);
  // No worker both idle and past its handshake: the slot stays free for other combinations.
  if (worker == nullptr) return;

  // Slot and busy flag are taken before sending; the harvest result gives both back.
  ++activeCount_;
  worker->busy = true;
  worker->sendPort.send(kGenerate);
  _log(QString("queue %1: generating (depth %2/%3, workers %4, active %5)")
           .arg(key)
           .arg(current)
           .arg(desired)
           .arg(workers_[key].size())
           .arg(activeCount_));
  const QueueCombination c{m, a, d};
  // Assigning replaces, and so cancels, any earlier timer of this worker; the id is captured
  // rather than the entry's address, since entries move whenever the list grows or is pruned.
  worker->growthTimer = setup_.clock->startOneShot(
      kGrowthMilliseconds, [this, c, workerId = worker->workerId] { _onGrowthTimer(c, workerId); });
}

// A harvest still running after the growth time gets its combination one
// more worker, up to three registered workers.
void PuzzleQueueStore::_onGrowthTimer(const QueueCombination& c, int workerId) {
  const QString key = queueKey(c);
  const _WorkerEntry* worker = _findWorker(key, workerId);
  // A timer that outlived its harvest or its worker does nothing.
  if (worker == nullptr || !worker->busy) return;
  const auto count = workers_[key].size();
  if (count >= static_cast<std::size_t>(kMaxWorkersPerQueue)) return;
  _log(QString("queue %1: spawning sibling (%2/%3)").arg(key).arg(count + 1).arg(kMaxWorkersPerQueue));
  _spawnWorker(c.mapType, c.adjType, c.difficulty);
}

PuzzleQueueStore::_WorkerEntry* PuzzleQueueStore::_idleWorker(const QString& key) {
  const auto it = workers_.find(key);
  if (it == workers_.end()) return nullptr;
  // The first worker in list order that is not busy and has a port.
  for (_WorkerEntry& worker : it->second)
    if (!worker.busy && !worker.sendPort.isNone()) return &worker;
  return nullptr;
}

PuzzleQueueStore::_WorkerEntry* PuzzleQueueStore::_findWorker(const QString& key, int workerId) {
  const auto it = workers_.find(key);
  if (it == workers_.end()) return nullptr;
  for (_WorkerEntry& worker : it->second)
    if (worker.workerId == workerId) return &worker;
  return nullptr;
}

void PuzzleQueueStore::_kickPendingWorkers() {
  const auto& combinations = queueCombinations();
  // The rotation: with 8 combinations and kickCursor_ 3 the pass tries 3, 4 … 7, 0, 1, 2, stopping
  // early once all slots are taken; the cursor then moves to 4.
  for (int i = 0; i < kQueueCombinationCount && activeCount_ < kMaxActive; ++i) {
    const QueueCombination& c = combinations[(i + kickCursor_) % kQueueCombinationCount];
    _maybeKickWorker(c.mapType, c.adjType, c.difficulty);
  }
  kickCursor_ = (kickCursor_ + 1) % kQueueCombinationCount;
}

void PuzzleQueueStore::prioritize(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
  // The next kick pass starts at this combination, after the direct attempt here.
  kickCursor_ = queueCombinationIndex(m, a, d);
  _maybeKickWorker(m, a, d);
}

// Of a combination's idle workers only the first stays; busy ones are never
// touched.
void PuzzleQueueStore::_pruneIdleWorkers(const QString& key) {
  const auto it = workers_.find(key);
  if (it == workers_.end() || it->second.size() <= 1) return;
  std::vector<_WorkerEntry>& list = it->second;
  std::vector<std::unique_ptr<QueueWorker>> ended;
  int idle = 0;
  for (auto w = list.begin(); w != list.end();) {
    // idle counts every idle worker seen, the kept one too; for busy, A, B, C idle, A stays, B and
    // C end, and the log says 3. Workers awaiting their handshake are kept.
    if (w->busy || w->sendPort.isNone() || idle++ == 0) {
      ++w;
      continue;
    }
    w->growthTimer.reset();
    w->sendPort.send(kStop);
    w->worker->terminate();
    // Moved out before erasing, so the waits run only after every pruned worker was told to end.
    ended.push_back(std::move(w->worker));
    w = list.erase(w);
  }
  if (idle >= 2) _log(QString("queue %1: pruned to 1 idle worker (had %2)").arg(key).arg(idle));
  // Each wait also blocks until that worker's harvest has left the engine.
  for (auto& worker : ended) worker->wait();
}

// Every worker is told to end first, so that they all wind down together;
// then the store waits for each to leave the engine. A busy worker's answer
// will never be read, so its slot is given back.
void PuzzleQueueStore::stopWorkers() {
  std::vector<std::unique_ptr<QueueWorker>> ended;
  for (auto& [key, list] : workers_) {
    for (_WorkerEntry& worker : list) {
      worker.growthTimer.reset();
      if (!worker.sendPort.isNone()) worker.sendPort.send(kStop);
      worker.worker->terminate();
      if (worker.busy) activeCount_ = std::max(activeCount_ - 1, 0);
      ended.push_back(std::move(worker.worker));
    }
  }
  // With the receiver closed, messages still queued from the workers are dropped.
  workers_.clear();
  if (receivePort_ != nullptr) {
    receivePort_->close();
    receivePort_.reset();
  }
  for (auto& worker : ended) worker->wait();
}

void PuzzleQueueStore::letWorkersGo() {
  for (auto& [key, list] : workers_)
    for (_WorkerEntry& worker : list) worker.worker->terminate();  // they all wind down together
  for (auto& [key, list] : workers_) {
    for (_WorkerEntry& worker : list) {
      worker.growthTimer.reset();
      if (worker.busy) activeCount_ = std::max(activeCount_ - 1, 0);
      // letGo waits for the worker's thread only; a harvest in the engine is left to end by
      // itself.
      worker.worker->letGo();
    }
  }
  workers_.clear();
  if (receivePort_ != nullptr) {
    receivePort_->close();
    receivePort_.reset();
  }
}

int PuzzleQueueStore::workerCount(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) const {
  const auto it = workers_.find(_key(m, a, d));
  // Counts workers whose handshake is still pending as well.
  return it == workers_.end() ? 0 : static_cast<int>(it->second.size());
}

int PuzzleQueueStore::readyWorkerCount() const {
  int ready = 0;
  for (const auto& [key, list] : workers_)
    for (const _WorkerEntry& worker : list) ready += worker.sendPort.isNone() ? 0 : 1;
  return ready;
}
