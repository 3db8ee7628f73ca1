// The home screen: its rows before the album has loaded and after, the real
// start-up on an empty documents folder seeding the album, rows following
// the stores, the highlight of the kind tapped last, a start-up that goes
// on when the album cannot be read, and a game file too large to read told.
#include "app/screens/home_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/l10n/app_localizations.h"
#include "app/models/games_folder.h"
#include "app/models/saved_game_store.h"
#include "app/models/stored_files.h"
#include "app/theme/app_theme.h"
#include "app/widgets/cached_thumbnail.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"

namespace kivara::test {
namespace {

// Index of a kind in HomeScreen::kKinds.
int kindIndex(SudokuMapType m, SudokuAdjType a) { return 2 * code(m) + code(a); }

struct KindCounts {
  int games = 0;
  int ready = 0;
};

// What the start-up leaves on an empty folder: each combination gets up to
// two of its stock puzzles as games, the rest stay queued.
std::array<KindCounts, 4> seededFromStock() {
  std::array<KindCounts, 4> counts{};
  for (const QueueCombination& c : queueCombinations()) {
    const auto it = stockEntries().find(queueKey(c));
    const int stock = it == stockEntries().end() ? 0 : static_cast<int>(it->second.size());
    const int seeded = std::min(2, stock);
    counts[kindIndex(c.mapType, c.adjType)].games += seeded;
    counts[kindIndex(c.mapType, c.adjType)].ready += stock - seeded;
  }
  return counts;
}

QString readyText(const HomeScreen& home, int row) {
  return home.readyLabel(row)->isVisibleTo(home.rows()[row]) ? home.readyLabel(row)->text() : QString();
}

// Hears the text of a label each time it is painted.
class PaintWatcher : public QObject {
 public:
  PaintWatcher(QLabel* label, std::function<void(const QString&)> painted)
      : label_(label), painted_(std::move(painted)) {
    label_->installEventFilter(this);
  }
  ~PaintWatcher() override {
    if (label_) label_->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) painted_(label_->text());
    return false;
  }

 private:
  QPointer<QLabel> label_;
  std::function<void(const QString&)> painted_;
};

// A point of a row that no child covers: between the texts and the end.
QPoint blankOfRow(const AlbumRow* row) { return {row->width() / 2 + 60, 4}; }

TEST(HomeScreen, BeforeTheAlbumHasLoadedEveryRowShowsThePlaceholderAndNoCount) {
  GamesFolder folder;
  RunningRoot running;
  HomeScreen& home = running.home();
  ASSERT_EQ(home.rows().size(), 4u);
  const QStringList labels = {"Square", "Square X", "Irregular", "Irregular X"};
  for (int i = 0; i < 4; ++i) {
    const AlbumRow* row = home.rows()[i];
    EXPECT_EQ(row->title(), labels[i]);
    EXPECT_EQ(row->subtitle(), "") << "no count the start-up is about to change";
    EXPECT_EQ(readyText(home, i), "");
    EXPECT_FALSE(row->isSelected());
    EXPECT_EQ(row->thumbnail()->picture(), nullptr);
  }
  EXPECT_FALSE(home.hasDrawnFirstFrame());

  const QImage picture = running.root().grab().toImage();
  saveScreenPng(picture, "home_loading_560x800");
  const _Thumbnail* placeholder = home.rows()[0]->thumbnail();
  EXPECT_EQ(pixelAt(picture, placeholder, &running.root(), {3, 3}), AppTheme::kHighlight);
  // The grid icon's frame is 18 px wide, centred: its first inner line
  // runs 3 px left of the middle.
  EXPECT_EQ(pixelAt(picture, placeholder, &running.root(), {placeholder->width() / 2 - 3, placeholder->height() / 2}),
            AppTheme::kMutedText);
  EXPECT_EQ(pixelAt(picture, home.rows()[0], &running.root(), blankOfRow(home.rows()[0])), AppTheme::kPageBackground);
  EXPECT_EQ(picture.pixel(QPoint(10, 10) * picture.devicePixelRatio()), AppTheme::kBrown);  // the app bar
  // No row but the four, and the rest of the page in the page colour.
  EXPECT_EQ(picture.pixel(QPoint(280, 760) * picture.devicePixelRatio()), AppTheme::kPageBackground);
}

TEST(HomeScreen, TheRealStartUpOnAnEmptyFolderSeedsTheAlbum) {
  GamesFolder folder;
  RunningRoot running;
  running.showAndStart();
  HomeScreen& home = running.home();
  EXPECT_TRUE(home.hasDrawnFirstFrame());

  const std::array<KindCounts, 4> want = seededFromStock();
  int total = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(home.rows()[i]->subtitle(), AppLocalizations::of().gameListSavedGamesCount(want[i].games)) << i;
    EXPECT_EQ(readyText(home, i), want[i].ready > 0 ? QString::number(want[i].ready) + " ready" : QString()) << i;
    total += want[i].games;
  }
  ASSERT_GT(total, 0);
  EXPECT_EQ(static_cast<int>(running.state().savedGames().games().size()), total);
  EXPECT_EQ(QDir(folder.path()).entryList({"*.kvrjson"}, QDir::Files).size(), total);
  // Every combination's queue has its workers.
  for (const QueueCombination& c : queueCombinations())
    EXPECT_GT(running.state().queues().workerCount(c.mapType, c.adjType, c.difficulty), 0) << queueKey(c).toStdString();

  // Each row shows the picture of its kind's exemplar game.
  for (int i = 0; i < 4; ++i) {
    const HomeScreen::Kind& kind = HomeScreen::kKinds[i];
    const SavedGameRef exemplar = running.state().savedGames().typeExemplarFor(kind.mapType, kind.adjType);
    ASSERT_TRUE(exemplar);
    ASSERT_NE(home.rows()[i]->thumbnail()->picture(), nullptr);
    EXPECT_EQ(home.rows()[i]->thumbnail()->game()->uuid(), exemplar->uuid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.rows()[i]->thumbnail()->picture()->showsImage(); }, 10000));
  }
  const QImage portrait = running.root().grab().toImage();
  saveScreenPng(portrait, "home_560x800");
  const _Thumbnail* thumbnail = home.rows()[0]->thumbnail();
  EXPECT_NE(pixelAt(portrait, thumbnail, &running.root(), {thumbnail->width() / 2, thumbnail->height() / 2}),
            AppTheme::kHighlight);
  running.root().resize(kWideSize);
  saveScreenPng(running.root().grab().toImage(), "home_1100x700");

  // The levels of one kind, as the real start-up left them.
  running.root().resize(kPortraitSize);
  QTest::mouseClick(home.rows()[2], Qt::LeftButton);
  auto* levels = qobject_cast<DifficultyScreen*>(running.navigator().currentPage());
  ASSERT_NE(levels, nullptr);
  for (const AlbumRow* row : levels->rows())
    if (row->thumbnail()->picture()) ASSERT_TRUE(QTest::qWaitFor([&] { return row->thumbnail()->picture()->showsImage(); }, 10000));
  saveScreenPng(running.root().grab().toImage(), "difficulty_irregular_560x800");
  running.root().resize(kWideSize);
  saveScreenPng(running.root().grab().toImage(), "difficulty_irregular_1100x700");
}

// What the player sees of the counts through a first start, at both window
// shapes: the first frame shows no count at all, and a kind that ends with
// games never shows another count than the one it ends with (no "0 games"
// before the starter games), only the empty line until it is known. What
// each subtitle shows is taken from its paints, so a count that was set and
// replaced before it reached the screen is not seen here either.
TEST(HomeScreen, AFirstStartNeverShowsACountThatItThenChanges) {
  const std::array<KindCounts, 4> want = seededFromStock();
  for (const QSize size : {kPortraitSize, QSize(1280, 720)}) {
    SCOPED_TRACE(size.width());
    GamesFolder folder;
    RunningRoot running(true, size);
    HomeScreen& home = running.home();
    std::array<QStringList, 4> painted;  // each row's subtitle as drawn, repeats left out
    std::array<QString, 4> firstFrame;
    std::array<std::unique_ptr<QObject>, 4> watchers;
    for (int i = 0; i < 4; ++i) {
      QLabel* subtitle = home.rows()[i]->findChild<QLabel*>("albumRowSubtitle");
      ASSERT_NE(subtitle, nullptr);
      watchers[i] = std::make_unique<PaintWatcher>(subtitle, [&painted, i](const QString& text) {
        if (painted[i].isEmpty() || painted[i].back() != text) painted[i].append(text);
      });
    }
    QImage firstPicture;
    QObject::connect(&home, &HomeScreen::firstFrameDrawn, &home, [&] {
      for (int i = 0; i < 4; ++i) firstFrame[i] = home.rows()[i]->subtitle();
      firstPicture = running.root().grab().toImage();
    });
    const auto everyRowShowsItsEnd = [&] {
      for (int i = 0; i < 4; ++i)
        if (painted[i].isEmpty() || painted[i].back() != AppLocalizations::of().gameListSavedGamesCount(want[i].games))
          return false;
      return true;
    };
    running.showAndStart();
    ASSERT_EVENTUALLY(everyRowShowsItsEnd(), 5000);
    ASSERT_FALSE(firstPicture.isNull());
    saveScreenPng(firstPicture, QStringLiteral("home_first_frame_%1x%2").arg(size.width()).arg(size.height()));
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(HomeScreen::kKinds[i].label);
      ASSERT_GT(want[i].games, 0) << "the stock gives every kind starter games";
      EXPECT_EQ(firstFrame[i], "");
      EXPECT_EQ(painted[i].join(" | ").toStdString(),
                " | " + AppLocalizations::of().gameListSavedGamesCount(want[i].games).toStdString())
          << "the empty line, then the count the start-up ends with";
    }
  }
}

// The rows count the starter games as soon as the seeding has chosen them,
// while their files are still held back: the counts never wait for the
// disk. The levels of a kind list what the album holds meanwhile (nothing
// yet, the ready puzzles in the badges) and fill in once the files are
// written.
TEST(HomeScreen, TheRowsCountTheStarterGamesBeforeTheirFilesAreWritten) {
  GamesFolder folder;
  QSemaphore entered, gate;
  RunningRoot running;
  struct Opened {
    QSemaphore& gate;
    ~Opened() { gate.release(1000); }
  } opened{gate};  // before the store waits for its writes, however the test ends
  running.state().savedGames().setFilesWriter([&](const std::vector<StoredFileWrite>& files) {
    entered.release();
    gate.acquire();
    return writeStoredFiles(files);
  });
  running.root().show();
  HomeScreen& home = running.home();
  const std::array<KindCounts, 4> want = seededFromStock();
  const auto rowsShow = [&] {
    for (int i = 0; i < 4; ++i)
      if (home.rows()[i]->subtitle() != AppLocalizations::of().gameListSavedGamesCount(want[i].games)) return false;
    return true;
  };
  ASSERT_EVENTUALLY(entered.available() == 1 && rowsShow(), 20000);
  EXPECT_FALSE(home.isStartUpDone());
  EXPECT_TRUE(running.state().savedGames().games().empty());
  EXPECT_EQ(QDir(folder.path()).entryList({"*.kvrjson"}, QDir::Files).size(), 0);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(readyText(home, i), want[i].ready > 0 ? QString::number(want[i].ready) + " ready" : QString()) << i;
  saveScreenPng(running.root().grab().toImage(), "home_seeding_560x800");

  QTest::mouseClick(home.rows()[2], Qt::LeftButton);
  auto* levels = qobject_cast<DifficultyScreen*>(running.navigator().currentPage());
  ASSERT_NE(levels, nullptr);
  const auto levelTexts = [&] {
    QStringList texts;
    for (const AlbumRow* row : levels->rows()) texts.append(row->subtitle());
    return texts;
  };
  EXPECT_EQ(levelTexts(), QStringList(kDifficultyCount, "0 saved"));
  saveScreenPng(running.root().grab().toImage(), "difficulty_irregular_seeding_560x800");

  gate.release(1000);
  ASSERT_EVENTUALLY(home.isStartUpDone(), 20000);
  QStringList seeded;
  for (int level = 0; level < kDifficultyCount; ++level) {
    const auto stock = stockEntries().find(queueKey(
        SudokuMapType::irregular, SudokuAdjType::normal, static_cast<SudokuDifficulty>(level)));
    seeded.append(QString::number(stock == stockEntries().end() ? 0 : std::min<int>(2, stock->second.size())) +
                  " saved");
  }
  EXPECT_EQ(levelTexts(), seeded);
  EXPECT_EQ(static_cast<int>(running.state().savedGames().games().size()),
            want[0].games + want[1].games + want[2].games + want[3].games);
}

// Album and queue files written by the test; no stock image, so seeding
// finds nothing to add (every queued puzzle's combination has a game).
class HomeScreenWithFiles : public testing::Test {
 protected:
  void SetUp() override {
    folder.writeQueueFile(queueKey(squareModerate), {fakeEntry(squareModerate, 1), fakeEntry(squareModerate, 2),
                                                     fakeEntry(squareModerate, 3)});
    SavedGameStore album;
    ASSERT_FALSE(album.save(makeGame({.difficulty = SudokuDifficulty::moderate})));
    for (SudokuDifficulty d : {SudokuDifficulty::hard, SudokuDifficulty::easy})
      ASSERT_FALSE(album.save(makeGame({.difficulty = d,
                                        .mapType = SudokuMapType::irregular,
                                        .adjType = SudokuAdjType::xSudoku,
                                        .bytes = irregularXBoard()->snapshotBytes()})));
    running = std::make_unique<RunningRoot>(false);
    running->showAndStart();
  }
  void TearDown() override { running.reset(); }
  HomeScreen& home() { return running->home(); }
  AppState& state() { return running->state(); }

  const QueueCombination squareModerate{SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::moderate};
  GamesFolder folder;
  std::unique_ptr<RunningRoot> running;
};

TEST_F(HomeScreenWithFiles, RowsCountTheAlbumAndTheQueues) {
  const QStringList games = {"1 game", "0 games", "0 games", "2 games"};
  const QStringList ready = {"3 ready", "", "", ""};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(home().rows()[i]->subtitle(), games[i]) << i;
    EXPECT_EQ(readyText(home(), i), ready[i]) << i;
    EXPECT_EQ(home().rows()[i]->thumbnail()->picture() != nullptr, i == 0 || i == 3) << i;
  }
  const SavedGameRef exemplar = state().savedGames().typeExemplarFor(SudokuMapType::irregular, SudokuAdjType::xSudoku);
  ASSERT_TRUE(exemplar);
  EXPECT_EQ(home().rows()[3]->thumbnail()->game()->uuid(), exemplar->uuid());
}

TEST_F(HomeScreenWithFiles, RowsFollowEveryNotificationOfTheStores) {
  const SavedGameRef added = makeGame({.adjType = SudokuAdjType::xSudoku});
  ASSERT_FALSE(state().savedGames().save(added));
  EXPECT_EQ(home().rows()[1]->subtitle(), "1 game");
  ASSERT_NE(home().rows()[1]->thumbnail()->picture(), nullptr);
  EXPECT_EQ(home().rows()[1]->thumbnail()->game()->uuid(), added->uuid());

  state().savedGames().deleteGame(added->uuid());
  EXPECT_EQ(home().rows()[1]->subtitle(), "0 games");
  EXPECT_EQ(home().rows()[1]->thumbnail()->picture(), nullptr);

  ASSERT_TRUE(state().queues().dequeue(squareModerate.mapType, squareModerate.adjType, squareModerate.difficulty));
  EXPECT_EQ(readyText(home(), 0), "2 ready");
  for (int i = 0; i < 2; ++i) state().queues().dequeue(squareModerate.mapType, squareModerate.adjType, squareModerate.difficulty);
  EXPECT_EQ(readyText(home(), 0), "");
}

TEST_F(HomeScreenWithFiles, TheKindTappedLastIsHighlightedOnComingBack) {
  QTest::mouseClick(home().rows()[2], Qt::LeftButton);
  auto* levels = qobject_cast<DifficultyScreen*>(running->navigator().currentPage());
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->mapType(), SudokuMapType::irregular);
  EXPECT_EQ(levels->adjType(), SudokuAdjType::normal);
  EXPECT_EQ(levels->title(), "Irregular Sudoku");
  QTest::mouseClick(levels->findChild<QToolButton*>("difficultyBack"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return running->navigator().currentPage() == &home(); }));

  EXPECT_EQ(home().lastChosenKind(), std::pair(SudokuMapType::irregular, SudokuAdjType::normal));
  const QImage picture = running->root().grab().toImage();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(home().rows()[i]->isSelected(), i == 2) << i;
    EXPECT_EQ(pixelAt(picture, home().rows()[i], &running->root(), blankOfRow(home().rows()[i])),
              i == 2 ? AppTheme::kHighlight : AppTheme::kPageBackground)
        << i;
  }
}

TEST_F(HomeScreenWithFiles, TheGearOpensTheSettingsScreen) {
  QTest::mouseClick(home().findChild<QToolButton*>("homeSettings"), Qt::LeftButton);
  EXPECT_EQ(running->navigator().depth(), 2);
  EXPECT_EQ(running->navigator().currentPage()->objectName(), "settingsScreen");
  const auto& made = state().creationOrder();
  EXPECT_EQ(std::count(made.begin(), made.end(), AppState::Object::settings), 1);
  ASSERT_TRUE(running->navigator().pop());

  EXPECT_EQ(home().findChild<QToolButton*>("homeImport")->toolTip(), "Import puzzle");
  EXPECT_TRUE(home().findChild<QToolButton*>("homeSettings")->toolTip().isEmpty());
}


// The rows count the album's files by kind while its parse is held; once the
// album arrives they count its games, a damaged file dropping out.
TEST(HomeScreen, RowsCountTheAlbumBeforeItsGamesAreParsed) {
  GamesFolder folder;
  {
    SavedGameStore album;
    for (SudokuAdjType rule : {SudokuAdjType::normal, SudokuAdjType::normal, SudokuAdjType::xSudoku})
      ASSERT_FALSE(album.save(makeGame({.adjType = rule})));
    const SavedGameRef damaged = makeGame({.adjType = SudokuAdjType::xSudoku});
    QFile file(gamesFolderPath() + "/" + damaged->uuid() + ".kvrjson");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(damaged->toJson().dump()).chopped(1));  // not JSON
  }
  RunningRoot running(false);
  QSemaphore held, go;
  running.state().savedGames().setBeforeParse([&] {
    held.release();
    go.acquire();
  });
  struct Released {
    QSemaphore& go;
    ~Released() { go.release(); }
  } released{go};  // also when a check below fails
  running.root().show();
  ASSERT_EVENTUALLY(held.available() == 1 && running.home().rows()[1]->subtitle() == "2 games", 20000);
  EXPECT_EQ(running.home().rows()[0]->subtitle(), "2 games");
  EXPECT_EQ(running.home().rows()[2]->subtitle(), "") << "the seeding may still give this kind games";
  EXPECT_FALSE(running.home().isStartUpDone());
  EXPECT_TRUE(running.state().savedGames().games().empty());

  go.release();
  ASSERT_EVENTUALLY(running.home().isStartUpDone(), 20000);
  const QStringList games = {"2 games", "1 game", "0 games", "0 games"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(running.home().rows()[i]->subtitle(), games[i]) << i;
}

// The games folder lies under a plain file, so it can be neither made nor
// read: the album fails to load, yet the queues load from the stock image
// and their workers start, so a new game gets its puzzle.
TEST(HomeScreen, AnAlbumThatCannotBeReadDoesNotStopTheStartUp) {
  TemporaryGamesFolder folder("blocker/KivaraGames");
  QFile blocker(folder.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  DebugLines lines;
  {
    RunningRoot running;
    running.showAndStart();
    EXPECT_TRUE(running.state().savedGames().games().empty());
    int queued = 0;
    for (const QueueCombination& c : queueCombinations()) {
      queued += running.state().queues().depth(c.mapType, c.adjType, c.difficulty);
      EXPECT_GT(running.state().queues().workerCount(c.mapType, c.adjType, c.difficulty), 0);
    }
    EXPECT_GT(queued, 0);
    EXPECT_EQ(readyText(running.home(), 0).isEmpty(), false);
    EXPECT_EQ(lines.startingWith("Start-up: could not load the album: ").size(), 1) << lines.all().join('\n').toStdString();
    EXPECT_EQ(lines.startingWith("Start-up: the album was not read, so it is not seeded").size(), 1);
    EXPECT_TRUE(lines.startingWith("PuzzleQueueStore.seedAlbum").isEmpty());
  }
}

// Starts the program at both sizes with the album on disk: its one game is
// listed, the snack bar says `message` (drawn as `picture`), and reading the
// album again in the same run says nothing more.
void expectOneGameToldOnceAStart(const QString& message, const QString& picture) {
  for (const QSize size : {kPortraitSize, kWideSize}) {
    RunningRoot running(false, size);
    running.showAndStart();
    SnackBar* bar = SnackBar::of(&running.home());
    ASSERT_NE(bar, nullptr);
    ASSERT_EVENTUALLY(bar->isShowing(), 5000);
    EXPECT_EQ(bar->message(), message);
    EXPECT_EQ(running.home().rows()[0]->subtitle(), "1 game");
    QTest::qWait(SnackBar::kSlideMs + 100);  // fully up
    saveScreenPng(running.root().grab().toImage(),
                  QStringLiteral("%1_%2x%3").arg(picture).arg(size.width()).arg(size.height()));

    bar->hideCurrent();
    QFuture<void> reloading = running.state().savedGames().load();
    ASSERT_EVENTUALLY(reloading.isFinished(), 20000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isShowing()) << "told once a start";
  }
}

// A game file over the reader's bound is missing from the rows: the snack
// bar names it once in the run, however often the album is read.
TEST(HomeScreen, AGameFileTooLargeToReadIsToldOnceAStart) {
  GamesFolder folder;
  {
    SavedGameStore album;
    ASSERT_FALSE(album.save(makeGame({})));
  }
  // Sparse: the file takes no room on the disk.
  const SavedGameRef large = makeGame({});
  const QString largeName = large->uuid() + ".kvrjson";
  QFile file(gamesFolderPath() + "/" + largeName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(large->toJson().dump()));
  ASSERT_TRUE(file.resize(kMaxStoredGameBytes + 1));
  file.close();

  ASSERT_NO_FATAL_FAILURE(expectOneGameToldOnceAStart(
      "The game file " + largeName + " is larger than 256 MiB and was not loaded.", "home_game_file_too_large"));
}

// A game file that does not read as a game is missing from the rows, and
// the snack bar names it once in the run; the file stays as it was.
TEST(HomeScreen, AGameFileThatDoesNotReadIsToldOnceAStart) {
  GamesFolder folder;
  {
    SavedGameStore album;
    ASSERT_FALSE(album.save(makeGame({})));
  }
  const QString damagedName = newUuid() + ".kvrjson";
  const QByteArray damaged = QByteArray::fromStdString(makeGame({})->toJson().dump()).left(300);
  QFile file(gamesFolderPath() + "/" + damagedName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damaged);
  file.close();

  ASSERT_NO_FATAL_FAILURE(expectOneGameToldOnceAStart(
      "The game file " + damagedName + " could not be read as a game and was not loaded.", "home_game_file_unreadable"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged);
}

TEST(HomeScreen, TheTextOfGameFilesTooLargeNamesThem) {
  const struct {
    QStringList names;
    const char* text;
  } kTexts[] = {
      {{"a.kvrjson"}, "The game file a.kvrjson is larger than 256 MiB and was not loaded."},
      {{"a.kvrjson", "b.kvrjson"}, "2 game files are larger than 256 MiB and were not loaded: a.kvrjson, b.kvrjson."},
      {{"a.kvrjson", "b.kvrjson", "c.kvrjson", "d.kvrjson"},
       "4 game files are larger than 256 MiB and were not loaded: a.kvrjson, b.kvrjson and 2 more."},
  };
  for (const auto& c : kTexts) EXPECT_EQ(HomeScreen::tooLargeText(c.names), c.text) << c.names.size();
}

TEST(HomeScreen, TheTextOfGameFilesThatDoNotReadNamesThem) {
  const struct {
    QStringList names;
    const char* text;
  } kTexts[] = {
      {{"a.kvrjson"}, "The game file a.kvrjson could not be read as a game and was not loaded."},
      {{"a.kvrjson", "b.kvrjson", "c.kvrjson"},
       "3 game files could not be read as games and were not loaded: a.kvrjson, b.kvrjson and 1 more."},
  };
  for (const auto& c : kTexts) EXPECT_EQ(HomeScreen::unreadableText(c.names), c.text) << c.names.size();
}

}  // namespace
}  // namespace kivara::test
