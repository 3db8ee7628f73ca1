// The picture tool's main: every picture is a GoogleTest test, so a filter
// picks some of them; they are written into the folder that
// KIVARA_PICTURES_DIR names, on the offscreen platform unless the caller
// chose another.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("KIVARA_PICTURES_DIR")) {
    std::fprintf(stderr, "usage: KIVARA_PICTURES_DIR=<folder> %s [--gtest_filter=<pictures>]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
