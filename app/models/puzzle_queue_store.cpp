// The queues themselves: their files, loading with the stock top-up, and
// handing out puzzles. The workers' side of the store is in
// puzzle_queue_workers.cpp.
#include "app/models/puzzle_queue_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <zlib.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/background_pool.h"
#include "app/models/games_folder.h"
#include "app/models/queue_worker_port.h"
#include "app/models/stored_files.h"

namespace {

using Json = nlohmann::ordered_json;

// The largest image the engine's header can describe: 80 bytes and three
// sections of at most 9999 records of 5232 bytes.
constexpr qsizetype kMaxQueueImageBytes = 80 + 3 * 9999 * qsizetype{5232};

void _log(const QString& line) { qDebug().noquote() << line; }

QString _queueFilePath(const QString& dir, const QString& key) { return dir + "/queue_" + key + ".json"; }

// The entries of one queue file, up to the first failure; none when the file
// is missing, unreadable, or not a regular file of a queue's size.
std::vector<PuzzleQueueEntry> _readQueueFile(const QString& path) {
  std::vector<PuzzleQueueEntry> entries;
  const StoredFileRead file = readStoredFile(path, kMaxStoredQueueBytes);
  if (file.status == StoredFileRead::Status::refused)
    _log("PuzzleQueueStore: skipped " + path + " - " + file.reason);
  if (file.status != StoredFileRead::Status::read) return entries;
  const QByteArray& text = file.bytes;
  try {
    const Json json = Json::parse(text.constBegin(), text.constEnd());
    if (!json.is_array()) return entries;
    for (const Json& item : json) entries.push_back(PuzzleQueueEntry::fromJson(item));
  } catch (const std::exception&) {
    // The entries read before the failure stay.
  }
  return entries;
}

// A zlib stream inflated whole; the output grows until the stream's end fits.
QByteArray _inflate(const QByteArray& compressed) {
  qsizetype capacity = std::max<qsizetype>(compressed.size() * 32, 1 << 16);
  while (true) {
    QByteArray out(capacity, Qt::Uninitialized);
    uLongf length = static_cast<uLongf>(out.size());
    const int result =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(compressed.constData()), static_cast<uLong>(compressed.size()));
    if (result == Z_OK) {
      out.truncate(static_cast<qsizetype>(length));
      return out;
    }
    if (result != Z_BUF_ERROR) throw std::runtime_error(std::string("inflating failed: ") + zError(result));
    if (capacity >= kMaxQueueImageBytes) throw std::runtime_error("inflated image is larger than any queue image");
    capacity = std::min(capacity * 2, kMaxQueueImageBytes);
  }
}

}  // namespace

// Each queue's writes are done by one task of the background pool at a
// time, which takes them in the order asked for. The future of a write is
// finished on the UI thread, which is where every continuation is attached
// to it: Qt 6.4 runs a continuation a second time when it is attached just
// as its future finishes on another thread (the second run starts a promise
// the first has taken, and dereferences null), and chaining each write onto
// the future of the one before did exactly that as writes ended. A future
// also keeps one continuation only, so no write's future is continued by the
// store itself.
struct PuzzleQueueStore::_PersistChains {
  struct Chain {
    std::deque<Queue> waiting;  // copies not yet written, oldest first
    bool draining = false;      // a task of the pool is writing them
    int written = 0;            // writes done whose futures are not yet finished
  };
  std::mutex mutex;
  std::condition_variable idle;  // a chain stopped draining
  std::map<QString, Chain> chains;
};

PuzzleQueueStore::PuzzleQueueStore(PuzzleQueueStoreSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), persistChains_(std::make_shared<_PersistChains>()) {}

// The pool's tasks that write the queues tell the store when a write is
// done, so it waits for them, also for writes asked for after dispose.
PuzzleQueueStore::~PuzzleQueueStore() {
  dispose();
  waitForPendingWrites();
}

QString PuzzleQueueStore::_queuesDir() {
  const QString dir = gamesFolderPath() + "/queues";
  QDir().mkpath(dir);
  return dir;
}

// Writes of one queue run one after another in call order, each with the
// queue as it was when asked for; writes of different queues may overlap.
QFuture<void> PuzzleQueueStore::_persistQueue(const QString& key, const Queue& list) {
  QPromise<void> promise;
  promise.start();
  QFuture<void> written = promise.future();
  persistPromises_[key].push_back(std::move(promise));
  {
    std::lock_guard lock(persistChains_->mutex);
    _PersistChains::Chain& chain = persistChains_->chains[key];
    chain.waiting.push_back(list);
    if (std::exchange(chain.draining, true)) return written;
  }
  // The store outlives the task: it waits for every chain to drain before
  // it goes (waitForPendingWrites).
  backgroundPool().start([chains = persistChains_, key, store = this] {
    while (true) {
      Queue copy;
      {
        std::lock_guard lock(chains->mutex);
        _PersistChains::Chain& chain = chains->chains[key];
        if (chain.waiting.empty()) {
          chain.draining = false;
          chains->idle.notify_all();
          return;
        }
        copy = std::move(chain.waiting.front());
        chain.waiting.pop_front();
      }
      try {
        _writeQueue(key, copy);
      } catch (const std::exception& e) {
        _log("PuzzleQueueStore: persisting queue " + key + " failed: " + e.what());
      }
      {
        std::lock_guard lock(chains->mutex);
        ++chains->chains[key].written;
      }
      QMetaObject::invokeMethod(
          store, [store] { store->_finishWrittenQueues(); }, Qt::QueuedConnection);
    }
  });
  return written;
}

void PuzzleQueueStore::_finishWrittenQueues() {
  std::vector<QPromise<void>> done;
  {
    std::lock_guard lock(persistChains_->mutex);
    for (auto& [key, chain] : persistChains_->chains) {
      std::deque<QPromise<void>>& promises = persistPromises_[key];
      for (; chain.written > 0 && !promises.empty(); --chain.written) {
        done.push_back(std::move(promises.front()));
        promises.pop_front();
      }
    }
  }
  // Continuations run here and may ask for more writes.
  for (QPromise<void>& promise : done) promise.finish();
}

// The whole queue as one compact JSON array, replacing the file atomically,
// so a crash or a full disk never leaves half a file.
void PuzzleQueueStore::_writeQueue(const QString& key, const Queue& entries) {
  Json array = Json::array();
  for (const PuzzleQueueEntry& entry : entries) array.push_back(entry.toJson());
  if (const std::optional<QString> failure =
          writeStoredFile(_queueFilePath(_queuesDir(), key), QByteArray::fromStdString(array.dump())))
    throw std::runtime_error(failure->toStdString());
}

void PuzzleQueueStore::waitForPendingWrites() {
  {
    std::unique_lock lock(persistChains_->mutex);
    persistChains_->idle.wait(lock, [&] {
      return std::none_of(persistChains_->chains.begin(), persistChains_->chains.end(),
                          [](const auto& chain) { return chain.second.draining; });
    });
  }
  _finishWrittenQueues();
}

QFuture<void> PuzzleQueueStore::load() {
  struct FilesAndStock {
    std::vector<std::vector<PuzzleQueueEntry>> files;  // in combination order
    std::vector<PuzzleQueueEntry> stock;
  };
  // The read's continuation is attached before the read starts: attached
  // while it ends on the pool, Qt 6.4 may run it twice (see _PersistChains).
  auto reading = std::make_shared<QPromise<FilesAndStock>>();
  QFuture<void> loaded =
      reading->future()
      // Continued on the application object, which outlives the read; the
      // store may not.
      .then(
          qApp,
          [this, self = QPointer(this)](const FilesAndStock& read) {
            if (!self) return QtFuture::makeReadyFuture();
            // Every entry joins the queue of its own combination; a file
            // that held another combination's entry is rewritten, and so is
            // the file of that entry's own combination.
            std::vector<QString> moved;
            for (int i = 0; i < kQueueCombinationCount; ++i) {
              const QString fileKey = queueKey(queueCombinations()[i]);
              for (const PuzzleQueueEntry& entry : read.files[i]) {
                const QString key = _key(entry.mapType, entry.adjType, entry.difficulty);
                queues_[key].push_back(entry);
                if (key == fileKey) continue;
                for (const QString& k : {fileKey, key})
                  if (std::find(moved.begin(), moved.end(), k) == moved.end()) moved.push_back(k);
              }
            }
            QList<QFuture<void>> rewrites;
            for (const QString& key : moved) rewrites.append(_persistQueue(key, queues_[key]));

            const auto nonEmpty =
                std::count_if(queues_.begin(), queues_.end(), [](const auto& queue) { return !queue.second.empty(); });
            _prefillFromAsset(read.stock);
            std::size_t total = 0;
            for (const auto& [key, queue] : queues_) total += queue.size();
            _log(QString("PuzzleQueueStore: %1 non-empty queues from disk, %2 total entries").arg(nonEmpty).arg(total));
            Q_EMIT changed();
            return QtFuture::whenAll(rewrites.begin(), rewrites.end()).then([](const QList<QFuture<void>>&) {});
          })
      .unwrap();
  backgroundPool().start([reading, assetPath = setup_.assetPath] {
    FilesAndStock read;
    const QString dir = _queuesDir();
    for (const QueueCombination& c : queueCombinations())
      read.files.push_back(_readQueueFile(_queueFilePath(dir, queueKey(c))));
    read.stock = _loadQueueAsset(assetPath);
    reading->start();
    reading->addResult(std::move(read));
    reading->finish();
  });
  return loaded;
}

std::vector<PuzzleQueueEntry> PuzzleQueueStore::_loadQueueAsset(const QString& assetPath) {
  try {
    QFile file(assetPath);
    if (!file.open(QIODevice::ReadOnly))
      throw std::runtime_error("cannot open " + assetPath.toStdString() + ": " + file.errorString().toStdString());
    return _parseQueueBytes(_inflate(file.readAll()));
  } catch (const std::exception& e) {
    _log(QString("PuzzleQueueStore: could not load queue asset: ") + e.what());
    return {};
  }
}

std::vector<PuzzleQueueEntry> PuzzleQueueStore::_parseQueueBytes(const QByteArray& bytes) {
  const SudokuQueueHandle queue = sudokuQueueLoad(bytes);
  if (queue == nullptr) {
    _log("PuzzleQueueStore: sudokuQueueLoad returned null");
    return {};
  }
  struct FreeQueue {
    SudokuQueueHandle queue;
    ~FreeQueue() { sudokuQueueFree(queue); }
  } freeQueue{queue};

  std::vector<PuzzleQueueEntry> entries;
  const int count = sudokuQueueGameCount(queue);
  for (int i = 0; i < count; ++i) {
    const std::optional<QueueImageGame> game = sudokuQueueGetGame(queue, i);
    if (!game) continue;
    entries.push_back(PuzzleQueueEntry{game->puzzleBytes, game->colorMap, mapTypeFromCode(game->mapType),
                                       adjTypeFromCode(game->adjacency), difficultyFromCode(game->difficulty)});
  }
  return entries;
}

// A queue never holds the same puzzle twice: a user would be handed a game
// already played.
bool PuzzleQueueStore::_appendUnlessQueued(Queue& queue, PuzzleQueueEntry entry) {
  const bool queued = std::any_of(queue.begin(), queue.end(),
                                  [&](const PuzzleQueueEntry& e) { return e.puzzleBytes == entry.puzzleBytes; });
  if (!queued) queue.push_back(std::move(entry));
  return !queued;
}

// A queue shorter than the stock's list for its combination gets the stock's
// entries from its own length on, so after the first start every queue
// holds at least the stock's count.
void PuzzleQueueStore::_prefillFromAsset(const std::vector<PuzzleQueueEntry>& asset) {
  if (asset.empty()) return;
  std::map<QString, std::vector<const PuzzleQueueEntry*>> stock;
  for (const PuzzleQueueEntry& entry : asset)
    stock[_key(entry.mapType, entry.adjType, entry.difficulty)].push_back(&entry);

  int total = 0;
  for (const QueueCombination& c : queueCombinations()) {
    const QString key = queueKey(c);
    Queue& queue = queues_[key];
    const auto it = stock.find(key);
    if (it == stock.end() || queue.size() >= it->second.size()) continue;
    int added = 0;
    for (std::size_t i = queue.size(), n = it->second.size(); i < n; ++i)
      added += _appendUnlessQueued(queue, *it->second[i]) ? 1 : 0;
    if (added == 0) continue;
    _persistQueue(key, queue);
    total += added;
  }
  if (total > 0) _log(QString("PuzzleQueueStore: pre-filled %1 entries from asset").arg(total));
}

std::optional<PuzzleQueueEntry> PuzzleQueueStore::dequeue(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
  std::optional<PuzzleQueueEntry> entry = _takeAt(m, a, d, 0);
  if (entry) _queuesChanged({{m, a, d}});
  return entry;
}

std::optional<PuzzleQueueEntry> PuzzleQueueStore::_takeAt(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d,
                                                          int index) {
  const auto it = queues_.find(_key(m, a, d));
  if (it == queues_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return std::nullopt;
  PuzzleQueueEntry entry = std::move(it->second[index]);
  it->second.erase(it->second.begin() + index);
  return entry;
}

QFuture<void> PuzzleQueueStore::_queuesChanged(const std::vector<QueueCombination>& changedQueues) {
  if (changedQueues.empty()) return QtFuture::makeReadyFuture();
  QList<QFuture<void>> writes;
  for (const QueueCombination& c : changedQueues) writes.append(_persistQueue(queueKey(c), queues_[queueKey(c)]));
  Q_EMIT changed();
  for (const QueueCombination& c : changedQueues) _maybeKickWorker(c.mapType, c.adjType, c.difficulty);
  return QtFuture::whenAll(writes.begin(), writes.end()).then([](const QList<QFuture<void>>&) {});
}

int PuzzleQueueStore::depth(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) const {
  return static_cast<int>(entries(m, a, d).size());
}

const std::vector<PuzzleQueueEntry>& PuzzleQueueStore::entries(SudokuMapType m, SudokuAdjType a,
                                                               SudokuDifficulty d) const {
  static const Queue kNone;
  const auto it = queues_.find(_key(m, a, d));
  return it == queues_.end() ? kNone : it->second;
}

void PuzzleQueueStore::dispose() {
  if (disposed_) return;
  disposed_ = true;
  stopWorkers();
  waitForPendingWrites();
}
