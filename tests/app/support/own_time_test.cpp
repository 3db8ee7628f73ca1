// The stand-still clock (own_time.h) against the wall clock, with a second
// thread kept busy on the same processor as the measured one. Over a
// stretch in which the measured thread only wants to run, the time it stood
// ready while the busy thread had the processor is left out, so its own time
// is clearly short of the wall clock's; over a stretch in which it sleeps or
// waits for another thread, nothing is left out, since a blocked thread is
// not ready to run. The margins are wide: a loaded machine only makes a
// spinning thread wait longer, and wakes a sleeper within a few milliseconds.
#include "tests/app/support/own_time.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace {

using kivara::test::OwnTimeClock;

constexpr int kStretchMs = 400;

// How long the calling thread has stood ready to run, read here apart from
// the clock under test; none where the kernel does not say.
std::optional<long long> ownScheduleWaitNs() {
  std::ifstream stat("/proc/thread-self/schedstat");
  long long running = 0, waiting = 0;
  if (!(stat >> running >> waiting)) return std::nullopt;
  return waiting;
}

bool pinToProcessor(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}

// The last processor this process may run on, or -1.
int allowedProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return -1;
}

// A thread that computes on one processor for as long as it lives.
class BusyThread {
 public:
  explicit BusyThread(int cpu)
      : thread_([this, cpu] {
          pinned_ = pinToProcessor(cpu);
          started_ = true;
          while (!stop_) {}
        }) {
    while (!started_) std::this_thread::yield();
  }
  ~BusyThread() {
    stop_ = true;
    thread_.join();
  }
  bool pinned() const { return pinned_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> pinned_{false};
  std::thread thread_;
};

void spinFor(int ms) {
  QElapsedTimer spun;
  spun.start();
  while (spun.elapsed() < ms) {}
}

// Blocks on a future that another thread fulfils after `ms`.
void waitForAnotherThread(int ms) {
  std::promise<void> promise;
  std::future<void> done = promise.get_future();
  std::thread giver([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    promise.set_value();
  });
  done.wait();
  giver.join();
}

struct StretchCase {
  const char* what;
  bool counted;                 // the stretch is the thread's own time, not left out
  std::function<void()> spend;  // at least kStretchMs of wall time
};

const StretchCase kStretches[] = {
    {"spins beside the busy thread", false, [] { spinFor(kStretchMs); }},
    {"sleeps", true, [] { std::this_thread::sleep_for(std::chrono::milliseconds(kStretchMs)); }},
    {"waits for another thread", true, [] { waitForAnotherThread(kStretchMs); }},
};

struct Reading {
  qint64 ownMs = 0;
  qint64 wallMs = 0;
  long long waitedNs = 0;  // the kernel's count over the stretch
};

// Read on the measured thread: the wall clock starts first and stops last,
// so it spans the whole of the own clock's stretch.
Reading measure(const std::function<void()>& spend) {
  const long long waitedBefore = ownScheduleWaitNs().value_or(0);
  QElapsedTimer wall;
  wall.start();
  OwnTimeClock own;
  spend();
  Reading reading;
  reading.ownMs = own.elapsedMs();
  reading.wallMs = wall.elapsed();
  reading.waitedNs = ownScheduleWaitNs().value_or(0) - waitedBefore;
  return reading;
}

TEST(OwnTimeClock, LeavesOutTheTimeAThreadStoodReadyAndCountsItsWaits) {
  if (!ownScheduleWaitNs()) GTEST_SKIP() << "the kernel gives no /proc/thread-self/schedstat here";
  const int cpu = allowedProcessor();
  ASSERT_GE(cpu, 0);

  std::vector<Reading> readings;
  bool pinned = false, busyPinned = false;
  std::thread measured([&] {
    pinned = pinToProcessor(cpu);
    BusyThread busy(cpu);
    busyPinned = busy.pinned();
    for (const StretchCase& c : kStretches) readings.push_back(measure(c.spend));
  });
  measured.join();
  ASSERT_TRUE(pinned) << "processor " << cpu;
  ASSERT_TRUE(busyPinned) << "processor " << cpu;
  if (readings[0].waitedNs == 0)
    GTEST_SKIP() << "the kernel's schedstat counts no waiting here, not even beside a busy thread on one processor";

  for (std::size_t i = 0; i < readings.size(); ++i) {
    const StretchCase& c = kStretches[i];
    const Reading& r = readings[i];
    SCOPED_TRACE(testing::Message() << "a thread that " << c.what << ": own " << r.ownMs << " ms of " << r.wallMs
                                    << " ms, stood ready " << r.waitedNs / 1000000 << " ms");
    EXPECT_GE(r.wallMs, kStretchMs);
    EXPECT_GE(r.ownMs, 0);
    EXPECT_LE(r.ownMs, r.wallMs);
    if (c.counted)
      EXPECT_GE(r.ownMs, r.wallMs * 4 / 5) << "a blocked wait is the thread's own time";
    else
      EXPECT_LE(r.ownMs, r.wallMs * 3 / 4) << "sharing one processor, it stood ready about half the time";
  }
}

}  // namespace
