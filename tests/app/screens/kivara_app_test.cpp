// The app root: the shared objects made at their first read and disposed
// with the root, incoming links (the launching one and later ones) closing
// every page above home, and actions whose failures are shown, not thrown.
#include "app/kivara_app.h"

#include <QDir>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "app/models/album_session.h"
#include "app/models/app_settings.h"
#include "app/models/stored_files.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/models/saved_game_store.h"
#include "app/models/sidecar_files.h"
#include "app/app_routes.h"
#include "app/screens/bug_report_form.h"
#include "app/screens/bug_report_overlay.h"
#include "app/screens/game_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"
#include "tests/app/support/screen_pictures.h"
#include "tests/app/support/wait_for.h"

namespace kivara::test {
namespace {

using Object = AppState::Object;

TEST(AppState, MakesEachObjectAtItsFirstReadAndOnlyOnce) {
  GamesFolder folder;
  IdleHarvests harvests;
  AppState state(testSetup(harvests, false));
  EXPECT_TRUE(state.creationOrder().empty());
  PuzzleQueueStore& queues = state.queues();
  state.thumbnails();
  EXPECT_EQ(&state.queues(), &queues);
  state.puzzleEngine();
  EXPECT_EQ(state.creationOrder(), (std::vector<Object>{Object::queues, Object::thumbnails, Object::puzzleEngine}));
}

TEST(AppState, TheRootsFirstBuildReadsTheAlbumThenTheQueues) {
  GamesFolder folder;
  RunningRoot running;
  EXPECT_EQ(running.state().creationOrder(), (std::vector<Object>{Object::savedGames, Object::queues}));
}

TEST(AppState, SettingsShowTheStoredValuesFromTheirFirstRead) {
  GamesFolder folder;
  QFile file(folder.path() + "/settings.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"manualGeneration":true,"animationSpeed":"slow"})");
  file.close();
  IdleHarvests harvests;
  AppState state(testSetup(harvests, false));
  EXPECT_TRUE(state.settings().manualGeneration());
  EXPECT_EQ(state.settings().animationSpeed(), AnimationSpeed::slow);
}

// A queue write still pending when the root goes is finished first.
TEST(AppState, DisposeStopsTheWorkersAndFinishesPendingQueueWrites) {
  GamesFolder folder;
  IdleHarvests harvests;
  auto state = std::make_unique<AppState>(testSetup(harvests, false));
  const QueueCombination c{SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::hell};
  folder.writeQueueFile(queueKey(c), {fakeEntry(c, 1), fakeEntry(c, 2), fakeEntry(c, 3)});
  loadQueues(state->queues());
  state->queues().startWorkers();
  ASSERT_GT(state->queues().workerCount(c.mapType, c.adjType, c.difficulty), 0);
  ASSERT_TRUE(state->queues().dequeue(c.mapType, c.adjType, c.difficulty));
  harvests.release();
  state->dispose();
  EXPECT_TRUE(state->creationOrder().empty());
  EXPECT_EQ(folder.queueFileEntries(queueKey(c)).size(), 2u);
}

// The album's file writer while `full` is set fails as a full disk does.
GameFiles::FileWriter _fullDiskWhile(const std::atomic<bool>& full) {
  return [&full](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    if (full) return std::optional<QString>(QStringLiteral("Could not write %1: No space left on device").arg(QFileInfo(path).fileName()));
    return writeStoredFile(path, content, stop);
  };
}

// The empty cells of the game as its file on disk holds it.
int _distanceOnDisk(const QString& folder, const QString& uuid) {
  const StoredFileRead file = readStoredFile(folder + "/" + uuid + ".kvrjson", kMaxStoredGameBytes);
  return SavedGame::fromJson(nlohmann::ordered_json::parse(file.bytes.begin(), file.bytes.end())).distance();
}

// The program's end as a player makes it: the window closed, the event
// loop quits, the root goes. It does not wait for harvests inside the
// engine, and every queue file is whole afterwards.
TEST(KivaraApp, ClosingTheWindowWhileTheWorkersFillTheQueuesDoesNotWaitForThem) {
  GamesFolder folder;
  IdleHarvests harvests(true);  // queue files are being written, later harvests held
  AppStateSetup setup;
  setup.queues.harvester = harvests.factory();
  setup.queues.assetPath = QString();
  auto root = std::make_unique<KivaraApp>(setup);
  root->navigator()->setAnimated(false);
  root->resize(kPortraitSize);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_EVENTUALLY(root->homeScreen()->isStartUpDone(), 20000);
  ASSERT_EVENTUALLY(harvests.held() >= PuzzleQueueStore::kMaxActive, 20000);
  ASSERT_FALSE(QDir(folder.queuesPath()).entryList({"queue_*.json"}, QDir::Files).isEmpty());

  QElapsedTimer closing;
  closing.start();
  QTimer::singleShot(0, root.get(), [&root] { root->window()->close(); });
  // Should the close not quit the loop, the test still ends, late.
  QTimer::singleShot(40000, qApp, &QCoreApplication::quit);
  QApplication::exec();
  root.reset();
  // The held harvests would end only when released, or half a minute from now.
  EXPECT_LT(closing.elapsed(), 20000) << "closing waited for the harvests inside the engine";
  EXPECT_EQ(harvests.held(), PuzzleQueueStore::kMaxActive) << "the harvests were not left running";
  harvests.release();

  const QStringList files = QDir(folder.queuesPath()).entryList({"queue_*.json"}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    QFile file(folder.queuesPath() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const nlohmann::json queue = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    EXPECT_TRUE(queue.is_array() && !queue.empty()) << name.toStdString() << " is not a whole queue";
  }
}

TEST(KivaraApp, TheHomeScreenIsTheFirstPage) {
  GamesFolder folder;
  RunningRoot running;
  EXPECT_EQ(running.navigator().depth(), 1);
  EXPECT_EQ(running.navigator().currentPage(), &running.home());
}

// The bug button floats over the navigator with all its pages; a report
// reads the current game only when it is made.
TEST(KivaraApp, TheBugReportOverlayHoldsEveryPage) {
  GamesFolder folder;
  RunningRoot running(false);
  running.showAndStart();
  BugReportOverlay* overlay = running.root().pages();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->child(), &running.navigator());
  EXPECT_TRUE(overlay->bugButton()->isVisible());
  EXPECT_TRUE(overlay->isAncestorOf(&running.home()));
  const auto& made = running.state().creationOrder();
  EXPECT_EQ(std::count(made.begin(), made.end(), Object::puzzleEngine), 0);

  overlay->_openReport();
  ASSERT_TRUE(overlay->isOpen());
  EXPECT_EQ(std::count(made.begin(), made.end(), Object::puzzleEngine), 1);
  EXPECT_FALSE(overlay->repro().has_value());  // no puzzle loaded
  EXPECT_TRUE(overlay->screenshot().has_value());
  overlay->_closeReport();
  EXPECT_FALSE(overlay->isOpen());
}

// Where a link leaves the app: the page it opened directly above home, or
// home itself when no page was opened.
void expectEndedOnTheLinkPage(const RunningRoot& running) {
  QWidget* linkPage = running.root().linkPage();
  EXPECT_EQ(running.navigator().depth(), linkPage ? 2 : 1);
  EXPECT_EQ(running.navigator().currentPage(), linkPage ? linkPage : &running.home());
}

TEST(KivaraApp, TheLaunchingLinkIsHandledOnceTheEventLoopRuns) {
  GamesFolder folder;
  DeepLinksInstalled links(QString("kivara://import?m=0&a=0&c=1"));
  RunningRoot running;
  QSignalSpy handled(&running.root(), &KivaraApp::linkHandled);
  EXPECT_EQ(handled.count(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return handled.count() == 1; }));
  EXPECT_EQ(handled[0][0].toString(), "kivara://import?m=0&a=0&c=1");
  EXPECT_TRUE(handled[0][1].toBool());
  expectEndedOnTheLinkPage(running);
}

TEST(KivaraApp, NoLaunchingLinkHandlesNothing) {
  GamesFolder folder;
  DeepLinksInstalled links;
  RunningRoot running;
  QSignalSpy handled(&running.root(), &KivaraApp::linkHandled);
  QTest::qWait(20);
  EXPECT_EQ(handled.count(), 0);
  EXPECT_EQ(links->listenerCount(), 1);
}

TEST(KivaraApp, ALaterLinkClosesEveryPageAndDialogAboveHome) {
  GamesFolder folder;
  DeepLinksInstalled links;
  RunningRoot running(false);
  running.showAndStart();
  QTest::mouseClick(running.home().rows()[3], Qt::LeftButton);
  QPointer<QWidget> levels = running.navigator().currentPage();
  ASSERT_EQ(levels->objectName(), "difficultyScreen");
  std::optional<bool> decision;
  showConfirmDialog(levels, "Delete game?", "", "Cancel", "Delete", [&](bool decided) { decision = decided; });
  ASSERT_EQ(running.navigator().depth(), 3);

  QSignalSpy handled(&running.root(), &KivaraApp::linkHandled);
  links->send("kivara://import?m=1&a=1&c=2");
  ASSERT_EQ(handled.count(), 1);
  EXPECT_FALSE(handled[0][1].toBool());
  expectEndedOnTheLinkPage(running);
  EXPECT_EQ(decision, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return levels.isNull(); }));
}

TEST(KivaraApp, ASecondLinkReplacesThePageOfTheFirst) {
  GamesFolder folder;
  DeepLinksInstalled links;
  RunningRoot running;
  links->send("kivara://import?m=0&a=0&c=1");
  QPointer<QWidget> first = running.root().linkPage();
  links->send("kivara://import?m=0&a=1&c=2");
  expectEndedOnTheLinkPage(running);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
}

TEST(KivaraApp, ALinkOverTheLengthLimitSaysSoAndOpensNothing) {
  GamesFolder folder;
  DeepLinksInstalled links;
  RunningRoot running;
  links->send("kivara://import?m=0&a=0&c=" + QString(KivaraApp::kMaxLinkLength, '1'));
  EXPECT_EQ(running.root().linkPage(), nullptr);
  EXPECT_EQ(running.navigator().currentPage(), &running.home());
  SnackBar* bar = SnackBar::of(&running.home());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_EQ(bar->message(), "This link is too long to open (more than 65536 characters).");
  links->send("kivara://import?m=0&a=0&c=1");
  expectEndedOnTheLinkPage(running);
  EXPECT_NE(running.root().linkPage(), nullptr) << "a link at the limit opens";
}

// Settings and exemplar writes that fail reach the player once, with the
// system's reason, until a write succeeds again.
TEST(KivaraApp, FailedSettingsAndExemplarWritesAreShownOnce) {
  GamesFolder folder;
  RunningRoot running(false);
  AppState& state = running.root().state();
  AppSettings& settings = state.settings();
  SavedGameStore& album = state.savedGames();
  SnackBar* bar = SnackBar::of(&running.home());
  ASSERT_NE(bar, nullptr);
  QSignalSpy settingsFailed(&settings, &AppSettings::saveFailed);
  QSignalSpy exemplarsFailed(&album, &SavedGameStore::exemplarsSaveFailed);
  // A folder in the place of each file: no rename can replace it.
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/settings.json/x"));
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/exemplars.json/x"));

  settings.setShowTimer(true);
  ASSERT_EQ(settingsFailed.count(), 1);
  EXPECT_EQ(bar->message(), "Could not save the settings: Could not write settings.json: Is a directory");
  settings.setShowProgress(true);
  EXPECT_EQ(settingsFailed.count(), 1) << "told once";
  album.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, newUuid());
  album.setExemplar(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard, newUuid());
  ASSERT_EQ(exemplarsFailed.count(), 1);
  EXPECT_EQ(bar->message(), "Could not save the album: Could not write exemplars.json: Is a directory");

  // A write that succeeds ends the failure; the next one is told again.
  ASSERT_TRUE(QDir(folder.path() + "/settings.json").removeRecursively());
  settings.setShowTimer(false);
  ASSERT_TRUE(QFile::remove(folder.path() + "/settings.json"));
  ASSERT_TRUE(QDir().mkpath(folder.path() + "/settings.json/x"));
  settings.setShowTimer(true);
  EXPECT_EQ(settingsFailed.count(), 2);
}

// A play whose save-back failed gets one last write when the window closes:
// written when the disk takes it again; else the close box names the game and
// the folder, and offers to keep Kivara open (the play is written once the
// disk takes it) or to quit without the moves (the file stays as it was).
TEST(KivaraApp, ClosingTheWindowWritesThePlayOrOffersAWayOut) {
  const struct {
    const char* what;
    bool freed;          // the disk takes writes again before the close
    const char* button;  // the close box's button pressed
    bool closes;
    int distance;  // the file's afterwards
  } kCases[] = {
      {"the disk freed before closing", true, nullptr, true, 50},
      {"quit without the moves", false, "quitAnywayButton", true, 51},
      {"keep Kivara open, then free the disk", false, "keepOpenButton", false, 50},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    GamesFolder folder;
    std::atomic<bool> full = false;  // read by the album's writer until the root goes
    RunningRoot running(false);
    running.showAndStart();
    AppState& state = running.state();
    SavedGameStore& album = state.savedGames();
    album.setFileWriter(_fullDiskWhile(full));
    const SavedGameRef game = makeGame({});
    ASSERT_EQ(album.save(game), std::nullopt);
    album.waitForBackgroundWrites();  // the game's file is written
    AlbumSession& session = state.albumSession();
    ASSERT_EQ(session.open(game), std::nullopt);
    const int firstEmpty = int(std::find(kSquarePuzzle.begin(), kSquarePuzzle.end(), 0) - kSquarePuzzle.begin());
    full = true;
    state.puzzleEngine().setUserAnswer(firstEmpty, kSquareSolution[firstEmpty]);
    ASSERT_NE(session.leave(std::nullopt), nullptr);
    album.waitForBackgroundWrites();
    QCoreApplication::processEvents();
    full = !c.freed;
    const auto distanceOnDisk = [&] { return _distanceOnDisk(folder.path(), game->uuid()); };

    QString told, title;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      told = box->text();
      title = box->windowTitle();
      for (QAbstractButton* button : box->buttons()) buttons.append(button->text());
      saveScreenPng(box->grab().toImage(), "unsaved_play_at_closing");
      if (auto* press = box->findChild<QPushButton*>(c.button)) press->click();
    });
    EXPECT_EQ(running.root().close(), c.closes);
    if (c.freed) {
      EXPECT_TRUE(told.isEmpty()) << told.toStdString();
    } else {
      EXPECT_EQ(title, KivaraApp::unsavedPlayTitle());
      EXPECT_EQ(buttons, QStringList({KivaraApp::keepOpenLabel(), KivaraApp::quitAnywayLabel()}));
      for (const QString& named : {playerNameOf(*game), AlbumSession::folderForPlayer(), QStringLiteral("No space left on device")})
        EXPECT_TRUE(told.contains(named)) << told.toStdString() << " names " << named.toStdString();
      EXPECT_FALSE(told.contains(".kvrjson")) << "the game is named as the player knows it, not by its file";
    }
    if (!c.closes) {
      EXPECT_TRUE(running.root().isVisible());
      EXPECT_EQ(distanceOnDisk(), 51);
      full = false;
      ASSERT_EVENTUALLY(distanceOnDisk() == c.distance, 3 * GameFiles::Limits{}.retryMs);
    } else {
      EXPECT_EQ(distanceOnDisk(), c.distance);
    }
  }
}

// The root inside the program's window, as the host makes it: a main window
// whose close the root's event filter takes.
class HostedRoot {
 public:
  HostedRoot() : root_(new KivaraApp(testSetup(harvests_, false))) {
    window_.setCentralWidget(root_);
    window_.resize(kPortraitSize);
  }
  ~HostedRoot() { harvests_.release(); }
  QMainWindow& window() { return window_; }
  KivaraApp& root() const { return *root_; }
  void showAndStart() {
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root_->homeScreen()->isStartUpDone(); }, 20000));
  }

 private:
  IdleHarvests harvests_;
  QMainWindow window_;
  KivaraApp* root_;
};

// Closing the program's window, its pages animated, from the game screen:
// a play the disk takes is in the file, with the board's picture, by the
// time the window has closed. When it cannot be written, keeping Kivara
// open, by the button or by Enter, leaves the window open and the player in
// the game, and the play reaches the file once the disk takes it; quitting
// closes the window without the moves.
TEST(KivaraApp, TheCloseBoxOfTheRealWindowKeepsThePlayerInTheGame) {
  const struct {
    const char* what;
    bool full;
    const char* button;  // pressed on the close box; none: Enter
    bool closes;
  } kCases[] = {
      {"the disk takes the play", false, nullptr, true},
      {"Keep Kivara Open", true, "keepOpenButton", false},
      {"Enter", true, nullptr, false},
      {"Quit Without These Moves", true, "quitAnywayButton", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    GamesFolder folder;
    std::atomic<bool> full = false;  // read by the album's writer until the root goes
    HostedRoot hosted;
    ASSERT_NO_FATAL_FAILURE(hosted.showAndStart());
    AppState& state = hosted.root().state();
    SavedGameStore& album = state.savedGames();
    album.setFileWriter(_fullDiskWhile(full));
    const SavedGameRef game = makeGame({});
    ASSERT_EQ(album.save(game), std::nullopt);
    SlideshowScreen* slideshow =
        hosted.root().routes().openSlideshow(game->mapType(), game->adjType(), game->difficulty(), 0);
    slideshow->_activateGame(0);
    auto* screen = qobject_cast<GameScreen*>(hosted.root().navigator()->currentPage());
    ASSERT_NE(screen, nullptr);
    full = c.full;
    const int firstEmpty = int(std::find(kSquarePuzzle.begin(), kSquarePuzzle.end(), 0) - kSquarePuzzle.begin());
    state.puzzleEngine().setUserAnswer(firstEmpty, kSquareSolution[firstEmpty]);
    const auto distanceOnDisk = [&] { return _distanceOnDisk(folder.path(), game->uuid()); };
    ASSERT_EVENTUALLY(!hosted.root().navigator()->isTransitionRunning(), 5000);

    bool asked = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      asked = true;
      if (c.button) box->findChild<QPushButton*>(c.button)->click();
      else QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(hosted.window().close(), c.closes);
    EXPECT_EQ(asked, c.full) << "the close box shows only for a play that cannot be written";
    EXPECT_EQ(hosted.window().isVisible(), !c.closes);
    if (!c.full) {
      EXPECT_EQ(distanceOnDisk(), 50);
      EXPECT_FALSE(slideshow->isGameOpen());
      const SavedGameRef saved = slideshow->games().at(0);
      sidecarFiles().waitUntilIdle();  // the picture is written on its own thread
      EXPECT_TRUE(QFileInfo::exists(folder.path() + "/" + gridImageFileName(saved->uuid(), saved->thumbSig())))
          << "the board's picture is saved";
      continue;
    }
    EXPECT_EQ(distanceOnDisk(), 51);
    if (c.closes) continue;
    EXPECT_EQ(hosted.root().navigator()->currentPage(), screen) << "the player stays in the game";
    EXPECT_TRUE(slideshow->isGameOpen());
    EXPECT_EQ(state.puzzleEngine().cell(firstEmpty)->userAnswer, kSquareSolution[firstEmpty]);
    full = false;
    ASSERT_EVENTUALLY(distanceOnDisk() == 50, 3 * GameFiles::Limits{}.retryMs);
    // The play on disk now, the window closes at once.
    EXPECT_TRUE(hosted.window().close());
  }
}

// What the player sees of a play that cannot be saved, in portrait and in
// landscape: the snack bar after Back, then the close box over the window.
TEST(KivaraAppPictures, APlayThatCannotBeSavedAtBothSizes) {
  for (const QSize size : {QSize(560, 800), QSize(1280, 720)}) {
    const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    SCOPED_TRACE(at.toStdString());
    GamesFolder folder;
    RunningRoot running(false, size);
    running.showAndStart();
    AppState& state = running.state();
    SavedGameStore& album = state.savedGames();
    album.setFileWriter([](const QString& path, const QByteArray&, const std::atomic<bool>*) {
      return std::optional<QString>(QStringLiteral("Could not write %1: Permission denied").arg(QFileInfo(path).fileName()));
    });
    const SavedGameRef game = makeGame({.difficulty = SudokuDifficulty::hard});
    ASSERT_EQ(album.save(game), std::nullopt);
    ASSERT_EQ(state.albumSession().open(game), std::nullopt);
    const int firstEmpty = int(std::find(kSquarePuzzle.begin(), kSquarePuzzle.end(), 0) - kSquarePuzzle.begin());
    state.puzzleEngine().setUserAnswer(firstEmpty, kSquareSolution[firstEmpty]);
    QSignalSpy told(&state.albumSession(), &AlbumSession::saveFailed);
    ASSERT_NE(state.albumSession().leave(std::nullopt), nullptr);
    ASSERT_EVENTUALLY(!told.isEmpty(), 5000);
    EXPECT_EQ(told[0][0].toString(),
              AlbumSession::saveFailureText(playerNameOf(*game), "Could not write x: Permission denied"));
    // Shown as the slideshow the game was left to shows it.
    SnackBar* bar = SnackBar::of(&running.home());
    ASSERT_NE(bar, nullptr);
    bar->showMessage(told[0][0].toString());
    QTest::qWait(400);  // the bar has slid in
    saveScreenPng(running.root().grab().toImage(), "save_failed_" + at);

    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      box->adjustSize();
      QImage window = running.root().grab().toImage();
      const QImage shown = box->grab().toImage();
      QPainter painter(&window);
      painter.fillRect(window.rect(), QColor(0, 0, 0, 60));
      painter.drawImage((window.width() - shown.width()) / 2, (window.height() - shown.height()) / 2, shown);
      painter.end();
      saveScreenPng(window, "unsaved_play_at_closing_" + at);
      box->findChild<QPushButton*>("quitAnywayButton")->click();
    });
    EXPECT_TRUE(running.root().close());
  }
}

// The service keeps the gone root's listener; a link it hears then opens
// no page and reaches no destroyed object (the sanitizer would see that).
TEST(KivaraApp, ALinkForARootThatIsGoneIsDropped) {
  GamesFolder folder;
  DeepLinksInstalled links;
  QPointer<KivaraApp> gone;
  {
    RunningRoot running;
    gone = &running.root();
  }
  QTest::qWait(20);  // the root's pages that were deleted later go too
  ASSERT_TRUE(gone.isNull());
  ASSERT_EQ(links->listenerCount(), 1);
  const qsizetype widgetsBefore = QApplication::allWidgets().size();

  links->send("kivara://import?m=0&a=0&c=1");
  QTest::qWait(50);
  EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore) << "no page was made for the link";
  const QWidgetList widgets = QApplication::allWidgets();
  EXPECT_TRUE(std::none_of(widgets.begin(), widgets.end(),
                           [](QWidget* w) { return qobject_cast<ImportScreen*>(w) != nullptr; }));
}

TEST(RunGuarded, AFailingActionIsShownInTheSnackBarAndGoesNoFurther) {
  GamesFolder folder;
  RunningRoot running(false);
  runGuarded(&running.home(), "Could not open the game list", [] { throw std::runtime_error("disk full"); });
  SnackBar* bar = SnackBar::of(&running.home());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_EQ(bar->message(), "Could not open the game list: disk full");

  int runs = 0;
  runGuarded(&running.home(), "unused", [&runs] { ++runs; });
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace kivara::test
