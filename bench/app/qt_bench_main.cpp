// The main of the application benchmarks: a QApplication on the offscreen
// platform, then the benchmark run. Work a benchmark left on the shared pool
// ends before the application object that its continuations run on goes.
#include <QApplication>
#include <QThreadPool>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QThreadPool::globalInstance()->waitForDone();
  return 0;
}
