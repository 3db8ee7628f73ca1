// The running program's doors to the import screen: a link delivered by the
// deep-link service opens it over home with the link's text read into a
// verdict, and the home screen's import button opens it empty.
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/import/share_payload.h"
#include "app/screens/import_screen.h"
#include "tests/app/screens/kivara_app_fixtures.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/wait_for.h"

namespace kivara::test {
namespace {

TEST(ImportLink, ALinkDeliveredToTheRunningProgramOpensTheImportScreenWithItsText) {
  GamesFolder folder;
  DeepLinksInstalled links;
  RunningRoot running(false);
  running.showAndStart();

  const QString link = "kivara://import?m=0&a=1&c=" + cluesToString(cluesOf(kSquareXSolution, 3));
  links->send(link);

  auto* screen = qobject_cast<ImportScreen*>(running.navigator().currentPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(running.root().linkPage(), screen);
  EXPECT_EQ(running.navigator().depth(), 2);
  ASSERT_EVENTUALLY(screen->text() == link, 5000);
  ASSERT_EVENTUALLY(!screen->isReading(), 20000);
  ASSERT_TRUE(screen->result().has_value());
  EXPECT_EQ(screen->result()->parsed.format, "kivara-url");
  EXPECT_EQ(screen->result()->parsed.adjType, SudokuAdjType::xSudoku);
  EXPECT_TRUE(screen->result()->accepted());
}

TEST(ImportLink, TheHomeImportButtonOpensAnEmptyImportScreen) {
  GamesFolder folder;
  RunningRoot running(false);
  running.showAndStart();
  QTest::mouseClick(running.home().findChild<QToolButton*>("homeImport"), Qt::LeftButton);
  auto* screen = qobject_cast<ImportScreen*>(running.navigator().currentPage());
  ASSERT_NE(screen, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(screen->text().isEmpty());
  EXPECT_FALSE(screen->result().has_value());
}

}  // namespace
}  // namespace kivara::test
