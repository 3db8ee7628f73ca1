// ctest-labels: tsan
// Futures of background work seen from the UI thread: each ends there, after
// the work, as the work ended, so a continuation attached on the UI thread is
// never attached while the pool finishes the same future.
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "app/background_pool.h"
#include "tests/app/support/wait_for.h"

namespace {

enum class WorkEnd { value, exception, cancellation };

struct WorkEndCase {
  const char* name;
  WorkEnd end;
};

class FinishedOnUiThread : public testing::TestWithParam<WorkEndCase> {};

// What the work's future held, as the UI thread saw it in the mirror's
// continuation, which runs on whatever thread finishes the mirror.
struct Seen {
  bool onUiThread = false;
  bool sourceFinished = false;  // the work's own future had ended by then
  bool canceled = false;
  std::optional<int> value;
  std::optional<std::string> failure;
};

TEST_P(FinishedOnUiThread, EndsOnTheUiThreadAsTheWorkEnded) {
  QPromise<int> work;
  work.start();
  const QFuture<int> source = work.future();
  auto seen = std::make_shared<std::optional<Seen>>();
  QThread* ui = QThread::currentThread();
  // No context: the continuations run where the mirror is finished. Qt
  // skips `then` after a cancellation, and runs `onCanceled` instead.
  finishedOnUiThread(source)
      .then([seen, source, ui](QFuture<int> mirror) {
        Seen now{.onUiThread = QThread::currentThread() == ui, .sourceFinished = source.isFinished()};
        try {
          now.canceled = mirror.isCanceled();
          if (mirror.resultCount() > 0) now.value = mirror.result();
          mirror.waitForFinished();
        } catch (const std::exception& e) {
          now.failure = e.what();
        }
        *seen = now;
      })
      .onCanceled([seen, source, ui] {
        *seen =
            Seen{.onUiThread = QThread::currentThread() == ui, .sourceFinished = source.isFinished(), .canceled = true};
      });

  QThread* finisher = QThread::create([&work, end = GetParam().end] {
    if (end == WorkEnd::value) work.addResult(42);
    if (end == WorkEnd::exception) work.setException(std::make_exception_ptr(std::runtime_error("unreadable")));
    if (end == WorkEnd::cancellation) work.future().cancel();
    work.finish();
  });
  finisher->start();
  ASSERT_TRUE(finisher->wait(20000));
  delete finisher;
  ASSERT_EVENTUALLY(seen->has_value(), 20000);

  const Seen& got = **seen;
  EXPECT_TRUE(got.onUiThread);
  EXPECT_TRUE(got.sourceFinished);
  switch (GetParam().end) {
    case WorkEnd::value:
      EXPECT_FALSE(got.canceled);
      EXPECT_EQ(got.value, 42);
      EXPECT_FALSE(got.failure);
      break;
    case WorkEnd::exception:
      EXPECT_TRUE(got.canceled);
      EXPECT_EQ(got.failure, "unreadable");
      break;
    case WorkEnd::cancellation:
      EXPECT_TRUE(got.canceled);
      EXPECT_FALSE(got.value);
      EXPECT_FALSE(got.failure);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(WorkEnds, FinishedOnUiThread,
                         testing::Values(WorkEndCase{"value", WorkEnd::value},
                                         WorkEndCase{"exception", WorkEnd::exception},
                                         WorkEndCase{"cancellation", WorkEnd::cancellation}),
                         [](const testing::TestParamInfo<WorkEndCase>& info) { return info.param.name; });

TEST(UiThreadFutures, AnAlreadyFinishedFutureEndsOnALaterTurnOfTheEventLoop) {
  bool ran = false;
  finishedOnUiThread(QtFuture::makeReadyFuture(7)).then(qApp, [&ran](int value) { ran = value == 7; });
  EXPECT_FALSE(ran);
  ASSERT_EVENTUALLY(ran, 20000);
}

// The way a page continues its work: on the application object, checking
// that the page still exists. A page closed while the work runs gets nothing.
TEST(UiThreadFutures, APageClosedWhileItsWorkRunsGetsNothing) {
  auto* page = new QObject;
  QSemaphore gate;
  std::atomic<bool> workEnded = false;
  bool delivered = false;
  QFuture<void> continued = runInBackground([&gate, &workEnded] {
                              gate.tryAcquire(1, 20000);
                              workEnded = true;
                              return 1;
                            }).then(qApp, [page = QPointer(page), &delivered](int) {
    if (page) delivered = true;
  });
  delete page;
  gate.release();
  ASSERT_EVENTUALLY(continued.isFinished(), 20000);
  EXPECT_TRUE(workEnded);
  EXPECT_FALSE(delivered);
}

// Each task ends about when the UI thread attaches its continuation: the
// task waits for the word that the attach is under way, then spins for a
// while that differs from task to task, so that its end falls before,
// during and after the attach. Each continuation runs exactly once, on the
// UI thread, with its own result. Attached to the pool's futures
// themselves, some would run twice and the second run would crash.
TEST(UiThreadFutures, ManyTasksEndingWhileTheirContinuationsAreAttachedEachDeliverOnce) {
  constexpr int kTasks = 60000;
  QThread* ui = QThread::currentThread();
  std::vector<int> deliveries(kTasks, 0);
  int offThread = 0;
  int wrong = 0;
  std::atomic<int> attaching = -1;
  for (int i = 0; i < kTasks; ++i) {
    QFuture<int> result = runInBackground([i, &attaching] {
      while (attaching.load(std::memory_order_acquire) < i) {}
      for (volatile int spin = 0; spin < (i % 64) * 4; spin = spin + 1) {}
      return i;
    });
    attaching.store(i, std::memory_order_release);
    result.then(qApp, [&, i](int value) {
      ++deliveries[i];
      if (QThread::currentThread() != ui) ++offThread;
      if (value != i) ++wrong;
    });
  }
  backgroundPool().waitForDone();
  ASSERT_EVENTUALLY(std::count(deliveries.begin(), deliveries.end(), 0) == 0, 60000);
  QCoreApplication::processEvents();
  EXPECT_EQ(std::count(deliveries.begin(), deliveries.end(), 1), kTasks);
  EXPECT_EQ(offThread, 0);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
