// What the application benchmarks read of the process and of the UI thread:
// resident memory, a thread's CPU time, and the longest time the UI thread
// went without turning its event loop.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <string>

namespace kivara::bench {

// The process's resident memory in MB (Linux).
inline double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// The CPU time of the calling thread so far, in milliseconds.
inline double threadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Beats every millisecond on the UI thread and keeps the longest gap.
class Heartbeat {
 public:
  Heartbeat() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longestNs_ = std::max(longestNs_, now - lastNs_);
      lastNs_ = now;
    });
    clock_.start();
    timer_.start();
  }
  void restart() {
    lastNs_ = clock_.nsecsElapsed();
    longestNs_ = 0;
  }
  double longestMs() const { return std::max(longestNs_, clock_.nsecsElapsed() - lastNs_) / 1e6; }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 lastNs_ = 0;
  qint64 longestNs_ = 0;
};

}  // namespace kivara::bench
