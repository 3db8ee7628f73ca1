/*
 * Backs QueueClock with Qt timers: each one-shot owns a single-shot QTimer whose timeout runs the
 * callback, so destroying the returned timer destroys the QTimer and cancels it.
 */
#include "app/models/queue_clock.h"

#include <QTimer>

namespace {

class _SystemTimer : public QueueTimer {
 public:
  _SystemTimer(int milliseconds, std::function<void()> fired) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, std::move(fired));
    timer_.start(milliseconds);
  }

 private:
  QTimer timer_;
};

class _SystemClock : public QueueClock {
 public:
  std::unique_ptr<QueueTimer> startOneShot(int milliseconds, std::function<void()> fired) override {
    return std::make_unique<_SystemTimer>(milliseconds, std::move(fired));
  }
};

}  // namespace

std::shared_ptr<QueueClock> systemQueueClock() {
  // One clock for the whole process, shared by every caller.
  static const auto clock = std::make_shared<_SystemClock>();
  return clock;
}
