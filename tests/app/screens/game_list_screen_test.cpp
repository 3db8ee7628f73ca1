// The game list: its geometry, the empty slot, a slot of hundreds of games
// that builds only the cards in view, bringing a game into view, opening the
// slideshow, and deleting a game.
#include "app/screens/game_list_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "app/models/sidecar_files.h"
#include "app/screens/import_screen.h"
#include "app/screens/slideshow_screen.h"
#include "app/widgets/game_card.h"
#include "app/widgets/overlay_dialog.h"
#include "tests/app/screens/album_fixtures.h"
#include "tests/app/support/own_time.h"
#include "tests/app/support/wait_for.h"

using namespace kivara::test;

namespace {
// Names of this file's own: the files of its folder compile together as one unit.
namespace game_list_test {

// The one slot these tests fill and open; other levels serve as other slots.
constexpr SudokuDifficulty kLevel = SudokuDifficulty::moderate;

struct GeometryCase {
  int innerWidth, columns;
  double side;
};
// Each case follows side = (width − (columns − 1) × 12) / columns: 424 gives 2 × 206 and 528 gives
// 3 × 168. A width of 212 still gives one column while 213 gives two of 100.5, and a width of 0
// falls back to one column of side 0.
const GeometryCase kGeometry[] = {{424, 2, 206}, {188, 1, 188}, {528, 3, (528 - 24) / 3.0}, {212, 1, 212},
                                  {213, 2, 100.5}, {0, 1, 0}};

TEST(GameListGeometry, ColumnsAndTileSide) {
  for (const GeometryCase& c : kGeometry) {
    const GameListScreen::Geometry g = GameListScreen::gridGeometry(c.innerWidth);
    EXPECT_EQ(g.columns, c.columns) << c.innerWidth;
    EXPECT_DOUBLE_EQ(g.tileSide, c.side) << c.innerWidth;
  }
}

class GameList : public testing::Test {
 protected:
  // An optional uuid is passed on to be revealed. qWait(0) lets queued work run before the test
  // looks at the screen.
  GameListScreen* open(std::optional<QString> reveal = std::nullopt) {
    auto* screen = world_.openGameList(SudokuMapType::square, SudokuAdjType::normal, kLevel, std::move(reveal));
    QTest::qWait(0);
    return screen;
  }
  // A revealed position is not reached at once, so the bar's value is polled for up to 3 s.
  static bool settles(QScrollBar* bar, int value) {
    return waitUntil([&] { return bar->value() == value; }, 3000);
  }

  AlbumWorld world_;
};

TEST_F(GameList, AnEmptySlotSaysSoAndTheBarHasImportAndNewGame) {
  // Games in the hard slot must not count here, so the moderate slot still shows its empty state.
  world_.addGames(2, SudokuDifficulty::hard);  // another slot
  GameListScreen* list = open();
  EXPECT_EQ(list->title(), "Square — Moderate");
  EXPECT_TRUE(list->isEmptyShown());
  EXPECT_FALSE(list->isWaitingShown());
  // Only labels visible within the list are gathered, so hidden text cannot satisfy the checks
  // below.
  const std::vector<QString> texts = [&] {
    std::vector<QString> t;
    for (QLabel* label : list->findChildren<QLabel*>())
      if (label->isVisibleTo(list)) t.push_back(label->text());
    return t;
  }();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "No games yet"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Tap + to start one"), texts.end());
  EXPECT_EQ(list->importButton()->toolTip(), "Import puzzle");
  EXPECT_EQ(list->newGameButton()->toolTip(), "New game");
  saveScreenPng(world_.window.grab().toImage(), "game_list_empty");
  // The import button puts an ImportScreen on top of the navigator.
  list->importButton()->click();
  EXPECT_NE(world_.top<ImportScreen>(), nullptr) << "the import icon opens the import screen";
}

TEST_F(GameList, HundredsOfGamesBuildOnlyTheCardsInView) {
  world_.loadGames(300);
  // The clock counts only this process's own time, so the 2 s bound covers opening and the first
  // grab.
  kivara::test::OwnTimeClock timer;  // a loaded machine's other work left out
  GameListScreen* list = open();
  world_.window.grab();  // the first frame
  const qint64 firstFrameMs = timer.elapsedMs();
  EXPECT_LT(firstFrameMs, 2000) << "a first frame of 300 games";
  EXPECT_EQ(list->games().size(), 300u);
  // 560 wide: 3 columns of 168; a viewport of 744 shows five rows at most.
  EXPECT_LE(list->cards().size(), 15u);
  QScrollBar* bar = list->scrollBar();
  const int rows = 100;
  // 300 games in 3 columns make 100 rows. The content is 32 (two margins of 16) + 100 × 168 + 99 ×
  // 12 = 18020, and the maximum is that less the viewport's height.
  EXPECT_EQ(bar->maximum(), static_cast<int>(std::ceil(32 + rows * 168.0 + (rows - 1) * 12)) - list->scrollBar()->parentWidget()->height());
  // At the very end the card count stays bounded, and the last card is the slot's last game and is
  // not hidden.
  bar->setValue(bar->maximum());
  EXPECT_LE(list->cards().size(), 15u);
  EXPECT_EQ(list->cards().back()->game(), list->games().back());
  EXPECT_FALSE(list->cards().back()->isHidden());
}

// Every tile in view, wholly or in part, has a shown card of its own game in
// its place: at the top, with a row cut at the bottom or at both edges, with
// one pixel of a row in view at either edge, and at the end.
TEST_F(GameList, EveryTileInViewHasItsCardAtEveryScrollPosition) {
  world_.loadGames(60);
  GameListScreen* list = open();
  QScrollBar* bar = list->scrollBar();
  const QWidget* grid = bar->parentWidget();
  const int viewport = grid->height();
  // The tile side and column count come from the grid's width less both margins; pitch is one tile
  // plus one gap.
  const GameListScreen::Geometry g = GameListScreen::gridGeometry(grid->width() - 2 * GameListScreen::kMargin);
  const double pitch = g.tileSide + GameListScreen::kGap;
  auto rowTop = [&](int row) { return GameListScreen::kMargin + row * pitch; };
  ASSERT_GT(bar->maximum(), 0);
  // The positions are the top, an arbitrary offset, one pixel of row 6 at the bottom, one pixel of
  // row 3 at the top, rows cut at both edges, and the end.
  const int positions[] = {0,
                           333,
                           static_cast<int>(rowTop(6)) + 1 - viewport,    // one pixel of row 6 at the bottom
                           static_cast<int>(rowTop(3) + g.tileSide) - 1,  // one pixel of row 3 at the top
                           static_cast<int>(rowTop(9)) - viewport + 40,   // rows cut at both edges
                           bar->maximum()};
  const std::vector<SavedGameRef>& games = list->games();
  for (const int position : positions) {
    SCOPED_TRACE("scrolled to " + std::to_string(position));
    bar->setValue(position);
    ASSERT_EQ(bar->value(), position);
    QTest::qWait(0);
    int inView = 0;
    // Tile i sits at row i / columns and column i % columns. Tiles wholly above or below the
    // viewport are skipped; every other tile needs a shown card of the same game at its rounded
    // position.
    for (std::size_t i = 0; i < games.size(); ++i) {
      const int row = static_cast<int>(i) / g.columns, column = static_cast<int>(i) % g.columns;
      const double top = rowTop(row) - position;
      if (top + g.tileSide <= 0 || top >= viewport) continue;
      ++inView;
      GameCard* card = nullptr;
      for (GameCard* c : list->cards())
        if (c->game() == games[i] && !c->isHidden()) card = c;
      ASSERT_NE(card, nullptr) << "no card for tile " << i << " (row " << row << ") at " << top;
      EXPECT_EQ(card->geometry().topLeft(),
                QPoint(std::lround(GameListScreen::kMargin + column * pitch), std::lround(top)))
          << "tile " << i;
    }
    // Every tested position shows at least four rows' worth of tiles, so the check is never
    // vacuous.
    EXPECT_GE(inView, 4 * g.columns);
  }
}

TEST_F(GameList, RevealScrollsAGameJustIntoViewAndNothingElse) {
  world_.loadGames(60);
  const std::vector<SavedGameRef> games = world_.slot(kLevel);
  // 3 columns of 168 at a pitch of 180; the viewport is 744 high.
  GameListScreen* list = open(games[40]->uuid());  // row 13: top 16 + 13 * 180 = 2356
  QScrollBar* bar = list->scrollBar();
  const int viewport = bar->parentWidget()->height();
  ASSERT_TRUE(settles(bar, 2356 + 168 - viewport)) << bar->value();

  // Game 0 lies above, so its top, 16, is scrolled to the top. Game 1 is in row 0 and already
  // fully in view, and an unknown uuid is ignored; after 400 ms the value is still 16.
  list->_ensureVisible(games[0]->uuid());  // above: its top edge at the top
  ASSERT_TRUE(settles(bar, 16));
  list->_ensureVisible(games[1]->uuid());  // fully in view: no scroll
  list->_ensureVisible(newUuid());         // not in the slot: nothing
  QTest::qWait(400);
  EXPECT_EQ(bar->value(), 16);
}

TEST_F(GameList, CardsShowBadgesAndTheExemplarFrame) {
  // Every blank cell of the puzzle gets its solution, making a snapshot of a solved board.
  auto solved = squareBoard();
  for (int cell = 0; cell < 81; ++cell)
    if (kSquarePuzzle[cell] == 0) solved->setUserAnswer(cell, kSquareSolution[cell], 0, false);
  const QByteArray bytes = solved->snapshotBytes();
  world_.addGame({.difficulty = kLevel, .origin = PuzzleOriginInfo{PuzzleOrigin::camera, "camera", std::nullopt,
                                                                   QDateTime::currentDateTime(), std::nullopt}});
  EXPECT_EQ(world_.album.save(withProgress(*makeGame({.difficulty = kLevel, .bytes = bytes}), false, 0)),
            std::nullopt);
  const std::vector<SavedGameRef> games = world_.slot(kLevel);
  EXPECT_FALSE(GameCard::showsCheckMark(*games[0]));
  // A check mark shows for a solved distance of 0 even when not marked won, and for a game marked
  // won with distance 12.
  EXPECT_TRUE(GameCard::showsCheckMark(*games[1])) << "distance 0 though not marked won";
  EXPECT_TRUE(GameCard::showsCheckMark(*withProgress(*games[0], true, 12)));
  world_.album.setExemplar(SudokuMapType::square, SudokuAdjType::normal, kLevel, games[1]->uuid());
  GameListScreen* list = open();
  ASSERT_EQ(list->cards().size(), 2u);
  EXPECT_FALSE(list->cards()[0]->isExemplar());
  EXPECT_TRUE(list->cards()[1]->isExemplar());
  EXPECT_TRUE(GameCard::hasOriginBadge(*games[0]));
  EXPECT_FALSE(GameCard::hasOriginBadge(*games[1]));
  ASSERT_TRUE(waitUntil([&] { return list->cards()[1]->thumbnail()->showsImage(); }));
  const QImage card = list->cards()[1]->grab().toImage();
  // The exemplar card's top centre, one pixel down, shows the exemplar frame colour.
  EXPECT_EQ(card.pixelColor(card.width() / 2, 1), QColor::fromRgba(AppTheme::kExemplarFrame));
  saveScreenPng(world_.window.grab().toImage(), "game_list_few");
}

TEST_F(GameList, ATapMakesTheGameTheExemplarAndOpensOneSlideshow) {
  world_.addGames(3);
  const std::vector<SavedGameRef> games = world_.slot(kLevel);
  GameListScreen* list = open();
  GameCard* third = list->cards()[2];
  // Two quick clicks open exactly one slideshow: home, the list and the slideshow make depth 3, at
  // the third game's index.
  QTest::mouseClick(third, Qt::LeftButton);
  QTest::mouseClick(third, Qt::LeftButton);  // a double tap
  EXPECT_EQ(world_.navigator->depth(), 3) << "home, the list and one slideshow";
  auto* slideshow = dynamic_cast<SlideshowScreen*>(world_.navigator->currentPage());
  ASSERT_NE(slideshow, nullptr);
  EXPECT_EQ(slideshow->currentIndex(), 2);
  // The tap also makes the tapped game its slot's exemplar, and the card shows the frame once the
  // list is back on top.
  EXPECT_EQ(world_.album.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, kLevel), games[2]);
  world_.navigator->pop();
  QTest::qWait(0);
  EXPECT_TRUE(list->cards()[2]->isExemplar());
}

TEST_F(GameList, DeleteAsksFirstThenRemovesTheFilesAndMovesTheFrame) {
  world_.addGames(3);
  const std::vector<SavedGameRef> games = world_.slot(kLevel);
  world_.album.setExemplar(SudokuMapType::square, SudokuAdjType::normal, kLevel, games[1]->uuid());
  // A grid image is written and waited for first, so the delete can be seen removing it too.
  sidecarFiles().saveGridImage(games[1]->uuid(), games[1]->thumbSig(), pngOf(Qt::red));
  sidecarFiles().waitUntilIdle();
  GameListScreen* list = open();

  auto dialog = [&] { return dynamic_cast<OverlayDialog*>(world_.navigator->topRoute()); };
  // A right click asks first; Cancel leaves all three games.
  QTest::mouseClick(list->cards()[1], Qt::RightButton);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->title(), "Delete game?");
  dialog()->button("Cancel")->click();
  QTest::qWait(0);
  EXPECT_EQ(world_.album.games().size(), 3u);

  // A held press also opens the dialog, and its release must not open a slideshow (depth stays 3).
  QTest::mousePress(list->cards()[1], Qt::LeftButton);  // a long press
  ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }, 2000));
  QTest::mouseRelease(list->cards()[1], Qt::LeftButton);
  EXPECT_EQ(world_.navigator->depth(), 3) << "the press opened no slideshow";
  dialog()->button("Delete")->click();
  QTest::qWait(0);
  EXPECT_EQ(world_.album.games().size(), 2u) << "the list drops the game at once";
  // The files go on the album's writer thread, the grid image once they have.
  ASSERT_EVENTUALLY(!world_.hasFile(games[1]->uuid() + ".kvrjson") &&
                        !world_.hasFile(gridImageFileName(games[1]->uuid(), games[1]->thumbSig())),
                    5000);
  // Deleting the exemplar moves the frame to the slot's first remaining game.
  ASSERT_EQ(list->cards().size(), 2u);
  EXPECT_TRUE(list->cards()[0]->isExemplar()) << "the frame moves to the slot's first game";
}

TEST(GameListPictures, ManyGamesWithBadges) {
  AlbumWorld world;
  // Of 24 games, every fourth is solved (distance 0, else 51 − i), every eighth is marked won, and
  // those with i % 5 == 1 (1, 6, 11, 16, 21) get origin codes 1 to 4.
  for (int i = 0; i < 24; ++i) {
    auto board = squareBoard();
    for (int cell = 0; cell < 81 && i % 4 == 0; ++cell)
      if (kSquarePuzzle[cell] == 0) board->setUserAnswer(cell, kSquareSolution[cell], 0, false);
    GameSpec spec{.difficulty = kLevel, .bytes = board->snapshotBytes()};
    if (i % 5 == 1) spec.origin = PuzzleOriginInfo{static_cast<PuzzleOrigin>(1 + i % 4), std::nullopt, std::nullopt,
                                                   QDateTime::currentDateTime(), std::nullopt};
    const SavedGameRef game = makeGame(spec);
    EXPECT_EQ(world.album.save(withProgress(*game, i % 8 == 0, i % 4 == 0 ? 0 : 51 - i)), std::nullopt);
  }
  world.album.setExemplar(SudokuMapType::square, SudokuAdjType::normal, kLevel, world.slot(kLevel)[4]->uuid());
  // The list opens at both sizes in turn and is popped after each, so the second size starts from
  // a fresh list.
  for (const QSize size : {kPortraitSize, QSize(1100, 700)}) {
    world.window.resize(size);
    world.navigator->resize(size);
    auto* list = world.openGameList(SudokuMapType::square, SudokuAdjType::normal, kLevel);
    QTest::qWait(0);
    ASSERT_TRUE(waitUntil([&] {
      for (GameCard* card : list->cards())
        if (!card->thumbnail()->showsImage()) return false;
      return true;
    }));
    saveScreenPng(world.window.grab().toImage(), QString("game_list_many_%1x%2").arg(size.width()).arg(size.height()));
    world.navigator->pop();
    QTest::qWait(0);
  }
}

}  // namespace game_list_test
}  // namespace
