// The one timer the queue store needs: the growth timer that adds a worker to
// a combination whose harvest runs long. Tests replace the clock with one
// they advance by hand.
#pragma once

#include <functional>
#include <memory>

// A pending one-shot timer; destroying it cancels it.
class QueueTimer {
 public:
  virtual ~QueueTimer() = default;
};

class QueueClock {
 public:
  virtual ~QueueClock() = default;
  // Calls `fired` once, on the calling thread, `milliseconds` from now,
  // unless the returned timer is destroyed first.
  virtual std::unique_ptr<QueueTimer> startOneShot(int milliseconds, std::function<void()> fired) = 0;
};

// Timers of the calling thread's event loop (QTimer).
std::shared_ptr<QueueClock> systemQueueClock();
