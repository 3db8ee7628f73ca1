// The puzzle queues: for each of the 40 combinations of map type, diagonal
// rule and level a queue of ready puzzles, so that a new game starts at once.
// Each queue is kept in a file of its own in the games folder's "queues"
// folder, is topped up at start-up from the stock image among the assets,
// and is refilled by background workers while it is below the depth the
// engine asks for. One harvest makes puzzles of several levels for one map
// type and diagonal rule; each goes to the queue of its own level.
//
// The store and everything it owns live on the UI thread; the workers are
// threads of their own reached only through messages (queue_worker.h). At
// most four generate commands are outstanding at any time.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/queue_clock.h"
#include "app/models/puzzle_queue_entry.h"
#include "app/models/queue_worker.h"

class SavedGame;
class SavedGameStore;

// What the store works with; tests replace the harvest, the clock and the
// stock image.
struct PuzzleQueueStoreSetup {
  QueueHarvesterFactory harvester = engineQueueHarvester();
  std::shared_ptr<QueueClock> clock = systemQueueClock();
  QString assetPath = ":/assets/queues/queues.z";
};

class PuzzleQueueStore : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxActive = 4;           // generate commands outstanding at once
  static constexpr int kQueueCap = 60;           // harvested puzzles beyond it are dropped
  static constexpr int kMaxWorkersPerQueue = 3;  // the growth timer adds workers up to it
  static constexpr int kGrowthMilliseconds = 120000;

  explicit PuzzleQueueStore(PuzzleQueueStoreSetup setup = {}, QObject* parent = nullptr);
  ~PuzzleQueueStore() override;  // disposes

  // Reads the 40 queue files (in the background), moves misfiled entries to
  // their own queues, tops up from the stock image, logs and notifies. The
  // future finishes on the UI thread.
  QFuture<void> load();
  // Opens the receive port once and starts one worker for every combination
  // that has none yet.
  void startWorkers();
  // Gives every combination that has no album game up to two games from its
  // queue, saved as new games (not exemplars). The entries are all taken at
  // once on the UI thread and their games handed to the album store as one
  // batch, which counts them at once and writes their files off the UI
  // thread (SavedGameStore::addAllWhenWritten). The future finishes once the
  // album holds the games written; when a write failed, it fails with the
  // reason of the first, and the entries of the games not written are back
  // at the front of their queues.
  QFuture<void> seedAlbum(SavedGameStore& album);

  // Takes the front entry of the combination's queue; none when it is empty.
  std::optional<PuzzleQueueEntry> dequeue(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d);
  int depth(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) const;
  // The combination is served first by the next kicks in turn, and a
  // generation for it is started now if the limits allow.
  void prioritize(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d);

  // Stops every worker and closes the receive port. Blocks until each
  // worker has left the engine (a harvest cannot be interrupted).
  void stopWorkers();
  // Stops every worker and closes the receive port without waiting for a
  // harvest in hand: it ends by itself and its answer is never read, so
  // what it made is made again by a later run. Done when the program is
  // about to quit, so that closing the window never waits for the engine;
  // the queue files hold only what was stored, each written whole.
  void letWorkersGo();
  // stopWorkers, then waits for the queue writes still pending.
  void dispose();
  // Blocks until every queue write asked for so far has finished.
  void waitForPendingWrites();

  // The combination's queue, front first (empty when it has none).
  const std::vector<PuzzleQueueEntry>& entries(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) const;
  int activeCount() const { return activeCount_; }
  int workerCount(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) const;
  // Workers of all combinations whose handshake has arrived.
  int readyWorkerCount() const;

 Q_SIGNALS:
  void changed();

 private:
  struct _WorkerEntry {
    std::unique_ptr<QueueWorker> worker;
    int workerId = 0;
    QueueMessagePort sendPort;  // none until the handshake
    bool busy = false;
    std::unique_ptr<QueueTimer> growthTimer;
  };
  using Queue = std::vector<PuzzleQueueEntry>;

  static QString _key(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) { return queueKey(m, a, d); }
  static QString _queuesDir();
  QFuture<void> _persistQueue(const QString& key, const Queue& list);
  // Finishes the futures of the writes done so far, on the UI thread.
  void _finishWrittenQueues();
  static void _writeQueue(const QString& key, const Queue& entries);
  static std::vector<PuzzleQueueEntry> _loadQueueAsset(const QString& assetPath);
  static std::vector<PuzzleQueueEntry> _parseQueueBytes(const QByteArray& bytes);
  void _prefillFromAsset(const std::vector<PuzzleQueueEntry>& asset);
  static bool _appendUnlessQueued(Queue& queue, PuzzleQueueEntry entry);

  void _spawnWorker(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d);
  void _onWorkerMessage(const QVariantMap& message);
  void _onHandshake(const QVariantMap& message);
  void _onHarvestResult(const QVariantMap& message);
  void _maybeKickWorker(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d);
  _WorkerEntry* _idleWorker(const QString& key);
  _WorkerEntry* _findWorker(const QString& key, int workerId);
  void _onGrowthTimer(const QueueCombination& c, int workerId);
  void _kickPendingWorkers();
  void _pruneIdleWorkers(const QString& key);

  struct _Seeding;
  // Takes the entries of the seeding from their queues and makes their games.
  void _chooseSeeds(const SavedGameStore& album, _Seeding& seeding);
  // Puts entries taken back at the front of their queues, in the order
  // taken; returns the queues changed.
  std::vector<QueueCombination> _putBack(const std::vector<PuzzleQueueEntry>& taken);

  // Removes the entry at `index` of the combination's queue and returns it;
  // the queue is neither written nor announced (_queuesChanged).
  std::optional<PuzzleQueueEntry> _takeAt(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d, int index);
  // After entries were taken or given back: each queue of the list is
  // written once, the listeners are told once, and a generation is tried
  // for each. The future finishes once the queue files are written.
  QFuture<void> _queuesChanged(const std::vector<QueueCombination>& changedQueues);

  const PuzzleQueueStoreSetup setup_;
  std::map<QString, Queue> queues_;
  std::map<QString, std::vector<_WorkerEntry>> workers_;
  // The queue writes asked for and not yet done, shared with the pool's
  // tasks that write them; and on the UI thread, the promise of each write
  // asked for whose future is not yet finished, oldest first.
  struct _PersistChains;
  const std::shared_ptr<_PersistChains> persistChains_;
  std::map<QString, std::deque<QPromise<void>>> persistPromises_;
  std::unique_ptr<QueueMessageReceiver> receivePort_;
  int activeCount_ = 0;
  int kickCursor_ = 0;
  int nextWorkerId_ = 0;
  bool disposed_ = false;
};
