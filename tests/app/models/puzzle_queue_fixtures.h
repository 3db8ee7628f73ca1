// Fixtures of the queue store's tests: a temporary games folder, the debug
// lines the store writes, queue files written by hand, a harvest the test
// answers by hand and a clock it advances by hand.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>
#include <zlib.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "app/models/puzzle_queue_store.h"
#include "tests/app/support/temporary_games_folder.h"

namespace kivara::test {

// Every debug line written while the capture is installed, from any thread.
class DebugLines {
 public:
  DebugLines() {
    instance() = this;
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
      std::lock_guard lock(instance()->mutex_);
      instance()->lines_.append(line);
    });
  }
  ~DebugLines() {
    qInstallMessageHandler(previous_);
    instance() = nullptr;
  }
  QStringList all() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  QStringList startingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& line : all())
      if (line.startsWith(prefix)) matching.append(line);
    return matching;
  }

 private:
  static DebugLines*& instance() {
    static DebugLines* current = nullptr;
    return current;
  }
  mutable std::mutex mutex_;
  QStringList lines_;
  QtMessageHandler previous_ = nullptr;
};

inline QueueCombination combinationOf(const QString& key) {
  const QStringList codes = key.split('_');
  return {mapTypeFromCode(codes[0].toInt()), adjTypeFromCode(codes[1].toInt()), difficultyFromCode(codes[2].toInt())};
}

inline int desiredDepth(const QueueCombination& c) {
  return sudokuDesiredQueueDepth(code(c.mapType), code(c.adjType), code(c.difficulty));
}

// An entry with bytes of its own ("<key>#<serial>"); the store never looks
// inside the bytes of a queued puzzle.
inline PuzzleQueueEntry fakeEntry(const QueueCombination& c, int serial) {
  return PuzzleQueueEntry{(queueKey(c) + "#" + QString::number(serial)).toUtf8(),
                          {0, 1, 0, 1, 0, 1, 0, 1, 0},
                          c.mapType,
                          c.adjType,
                          c.difficulty};
}

// A temporary games folder with the queue files a test writes into it.
class GamesFolder : public TemporaryGamesFolder {
 public:
  QString queuesPath() const { return path() + "/queues"; }
  QString queueFile(const QString& key) const { return queuesPath() + "/queue_" + key + ".json"; }

  void writeQueueFile(const QString& key, const QByteArray& content) const {
    QDir().mkpath(queuesPath());
    QFile file(queueFile(key));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
  }
  void writeQueueFile(const QString& key, const std::vector<PuzzleQueueEntry>& entries) const {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const PuzzleQueueEntry& e : entries) array.push_back(e.toJson());
    writeQueueFile(key, QByteArray::fromStdString(array.dump()));
  }
  QByteArray readQueueFile(const QString& key) const {
    QFile file(queueFile(key));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  std::vector<PuzzleQueueEntry> queueFileEntries(const QString& key) const {
    std::vector<PuzzleQueueEntry> entries;
    for (const auto& item : nlohmann::ordered_json::parse(readQueueFile(key).toStdString()))
      entries.push_back(PuzzleQueueEntry::fromJson(item));
    return entries;
  }
  // Queue files of fake entries: every combination at `depths[key]` when
  // given, else at its desired depth; a depth of 0 writes no file.
  void writeQueues(const std::map<QString, int>& depths = {}) const {
    int serial = 0;
    for (const QueueCombination& c : queueCombinations()) {
      const auto it = depths.find(queueKey(c));
      const int depth = it == depths.end() ? desiredDepth(c) : it->second;
      if (depth == 0) continue;
      std::vector<PuzzleQueueEntry> entries;
      for (int i = 0; i < depth; ++i) entries.push_back(fakeEntry(c, serial++));
      writeQueueFile(queueKey(c), entries);
    }
  }
};

// The stock image's entries per combination key, read straight from the
// source tree through the bridge (once per test program).
inline const std::map<QString, std::vector<PuzzleQueueEntry>>& stockEntries() {
  static const auto stock = [] {
    QFile file(KIVARA_SOURCE_DIR "/assets/queues/queues.z");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray compressed = file.readAll();
    QByteArray image(16 << 20, '\0');
    uLongf length = image.size();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(image.data()), &length,
                         reinterpret_cast<const Bytef*>(compressed.constData()), compressed.size()),
              Z_OK);
    image.truncate(static_cast<qsizetype>(length));
    std::map<QString, std::vector<PuzzleQueueEntry>> stock;
    SudokuQueueHandle queue = sudokuQueueLoad(image);
    EXPECT_NE(queue, nullptr);
    for (int i = 0; i < sudokuQueueGameCount(queue); ++i) {
      const auto game = sudokuQueueGetGame(queue, i);
      const PuzzleQueueEntry entry{game->puzzleBytes, game->colorMap, mapTypeFromCode(game->mapType),
                                   adjTypeFromCode(game->adjacency), difficultyFromCode(game->difficulty)};
      stock[queueKey(entry.mapType, entry.adjType, entry.difficulty)].push_back(entry);
    }
    sudokuQueueFree(queue);
    return stock;
  }();
  return stock;
}

// Harvests that wait inside the engine's place until the test answers them.
class FakeHarvests {
 public:
  struct Call {
    int workerId;
    SudokuMapType mapType;
    SudokuAdjType adjType;
    std::uint32_t seed;
  };

  QueueHarvesterFactory factory() {
    return [this](int workerId) { return std::make_unique<Harvester>(*this, workerId); };
  }

  // Waits until the worker is inside a harvest that has no answer yet, then
  // lets it return these puzzles (or throw).
  void answer(int workerId, std::vector<HarvestedPuzzle> puzzles) {
    _give(workerId, Answer{std::move(puzzles), false});
  }
  void fail(int workerId) { _give(workerId, Answer{{}, true}); }
  // Puzzles of the given levels with bytes never used before.
  std::vector<HarvestedPuzzle> fresh(const std::vector<int>& buckets) {
    std::vector<HarvestedPuzzle> puzzles;
    for (int b : buckets)
      puzzles.push_back({b, "harvested#" + QByteArray::number(serial_++), {0, 1, 0, 1, 0, 1, 0, 1, 0}});
    return puzzles;
  }
  // From now on every harvest returns at once with nothing.
  void releaseAll() {
    std::lock_guard lock(mutex_);
    released_ = true;
    wake_.notify_all();
  }
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Workers inside a harvest right now.
  int inside() const {
    std::lock_guard lock(mutex_);
    return inside_;
  }

 private:
  struct Answer {
    std::vector<HarvestedPuzzle> puzzles;
    bool fails;
  };
  class Harvester : public QueueHarvester {
   public:
    Harvester(FakeHarvests& owner, int workerId) : owner_(owner), workerId_(workerId) {}
    std::vector<HarvestedPuzzle> harvest(SudokuMapType m, SudokuAdjType a, std::uint32_t seed) override {
      return owner_._harvest(workerId_, m, a, seed);
    }

   private:
    FakeHarvests& owner_;
    int workerId_;
  };

  std::vector<HarvestedPuzzle> _harvest(int workerId, SudokuMapType m, SudokuAdjType a, std::uint32_t seed) {
    std::unique_lock lock(mutex_);
    calls_.push_back({workerId, m, a, seed});
    ++callCount_[workerId];
    ++inside_;
    wake_.notify_all();
    wake_.wait(lock, [&] { return released_ || !answers_[workerId].empty(); });
    --inside_;
    if (answers_[workerId].empty()) return {};
    Answer answer = std::move(answers_[workerId].front());
    answers_[workerId].pop_front();
    if (answer.fails) throw std::runtime_error("the fake harvest fails");
    return answer.puzzles;
  }

  void _give(int workerId, Answer answer) {
    std::unique_lock lock(mutex_);
    const bool called =
        wake_.wait_for(lock, std::chrono::seconds(10), [&] { return callCount_[workerId] > answered_[workerId]; });
    ASSERT_TRUE(called) << "worker " << workerId << " never started a harvest";
    ++answered_[workerId];
    answers_[workerId].push_back(std::move(answer));
    wake_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Call> calls_;
  std::map<int, int> callCount_, answered_;
  std::map<int, std::deque<Answer>> answers_;
  int inside_ = 0;
  int serial_ = 0;
  bool released_ = false;
};

// A clock that moves only when the test advances it; timers fire in order
// of their due time, then of their start.
class ManualClock : public QueueClock {
 public:
  std::unique_ptr<QueueTimer> startOneShot(int milliseconds, std::function<void()> fired) override {
    auto pending = std::make_shared<Pending>(Pending{now_ + milliseconds, serial_++, std::move(fired)});
    pending_.push_back(pending);
    return std::make_unique<Timer>(pending);
  }
  void advance(qint64 milliseconds) {
    now_ += milliseconds;
    while (true) {
      std::shared_ptr<Pending> next;
      for (const auto& p : pending_)
        if (!p->cancelled && p->due <= now_ &&
            (!next || p->due < next->due || (p->due == next->due && p->serial < next->serial)))
          next = p;
      if (!next) break;
      next->cancelled = true;
      next->fired();
    }
  }

 private:
  struct Pending {
    qint64 due;
    int serial;
    std::function<void()> fired;
    bool cancelled = false;
  };
  class Timer : public QueueTimer {
   public:
    explicit Timer(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
    ~Timer() override { pending_->cancelled = true; }

   private:
    std::shared_ptr<Pending> pending_;
  };
  std::vector<std::shared_ptr<Pending>> pending_;
  qint64 now_ = 0;
  int serial_ = 0;
};

// Processes events until `done` holds or the time is up.
template <typename Done>
bool waitUntil(Done done, int milliseconds = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QTest::qWait(5);
  }
  return true;
}

inline bool waitFor(QFuture<void> future, int milliseconds = 10000) {
  return waitUntil([&] { return future.isFinished(); }, milliseconds);
}

// Waits for a seeding of the album: none once it seeded, else why it
// stopped (or that it did not end in time).
inline std::optional<QString> seeded(QFuture<void> seeding) {
  if (!waitFor(seeding, 20000)) return QStringLiteral("the seeding did not end in time");
  try {
    seeding.waitForFinished();
    return std::nullopt;
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
}

}  // namespace kivara::test
