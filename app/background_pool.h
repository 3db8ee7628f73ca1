// The threads the program's own background work runs on: reading the album
// and the queues, building histories, writing queue files, rendering
// thumbnails, classifying, decoding pictures and camera frames.
//
// Qt's global pool is left to Qt. The UI thread's image scaling and
// conversion split a large picture across that pool and wait for the parts,
// so one long task of ours queued there (a parse, a write waiting for the
// disk) would hold the window still until it ended.
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

class QThreadPool;

QThreadPool& backgroundPool();

// A future that ends as `future` does, with its results, its exception or
// its cancellation, but is finished on the UI thread, after it. Call it on
// the UI thread, and attach continuations there to what it returns, never to
// `future` itself: Qt 6.4 may run a continuation twice when it is attached
// just as its future finishes on another thread (the second run starts a
// promise the first has taken, and dereferences null). The watcher it uses
// learns of the end under the future's own lock, and hands it over as an
// event of the UI thread. Even a future already finished ends here on a
// later turn of the event loop.
template <typename T>
QFuture<T> finishedOnUiThread(const QFuture<T>& future) {
  Q_ASSERT(QThread::currentThread() == qApp->thread());
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> mirror = promise->future();
  // Owned by the application object, so one whose future never ends goes
  // with it; its promise then cancels the mirror.
  auto* watcher = new QFutureWatcher<T>(qApp);
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, promise] {
    watcher->deleteLater();
    QFuture<T> ended = watcher->future();
    try {
      ended.waitForFinished();  // rethrows the exception the work ended with
      if (ended.isCanceled()) {
        promise->future().cancel();
      } else if constexpr (!std::is_void_v<T>) {
        for (int i = 0; i < ended.resultCount(); ++i) promise->addResult(ended.resultAt(i));
      }
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  watcher->setFuture(future);
  return mirror;
}

// Runs `work` on the background pool; its future is finished on the UI
// thread (see finishedOnUiThread), where it is continued.
template <typename Work>
auto runInBackground(Work work) {
  return finishedOnUiThread(QtConcurrent::run(&backgroundPool(), std::move(work)));
}
