#include "app/background_pool.h"

#include <QThreadPool>

QThreadPool& backgroundPool() {
  // As many threads as the machine runs at once, like the global pool.
  static QThreadPool pool;
  return pool;
}
