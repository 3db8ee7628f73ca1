// Turning the event loop in the application benchmarks, so that the
// queued calls, timers and paints of what is measured run.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace kivara::bench {

// Runs the event loop for `ms`.
inline void pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` holds (checked every `stepMs`), at most
// `ms`; whether it held.
inline bool runUntil(const std::function<bool()>& done, int ms = 60000, int stepMs = 1) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    pump(stepMs);
  }
  return true;
}

// Runs the event loop for `ms`, in steps.
inline void runFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  runUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

}  // namespace kivara::bench
