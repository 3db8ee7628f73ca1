// The difficulty screen of one combination: its title, the ten level rows
// with their counts, thumbnails and queue badges, rows following the stores,
// the highlight of the level tapped last, and the back button.
#include "app/screens/difficulty_screen.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/models/saved_game_store.h"
#include "app/theme/app_theme.h"
#include "app/widgets/cached_thumbnail.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/kivara_app_fixtures.h"

namespace kivara::test {
namespace {

// Each of the four map and adjacency pairs gets its own screen built on one shared AppState. The
// expected title is checked against both title() and the app bar's full text, so the screen and
// its bar must agree.
TEST(DifficultyScreen, TitleNamesTheKind) {
  struct Case {
    SudokuMapType map;
    SudokuAdjType adj;
    const char* title;
  };
  const Case cases[] = {{SudokuMapType::square, SudokuAdjType::normal, "Square Sudoku"},
                        {SudokuMapType::square, SudokuAdjType::xSudoku, "Square X Sudoku"},
                        {SudokuMapType::irregular, SudokuAdjType::normal, "Irregular Sudoku"},
                        {SudokuMapType::irregular, SudokuAdjType::xSudoku, "Irregular X Sudoku"}};
  GamesFolder folder;
  IdleHarvests harvests;
  AppState state(testSetup(harvests, false));
  for (const Case& c : cases) {
    DifficultyScreen screen(state, c.map, c.adj);
    EXPECT_EQ(screen.title(), c.title);
    EXPECT_EQ(screen.findChild<AppBarTitle*>()->fullText(), c.title);
  }
}

// A new badge reads "generating…" before any setDepth call. The last case, depth 0 after a count
// of 12, shows that a badge that has shown "N ready" goes back to "generating…". Only a positive
// depth gives a count.
TEST(QueueBadge, SaysGeneratingUntilItsQueueHoldsPuzzles) {
  _QueueBadge badge;
  EXPECT_EQ(badge.text(), QString::fromUtf8("generating…"));
  for (const auto& [depth, text] : std::vector<std::pair<int, QString>>{
           {-1, QString::fromUtf8("generating…")}, {1, "1 ready"}, {12, "12 ready"}, {0, QString::fromUtf8("generating…")}}) {
    badge.setDepth(depth);
    EXPECT_EQ(badge.text(), text) << depth;
  }
}

// Square X with two quickie games (the second its level's exemplar) and one
// moderate game, a square game that belongs to another kind, and queue files
// for two of its levels; no stock image.
class DifficultyScreenOfSquareX : public testing::Test {
 protected:
  // The queue files are written and the games saved before loadQueues runs and before the screen
  // exists, so the rows start from the stores' content. The three quickie entries and the one hell
  // entry are what make the badges read "3 ready" and "1 ready" below.
  void SetUp() override {
    folder.writeQueueFile(queueKey(at(SudokuDifficulty::quickie)),
                          {fakeEntry(at(SudokuDifficulty::quickie), 1), fakeEntry(at(SudokuDifficulty::quickie), 2),
                           fakeEntry(at(SudokuDifficulty::quickie), 3)});
    folder.writeQueueFile(queueKey(at(SudokuDifficulty::hell)), {fakeEntry(at(SudokuDifficulty::hell), 4)});
    // Of the four saves, the first three are xSudoku. The fourth sets no adjType, so it falls
    // outside this screen's kind: quickie counts 2 saved, not 3.
    album().save(makeGame({.difficulty = SudokuDifficulty::quickie, .adjType = SudokuAdjType::xSudoku}));
    album().save(exemplar);
    album().save(makeGame({.difficulty = SudokuDifficulty::moderate, .adjType = SudokuAdjType::xSudoku}));
    album().save(makeGame({.difficulty = SudokuDifficulty::quickie}));
    // The exemplar is named only after it has been saved. It is the second of the two quickie
    // games, so the thumbnail test shows that the exemplar is picked over the first quickie game
    // saved.
    album().setExemplar(SudokuMapType::square, SudokuAdjType::xSudoku, SudokuDifficulty::quickie, exemplar->uuid());
    loadQueues(state.queues());

    // With animation off, push and pop take effect at once, so depth checks right after a click
    // hold. A plain page is pushed under the screen so that Back has somewhere to go (depth 1
    // afterwards) and a pushed game list reaches depth 3.
    navigator.setAnimated(false);
    navigator.resize(kPortraitSize);
    navigator.push(new QWidget());
    screen = new DifficultyScreen(state, SudokuMapType::square, SudokuAdjType::xSudoku);
    navigator.push(screen);
    navigator.show();
  }
  static QueueCombination at(SudokuDifficulty d) { return {SudokuMapType::square, SudokuAdjType::xSudoku, d}; }
  SavedGameStore& album() { return state.savedGames(); }
  // rows() is indexed by code(d), so the helper reads the row of one level.
  AlbumRow* row(SudokuDifficulty d) const { return screen->rows()[code(d)]; }

  GamesFolder folder;
  IdleHarvests harvests;
  AppState state{testSetup(harvests, false)};
  // Made once as a member so SetUp can save it and the tests can compare against its uuid.
  const SavedGameRef exemplar = makeGame({.difficulty = SudokuDifficulty::quickie, .adjType = SudokuAdjType::xSudoku});
  Navigator navigator;
  DifficultyScreen* screen = nullptr;
};

TEST_F(DifficultyScreenOfSquareX, TenLevelRowsWithCountsThumbnailsAndBadges) {
  ASSERT_EQ(screen->rows().size(), 10u);
  for (int i = 0; i < kDifficultyCount; ++i) {
    const auto d = static_cast<SudokuDifficulty>(i);
    EXPECT_EQ(row(d)->title(), label(d));
    // Worked counts: quickie has 2 (the exemplar and the other xSudoku quickie), moderate has 1,
    // and every other level has 0. A row with nothing saved has no picture at all.
    const int saved = d == SudokuDifficulty::quickie ? 2 : d == SudokuDifficulty::moderate ? 1 : 0;
    EXPECT_EQ(row(d)->subtitle(), QString::number(saved) + " saved");
    EXPECT_EQ(row(d)->thumbnail()->picture() != nullptr, saved > 0) << i;
    const QString badge = d == SudokuDifficulty::quickie ? "3 ready"
                          : d == SudokuDifficulty::hell  ? "1 ready"
                                                         : QString::fromUtf8("generating…");
    EXPECT_EQ(screen->badge(d)->text(), badge);
    EXPECT_FALSE(row(d)->isSelected());
  }
  // The quickie row shows the chosen exemplar, not simply the first quickie game saved.
  EXPECT_EQ(row(SudokuDifficulty::quickie)->thumbnail()->game()->uuid(), exemplar->uuid());
  // Thumbnails fill in only after a wait, so each picture is polled until it shows its image
  // before the screen is grabbed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(SudokuDifficulty::quickie)->thumbnail()->picture()->showsImage(); }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(SudokuDifficulty::moderate)->thumbnail()->picture()->showsImage(); }));

  const QImage picture = navigator.grab().toImage();
  saveScreenPng(picture, "difficulty_square_x_560x800");
  // The pill is sampled 3 px in from the badge's left edge at half its height. A level with a
  // ready queue (quickie) fills with kQueueBadge, and a generating one (easy) with kHighlight.
  const auto pill = [&](SudokuDifficulty d) {
    const _QueueBadge* b = screen->badge(d);
    return pixelAt(picture, b, &navigator, {3, b->height() / 2});
  };
  EXPECT_EQ(pill(SudokuDifficulty::quickie), AppTheme::kQueueBadge);
  EXPECT_EQ(pill(SudokuDifficulty::easy), AppTheme::kHighlight);
  // An empty thumbnail is 48 px wide and filled with the highlight colour. A shown picture's
  // centre must differ from that colour.
  const _Thumbnail* empty = row(SudokuDifficulty::easy)->thumbnail();
  EXPECT_EQ(empty->width(), 48);
  EXPECT_EQ(pixelAt(picture, empty, &navigator, {3, 3}), AppTheme::kHighlight);
  const _Thumbnail* shown = row(SudokuDifficulty::moderate)->thumbnail();
  EXPECT_NE(pixelAt(picture, shown, &navigator, {shown->width() / 2, shown->height() / 2}), AppTheme::kHighlight);
  // Only a second screenshot at the wide size; nothing is asserted for it.
  navigator.resize(kWideSize);
  saveScreenPng(navigator.grab().toImage(), "difficulty_square_x_1100x700");
}

// The screen is never rebuilt here, so each check shows a row updating from a store change. A
// successful save yields a false result, and the new easy game at once gives its row a count and a
// picture of that game.
TEST_F(DifficultyScreenOfSquareX, RowsFollowTheStores) {
  const SavedGameRef easy = makeGame({.difficulty = SudokuDifficulty::easy, .adjType = SudokuAdjType::xSudoku});
  ASSERT_FALSE(album().save(easy));
  EXPECT_EQ(row(SudokuDifficulty::easy)->subtitle(), "1 saved");
  ASSERT_NE(row(SudokuDifficulty::easy)->thumbnail()->picture(), nullptr);
  EXPECT_EQ(row(SudokuDifficulty::easy)->thumbnail()->game()->uuid(), easy->uuid());

  // Deleting the exemplar leaves one quickie game, and the thumbnail moves off the deleted uuid.
  album().deleteGame(exemplar->uuid());
  EXPECT_EQ(row(SudokuDifficulty::quickie)->subtitle(), "1 saved");
  EXPECT_NE(row(SudokuDifficulty::quickie)->thumbnail()->game()->uuid(), exemplar->uuid());

  // Dequeueing hell's only entry succeeds and empties its queue, so the badge goes back to
  // "generating…".
  ASSERT_TRUE(state.queues().dequeue(SudokuMapType::square, SudokuAdjType::xSudoku, SudokuDifficulty::hell));
  EXPECT_EQ(screen->badge(SudokuDifficulty::hell)->text(), QString::fromUtf8("generating…"));
}

// A tap asks for the game list of its combination; while nothing opens it
// the row is only marked.
TEST_F(DifficultyScreenOfSquareX, ATapOpensTheGameListOfItsCombination) {
  // With no listener on gameListRequested, the tap only records the level; the navigator stays on
  // the screen.
  QTest::mouseClick(row(SudokuDifficulty::hard), Qt::LeftButton);
  EXPECT_EQ(navigator.currentPage(), screen);
  EXPECT_EQ(screen->lastChosenLevel(), SudokuDifficulty::hard);

  std::vector<QueueCombination> opened;
  // Once a listener pushes a page, a tap sends exactly one request carrying the screen's own map
  // and adjacency plus the tapped level. Depth 3 is the plain page, the screen and the pushed
  // page.
  QObject::connect(screen, &DifficultyScreen::gameListRequested, screen,
                   [&](SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
                     opened.push_back({m, a, d});
                     navigator.push(new QWidget());
                   });
  QTest::mouseClick(row(SudokuDifficulty::vicious), Qt::LeftButton);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].mapType, SudokuMapType::square);
  EXPECT_EQ(opened[0].adjType, SudokuAdjType::xSudoku);
  EXPECT_EQ(opened[0].difficulty, SudokuDifficulty::vicious);
  EXPECT_EQ(navigator.depth(), 3);
}

// The listener pushes a page so the tap leaves the screen; popping it comes back with vicious
// still the last chosen level.
TEST_F(DifficultyScreenOfSquareX, TheLevelTappedLastIsHighlightedOnComingBack) {
  QObject::connect(screen, &DifficultyScreen::gameListRequested, screen, [&] { navigator.push(new QWidget()); });
  QTest::mouseClick(row(SudokuDifficulty::vicious), Qt::LeftButton);
  ASSERT_EQ(navigator.depth(), 3);
  ASSERT_TRUE(navigator.pop());
  EXPECT_EQ(screen->lastChosenLevel(), SudokuDifficulty::vicious);
  const QImage picture = navigator.grab().toImage();
  for (int i = 0; i < kDifficultyCount; ++i) {
    const auto d = static_cast<SudokuDifficulty>(i);
    EXPECT_EQ(row(d)->isSelected(), d == SudokuDifficulty::vicious) << i;
    // A point 40 px right of the row's centre and 4 px from its top must show the highlight for
    // vicious only, and the page background for every other row.
    EXPECT_EQ(pixelAt(picture, row(d), &navigator, {row(d)->width() / 2 + 40, 4}),
              d == SudokuDifficulty::vicious ? AppTheme::kHighlight : AppTheme::kPageBackground)
        << i;
  }
  // A press that leaves the row before its release is no tap.
  QTest::mousePress(row(SudokuDifficulty::easy), Qt::LeftButton);
  // The release lands at (-5, -5), outside the row, so no tap is counted and the last chosen level
  // stays vicious.
  QTest::mouseRelease(row(SudokuDifficulty::easy), Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_EQ(screen->lastChosenLevel(), SudokuDifficulty::vicious);
}

// The back button, found by its object name, pops the screen from depth 2 to 1. The page is
// deleted only after the event loop runs, so a QPointer is polled until it goes null.
TEST_F(DifficultyScreenOfSquareX, BackClosesTheScreen) {
  QPointer<DifficultyScreen> page(screen);
  QTest::mouseClick(screen->findChild<QToolButton*>("difficultyBack"), Qt::LeftButton);
  EXPECT_EQ(navigator.depth(), 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }));
}

}  // namespace
}  // namespace kivara::test
