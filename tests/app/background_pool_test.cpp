// The program's background work and the UI thread's picture work: Qt scales
// a large picture in parts on its own pool and the UI thread waits for the
// parts, so a busy background must not hold it.
#include "app/background_pool.h"

#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

#include <gtest/gtest.h>

namespace {

TEST(BackgroundPool, APictureScalesOnTheUiThreadWhileEveryBackgroundThreadIsBusy) {
  QSemaphore gate;
  std::atomic<int> ended = 0;
  const int threads = backgroundPool().maxThreadCount();
  for (int i = 0; i < threads * 2; ++i)
    (void)QtConcurrent::run(&backgroundPool(), [&gate, &ended] {
      gate.tryAcquire(1, 5000);
      ++ended;
    });

  // Large enough for Qt to scale it in parts, as a thumbnail's first paint.
  QImage picture(1024, 1024, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::darkCyan);
  const QImage scaled = picture.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  EXPECT_EQ(scaled.size(), QSize(512, 512));
  EXPECT_EQ(ended, 0) << "the scaling waited for the background work";

  gate.release(threads * 2);
  backgroundPool().waitForDone();
  EXPECT_EQ(ended, threads * 2);
}

}  // namespace
