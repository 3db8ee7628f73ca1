// The slideshow: the board's size on a page, the arrows and the counter, the
// exemplar following the page, and the save-back after the game screen
// closes: the same game, another puzzle loaded above it, no picture, no
// puzzle left, the slideshow itself gone, and a double tap; and the autosave
// of the open game, down to a player's process killed during play.
#include "app/screens/slideshow_screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <csignal>
#include <cstdio>

#include "app/models/stored_files.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/game_screen.h"
#include "app/theme/board_palette.h"
#include "app/widgets/keypad_actions.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/qr_share_screen.h"
#include "app/widgets/game_card.h"
#include "app/widgets/snack_bar.h"
#include "app/models/sidecar_files.h"
#include "tests/app/screens/album_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"

using namespace kivara::test;

namespace {
// Names of this file's own: the files of its folder compile together as one unit.
namespace slideshow_test {

constexpr SudokuDifficulty kLevel = SudokuDifficulty::hard;

struct BoardCase {
  double width, height, board, gap;
};
const BoardCase kBoards[] = {
    {600, 356, 267, 89},  // b from the height, c = b / 3
    {400, 200, 120, 80},  // c below 80: the board gives way to the gap
    {560, 712, 534, 178},
    {100, 60, 0, 80},  // too low for any board
    {10, 500, 0, 80},  // too narrow
};

TEST(SlideBoard, SizeOfTheBoardAndTheGapBelowIt) {
  for (const BoardCase& c : kBoards) {
    const SlideBoardSize size = slideBoardSize(c.width, c.height);
    EXPECT_DOUBLE_EQ(size.board, c.board) << c.width << " x " << c.height;
    EXPECT_DOUBLE_EQ(size.gap, c.gap) << c.width << " x " << c.height;
  }
}

class Slideshow : public testing::Test {
 protected:
  SlideshowScreen* open(int index) {
    auto* screen = world_.openSlideshow(SudokuMapType::square, SudokuAdjType::normal, kLevel, index);
    QTest::qWait(0);
    return screen;
  }
  // Places the solution digit in the first `count` empty cells.
  void play(int count) {
    for (int cell = 0, placed = 0; cell < 81 && placed < count; ++cell)
      if (kSquarePuzzle[cell] == 0) {
        world_.engine.setUserAnswer(cell, kSquareSolution[cell]);
        ++placed;
      }
  }
  void tapPage(SlideshowScreen* slideshow) {
    QWidget* view = slideshow->pageWidget(slideshow->currentIndex())->parentWidget();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
  }

  AlbumWorld world_;
};

TEST_F(Slideshow, ArrowsCounterAndTheExemplarFollowThePage) {
  world_.addGames(3, kLevel);
  const std::vector<SavedGameRef> games = world_.slot(kLevel);
  SlideshowScreen* slideshow = open(0);
  EXPECT_EQ(slideshow->title(), "Square — Hard");
  EXPECT_EQ(slideshow->counterText(), "1 / 3");
  EXPECT_FALSE(slideshow->isLeftArrowShown());
  EXPECT_TRUE(slideshow->isRightArrowShown());
  EXPECT_EQ(slideshow->shareButton()->toolTip(), "Share puzzle");
  EXPECT_EQ(Navigator::heroTag(slideshow->pageWidget(0)->findChild<CachedThumbnail*>()),
            "slide_grid_" + games[0]->uuid());

  slideshow->_nextPage();
  slideshow->_nextPage();  // the second turn starts from the page turned to
  ASSERT_TRUE(waitUntil([&] { return slideshow->currentIndex() == 2; }));
  EXPECT_EQ(slideshow->counterText(), "3 / 3");
  EXPECT_TRUE(slideshow->isLeftArrowShown());
  EXPECT_FALSE(slideshow->isRightArrowShown());
  EXPECT_EQ(world_.album.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, kLevel), games[2]);
  slideshow->_prevPage();
  ASSERT_TRUE(waitUntil([&] { return slideshow->currentIndex() == 1; }));
  EXPECT_EQ(world_.album.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, kLevel), games[1]);

  slideshow->shareButton()->click();
  auto* share = world_.top<QrShareScreen>();
  ASSERT_NE(share, nullptr) << "the share icon opens the share screen";
  EXPECT_EQ(share->game(), games[1]);
}

TEST_F(Slideshow, ASwipeTurnsThePage) {
  world_.addGames(2, kLevel);
  SlideshowScreen* slideshow = open(0);
  QWidget* view = slideshow->pageWidget(0)->parentWidget();
  const QPoint from = view->rect().center() + QPoint(150, 0);
  QTest::mousePress(view, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 10; ++step) QTest::mouseMove(view, from - QPoint(step * 30, 0), 5);
  QTest::mouseRelease(view, Qt::LeftButton, {}, from - QPoint(300, 0));
  ASSERT_TRUE(waitUntil([&] { return slideshow->currentIndex() == 1; }));
  EXPECT_EQ(world_.gameScreensOpened, 0) << "a swipe is no tap";
}

TEST_F(Slideshow, OneGameShowsNoArrowsAndNoGamesShowsTheEmptyPage) {
  SlideshowScreen* empty = open(0);
  EXPECT_TRUE(empty->isEmptyShown());
  EXPECT_TRUE(empty->shareButton()->isHidden());
  EXPECT_EQ(empty->counterText(), "");
  EXPECT_FALSE(empty->newGameButton()->isHidden());
  world_.navigator->pop();
  world_.addGames(1, kLevel);
  SlideshowScreen* single = open(0);
  EXPECT_FALSE(single->isLeftArrowShown());
  EXPECT_FALSE(single->isRightArrowShown());
  EXPECT_EQ(single->counterText(), "1 / 1");
}

TEST_F(Slideshow, PlayingAGameSavesItBackWithItsPicture) {
  const PuzzleOriginInfo origin{PuzzleOrigin::paste, "81-string", std::nullopt, QDateTime::currentDateTime(), "53"};
  world_.addGame({.difficulty = kLevel});
  const SavedGameRef g = world_.addGame({.difficulty = kLevel, .origin = origin});
  SlideshowScreen* slideshow = open(1);
  tapPage(slideshow);
  tapPage(slideshow);  // a double tap opens one game screen
  ASSERT_TRUE(world_.gameScreen);
  EXPECT_EQ(world_.gameScreensOpened, 1);
  EXPECT_EQ(world_.gameScreen->heroTag(), "slide_grid_" + g->uuid());
  EXPECT_EQ(world_.engine.distance(), 51);
  EXPECT_EQ(world_.engine.difficulty(), kLevel);
  play(3);
  const QByteArray picture = pngOf(Qt::blue);
  world_.gameScreen->closeWith(picture);
  QTest::qWait(0);

  const SavedGame file = world_.fileOf(g->uuid());
  EXPECT_EQ(file.distance(), 48);
  EXPECT_EQ(file.undoStack().size(), 3u);
  EXPECT_EQ(file.created(), g->created());
  EXPECT_EQ(file.origin(), origin) << "an imported game keeps its origin";
  EXPECT_EQ(world_.album.games().size(), 2u);
  sidecarFiles().waitUntilIdle();  // the picture is written on its own thread
  EXPECT_TRUE(world_.hasFile(gridImageFileName(g->uuid(), file.thumbSig())));
  EXPECT_EQ(slideshow->games()[1]->distance(), 48) << "the page shows the saved state";
  EXPECT_FALSE(slideshow->isGameOpen());
}

// The album keeps a saved game's history in its file; opening the game
// builds it for the engine.
TEST_F(Slideshow, AGameOpensWithTheHistoryOfItsFile) {
  const QByteArray bytes = squareBoard()->snapshotBytes();
  std::vector<UndoEntryRef> history;
  for (int cell = 0; cell < 12; ++cell)
    history.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, cell, SudokuMarker::pen, false, false}));
  const SavedGameRef g = world_.addGame({.difficulty = kLevel, .undoStack = history});
  ASSERT_TRUE(world_.album.games().back()->history().file()) << "the album keeps the history in the file";
  SlideshowScreen* slideshow = open(0);
  tapPage(slideshow);
  ASSERT_TRUE(world_.gameScreen);
  const std::vector<UndoEntryRef> opened = world_.engine.undoStack();
  ASSERT_EQ(opened.size(), history.size());
  EXPECT_EQ(opened.back()->selectedCell, 11);
  EXPECT_EQ(opened.back()->bytes, bytes);
  world_.gameScreen->closeWith(std::nullopt);
  QTest::qWait(0);
  EXPECT_EQ(world_.fileOf(g->uuid()).undoStack().size(), history.size());
}

// A history image the bridge refuses, among good ones: the game opens
// without its history, and the page tells where its file is kept.
TEST_F(Slideshow, AHistoryThatCannotBeReadIsToldAndKeptAside) {
  const QByteArray bytes = squareBoard()->snapshotBytes();
  std::vector<UndoEntryRef> history;
  for (int cell = 0; cell < 3; ++cell)
    history.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, cell, SudokuMarker::pen, false, false}));
  const SavedGameRef g = world_.addGame({.difficulty = kLevel, .undoStack = history});
  const QString name = g->uuid() + ".kvrjson";
  QFile file(world_.folder.path() + "/" + name);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  QByteArray text = file.readAll();
  const QByteArray refused = QByteArray(81 * 64, '\0').toBase64();
  text.replace(text.indexOf(R"("b":")", text.indexOf(R"("b":")", text.indexOf("undoStack")) + 1) + 5, refused.size(),
               refused);
  ASSERT_TRUE(file.seek(0));
  ASSERT_EQ(file.write(text), text.size());
  file.close();
  ASSERT_TRUE(waitFor(world_.album.load()));

  SlideshowScreen* slideshow = open(0);
  tapPage(slideshow);
  ASSERT_TRUE(world_.gameScreen);
  EXPECT_TRUE(world_.engine.undoStack().empty());
  SnackBar* bar = SnackBar::of(slideshow);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->message(), "The undo history of your " + playerNameOf(*g) + " game could not be read; its file is kept as " +
                                name + ".damaged");
  EXPECT_TRUE(world_.hasFile(name + ".damaged"));
  world_.gameScreen->closeWith(std::nullopt);
  QTest::qWait(0);
}

TEST_F(Slideshow, AnotherPuzzleLoadedAboveSavesBothGames) {
  const SavedGameRef g = world_.addGame({.difficulty = kLevel});
  SlideshowScreen* slideshow = open(0);
  tapPage(slideshow);
  ASSERT_TRUE(world_.gameScreen);
  play(2);
  // A new game above the game screen replaces the engine's puzzle.
  const SavedGameRef added = savedGameFromEntry(boardEntry(SudokuDifficulty::easy), world_.engine, newUuid());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(world_.fileOf(g->uuid()).distance(), 49) << "the opened game's play was saved before the load";
  EXPECT_EQ(world_.fileOf(g->uuid()).difficulty(), kLevel) << "and under its own level, not the new puzzle's";
  world_.engine.setUserAnswer(2, 4);
  world_.gameScreen->closeWith(pngOf(Qt::green));
  QTest::qWait(0);

  EXPECT_EQ(world_.fileOf(g->uuid()).distance(), 49) << "the opened game's file keeps its play";
  ASSERT_EQ(world_.album.games().size(), 2u);
  const SavedGameRef other = world_.album.games()[1];
  EXPECT_NE(other->uuid(), g->uuid());
  EXPECT_EQ(other->difficulty(), SudokuDifficulty::easy);
  EXPECT_EQ(other->distance(), 50);
  EXPECT_FALSE(other->origin().has_value());
  sidecarFiles().waitUntilIdle();  // the picture is written on its own thread
  EXPECT_TRUE(world_.hasFile(gridImageFileName(other->uuid(), other->thumbSig())));
  EXPECT_EQ(slideshow->games().size(), 1u) << "the other puzzle is of another level, so it has no page here";
  EXPECT_EQ(slideshow->games()[0]->uuid(), g->uuid());
}

// The play reaches the game's file while the game screen is still open; the
// album in memory waits for the save-back.
TEST_F(Slideshow, TheOpenGameIsAutosavedShortlyAfterEachChange) {
  const SavedGameRef g = world_.addGame({.difficulty = kLevel});
  SlideshowScreen* slideshow = open(0);
  tapPage(slideshow);
  ASSERT_TRUE(world_.gameScreen);
  QSignalSpy notified(&world_.album, &SavedGameStore::changed);
  play(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return world_.fileOf(g->uuid()).distance() == 49; }, 10000));
  EXPECT_EQ(world_.fileOf(g->uuid()).undoStack().size(), 2u);
  EXPECT_EQ(world_.album.games()[0]->distance(), 51);
  EXPECT_EQ(notified.count(), 0);

  // A new game above the game screen goes on being autosaved as the new
  // album game the save-back makes of it.
  ASSERT_NE(savedGameFromEntry(boardEntry(SudokuDifficulty::easy), world_.engine, newUuid()), nullptr);
  world_.engine.setUserAnswer(2, 4);
  const auto otherFiles = [&] {
    QStringList files = QDir(world_.folder.path()).entryList({"*.kvrjson"}, QDir::Files);
    files.removeAll(g->uuid() + ".kvrjson");
    return files;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return otherFiles().size() == 1; }, 10000));
  const QString other = otherFiles()[0].chopped(8);
  ASSERT_TRUE(QTest::qWaitFor([&] { return world_.fileOf(other).distance() == 50; }, 10000));
  world_.gameScreen->closeWith(pngOf(Qt::green));
  QTest::qWait(0);
  ASSERT_EQ(world_.album.games().size(), 2u);
  EXPECT_EQ(world_.album.games()[1]->uuid(), other) << "the save-back writes the autosaved game";
  EXPECT_EQ(world_.fileOf(g->uuid()).distance(), 49);
}

// The child's side of the kill test below: plays one move every kMoveMs on
// the album in KIVARA_PLAY_FOLDER and reports each move on standard output,
// until it is killed.
constexpr int kMoveMs = 250;
TEST_F(Slideshow, DISABLED_PlaysUntilKilled) {
  setGamesFolderForTests(qEnvironmentVariable("KIVARA_PLAY_FOLDER"));
  const SavedGameRef g = world_.addGame({.difficulty = kLevel});
  std::printf("game %s\n", qPrintable(g->uuid()));
  std::fflush(stdout);
  SlideshowScreen* slideshow = open(0);
  tapPage(slideshow);
  ASSERT_TRUE(world_.gameScreen);
  for (int cell = 0; cell < 81; ++cell) {
    if (kSquarePuzzle[cell] != 0) continue;
    QTest::qWait(kMoveMs);
    world_.engine.setUserAnswer(cell, kSquareSolution[cell]);
    std::printf("move %d %d\n", cell, kSquareSolution[cell]);
    std::fflush(stdout);
  }
  QTest::qWait(60000);
}

// A player's process killed with SIGKILL during play: every move made more
// than two seconds before the kill is in the game's file.
TEST(SlideshowKilled, TheMovesOfMoreThanTwoSecondsBeforeTheKillAreInTheFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KIVARA_PLAY_FOLDER", folder.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=Slideshow.DISABLED_PlaysUntilKilled", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForStarted(20000));

  QString uuid;
  struct Move {
    int cell, digit;
    qint64 seenMs;
  };
  std::vector<Move> moves;
  QElapsedTimer clock;
  clock.start();
  QByteArray pending;
  // Moves for four seconds after the first one, then the kill.
  while (child.state() == QProcess::Running && clock.elapsed() < 120000 &&
         (moves.empty() || clock.elapsed() - moves.front().seenMs < 4000)) {
    child.waitForReadyRead(50);
    pending += child.readAllStandardOutput();
    while (pending.contains('\n')) {
      const qsizetype end = pending.indexOf('\n');
      const QList<QByteArray> words = pending.left(end).split(' ');
      pending.remove(0, end + 1);
      if (words.size() == 2 && words[0] == "game") uuid = QString::fromLatin1(words[1]);
      if (words.size() == 3 && words[0] == "move") moves.push_back({words[1].toInt(), words[2].toInt(), clock.elapsed()});
    }
  }
  ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  const qint64 killedMs = clock.elapsed();
  ASSERT_TRUE(child.waitForFinished(20000));
  ASSERT_FALSE(uuid.isEmpty());

  const StoredFileRead file = readStoredFile(folder.path() + "/" + uuid + ".kvrjson", kMaxStoredGameBytes);
  ASSERT_EQ(file.status, StoredFileRead::Status::read);
  const SavedGame game = SavedGame::fromJson(nlohmann::ordered_json::parse(file.bytes.toStdString()));
  PuzzleFFI board;
  board.restoreBytes(game.puzzleBytes());
  int older = 0;
  for (const Move& move : moves) {
    if (killedMs - move.seenMs <= 2000) continue;
    ++older;
    EXPECT_EQ(board.getCell(move.cell).userAnswer, move.digit) << "cell " << move.cell;
  }
  EXPECT_GE(older, 4) << "moves seen: " << moves.size();
}

TEST_F(Slideshow, NoPictureNoGridImageAndNoPuzzleNoSave) {
  const SavedGameRef g = world_.addGame({.difficulty = kLevel});
  SlideshowScreen* slideshow = open(0);
  tapPage(slideshow);
  play(1);
  world_.gameScreen->closeWith(std::nullopt);
  QTest::qWait(0);
  const SavedGame file = world_.fileOf(g->uuid());
  EXPECT_EQ(file.distance(), 50);
  EXPECT_FALSE(world_.hasFile(gridImageFileName(g->uuid(), file.thumbSig())));

  // A generation above the game screen released the puzzle and failed.
  tapPage(slideshow);
  play(2);
  QFuture<bool> made =
      world_.engine.generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::hell, SudokuMapType::square);
  world_.engine.cancelGeneration();
  ASSERT_TRUE(waitUntil([&] { return made.isFinished(); }, 30000));
  EXPECT_EQ(world_.fileOf(g->uuid()).distance(), 49) << "saved before the generation released it";
  world_.gameScreen->closeWith(pngOf(Qt::red));
  QTest::qWait(0);
  EXPECT_EQ(world_.album.games().size(), 1u);
  EXPECT_EQ(world_.fileOf(g->uuid()).distance(), 49);
}

TEST_F(Slideshow, TheGameIsSavedWhenEveryPageClosesAtOnce) {
  const SavedGameRef g = world_.addGame({.difficulty = kLevel});
  SlideshowScreen* slideshow = open(0);
  tapPage(slideshow);
  play(4);
  world_.navigator->popUntilFirst();  // what an incoming link does
  QTest::qWait(0);
  EXPECT_EQ(world_.navigator->depth(), 1);
  EXPECT_EQ(world_.fileOf(g->uuid()).distance(), 47);
}

TEST_F(Slideshow, EndToEndFromTheListThroughTheGameAndBack) {
  AlbumWorld& w = world_;
  w.addGames(4, kLevel);
  const SavedGameRef g = w.slot(kLevel)[2];
  auto* list = w.openGameList(SudokuMapType::square, SudokuAdjType::normal, kLevel);
  QTest::qWait(0);
  ASSERT_TRUE(waitUntil([&] { return list->cards()[2]->thumbnail()->showsImage(); }));
  QTest::mouseClick(list->cards()[2], Qt::LeftButton);
  auto* slideshow = dynamic_cast<SlideshowScreen*>(w.navigator->currentPage());
  ASSERT_NE(slideshow, nullptr);
  tapPage(slideshow);
  ASSERT_TRUE(w.gameScreen);
  play(5);
  w.gameScreen->closeWith(pngOf(QColor(0x12, 0x34, 0x56), 512));
  QTest::qWait(0);
  w.navigator->pop();  // back to the list
  QTest::qWait(0);

  const SavedGame file = w.fileOf(g->uuid());
  EXPECT_EQ(file.distance(), 46);
  sidecarFiles().waitUntilIdle();  // the picture is written on its own thread
  EXPECT_TRUE(w.hasFile(gridImageFileName(g->uuid(), file.thumbSig())));
  GameCard* card = list->cards()[2];
  EXPECT_EQ(card->game()->thumbSig(), file.thumbSig());
  ASSERT_TRUE(waitUntil([&] { return card->thumbnail()->showsImage(); }));
  const QImage shot = card->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0x12, 0x34, 0x56))
      << "the card shows the picture the game screen returned";
  EXPECT_TRUE(card->isExemplar());
}

// Where a picture of the board, `side` pixels square with its 2-px frame,
// shows cell `cell`'s background: a few pixels inside its top-left corner,
// clear of the lines and of the candidate marks.
QPoint _backgroundSpot(int cell, int side) {
  const double size = (side - 4) / 9.0;
  return QPoint(int(2 + cell % 9 * size + 5), int(2 + cell / 9 * size + 5));
}

// A game left after hints, one applied and one still on screen (its cell
// selected: on the live board that cell's row, column and box are bright
// and the rest dimmed, under the hint's tints): the grid image the album keeps shows every cell in
// its region's colour, and the slideshow's page and the game list's card
// show that image, in a tall and a wide window.
TEST(AlbumPicturesAfterHints, ShowTheBoardWithoutTheHintsShading) {
  for (const QSize size : {kPortraitSize, QSize(1280, 720)}) {
    const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    SCOPED_TRACE(at.toStdString());
    GamesFolder folder;
    RunningRoot running(false, size);
    ASSERT_NO_FATAL_FAILURE(running.showAndStart());
    const SavedGameRef game = makeGame({.difficulty = kLevel});
    ASSERT_EQ(running.state().savedGames().save(game), std::nullopt);
    AppRoutes& routes = running.root().routes();
    GameListScreen* list = routes.openGameList(SudokuMapType::square, SudokuAdjType::normal, kLevel);
    SlideshowScreen* slideshow = routes.openSlideshow(SudokuMapType::square, SudokuAdjType::normal, kLevel, 0);
    slideshow->_activateGame(0);
    auto* screen = qobject_cast<GameScreen*>(running.navigator().currentPage());
    ASSERT_NE(screen, nullptr);
    PuzzleEngine& engine = running.state().puzzleEngine();
    // The hint key's way: the hint's cell selected, then the hint shown.
    keypadShowHint(screen, engine);
    ASSERT_EVENTUALLY(engine.hint() != nullptr, 10000);
    screen->applyHint();
    keypadShowHint(screen, engine);
    ASSERT_EVENTUALLY(engine.hint() != nullptr, 10000);
    ASSERT_NE(engine.selectedCell(), -1);
    QTest::qWait(0);
    saveScreenPng(running.root().grab().toImage(), "album_after_hints_game_" + at);
    screen->captureAndLeave();
    ASSERT_EVENTUALLY(!slideshow->isGameOpen() && running.navigator().currentPage() == slideshow, 5000);

    const SavedGameRef saved = slideshow->games().at(0);
    sidecarFiles().waitUntilIdle();  // the picture is written on its own thread
    const QImage picture(folder.path() + "/" + gridImageFileName(saved->uuid(), saved->thumbSig()));
    ASSERT_FALSE(picture.isNull()) << "the album keeps the board's picture";
    ASSERT_EQ(picture.width(), picture.height());
    for (int cell = 0; cell < 81; ++cell) {
      const QRgb region = board_colors::kRegionPalette[engine.colorMap()[engine.cell(cell)->group]];
      ASSERT_EQ(QColor(picture.pixel(_backgroundSpot(cell, picture.width()))), QColor(region))
          << "cell " << cell << " is shaded in the album's picture";
    }

    auto* page = slideshow->pageWidget(0)->findChild<CachedThumbnail*>();
    ASSERT_EVENTUALLY(page->showsImage(), 5000);
    QTest::qWait(CachedThumbnail::kFineScaleAfterMs + 50);
    saveScreenPng(running.root().grab().toImage(), "album_after_hints_slideshow_" + at);
    running.navigator().pop();
    GameCard* card = list->cards().at(0);
    ASSERT_EVENTUALLY(card->thumbnail()->showsImage(), 5000);
    QTest::qWait(CachedThumbnail::kFineScaleAfterMs + 50);
    saveScreenPng(running.root().grab().toImage(), "album_after_hints_card_" + at);
  }
}

TEST(SlideshowPictures, PortraitAndLandscape) {
  for (const QSize size : {kPortraitSize, QSize(1100, 700)}) {
    AlbumWorld world(size);
    world.addGames(5, kLevel);
    auto* slideshow = world.openSlideshow(SudokuMapType::square, SudokuAdjType::normal, kLevel, 2);
    QTest::qWait(0);
    ASSERT_TRUE(waitUntil([&] {
      return slideshow->pageWidget(2)->findChild<CachedThumbnail*>()->showsImage();
    }));
    saveScreenPng(world.window.grab().toImage(), QString("slideshow_%1x%2").arg(size.width()).arg(size.height()));
  }
}

}  // namespace slideshow_test
}  // namespace
