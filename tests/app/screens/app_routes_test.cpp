// The routes of the running app for the pages the screens only ask for: the
// game screen's import, help and settings icons and its "New Game", the help
// icon of the settings, and the slideshow's share icon.
#include "app/app_routes.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/models/saved_game_store.h"
#include "app/screens/game_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/new_game_dialog.h"
#include "app/screens/qr_share_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/slideshow_screen.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"

using namespace kivara::test;

namespace {

// The running root on a temporary games folder.
class RoutesOfTheApp : public testing::Test {
 protected:
  void SetUp() override { running_.showAndStart(); }
  AppRoutes& routes() { return running_.root().routes(); }
  Navigator& navigator() { return running_.navigator(); }
  // Waits until the page on top is of class `className`.
  [[nodiscard]] testing::AssertionResult onTop(const char* className) {
    if (QTest::qWaitFor([&] { return navigator().currentPage()->inherits(className); }, 5000))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "on top: " << navigator().currentPage()->metaObject()->className()
                                       << ", not " << className;
  }

  GamesFolder folder_;
  RunningRoot running_{false};
};

struct BarCase {
  const char* tooltip;
  const char* page;
};
const BarCase kGameBar[] = {{"Import puzzle", "ImportScreen"}, {"Help", "HelpScreen"}, {"Settings", "SettingsScreen"}};

TEST_F(RoutesOfTheApp, TheGameScreensIconsOpenTheirPagesOverIt) {
  auto* game = qobject_cast<GameScreen*>(routes().openGame("slide_grid_x"));
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(onTop("GameScreen"));
  for (const BarCase& c : kGameBar) {
    SCOPED_TRACE(c.tooltip);
    QTest::mouseClick(game->actionButton(c.tooltip), Qt::LeftButton);
    ASSERT_TRUE(onTop(c.page));
    EXPECT_EQ(navigator().depth(), 3);
    ASSERT_TRUE(navigator().pop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator().currentPage() == game; }, 5000));
  }

  // With no puzzle in the engine, "New Game" shows the new-game dialog.
  ASSERT_EQ(game->body(), GameScreen::Body::noPuzzle);
  QTest::mouseClick(game->findChild<QPushButton*>("newGame"), Qt::LeftButton);
  EXPECT_NE(navigator().findChild<NewGameDialog*>(), nullptr);
}

TEST_F(RoutesOfTheApp, TheHelpIconOfTheSettingsOpensTheHelpViewerAtItsIndex) {
  SettingsScreen* settings = routes().openSettings();
  ASSERT_TRUE(onTop("SettingsScreen"));
  QTest::mouseClick(settings->findChild<QToolButton*>("settingsHelp"), Qt::LeftButton);
  ASSERT_TRUE(onTop("HelpScreen"));
  EXPECT_EQ(qobject_cast<HelpScreen*>(navigator().currentPage())->history(), QStringList{"index.html"});
  ASSERT_TRUE(navigator().pop());
  ASSERT_TRUE(QTest::qWaitFor([&] { return navigator().currentPage() == settings; }, 5000));
}

TEST_F(RoutesOfTheApp, TheSlideshowsShareIconOpensTheShareScreenOfTheGameShown) {
  SavedGameStore& album = running_.state().savedGames();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(album.save(makeGame({.difficulty = SudokuDifficulty::easy})), std::nullopt);
  SlideshowScreen* slideshow = routes().openSlideshow(SudokuMapType::square, SudokuAdjType::normal,
                                                      SudokuDifficulty::easy, 1);
  ASSERT_TRUE(onTop("SlideshowScreen"));
  QTest::mouseClick(slideshow->shareButton(), Qt::LeftButton);
  ASSERT_TRUE(onTop("QrShareScreen"));
  EXPECT_EQ(qobject_cast<QrShareScreen*>(navigator().currentPage())->game(), slideshow->games()[1]);
}

}  // namespace
