// The album screens in the running app: from the home screen through a level
// to the game list, the slideshow and a game and back, with the game saved;
// a link that arrives while a game is open; an add elsewhere that gives way
// to the game list of the new game; and that list painted on screen after
// "Add to Album" on the import screen, with the page change animated.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <atomic>

#include <nlohmann/json.hpp>

#include "app/kivara_app.h"
#include "app/l10n/app_localizations.h"
#include "app/models/game_autosave.h"
#include "app/app_routes.h"
#include "app/import/import_classification.h"
#include "app/import/text_format_detector.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/game_screen.h"
#include "app/screens/import_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/widgets/game_card.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/snack_bar.h"
#include "app/models/sidecar_files.h"
#include "tests/app/screens/album_fixtures.h"
#include "tests/app/import/parse_cases.h"
#include "tests/app/screens/kivara_app_fixtures.h"
#include "tests/app/support/album_on_disk.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {

constexpr SudokuDifficulty kLevel = SudokuDifficulty::moderate;

class AlbumInTheApp : public testing::Test {
 protected:
  void SetUp() override {
    running_ = std::make_unique<RunningRoot>(false);
    running_->showAndStart();
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(album().save(makeGame({.difficulty = kLevel})), std::nullopt);
  }
  void TearDown() override { running_.reset(); }
  SavedGameStore& album() { return running_->state().savedGames(); }
  Navigator& navigator() { return running_->navigator(); }
  template <typename Page>
  Page* top() {
    return dynamic_cast<Page*>(navigator().currentPage());
  }
  // Home, square kind, the level, then the game list's tile `index`.
  SlideshowScreen* openSlideshow(int index) {
    QTest::mouseClick(running_->home().rows()[0], Qt::LeftButton);
    auto* levels = top<DifficultyScreen>();
    EXPECT_NE(levels, nullptr);
    if (levels == nullptr) return nullptr;
    QTest::mouseClick(levels->rows()[code(kLevel)], Qt::LeftButton);
    auto* list = top<GameListScreen>();
    EXPECT_NE(list, nullptr);
    if (list == nullptr) return nullptr;
    list_ = list;
    QTest::mouseClick(list->cards()[index], Qt::LeftButton);
    auto* slideshow = top<SlideshowScreen>();
    if (slideshow != nullptr) standInForTheGameScreen(slideshow);
    return slideshow;
  }
  // The slideshow opens the stand-in in place of the game screen the routes
  // would open.
  void standInForTheGameScreen(SlideshowScreen* slideshow) {
    ASSERT_TRUE(
        QObject::disconnect(slideshow, &SlideshowScreen::openGameRequested, &running_->root().routes(), nullptr));
    QObject::connect(slideshow, &SlideshowScreen::openGameRequested, slideshow,
                     [this](const QString& tag, const RouteResult& onClosed) {
                       gameScreen_ = new FakeGameScreen(tag);
                       navigator().push(gameScreen_, onClosed);
                     });
  }
  void playAndTap(SlideshowScreen* slideshow, int moves) {
    QWidget* view = slideshow->pageWidget(slideshow->currentIndex())->parentWidget();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(gameScreen_);
    PuzzleEngine& engine = running_->state().puzzleEngine();
    for (int cell = 0, placed = 0; cell < 81 && placed < moves; ++cell)
      if (kSquarePuzzle[cell] == 0) {
        engine.setUserAnswer(cell, kSquareSolution[cell]);
        ++placed;
      }
  }
  // The game's file once the writes queued (a save-back's) have ended.
  SavedGame fileOf(const QString& uuid) {
    album().waitForBackgroundWrites();
    QFile file(gamesFolderPath() + "/" + uuid + ".kvrjson");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return SavedGame::fromJson(nlohmann::ordered_json::parse(file.readAll().toStdString()));
  }

  GamesFolder folder_;
  std::unique_ptr<RunningRoot> running_;
  QPointer<FakeGameScreen> gameScreen_;
  QPointer<GameListScreen> list_;
};

TEST_F(AlbumInTheApp, FromHomeToAGameAndBackTheGameIsSavedWithItsPicture) {
  const SavedGameRef g = album().games()[1];
  SlideshowScreen* slideshow = openSlideshow(1);
  ASSERT_NE(slideshow, nullptr);
  EXPECT_EQ(slideshow->currentIndex(), 1);
  playAndTap(slideshow, 3);
  gameScreen_->closeWith(pngOf(QColor(0x20, 0x40, 0x60), 512));
  QTest::qWait(0);
  navigator().pop();
  QTest::qWait(0);

  const SavedGame file = fileOf(g->uuid());
  EXPECT_EQ(file.distance(), 48);
  sidecarFiles().waitUntilIdle();  // the picture is written on its own thread
  EXPECT_TRUE(QFile::exists(gamesFolderPath() + "/" + gridImageFileName(g->uuid(), file.thumbSig())));
  ASSERT_TRUE(list_);
  GameCard* card = list_->cards()[1];
  ASSERT_TRUE(waitUntil([&] { return card->thumbnail()->showsImage(); }));
  const QImage shot = card->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0x20, 0x40, 0x60));
}

TEST_F(AlbumInTheApp, ALinkWhileAGameIsOpenEndsOnTheImportScreenWithThePlaySaved) {
  const SavedGameRef g = album().games()[0];
  SlideshowScreen* slideshow = openSlideshow(0);
  ASSERT_NE(slideshow, nullptr);
  playAndTap(slideshow, 2);
  running_->root()._handleIncomingUri("kivara://import?text=abc");
  QTest::qWait(0);
  EXPECT_NE(top<ImportScreen>(), nullptr);
  EXPECT_EQ(navigator().depth(), 2) << "home and the import screen";
  EXPECT_EQ(fileOf(g->uuid()).distance(), 49);
}

TEST_F(AlbumInTheApp, AnAddElsewhereGivesWayToTheGameListOfTheNewGame) {
  auto* page = new QWidget();
  navigator().push(page);
  const SavedGameRef added = makeGame({.difficulty = SudokuDifficulty::fiendish});
  ASSERT_EQ(album().save(added), std::nullopt);
  running_->root().routes().replaceWithGameList(page, added);
  QTest::qWait(0);
  auto* list = top<GameListScreen>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->difficulty(), SudokuDifficulty::fiendish);
  EXPECT_EQ(list->revealUuid(), added->uuid());
  EXPECT_EQ(navigator().depth(), 2);
}

// What the window shows on screen: the offscreen platform's copy of what was
// painted into the window, so a widget that never paints leaves its place
// empty here even though a grab of it would draw it.
QImage onScreen(QWidget* window) {
  return window->screen()->grabWindow(window->winId()).toImage();
}

void addAndLookAtTheGameList(QSize size, const QString& pictureName) {
  GamesFolder folder;
  RunningRoot running(false, size);
  running.showAndStart();
  running.navigator().setAnimated(true);
  AppState& state = running.state();
  const ImportResult verdict = classifyParsed(*TextFormatDetector().parse(kSquarePuzzleText));
  ASSERT_TRUE(verdict.accepted());
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(state.savedGames().save(makeGame({.difficulty = *verdict.difficulty})), std::nullopt);

  ImportScreen* import = running.root().routes().openImport();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !running.navigator().isTransitionRunning(); }, 5000));
  QGuiApplication::clipboard()->setText(kSquarePuzzleText);
  QTest::mouseClick(import->findChild<QPushButton*>("paste"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !import->isReading(); }, 20000));  // the paste is read on a worker
  auto* add = import->findChild<QPushButton*>("addToAlbum");
  ASSERT_TRUE(add != nullptr && add->isEnabled());
  QTest::mouseClick(add, Qt::LeftButton);
  // The game list comes once the file is written.
  ASSERT_EVENTUALLY(dynamic_cast<GameListScreen*>(running.navigator().currentPage()) != nullptr, 10000);

  auto* list = dynamic_cast<GameListScreen*>(running.navigator().currentPage());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->games().size(), 3u);
  const QString added = state.savedGames().exemplarFor(list->mapType(), list->adjType(), list->difficulty())->uuid();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<GameCard*> cards = list->cards();
        return !running.navigator().isTransitionRunning() && cards.size() == 3u &&
               std::all_of(cards.begin(), cards.end(), [](GameCard* c) { return c->thumbnail()->showsImage(); });
      },
      10000));
  QTest::qWait(400);  // the reveal's scroll, if any, and the frames after it

  GameCard* second = list->cards()[1];
  GameCard* fresh = nullptr;
  for (GameCard* card : list->cards())
    if (card->game()->uuid() == added) fresh = card;
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(second, fresh);
  const QImage screen = onScreen(&running.root());
  saveScreenPng(screen, pictureName);
  for (GameCard* card : {second, fresh}) {
    SCOPED_TRACE(card == fresh ? "the new card" : "the second card");
    const QImage drawn = card->grab().toImage();
    // The middle of the board picture, and for the new game, the exemplar frame.
    std::vector<QPoint> points{card->rect().center()};
    if (card == fresh) points.push_back({card->width() / 2, 1});
    for (const QPoint point : points)
      EXPECT_EQ(QColor(pixelAt(screen, card, &running.root(), point)), QColor(drawn.pixel(point * drawn.devicePixelRatio())))
          << point.x() << "," << point.y();
  }
  EXPECT_EQ(QColor(pixelAt(screen, fresh, &running.root(), {fresh->width() / 2, 1})), QColor(0x1A, 0x4A, 0x8A));
}

TEST(AlbumInstalled, AfterAddToAlbumTheGameListShowsEveryCard) {
  {
    SCOPED_TRACE("portrait");
    addAndLookAtTheGameList(kPortraitSize, "game_list_after_add_portrait");
  }
  SCOPED_TRACE("landscape");
  addAndLookAtTheGameList(kWideSize, "game_list_after_add_landscape");
}

// The slideshow of the first game of kLevel, and the real game screen its
// page opens when tapped (null when none opened).
std::pair<SlideshowScreen*, GameScreen*> openTheFirstGame(RunningRoot& running) {
  auto* slideshow = running.root().routes().openSlideshow(SudokuMapType::square, SudokuAdjType::normal, kLevel, 0);
  QTest::qWait(0);
  QWidget* view = slideshow->pageWidget(0)->parentWidget();
  QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
  return {slideshow, dynamic_cast<GameScreen*>(running.navigator().currentPage())};
}

TEST(AlbumInstalled, TheSlideshowOpensTheRealGameScreen) {
  GamesFolder folder;
  RunningRoot running(false);
  running.showAndStart();
  AppState& state = running.state();
  ASSERT_EQ(state.savedGames().save(makeGame({.difficulty = kLevel})), std::nullopt);
  GameScreen* game = openTheFirstGame(running).second;
  ASSERT_NE(game, nullptr);
  EXPECT_EQ(game->heroTag(), "slide_grid_" + state.savedGames().games()[0]->uuid());
}

// An import from the game screen whose file cannot be written: the import
// screen says so and stays, but the puzzle is the game played from then on,
// so it stays in the album and its file is written once the disk has room.
TEST(AlbumInstalled, AnImportFromTheGameScreenThatCannotBeWrittenIsKeptAndWrittenLater) {
  GamesFolder folder;
  RunningRoot running(false);
  running.showAndStart();
  SavedGameStore& album = running.state().savedGames();
  album.setLimits({.retryMs = 50});
  std::atomic<bool> full = false;
  album.setFileWriter([&full](const QString& path, const QByteArray& content, const std::atomic<bool>* stop) {
    if (full) return std::optional<QString>(QStringLiteral("Could not write %1: No space left on device").arg(path));
    return writeStoredFile(path, content, stop);
  });
  ASSERT_EQ(album.save(makeGame({.difficulty = kLevel})), std::nullopt);
  album.waitForBackgroundWrites();
  GameScreen* game = openTheFirstGame(running).second;
  ASSERT_NE(game, nullptr);

  full = true;
  QTest::mouseClick(game->actionButton("Import puzzle"), Qt::LeftButton);
  auto* import = dynamic_cast<ImportScreen*>(running.navigator().currentPage());
  ASSERT_NE(import, nullptr);
  QGuiApplication::clipboard()->setText(kSquarePuzzleText);
  QTest::mouseClick(import->findChild<QPushButton*>("paste"), Qt::LeftButton);
  ASSERT_EVENTUALLY(!import->isReading(), 20000);
  QTest::mouseClick(import->findChild<QPushButton*>("addToAlbum"), Qt::LeftButton);
  ASSERT_EVENTUALLY(!import->isAdding(), 10000);
  SnackBar* bar = running.navigator().snackBar();
  EXPECT_TRUE(bar->isShowing() && bar->message().startsWith("Could not save the puzzle: ")) << bar->message().toStdString();
  EXPECT_EQ(running.navigator().currentPage(), import) << "the import screen stays";
  album.waitForBackgroundWrites();
  QTest::qWait(0);
  ASSERT_EQ(album.games().size(), 2u) << "the puzzle played stays in the album";

  full = false;
  ASSERT_EVENTUALLY(QDir(gamesFolderPath()).entryList({"*.kvrjson"}, QDir::Files).size() == 2, 10000);
  EXPECT_EQ(album.games().size(), 2u);
}

// An import from the game screen is the game played from then on: after two
// imports, each with "Add to Album" and Back, and Back from the game, the
// folder holds the game opened and one file per import with its own level
// and origin, the play of each went to its own file, and the slideshow's
// page of the game opened shows the play it was left with.
TEST(AlbumInstalled, EachImportFromTheGameScreenIsOneAlbumGameOfItsOwnLevel) {
  GamesFolder folder;
  RunningRoot running(false);
  running.showAndStart();
  AppState& state = running.state();
  SavedGameStore& album = state.savedGames();
  PuzzleEngine& engine = state.puzzleEngine();
  ASSERT_EQ(album.save(makeGame({.difficulty = kLevel})), std::nullopt);
  const QString opened = album.games()[0]->uuid();
  const auto [slideshow, game] = openTheFirstGame(running);
  ASSERT_NE(game, nullptr);
  const auto answerEmptyCells = [&](int count) {
    for (int cell = 0, placed = 0; cell < 81 && placed < count; ++cell)
      if (engine.cell(cell)->userAnswer == 0 && engine.cell(cell)->given == 0) {
        engine.setUserAnswer(cell, engine.cell(cell)->solution);
        ++placed;
      }
  };
  answerEmptyCells(2);

  // Two puzzles of different levels: a grid with a few cells open, and the
  // fixture puzzle.
  QString fewOpen = kSquarePuzzleText;
  for (int cell = 0, kept = 0; cell < 81; ++cell)
    if (fewOpen[cell] == '.' && kept++ >= 4) fewOpen[cell] = QChar('0' + kSquareSolution[cell]);
  struct Imported {
    QString text;
    SudokuDifficulty level;
    QString uuid;
  };
  std::vector<Imported> imports;
  for (const QString& text : {fewOpen, kSquarePuzzleText})
    imports.push_back({text, *classifyParsed(*TextFormatDetector().parse(text)).difficulty, {}});
  ASSERT_NE(imports[0].level, imports[1].level);

  for (Imported& imported : imports) {
    SCOPED_TRACE(label(imported.level).toStdString());
    QTest::mouseClick(game->actionButton("Import puzzle"), Qt::LeftButton);
    auto* import = dynamic_cast<ImportScreen*>(running.navigator().currentPage());
    ASSERT_NE(import, nullptr);
    QGuiApplication::clipboard()->setText(imported.text);
    QTest::mouseClick(import->findChild<QPushButton*>("paste"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !import->isReading(); }, 20000));
    auto* add = import->findChild<QPushButton*>("addToAlbum");
    ASSERT_TRUE(add != nullptr && add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_EVENTUALLY(dynamic_cast<GameListScreen*>(running.navigator().currentPage()) != nullptr, 10000);
    imported.uuid = album.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, imported.level)->uuid();
    running.navigator().pop();
    QTest::qWait(0);
    ASSERT_EQ(running.navigator().currentPage(), game);
    answerEmptyCells(1);
    QTest::qWait(2 * GameAutosave::kDelayMs);  // the autosave of the move
  }
  game->captureAndLeave();
  QTest::qWait(0);
  album.waitForBackgroundWrites();

  std::map<QString, SavedGameRef> files;
  for (const QString& name : QDir(gamesFolderPath()).entryList({"*.kvrjson"}, QDir::Files)) {
    const SavedGameRef stored = kivara::test::gameOnDisk(name.chopped(8));
    ASSERT_NE(stored, nullptr) << name.toStdString();
    files[stored->uuid()] = stored;
  }
  ASSERT_EQ(files.size(), 3u) << "the game opened and one file per import";
  ASSERT_TRUE(files.contains(opened));
  EXPECT_EQ(files[opened]->distance(), 49) << "the game opened keeps its two answers";
  for (const Imported& imported : imports) {
    SCOPED_TRACE(label(imported.level).toStdString());
    ASSERT_TRUE(files.contains(imported.uuid));
    const SavedGameRef& stored = files[imported.uuid];
    EXPECT_EQ(stored->difficulty(), imported.level);
    EXPECT_TRUE(stored->origin().has_value()) << "the import keeps its origin";
    EXPECT_EQ(stored->undoStack().size(), 1u) << "the move made on the import went to its file";
  }
  ASSERT_EQ(running.navigator().currentPage(), slideshow);
  ASSERT_FALSE(slideshow->games().empty());
  EXPECT_EQ(slideshow->games()[0]->uuid(), opened);
  EXPECT_EQ(slideshow->games()[0]->distance(), 49) << "the slideshow shows the play the game was left with";
}

// A history grown past what a game file may hold: the game screen tells
// that its oldest undo steps are not saved.
TEST(AlbumInstalled, UndoStepsLeftOutOfTheFileAreToldOnTheGameScreen) {
  for (const QSize size : {kPortraitSize, kWideSize}) {
    SCOPED_TRACE(size.width());
    GamesFolder folder;
    RunningRoot running(false, size);
    running.showAndStart();
    AppState& state = running.state();
    const SavedGameRef played = gameWithHistory(20);
    ASSERT_EQ(state.savedGames().save(played), std::nullopt);
    state.savedGames().setLimits({.maxGameFileBytes = played->toFileText({}).text.size() + 1000});  // less than a step more
    auto* slideshow =
        running.root().routes().openSlideshow(played->mapType(), played->adjType(), played->difficulty(), 0);
    QTest::qWait(0);
    QWidget* view = slideshow->pageWidget(0)->parentWidget();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !running.navigator().isTransitionRunning(); }, 5000));
    ASSERT_NE(dynamic_cast<GameScreen*>(running.navigator().currentPage()), nullptr);
    const int firstEmpty = int(std::find(kSquarePuzzle.begin(), kSquarePuzzle.end(), 0) - kSquarePuzzle.begin());
    state.puzzleEngine().setUserAnswer(firstEmpty, kSquareSolution[firstEmpty]);

    SnackBar* bar = SnackBar::of(running.navigator().currentPage());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isShowing(); }, 10000));
    EXPECT_EQ(bar->message(),
              "The oldest undo steps of this game are not saved: with them its file would be too large to read");
    QTest::qWait(SnackBar::kSlideMs + 100);  // fully up
    saveScreenPng(onScreen(&running.root()),
                  QStringLiteral("game_undo_steps_not_saved_%1x%2").arg(size.width()).arg(size.height()));
    running.root().leaveOpenGames();
  }
}

TEST(AlbumInstalled, QuittingWithAGameOpenSavesItsPlayBack) {
  GamesFolder folder;
  RunningRoot running(false);
  running.showAndStart();
  AppState& state = running.state();
  ASSERT_EQ(state.savedGames().save(makeGame({.difficulty = kLevel})), std::nullopt);
  const QString uuid = state.savedGames().games()[0]->uuid();
  ASSERT_NE(openTheFirstGame(running).second, nullptr);
  const int firstEmpty = int(std::find(kSquarePuzzle.begin(), kSquarePuzzle.end(), 0) - kSquarePuzzle.begin());
  state.puzzleEngine().setUserAnswer(firstEmpty, kSquareSolution[firstEmpty]);

  running.root().leaveOpenGames();
  EXPECT_EQ(dynamic_cast<GameScreen*>(running.navigator().currentPage()), nullptr);
  const SavedGameRef saved = state.savedGames().games()[0];
  EXPECT_EQ(saved->uuid(), uuid);
  EXPECT_EQ(saved->distance(), 50) << "the answer made before quitting is in the album";
}

// The pages under a game screen follow what is done to the album above it:
// a game imported from the game screen ("Add to Album", then Back twice), and
// then perhaps one of the slot's games deleted in the game list the import
// opened, the game open on the game screen included. On coming back, the
// slideshow counts and shows the album's games of its slot, the game opened
// still on screen while it is there, and the game list, the level's row and
// the home's row under it count them too.
TEST(AlbumInstalled, PagesUnderTheGameScreenShowTheAlbumChangedAboveIt) {
  constexpr int kNone = -1;
  const struct {
    const char* what;
    QSize size;
    int deleted;  // the card deleted in the import's game list, or kNone
  } kCases[] = {
      {"an import", kPortraitSize, kNone},
      {"an import", QSize(1280, 720), kNone},
      {"an import, then a delete of another game", kPortraitSize, 2},
      {"an import, then a delete of the game open", kPortraitSize, 0},
  };
  const SudokuDifficulty level = *classifyParsed(*TextFormatDetector().parse(kSquarePuzzleText)).difficulty;
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.size.width()));
    GamesFolder folder;
    RunningRoot running(false, c.size);
    running.showAndStart();
    SavedGameStore& album = running.state().savedGames();
    Navigator& navigator = running.navigator();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(album.save(makeGame({.difficulty = level})), std::nullopt);
    const auto slotUuids = [&] {
      QStringList uuids;
      for (const SavedGameRef& g : album.games())
        if (g->mapType() == SudokuMapType::square && g->adjType() == SudokuAdjType::normal && g->difficulty() == level)
          uuids.append(g->uuid());
      return uuids;
    };
    const QString opened = slotUuids()[0];

    // Home, the square kind, the level, the first card, its page.
    QTest::mouseClick(running.home().rows()[0], Qt::LeftButton);
    auto* levels = dynamic_cast<DifficultyScreen*>(navigator.currentPage());
    ASSERT_NE(levels, nullptr);
    QTest::mouseClick(levels->rows()[code(level)], Qt::LeftButton);
    auto* list = dynamic_cast<GameListScreen*>(navigator.currentPage());
    ASSERT_NE(list, nullptr);
    QTest::mouseClick(list->cards()[0], Qt::LeftButton);
    auto* slideshow = dynamic_cast<SlideshowScreen*>(navigator.currentPage());
    ASSERT_NE(slideshow, nullptr);
    ASSERT_EQ(slideshow->counterText(), "1 / 3");
    QWidget* view = slideshow->pageWidget(0)->parentWidget();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    auto* game = dynamic_cast<GameScreen*>(navigator.currentPage());
    ASSERT_NE(game, nullptr);

    QTest::mouseClick(game->actionButton("Import puzzle"), Qt::LeftButton);
    auto* import = dynamic_cast<ImportScreen*>(navigator.currentPage());
    ASSERT_NE(import, nullptr);
    QGuiApplication::clipboard()->setText(kSquarePuzzleText);
    QTest::mouseClick(import->findChild<QPushButton*>("paste"), Qt::LeftButton);
    ASSERT_EVENTUALLY(!import->isReading(), 20000);
    QTest::mouseClick(import->findChild<QPushButton*>("addToAlbum"), Qt::LeftButton);
    ASSERT_EVENTUALLY(dynamic_cast<GameListScreen*>(navigator.currentPage()) != nullptr, 10000);
    auto* importsList = dynamic_cast<GameListScreen*>(navigator.currentPage());
    ASSERT_NE(importsList, nullptr);
    ASSERT_EQ(importsList->difficulty(), level);
    ASSERT_EQ(slotUuids().size(), 4) << "the import is of the slot's level";
    if (c.deleted != kNone) {
      GameCard* card = importsList->cards()[c.deleted];
      const QString gone = card->game()->uuid();
      QTest::mouseClick(card, Qt::RightButton);
      auto* dialog = dynamic_cast<OverlayDialog*>(navigator.topRoute());
      ASSERT_NE(dialog, nullptr);
      dialog->button("Delete")->click();
      QTest::qWait(0);
      ASSERT_FALSE(slotUuids().contains(gone));
    }

    navigator.pop();  // Back to the game screen
    QTest::qWait(0);
    ASSERT_EQ(navigator.currentPage(), game);
    game->captureAndLeave();  // Back to the slideshow
    QTest::qWait(0);
    ASSERT_EQ(navigator.currentPage(), slideshow);
    album.waitForBackgroundWrites();
    QCoreApplication::processEvents();

    const QStringList want = slotUuids();
    const int games = int(want.size());
    ASSERT_EQ(games, c.deleted == kNone ? 4 : 3);
    const QString count = QString::number(games);
    EXPECT_EQ(slideshow->counterText(), "1 / " + count);
    QStringList shown;
    for (const SavedGameRef& g : slideshow->games()) shown.append(g->uuid());
    EXPECT_EQ(shown.join(' ').toStdString(), want.join(' ').toStdString());
    if (c.deleted != 0) EXPECT_EQ(slideshow->games()[0]->uuid(), opened) << "the game opened stays on screen";
    EXPECT_EQ(int(list->games().size()), games) << "the game list under it";
    EXPECT_EQ(levels->rows()[code(level)]->subtitle(), count + " saved");
    EXPECT_EQ(running.home().rows()[0]->subtitle(), AppLocalizations::of().gameListSavedGamesCount(games));
    ASSERT_EVENTUALLY(slideshow->pageWidget(0)->findChild<CachedThumbnail*>()->showsImage(), 10000);
    if (c.deleted == kNone)
      saveScreenPng(running.root().grab().toImage(),
                    QStringLiteral("slideshow_after_import_%1x%2").arg(c.size.width()).arg(c.size.height()));
    // Every game has its page; the last is the newest, the import.
    for (int page = 1; page < games; ++page) {
      EXPECT_TRUE(slideshow->isRightArrowShown()) << page;
      slideshow->_nextPage();
      ASSERT_EVENTUALLY(slideshow->currentIndex() == page, 5000);
    }
    EXPECT_FALSE(slideshow->isRightArrowShown());
    EXPECT_EQ(slideshow->counterText(), count + " / " + count);
  }
}

}  // namespace
