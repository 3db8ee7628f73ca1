// The main of every application test: a QApplication on the offscreen
// platform (unless the caller chose another), then the GoogleTest run. Work
// a test left in the background ends before the application object goes:
// its continuations run on it, and the leak check at exit would otherwise
// meet threads still running.
#include <QApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "app/background_pool.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  backgroundPool().waitForDone();
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  return status;
}
