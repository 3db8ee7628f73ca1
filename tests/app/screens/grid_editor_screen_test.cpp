// The grid editor driven as a user drives it: digits typed on its keypad and
// keyboard, regions painted with taps and drags under each symmetry, colours
// picked, and "Add to Album" with every one of its refusals and its three
// effects of a successful add (the game saved, made its slot's exemplar,
// and the page given way to the game list naming it).
#include "app/screens/grid_editor_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "app/app_routes.h"
#include "app/import/parsed_puzzle.h"
#include "app/import/share_payload.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/import_screen.h"
#include "app/widgets/grid_editor_grid.h"
#include "app/widgets/grid_editor_text.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/grid_editor_fixtures.h"
#include "tests/app/screens/slow_classification.h"

namespace {

using namespace kivara::test;

TEST_F(GridEditorTest, EntersASquarePuzzleOnTheKeypadAndAddsIt) {
  open();
  EXPECT_EQ(find<QLabel>("editorTitle")->text(), "Enter Puzzle");
  EXPECT_EQ(screen_->_statusLine(), "0 clues");
  const std::vector<int> clues = toVector(kSquarePuzzle);
  typeOnKeypad(clues);
  ASSERT_EQ(screen_->clues(), clues);
  EXPECT_EQ(screen_->_statusLine(), "30 clues");
  EXPECT_EQ(find<GridEditorLabel>("editorStatus")->text(), "30 clues");

  ASSERT_TRUE(pressAdd());
  ASSERT_EQ(routed_.size(), 1u) << errorText().toStdString();
  const SavedGameRef game = routed_[0].game;
  EXPECT_EQ(routed_[0].page, screen_);
  EXPECT_EQ(game->mapType(), SudokuMapType::square);
  EXPECT_EQ(game->adjType(), SudokuAdjType::normal);
  ASSERT_TRUE(game->origin().has_value());
  EXPECT_EQ(game->origin()->kind, PuzzleOrigin::imported);
  EXPECT_EQ(game->origin()->format, "manual");
  EXPECT_EQ(game->origin()->rawPayload, cluesToString(clues));
  // Saved, in the album and on disk, and the exemplar of its slot.
  ASSERT_EQ(store_.games().size(), 1u);
  EXPECT_EQ(store_.games()[0]->uuid(), game->uuid());
  store_.waitForBackgroundWrites();  // the file is written on the album's writer thread
  EXPECT_TRUE(QFile::exists(root_.path() + "/" + game->uuid() + ".kvrjson"));
  const SavedGameRef exemplar = store_.exemplarFor(game->mapType(), game->adjType(), game->difficulty());
  ASSERT_NE(exemplar, nullptr);
  EXPECT_EQ(exemplar->uuid(), game->uuid());
  EXPECT_EQ(snackMessage(), "Imported as " + label(game->difficulty()) + QString::fromUtf8(" · Square"));
  // The current game now plays the added puzzle.
  ASSERT_NE(engine_.ffi(), nullptr);
  for (int cell = 0; cell < 81; ++cell) {
    const CellData data = engine_.ffi()->getCell(cell);
    EXPECT_EQ(data.given != 0, clues[cell] != 0) << cell;
    if (clues[cell] != 0) EXPECT_EQ(data.solution, clues[cell]) << cell;
  }
  EXPECT_FALSE(screen_->busy());
  EXPECT_EQ(screen_->error(), std::nullopt);
}

TEST_F(GridEditorTest, PaintsAnIrregularMapUnderEachSymmetryAndAddsAPuzzleOnIt) {
  for (const SymmetricPuzzle& fixture : kSymmetricPuzzles) {
    SCOPED_TRACE(localizedLabel(fixture.sym).toStdString());
    routed_.clear();
    // The clues come with the page (typing them is shown elsewhere); they
    // stay through the switch to an irregular puzzle.
    const std::vector<int> clues = gridOf(fixture.clues);
    open(clues);
    setIrregular(true);
    ASSERT_EQ(screen_->mode(), _Mode::regions);
    EXPECT_EQ(screen_->groupMap(), std::vector<int>(81, kNoRegion));
    chooseSymmetry(fixture.sym);
    ASSERT_EQ(screen_->symmetry(), fixture.sym);
    EXPECT_EQ(screen_->_hint(), fixture.sym == _Sym::none
                                    ? QString("Tap or drag to paint the active region (9 cells each).")
                                    : QString::fromUtf8("Paint the active region — its ") +
                                          localizedLabel(fixture.sym).toLower() + " partner paints automatically.");

    const std::vector<int> map = gridOf(fixture.regions);
    paintMap(map, fixture.sym);
    ASSERT_EQ(screen_->groupMap(), map);
    EXPECT_EQ(screen_->error(), std::nullopt);
    for (int region = 0; region < 9; ++region)
      EXPECT_EQ(find("chip:" + QString::number(region))->accessibleName(), regionName(region) + " 9/9");

    ASSERT_EQ(screen_->clues(), clues);
    const std::vector<int> colors = screen_->regionColors();

    ASSERT_TRUE(pressAdd());
    ASSERT_EQ(routed_.size(), 1u) << errorText().toStdString();
    const SavedGameRef game = routed_[0].game;
    EXPECT_EQ(game->mapType(), SudokuMapType::irregular);
    EXPECT_EQ(game->colorMap(), colors);
    for (int cell = 0; cell < 81; ++cell) EXPECT_EQ(engine_.ffi()->getCell(cell).group, map[cell]) << cell;
    EXPECT_EQ(snackMessage(), "Imported as " + label(game->difficulty()) + QString::fromUtf8(" · Irregular"));
  }
  EXPECT_EQ(store_.games().size(), std::size(kSymmetricPuzzles));
}

// The puzzles the add refuses, each with the message under the grid.
struct Refusal {
  const char* name;
  const char* clues;
  std::function<void(GridEditorTest&)> drawRegions;  // empty: a square puzzle
  QString message;
};

TEST_F(GridEditorTest, EachRefusalShowsItsMessageAndKeepsTheGrid) {
  const std::string sixteen = firstClues(16);
  const std::string seventeen = firstClues(17);
  const char* const kSixteenClues = sixteen.c_str();
  const char* const kSeventeenClues = seventeen.c_str();
  const char* const kConflict = "535.7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
  const char* const kNoSolution = "13..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
  const char* const kTwoSolutions = "53..7....6..195....9.....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
  const char* const kFullPuzzle = "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
  auto boxesThen = [](std::vector<std::pair<int, int>> paints) {
    return [paints](GridEditorTest& t) {
      t.setIrregular(true);
      t.click("symmetryBoxes");
      for (const auto& [cell, region] : paints) {
        t.click("chip:" + QString::number(region));
        t.tapCell(cell);
      }
    };
  };
  const Refusal kRefusals[] = {
      {"too few clues", kSixteenClues, {}, "A uniquely-solvable sudoku needs at least 17 clues (have 16)."},
      {"conflicting clues", kConflict, {}, "This puzzle has no solution."},
      {"no solution", kNoSolution, {}, "This puzzle has no solution."},
      {"two solutions", kTwoSolutions, {}, "This puzzle has more than one solution."},
      {"unassigned cells come before the clue count", kSixteenClues, [](GridEditorTest& t) { t.setIrregular(true); },
       QString::fromUtf8("Every cell needs a region — 0 of 81 assigned.")},
      {"regions 3 and 6 of the wrong size", kFullPuzzle, boxesThen({{6, 5}}), "Region 3 has 8 cells (needs 9)."},
      {"region 1 in two pieces", kFullPuzzle, boxesThen({{20, 1}, {5, 0}}), "Region 1 is not one connected shape."},
      {"region 9 in two pieces", kFullPuzzle, boxesThen({{78, 7}, {57, 8}}), "Region 9 is not one connected shape."},
  };
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    open(gridOf(refusal.clues));
    if (refusal.drawRegions) refusal.drawRegions(*this);
    const std::vector<int> map = screen_->groupMap();
    ASSERT_TRUE(pressAdd());
    EXPECT_EQ(errorText(), refusal.message);
    EXPECT_TRUE(find<QWidget>("editorErrorRow")->isVisible());
    EXPECT_EQ(find<GridEditorLabel>("editorError")->text(), refusal.message);
    EXPECT_EQ(screen_->clues(), gridOf(refusal.clues));
    EXPECT_EQ(screen_->groupMap(), map);
    EXPECT_FALSE(screen_->busy());
    EXPECT_TRUE(find("addToAlbum")->isEnabled());
  }
  EXPECT_TRUE(routed_.empty());
  EXPECT_TRUE(store_.games().empty());

  // Seventeen clues pass the count; these then have several solutions.
  open(gridOf(kSeventeenClues));
  ASSERT_TRUE(pressAdd());
  EXPECT_EQ(errorText(), "This puzzle has more than one solution.");
}

TEST_F(GridEditorTest, DigitsTogglesAndTheLinesAroundTheGrid) {
  open();
  // A digit without a selected cell changes nothing.
  click("key:5");
  EXPECT_EQ(screen_->clues(), std::vector<int>(81, 0));
  tapCell(10);
  EXPECT_EQ(screen_->selectedCell(), 10);
  click("key:4");
  EXPECT_EQ(screen_->clues()[10], 4);
  EXPECT_EQ(screen_->_statusLine(), "1 clues");
  click("key:erase");
  EXPECT_EQ(screen_->clues()[10], 0);
  QTest::keyClick(screen_, Qt::Key_7);
  QTest::keyClick(screen_, Qt::Key_Right);
  QTest::keyClick(screen_, Qt::Key_3);
  EXPECT_EQ(screen_->clues()[10], 7);
  EXPECT_EQ(screen_->clues()[11], 3);
  QTest::keyClick(screen_, Qt::Key_Backspace);
  EXPECT_EQ(screen_->clues()[11], 0);

  EXPECT_EQ(screen_->_hint(), "Tap a cell, then a digit.");
  QTest::mouseClick(find<_AppBarToggle>("xToggle")->switchButton(), Qt::LeftButton);
  EXPECT_EQ(screen_->adjType(), SudokuAdjType::xSudoku);
  EXPECT_EQ(screen_->_hint(), "Tap a cell, then a digit. Diagonals must also hold 1-9.");
  EXPECT_TRUE(grid()->picture().isX);

  // Irregular on: no regions, no colours, regions mode; the clues stay.
  ASSERT_TRUE(pressAdd());
  EXPECT_TRUE(screen_->error().has_value());
  setIrregular(true);
  EXPECT_EQ(screen_->error(), std::nullopt);
  EXPECT_EQ(screen_->mapType(), SudokuMapType::irregular);
  EXPECT_EQ(screen_->mode(), _Mode::regions);
  EXPECT_EQ(screen_->selectedCell(), -1);
  EXPECT_EQ(screen_->groupMap(), std::vector<int>(81, kNoRegion));
  EXPECT_EQ(screen_->clues()[10], 7);
  EXPECT_TRUE(find<QWidget>("symmetryBar")->isVisible());
  EXPECT_TRUE(find<QWidget>("regionPalette")->isVisible());
  EXPECT_FALSE(find<QWidget>("editorKeypad")->isVisible());
  click("mode:digits");
  EXPECT_EQ(screen_->_hint(), "Tap a cell, then a digit.");  // the diagonals are not named here
  EXPECT_EQ(screen_->_statusLine(), "1 clues");
  EXPECT_FALSE(find<QWidget>("symmetryBar")->isVisible());
  EXPECT_TRUE(find<QWidget>("editorKeypad")->isVisible());
  click("mode:colors");
  EXPECT_EQ(screen_->_hint(), "Tap a region, then a colour. Touching regions must differ.");
  EXPECT_TRUE(find<QWidget>("colorPalette")->isVisible());
  click("mode:regions");
  chooseSymmetry(_Sym::mirrorV);
  click("chip:3");
  tapCell(0);

  // The error survives a mode change; the digit and X actions clear it.
  tapCell(36);
  EXPECT_EQ(errorText(), QString::fromUtf8("Centre-line cells belong to the ⌖ centre region."));
  click("mode:digits");
  EXPECT_TRUE(screen_->error().has_value());
  tapCell(0);
  click("key:2");
  EXPECT_EQ(screen_->error(), std::nullopt);

  // Irregular off: the boxes again, no symmetry, digits mode; the clues stay.
  setIrregular(false);
  EXPECT_EQ(screen_->mapType(), SudokuMapType::square);
  EXPECT_EQ(screen_->groupMap(), boxGroupMap());
  EXPECT_EQ(screen_->symmetry(), _Sym::none);
  EXPECT_EQ(screen_->mode(), _Mode::digits);
  EXPECT_TRUE(screen_->userColors().empty());
  EXPECT_EQ(screen_->activeRegion(), 3);
  EXPECT_EQ(screen_->clues()[0], 2);
  EXPECT_EQ(screen_->clues()[10], 7);
  EXPECT_FALSE(find<QWidget>("modeBar")->isVisible());
  EXPECT_FALSE(grid()->picture().colors.has_value());
}

TEST_F(GridEditorTest, RegionsModePaintsErasesAndCounts) {
  open();
  setIrregular(true);
  EXPECT_EQ(screen_->_statusLine(), QString::fromUtf8("Region 1: 0/9   ·   0/81 placed"));
  // A drag paints every cell it crosses.
  drag({0, 1, 2, 11, 20});
  EXPECT_EQ(regionCellCount(screen_->groupMap(), 0), 5);
  EXPECT_EQ(screen_->_statusLine(), QString::fromUtf8("Region 1: 5/9   ·   5/81 placed"));
  click("chip:8");
  tapCell(40);
  EXPECT_EQ(screen_->_statusLine(), QString::fromUtf8("Region ") + kCentreMark + QString::fromUtf8(": 1/9   ·   6/81 placed"));
  EXPECT_EQ(find("chip:8")->accessibleName(), kCentreMark + " 1/9");
  EXPECT_TRUE(find("chip:8")->isChecked());

  // The eraser: no region to count, so the line names it.
  click("chip:eraser");
  EXPECT_EQ(screen_->activeRegion(), kNoRegion);
  EXPECT_TRUE(find("chip:eraser")->isChecked());
  EXPECT_FALSE(find("chip:8")->isChecked());
  EXPECT_EQ(screen_->_statusLine(), QString::fromUtf8("Eraser   ·   6/81 placed"));
  tapCell(1);
  EXPECT_EQ(screen_->groupMap()[1], kNoRegion);
  EXPECT_EQ(screen_->_statusLine(), QString::fromUtf8("Eraser   ·   5/81 placed"));

  // Under a symmetry painting and erasing take the partner along.
  chooseSymmetry(_Sym::rot180);
  click("chip:2");
  tapCell(9);
  EXPECT_EQ(screen_->groupMap()[71], 3);
  click("chip:eraser");
  tapCell(71);
  EXPECT_EQ(screen_->groupMap()[9], kNoRegion);
  EXPECT_EQ(screen_->groupMap()[71], kNoRegion);
  chooseSymmetry(_Sym::none);
  tapCell(0);
  EXPECT_EQ(screen_->groupMap()[80], kNoRegion);
  EXPECT_EQ(screen_->groupMap()[0], kNoRegion);

  click("symmetryBoxes");
  EXPECT_EQ(screen_->groupMap(), boxGroupMap());
  for (int region = 0; region < 9; ++region)
    EXPECT_EQ(find("chip:" + QString::number(region))->accessibleName(), regionName(region) + " 9/9");
  click("symmetryClear");
  EXPECT_EQ(screen_->groupMap(), std::vector<int>(81, kNoRegion));
  for (int region = 0; region < 9; ++region)
    EXPECT_EQ(find("chip:" + QString::number(region))->accessibleName(), regionName(region) + " 0/9");
}

TEST_F(GridEditorTest, ColoursModePicksAllowedColoursAndPartnersFollow) {
  open();
  setIrregular(true);
  click("symmetryBoxes");
  chooseSymmetry(_Sym::rot180);
  click("mode:colors");
  auto* prompt = find<GridEditorLabel>("colorPrompt");
  EXPECT_EQ(prompt->text(), "Tap a region on the grid to recolour it.");
  for (int k = 0; k < 4; ++k) EXPECT_FALSE(find("swatch:" + QString::number(k))->isEnabled()) << k;

  // Box 2 (region 3) touches boxes 1 and 5, coloured 1 and 1.
  tapCell(7);
  EXPECT_EQ(screen_->colorRegion(), 2);
  EXPECT_EQ(prompt->text(), QString::fromUtf8("Region 3 — pick a colour:"));
  EXPECT_TRUE(grid()->picture().colorRegion == 2);
  EXPECT_TRUE(find("swatch:0")->isChecked());
  EXPECT_FALSE(find("swatch:1")->isEnabled());
  EXPECT_TRUE(find("swatch:3")->isEnabled());
  click("swatch:1");  // forbidden: nothing changes
  EXPECT_TRUE(screen_->userColors().empty());
  click("swatch:3");
  EXPECT_EQ(screen_->userColors(), (UserColors{{2, 3}}));
  EXPECT_TRUE(find("swatch:3")->isChecked());
  EXPECT_FALSE(find("swatch:0")->isChecked());
  // Its partner, region 4 (box 3), follows: it touches no region of colour 3.
  EXPECT_EQ(screen_->regionColors()[3], 3);
  EXPECT_EQ((*grid()->picture().colors)[3], 3);
  // A second pick keeps the region's place in the order.
  tapCell(0);
  click("swatch:2");
  tapCell(7);
  click("swatch:2");
  EXPECT_EQ(screen_->userColors(), (UserColors{{2, 2}, {0, 2}}));

  // The centre region (box 8 here) is named by its mark.
  tapCell(80);
  EXPECT_EQ(prompt->text(), QString::fromUtf8("Region ") + kCentreMark + QString::fromUtf8(" — pick a colour:"));
  // A tap on a cell without a region chooses nothing; a mode change resets.
  click("mode:regions");
  EXPECT_EQ(screen_->colorRegion(), -1);
  click("chip:eraser");
  tapCell(44);
  click("mode:colors");
  tapCell(44);
  EXPECT_EQ(screen_->colorRegion(), -1);

  // "Boxes" keeps the user's colours, "Clear" drops them.
  click("mode:regions");
  click("symmetryBoxes");
  EXPECT_EQ(screen_->userColors().size(), 2u);
  click("symmetryClear");
  EXPECT_TRUE(screen_->userColors().empty());
}

TEST_F(GridEditorTest, APhotosGridIsSquareAndAddedAsCamera) {
  open(toVector(kSquarePuzzle), PuzzleOrigin::camera, QString("Check the Grid"));
  EXPECT_EQ(find<QLabel>("editorTitle")->text(), "Check the Grid");
  EXPECT_FALSE(find<QWidget>("irregularToggle")->isVisible());
  EXPECT_TRUE(find<QWidget>("xToggle")->isVisible());
  ASSERT_TRUE(pressAdd());
  ASSERT_EQ(routed_.size(), 1u) << errorText().toStdString();
  EXPECT_EQ(routed_[0].game->origin()->kind, PuzzleOrigin::camera);
  EXPECT_EQ(routed_[0].game->origin()->format, "camera");
}

// A puzzle whose classification takes long: the window keeps running while
// "Add to Album" is disabled, edits made meanwhile are not added, and the
// game arrives. Leaving the page instead cancels the classification.
TEST_F(GridEditorTest, ASlowClassificationNeverHoldsUpTheWindow) {
  {
    SlowClassification slow(1500);
    const std::vector<int> clues = toVector(kSquarePuzzle);
    open(clues);
    UiThreadWatch watch;
    QTimer::singleShot(20, screen_, [&] { click("addToAlbum"); });
    ASSERT_EVENTUALLY(screen_->busy(), 5000);
    EXPECT_FALSE(find("addToAlbum")->isEnabled());
    const int clueCell = static_cast<int>(std::find_if(clues.begin(), clues.end(), [](int d) { return d != 0; }) - clues.begin());
    tapCell(clueCell);
    click("key:erase");
    ASSERT_EQ(screen_->clues()[clueCell], 0);
    ASSERT_EVENTUALLY(!screen_->busy(), 20000);
    QTest::qWait(50);
    // On the UI thread the classification would hold it for all of its 1500
    // ms; a loaded machine's own pauses stay well below 1000.
    EXPECT_LT(watch.longestMs, 1000) << "the window stood still for " << watch.longestMs << " ms";
    ASSERT_EQ(routed_.size(), 1u) << errorText().toStdString();
    EXPECT_EQ(routed_[0].game->origin()->rawPayload, cluesToString(clues));
  }
  {
    SlowClassification slow;
    open(toVector(kSquarePuzzle));
    routed_.clear();
    QPointer<EditableGridScreen> alive(screen_);
    click("addToAlbum");
    ASSERT_EVENTUALLY(slow.started == 1, 5000);
    navigator_->pop();
    ASSERT_EVENTUALLY(!alive, 5000);
    slow.release();
    ASSERT_EVENTUALLY(slow.finished == 1, 20000);
    EXPECT_EQ(slow.cancelledSeen, 1);
    QApplication::processEvents();
    EXPECT_TRUE(routed_.empty());
  }
}

TEST_F(GridEditorTest, EnterManuallyOnTheImportScreenOpensAnEmptyEditor) {
  open();
  AppRoutes routes(state_, *navigator_);
  ImportScreen* import = routes.openImport();
  ASSERT_NE(import, nullptr);
  const int depth = navigator_->depth();
  QTest::mouseClick(import->findChild<QAbstractButton*>("enterManually"), Qt::LeftButton);
  ASSERT_EQ(navigator_->depth(), depth + 1);
  auto* editor = qobject_cast<EditableGridScreen*>(navigator_->currentPage());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->title(), "Enter Puzzle");
  EXPECT_EQ(editor->clues(), std::vector<int>(81, 0));
  EXPECT_EQ(editor->adjType(), SudokuAdjType::normal);
  EXPECT_TRUE(editor->findChild<QWidget*>("irregularToggle")->isVisible());
}

}  // namespace
