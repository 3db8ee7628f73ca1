// The routes of the running app: every intent a screen emits, and the page
// (or dialog) it leads to; the pages the screens only ask for, reached by
// their icons (the game screen's import, help and settings icons and its
// "New Game", the help icon of the settings, and the slideshow's share
// icon); and an add to the album that ends under a page opened over the
// import screen.
#include "app/app_routes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>

#include "app/models/saved_game_store.h"
#include "app/screens/difficulty_screen.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/grid_crop_screen.h"
#include "app/screens/grid_editor_screen.h"
#include "app/screens/help_screen.h"
#include "app/screens/home_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/new_game_dialog.h"
#include "app/screens/qr_share_screen.h"
#include "app/screens/settings_screen.h"
#include "app/screens/slideshow_screen.h"
#include "tests/app/import/parse_cases.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/album_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"
#include "tests/app/screens/slow_classification.h"
#include "tests/app/support/wait_for.h"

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
    // Polls for up to 5 seconds, so pages pushed with an animation count once they are current;
    // inherits() also accepts a subclass of the named class.
    if (QTest::qWaitFor([&] { return navigator().currentPage()->inherits(className); }, 5000))
      return testing::AssertionSuccess();
    return testing::AssertionFailure() << "on top: " << navigator().currentPage()->metaObject()->className()
                                       << ", not " << className;
  }

  // Declared before running_, so the temporary games folder is built before the running root and
  // outlives it, since members are built in declaration order and destroyed in reverse.
  GamesFolder folder_;
  RunningRoot running_{false};
};

// One icon of the game screen's bar, found by its tooltip, and the class name of the page it must
// open.
struct BarCase {
  const char* tooltip;
  const char* page;
};
const BarCase kGameBar[] = {{"Import puzzle", "ImportScreen"}, {"Help", "HelpScreen"}, {"Settings", "SettingsScreen"}};

// The hero tag names no saved game, so the game screen opens with no puzzle, which the "New Game"
// check further down relies on.
TEST_F(RoutesOfTheApp, TheGameScreensIconsOpenTheirPagesOverIt) {
  auto* game = qobject_cast<GameScreen*>(routes().openGame("slide_grid_x"));
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(onTop("GameScreen"));
  for (const BarCase& c : kGameBar) {
    SCOPED_TRACE(c.tooltip);
    QTest::mouseClick(game->actionButton(c.tooltip), Qt::LeftButton);
    // Depth 3 is home, the game screen and the page the icon opened.
    ASSERT_TRUE(onTop(c.page));
    EXPECT_EQ(navigator().depth(), 3);
    ASSERT_TRUE(navigator().pop());
    // The pop may still be animating; the next icon is clicked only once the game screen is back
    // on top.
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator().currentPage() == game; }, 5000));
  }

  // With no puzzle in the engine, "New Game" shows the new-game dialog.
  ASSERT_EQ(game->body(), GameScreen::Body::noPuzzle);
  QTest::mouseClick(game->findChild<QPushButton*>("newGame"), Qt::LeftButton);
  // The dialog is looked up among the navigator's children rather than as the current page, since
  // it is not pushed as a page.
  EXPECT_NE(navigator().findChild<NewGameDialog*>(), nullptr);
}

TEST_F(RoutesOfTheApp, TheHelpIconOfTheSettingsOpensTheHelpViewerAtItsIndex) {
  SettingsScreen* settings = routes().openSettings();
  ASSERT_TRUE(onTop("SettingsScreen"));
  QTest::mouseClick(settings->findChild<QToolButton*>("settingsHelp"), Qt::LeftButton);
  ASSERT_TRUE(onTop("HelpScreen"));
  // A history of just "index.html" shows the viewer opened at its index and went nowhere else.
  EXPECT_EQ(qobject_cast<HelpScreen*>(navigator().currentPage())->history(), QStringList{"index.html"});
  ASSERT_TRUE(navigator().pop());
  ASSERT_TRUE(QTest::qWaitFor([&] { return navigator().currentPage() == settings; }, 5000));
}

TEST_F(RoutesOfTheApp, TheSlideshowsShareIconOpensTheShareScreenOfTheGameShown) {
  SavedGameStore& album = running_.state().savedGames();
  // Two games, so the slideshow opened at index 1 shows the second; the share screen must get that
  // game, not the first.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(album.save(makeGame({.difficulty = SudokuDifficulty::easy})), std::nullopt);
  SlideshowScreen* slideshow = routes().openSlideshow(SudokuMapType::square, SudokuAdjType::normal,
                                                      SudokuDifficulty::easy, 1);
  ASSERT_TRUE(onTop("SlideshowScreen"));
  QTest::mouseClick(slideshow->shareButton(), Qt::LeftButton);
  ASSERT_TRUE(onTop("QrShareScreen"));
  EXPECT_EQ(qobject_cast<QrShareScreen*>(navigator().currentPage())->game(), slideshow->games()[1]);
}

// One intent of one screen: how the routes open the screen that asks, how it
// asks, and the class of the page or dialog on top afterwards. A screen that
// gives way (`replaced`) leaves the navigator as deep as it was; any other
// stays under what it opened.
struct IntentCase {
  const char* screen;
  const char* intent;
  // Builds or returns the screen that will ask; cases that start at home return the running home
  // screen itself.
  std::function<QWidget*(AppRoutes&, HomeScreen&)> open;
  // Emits the intent's signal directly on the screen, so no button or gesture is involved.
  std::function<void(QWidget*)> ask;
  // Compared with the navigator's top route, not its current page, so a dialog such as
  // NewGameDialog matches too.
  const char* result;
  bool replaced = false;
  // Further checks of the page on top.
  std::function<void(QWidget*)> check = nullptr;
};

template <typename Screen>
Screen* screenAs(QWidget* page) {
  // A failed cast is recorded as a test failure but still returns null, which is why every check
  // below guards on the pointer.
  auto* screen = qobject_cast<Screen*>(page);
  EXPECT_NE(screen, nullptr);
  return screen;
}

// The signals a screen class declares itself, but for its notifications of
// its own state.
std::set<std::string> intentsOf(const QMetaObject& meta) {
  // loadedForPlay tells the current game which album game it plays; it opens
  // no page.
  static const std::set<std::string> kNotifications = {"changed", "firstFrameDrawn", "startUpDone", "loadedForPlay"};
  std::set<std::string> intents;
  // Starting at methodOffset() skips the methods of base classes, so QWidget's own signals and
  // those of any shared screen base are not listed as intents.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
    const QMetaMethod method = meta.method(i);
    const std::string name = method.name().toStdString();
    if (method.methodType() == QMetaMethod::Signal && !kNotifications.count(name)) intents.insert(name);
  }
  return intents;
}

TEST_F(RoutesOfTheApp, EveryIntentOfEveryScreenLeadsToItsPage) {
  SavedGameStore& album = running_.state().savedGames();
  // A saved game of the hard level gives the added-to-album cases a real game whose slot and uuid
  // the game list can be checked against.
  const SavedGameRef game = makeGame({.difficulty = SudokuDifficulty::hard});
  ASSERT_EQ(album.save(game), std::nullopt);
  const QByteArray photo = pngOf(Qt::white, 200);
  auto home = [](AppRoutes&, HomeScreen& h) -> QWidget* { return &h; };
  auto levels = [](AppRoutes& r, HomeScreen&) -> QWidget* {
    return r.openLevels(SudokuMapType::square, SudokuAdjType::normal);
  };
  auto gameList = [](AppRoutes& r, HomeScreen&) -> QWidget* {
    return r.openGameList(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard);
  };
  auto slideshow = [](AppRoutes& r, HomeScreen&) -> QWidget* {
    return r.openSlideshow(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard, 0);
  };
  auto gameScreen = [](AppRoutes& r, HomeScreen&) { return r.openGame("slide_grid_x"); };
  auto settings = [](AppRoutes& r, HomeScreen&) -> QWidget* { return r.openSettings(); };
  auto import = [](AppRoutes& r, HomeScreen&) -> QWidget* { return r.openImport(); };
  auto crop = [&photo](AppRoutes& r, HomeScreen&) -> QWidget* { return r.openPhotoCrop(photo); };
  auto editor = [](AppRoutes& r, HomeScreen&) -> QWidget* { return r.openGridEditor(); };
  // The game list of the added game's slot, bringing it into view.
  auto listOfTheGame = [&game](QWidget* page) {
    auto* list = screenAs<GameListScreen>(page);
    if (list == nullptr) return;
    EXPECT_EQ(list->difficulty(), game->difficulty());
    EXPECT_EQ(list->revealUuid(), game->uuid());
  };

  const IntentCase cases[] = {
      {"HomeScreen", "importRequested", home, [](QWidget* p) { Q_EMIT screenAs<HomeScreen>(p)->importRequested(); },
       "ImportScreen"},
      {"HomeScreen", "settingsRequested", home, [](QWidget* p) { Q_EMIT screenAs<HomeScreen>(p)->settingsRequested(); },
       "SettingsScreen"},
      {"HomeScreen", "levelsRequested", home,
       [](QWidget* p) {
         Q_EMIT screenAs<HomeScreen>(p)->levelsRequested(SudokuMapType::irregular, SudokuAdjType::xSudoku);
       },
       "DifficultyScreen", false,
       [](QWidget* page) {
         if (auto* levels = screenAs<DifficultyScreen>(page)) EXPECT_EQ(levels->mapType(), SudokuMapType::irregular);
       }},
      {"DifficultyScreen", "gameListRequested", levels,
       [](QWidget* p) {
         Q_EMIT screenAs<DifficultyScreen>(p)->gameListRequested(SudokuMapType::square, SudokuAdjType::normal,
                                                                 SudokuDifficulty::hard);
       },
       "GameListScreen", false,
       [](QWidget* page) {
         if (auto* list = screenAs<GameListScreen>(page)) {
           EXPECT_EQ(list->difficulty(), SudokuDifficulty::hard);
           // Reached from the levels screen, the list reveals no game, unlike a list opened by an
           // add.
           EXPECT_EQ(list->revealUuid(), std::nullopt);
         }
       }},
      {"GameListScreen", "importRequested", gameList,
       [](QWidget* p) { Q_EMIT screenAs<GameListScreen>(p)->importRequested(); }, "ImportScreen"},
      {"GameListScreen", "slideshowRequested", gameList,
       [](QWidget* p) { Q_EMIT screenAs<GameListScreen>(p)->slideshowRequested(0); }, "SlideshowScreen"},
      {"SlideshowScreen", "shareRequested", slideshow,
       [&game](QWidget* p) { Q_EMIT screenAs<SlideshowScreen>(p)->shareRequested(game); }, "QrShareScreen", false,
       [&game](QWidget* page) {
         if (auto* share = screenAs<QrShareScreen>(page)) EXPECT_EQ(share->game(), game);
       }},
      {"SlideshowScreen", "openGameRequested", slideshow,
       [](QWidget* p) { Q_EMIT screenAs<SlideshowScreen>(p)->openGameRequested("slide_grid_y", {}); }, "GameScreen",
       false,
       [](QWidget* page) {
         if (auto* played = screenAs<GameScreen>(page)) EXPECT_EQ(played->heroTag(), "slide_grid_y");
       }},
      {"GameScreen", "importRequested", gameScreen,
       [](QWidget* p) { Q_EMIT screenAs<GameScreen>(p)->importRequested(); }, "ImportScreen"},
      {"GameScreen", "helpRequested", gameScreen, [](QWidget* p) { Q_EMIT screenAs<GameScreen>(p)->helpRequested(); },
       "HelpScreen"},
      {"GameScreen", "settingsRequested", gameScreen,
       [](QWidget* p) { Q_EMIT screenAs<GameScreen>(p)->settingsRequested(); }, "SettingsScreen"},
      {"GameScreen", "newGameRequested", gameScreen,
       [](QWidget* p) { Q_EMIT screenAs<GameScreen>(p)->newGameRequested(); }, "NewGameDialog"},
      {"SettingsScreen", "helpRequested", settings,
       [](QWidget* p) { Q_EMIT screenAs<SettingsScreen>(p)->helpRequested(); }, "HelpScreen"},
      {"ImportScreen", "imagePicked", import,
       [&photo](QWidget* p) { Q_EMIT screenAs<ImportScreen>(p)->imagePicked(photo); }, "GridCropScreen"},
      {"ImportScreen", "manualEntryRequested", import,
       [](QWidget* p) { Q_EMIT screenAs<ImportScreen>(p)->manualEntryRequested(); }, "EditableGridScreen"},
      {"ImportScreen", "addedToAlbum", import,
       [&game](QWidget* p) { Q_EMIT screenAs<ImportScreen>(p)->addedToAlbum(game); }, "GameListScreen", true,
       listOfTheGame},
      {"GridCropScreen", "gridRead", crop,
       [](QWidget* p) { Q_EMIT screenAs<GridCropScreen>(p)->gridRead(toVector(kSquarePuzzle)); }, "EditableGridScreen",
       true,
       [](QWidget* page) {
         if (auto* scanned = screenAs<EditableGridScreen>(page)) EXPECT_EQ(scanned->clues(), toVector(kSquarePuzzle));
       }},
      {"EditableGridScreen", "addedToAlbum", editor,
       [&game](QWidget* p) { Q_EMIT screenAs<EditableGridScreen>(p)->addedToAlbum(game); }, "GameListScreen", true,
       listOfTheGame},
  };

  for (const IntentCase& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + "::" + c.intent);
    // Each case starts from home alone, so depths and held pages of one case do not leak into the
    // next.
    navigator().popUntilFirst();
    // A QPointer, so the asker becomes null if giving way deletes it.
    const QPointer<QWidget> asker = c.open(routes(), running_.home());
    ASSERT_TRUE(onTop(c.screen));
    // Taken after the asker is open, so the depth checks below count only what the intent itself
    // did.
    const int depth = navigator().depth();
    c.ask(asker);
    ASSERT_TRUE(QTest::qWaitFor([&] { return navigator().topRoute()->inherits(c.result); }, 5000))
        << "on top: " << navigator().topRoute()->metaObject()->className();
    // A replacing intent swaps the asker for the result, so depth stays the same; any other intent
    // pushes one page on top.
    if (c.replaced) {
      EXPECT_FALSE(navigator().holds(asker)) << "the asking screen gave way";
      EXPECT_EQ(navigator().depth(), depth);
    } else {
      EXPECT_EQ(navigator().depth(), depth + 1);
      EXPECT_TRUE(navigator().holds(asker));
    }
    if (c.check) c.check(navigator().topRoute());
  }

  // The table holds every intent the screens declare.
  std::set<std::pair<std::string, std::string>> tabled;
  for (const IntentCase& c : cases) tabled.insert({c.screen, c.intent});
  // Any signal later added to one of these screens, other than a notification, fails here until
  // the table gets a case for it.
  for (const QMetaObject* meta :
       {&HomeScreen::staticMetaObject, &DifficultyScreen::staticMetaObject, &GameListScreen::staticMetaObject,
        &SlideshowScreen::staticMetaObject, &GameScreen::staticMetaObject, &SettingsScreen::staticMetaObject,
        &HelpScreen::staticMetaObject, &QrShareScreen::staticMetaObject, &ImportScreen::staticMetaObject,
        &GridCropScreen::staticMetaObject, &EditableGridScreen::staticMetaObject})
    for (const std::string& intent : intentsOf(*meta))
      EXPECT_TRUE(tabled.count({meta->className(), intent})) << meta->className() << "::" << intent << " has no case";
}

// "Add to Album" pressed while an edited text is still being checked, then
// "Enter manually" (enabled meanwhile): when the verdict arrives, the import
// screen gives way to the game list of the new game, and the grid editor
// opened over it stays where it was.
TEST_F(RoutesOfTheApp, AnAddEndingUnderTheGridEditorReplacesTheImportScreenNotTheEditor) {
  // Held as a QPointer so the wait below can tell when the import screen has left the navigator.
  QPointer<ImportScreen> import = routes().openImport();
  ASSERT_TRUE(onTop("ImportScreen"));
  QGuiApplication::clipboard()->setText(kSquarePuzzleText);
  QTest::mouseClick(import->findChild<QPushButton*>("paste"), Qt::LeftButton);
  // Both the read of the paste and any parse it queued must finish, so the edit below starts a
  // fresh parse of its own.
  ASSERT_EVENTUALLY(!import->isReading() && !import->hasPendingParse(), 20000);

  // While this object is alive and until release() is called, the verdict on the edited text does
  // not arrive, keeping the add pending.
  SlowClassification slow;
  auto* field = import->findChild<QPlainTextEdit*>("importField");
  // Start, two steps right and Delete remove the character at index 2, and "4" replaces it, so
  // cell 2 of the pasted text becomes '4', the text checked at the end.
  field->moveCursor(QTextCursor::Start);
  QTest::keyClick(field, Qt::Key_Right);
  QTest::keyClick(field, Qt::Key_Right);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, "4");
  ASSERT_TRUE(import->hasPendingParse());
  QTest::mouseClick(import->findChild<QPushButton*>("addToAlbum"), Qt::LeftButton);
  // The add has to wait for the pending parse of the edit, so the screen is still reading when the
  // button is pressed.
  ASSERT_TRUE(import->isReading());
  auto* enterManually = import->findChild<QAbstractButton*>("enterManually");
  ASSERT_TRUE(enterManually->isEnabled());
  QTest::mouseClick(enterManually, Qt::LeftButton);
  ASSERT_TRUE(onTop("EditableGridScreen"));
  const QPointer<QWidget> editor = navigator().currentPage();
  // Home, the import screen and the grid editor opened over it.
  ASSERT_EQ(navigator().depth(), 3);

  slow.release();
  // The wait is on the import screen leaving, not on the top page changing, since the game list
  // takes the import screen's place under the editor's.
  ASSERT_EVENTUALLY(!navigator().holds(import), 20000);
  ASSERT_TRUE(onTop("GameListScreen"));
  // Replacing the import screen keeps the depth at 3 rather than adding a fourth page.
  EXPECT_EQ(navigator().depth(), 3) << "home, the grid editor and the game list";
  EXPECT_TRUE(navigator().holds(editor));
  auto* list = qobject_cast<GameListScreen*>(navigator().currentPage());
  const std::vector<SavedGameRef> games = running_.state().savedGames().games();
  ASSERT_EQ(games.size(), 1u);
  // The stored payload holds the edit, so the add used the verdict on the edited text and not the
  // pasted original.
  EXPECT_EQ(games[0]->origin()->rawPayload, withCell(kSquarePuzzleText, 2, u'4'));
  // The list brings into view the one game just added, found by its uuid.
  EXPECT_EQ(list->revealUuid(), games[0]->uuid());
}

}  // namespace
