// The main of the application benchmarks: a QApplication on the offscreen
// platform, then the benchmark run. Work a benchmark left in the background
// ends before the application object that its continuations run on goes.
#include <QApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include "app/background_pool.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  backgroundPool().waitForDone();
  QThreadPool::globalInstance()->waitForDone();
  return 0;
}
