// What the tests of the screens that classify on a worker share: a stand-in
// for the classifier that takes long or waits to be let go, and a watch on
// the UI thread that records its longest stand-still.
#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include "app/background_pool.h"
#include "app/import/import_classification.h"
#include "tests/app/support/own_time.h"

namespace kivara::test {

// Installs a classifier for imports that first waits (for `delayMs`, or until
// release() when `delayMs` is 0, at most 20 s) and then classifies the
// handle for real; a handle cancelled meanwhile then gives no verdict, which
// `cancelledSeen` records. Restores the engine's classifier when it ends.
class SlowClassification {
 public:
  explicit SlowClassification(int delayMs = 0) {
    setImportClassifierForTests([this, delayMs](const PuzzleFFI& work, SudokuMapType map, SudokuAdjType adj) {
      ++started;
      QElapsedTimer waited;
      waited.start();
      while (waited.elapsed() < (delayMs > 0 ? delayMs : 20000) && (delayMs > 0 || !released)) QThread::msleep(5);
      std::optional<PuzzleClassification> verdict = work.classify(map, adj);
      if (!verdict) ++cancelledSeen;
      ++finished;
      return verdict;
    });
  }
  ~SlowClassification() {
    release();
    // The workers read this object; none may outlive it.
    backgroundPool().waitForDone(30000);
    setImportClassifierForTests({});
  }
  SlowClassification(const SlowClassification&) = delete;
  SlowClassification& operator=(const SlowClassification&) = delete;

  void release() { released = true; }

  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  std::atomic<int> cancelledSeen{0};
  std::atomic<bool> released{false};
};

// Ticks every 10 ms on the UI thread and keeps the longest time between two
// ticks, in the UI thread's own time: how long the window stood still at
// most while it ran, not counting what other processes of a loaded machine
// took of the processor meanwhile.
class UiThreadWatch {
 public:
  UiThreadWatch() {
    tick_.setInterval(10);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      longestMs = std::max(longestMs, clock_.elapsedMs() - lastMs_);
      lastMs_ = clock_.elapsedMs();
    });
    tick_.start();
  }
  qint64 longestMs = 0;

 private:
  OwnTimeClock clock_;
  qint64 lastMs_ = 0;
  QTimer tick_;
};

}  // namespace kivara::test
