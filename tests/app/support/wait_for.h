// Waiting in a test for something the event loop brings about (a timer, a
// queued signal, a finished worker). The wait fails the GoogleTest test when
// the time runs out, naming the condition and the time waited, and returns
// from the function, so the checks after it never run on a state that was
// not reached. In a helper, wrap the call in ASSERT_NO_FATAL_FAILURE.
#pragma once

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace kivara::test {

// Processes events until `condition` holds, for at most `timeoutMs`.
template <typename Condition>
testing::AssertionResult eventually(Condition condition, int timeoutMs, const char* text) {
  QElapsedTimer waited;
  waited.start();
  if (QTest::qWaitFor(condition, timeoutMs)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "still false after " << waited.elapsed() << " ms: " << text;
}

}  // namespace kivara::test

// Fails the test and returns unless `condition` comes true within `timeoutMs`.
#define ASSERT_EVENTUALLY(condition, timeoutMs) \
  ASSERT_TRUE(::kivara::test::eventually([&] { return bool(condition); }, (timeoutMs), #condition))
