#include "app/freed_memory.h"

#include <QMutex>
#include <QThreadPool>

#include <atomic>
#include <malloc.h>
#include <utility>

namespace {

void _trim() { malloc_trim(0); }

QMutex& _returnerMutex() {
  static QMutex mutex;
  return mutex;
}

FreedMemoryReturner& _returner() {
  static FreedMemoryReturner returner = _trim;
  return returner;
}

// One thread: returns never overlap, and none waits behind the background
// pool's long tasks.
struct _ReturnThread : QThreadPool {
  _ReturnThread() { setMaxThreadCount(1); }
};

std::atomic<bool> _returnWaiting{false};

}  // namespace

void returnFreedMemory() {
  // Never destroyed: a pool ends its thread when it goes, and at exit that
  // thread would still be leaving as the process ends; an idle thread is
  // simply stopped with it.
  static _ReturnThread* const thread = new _ReturnThread;
  if (_returnWaiting.exchange(true)) return;
  thread->start([] {
    _returnWaiting = false;  // what is freed from now on needs a return of its own
    FreedMemoryReturner returner;
    {
      QMutexLocker lock(&_returnerMutex());
      returner = _returner();
    }
    returner();
  });
}

void setFreedMemoryReturner(FreedMemoryReturner returner) {
  QMutexLocker lock(&_returnerMutex());
  _returner() = returner ? std::move(returner) : FreedMemoryReturner(_trim);
}
