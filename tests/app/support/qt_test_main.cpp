// The main of every application test: a QApplication on the offscreen
// platform (unless the caller chose another), then the GoogleTest run. Work
// a test left in the background ends before the application object goes:
// its continuations run on it, and the leak check at exit would otherwise
// meet threads still running, or still leaving.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "app/background_pool.h"

namespace {

std::ptrdiff_t _threadsOfTheProcess() {
  std::error_code error;
  const std::filesystem::directory_iterator tasks("/proc/self/task", error);
  return error ? 0 : std::distance(tasks, std::filesystem::directory_iterator());
}

// A thread that its pool has let go (a pool ends its threads once it has
// waited for their work, and when it goes) runs on for a moment: Qt frees
// the thread's record as the thread itself leaves, after the pool stopped
// waiting for it. The leak check at exit no longer counts such a thread
// and would report the record it still holds, so the program first waits
// until it has no more threads than it had before the tests, or, where a
// library keeps threads of its own, until their number has stopped falling
// for 100 ms (at most 5 s, on a machine too loaded to let them leave
// sooner).
void _waitForEndedThreadsToLeave(std::ptrdiff_t threadsBefore) {
  QElapsedTimer waited;
  waited.start();
  std::ptrdiff_t last = _threadsOfTheProcess();
  for (int steady = 0; last > threadsBefore && steady < 5 && waited.elapsed() < 5000;) {
    QThread::msleep(20);
    const std::ptrdiff_t now = _threadsOfTheProcess();
    steady = now == last ? steady + 1 : 0;
    last = now;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::ptrdiff_t threadsBefore = _threadsOfTheProcess();
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  backgroundPool().waitForDone();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  _waitForEndedThreadsToLeave(threadsBefore);
  return status;
}
