// Time as a thread itself spends it: the wall clock less the time the thread
// stood ready to run while other work had the processor. A loaded machine
// stretches the wall clock between two events of the UI thread, not this
// clock; a thread that computes or waits (on a lock, a future, a file) still
// counts every millisecond of it, so a window that stands still is still
// seen. Where the kernel keeps no such count, this is the wall clock.
#pragma once

#include <QElapsedTimer>

#include <fstream>

namespace kivara::test {

class OwnTimeClock {
 public:
  // Read on the thread to be measured, like every call below.
  OwnTimeClock() { restart(); }
  void restart() {
    waitedAtStartNs_ = waitedNs();
    wall_.start();
  }
  qint64 elapsedMs() const { return (wall_.nsecsElapsed() - (waitedNs() - waitedAtStartNs_)) / 1000000; }

  // How long the calling thread has stood ready to run in all (the second
  // field of its schedstat line), or 0 where the kernel does not say.
  static qint64 waitedNs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    long long running = 0, waiting = 0;
    if (!(stat >> running >> waiting)) return 0;
    return waiting;
  }

 private:
  QElapsedTimer wall_;
  qint64 waitedAtStartNs_ = 0;
};

}  // namespace kivara::test
