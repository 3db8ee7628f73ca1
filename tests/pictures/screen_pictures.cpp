// Pictures of the entry screens for a person to look at, in a tall and a
// wide window: the grid editor, the photo crop screen, the import screen and
// the two QR screens.
#include <QApplication>
#include <QPainter>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include "app/screens/grid_editor_bars.h"
#include "app/screens/import_screen.h"
#include "app/screens/qr_share_screen.h"
#include "app/widgets/navigator.h"
#include "tests/app/import/parse_cases.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/grid_editor_fixtures.h"
#include "tests/app/screens/import_fixtures.h"
#include "tests/app/screens/slow_classification.h"
#include "tests/app/screens/grid_crop_fixtures.h"
#include "tests/app/screens/qr_scan_fixtures.h"
#include "tests/app/support/wait_for.h"

namespace {

using namespace kivara::test;

// Adds nothing to ImportScreenFixture; it only gives the import pictures a suite name of their
// own.
class ImportScreenTest : public ImportScreenFixture {};

// A square X game of the given level with `answers` of its cells answered.
SavedGameRef squareXGame(SudokuDifficulty level, int answers) {
  auto board =
      buildBoard(cluesOf(kSquareXSolution, 3), kSquareXSolution, SudokuMapType::square, SudokuAdjType::xSudoku);
  // Answers go into every third cell from cell 0, each the solution digit, so answers = 2 fills
  // cells 0 and 3; the loop also stops at cell 81, so no more than 27 cells (0, 3, … 78) get an
  // answer, whatever `answers` asks.
  for (int cell = 0; cell < 81 && answers > 0; cell += 3, --answers)
    board->setUserAnswer(cell, kSquareXSolution[cell], 0, false);
  // The saved game carries the board's snapshot bytes, answers included, while its level and X
  // rule are set on the record itself.
  return makeGame({.difficulty = level, .adjType = SudokuAdjType::xSudoku, .bytes = board->snapshotBytes()});
}

// Pictures of the editor for a person to look at: empty, digits on an X
// puzzle, a refused add, painting regions under a symmetry with the
// centre-line message, and colours.
TEST_F(GridEditorTest, Pictures) {
  const QSize kWideSize(1100, 700);
  for (const auto& [size, name] : {std::pair{kPortraitSize, QString("portrait")}, std::pair{kWideSize, QString("landscape")}}) {
    // Eighty-one zeros open the editor on a grid with no digits.
    open(std::vector<int>(81, 0), PuzzleOrigin::imported, std::nullopt, size);
    saveScreenPng(navigator_->grab().toImage(), "grid_editor_empty_" + name);

    open(gridOf(firstClues(16).c_str()), PuzzleOrigin::imported, std::nullopt, size);
    // The press itself must happen; the refusal shows only as an error on the screen, which the
    // picture then captures.
    ASSERT_TRUE(pressAdd());
    EXPECT_TRUE(screen_->error().has_value());
    saveScreenPng(navigator_->grab().toImage(), "grid_editor_refused_" + name);

    open(toVector(kSquarePuzzle), PuzzleOrigin::imported, std::nullopt, size);
    // The X rule is switched on through the app bar toggle before cell 12 (row 1, column 3,
    // counting from 0) is tapped, so the picture shows the diagonals and a selected cell.
    QTest::mouseClick(find<_AppBarToggle>("xToggle")->switchButton(), Qt::LeftButton);
    tapCell(12);
    saveScreenPng(navigator_->grab().toImage(), "grid_editor_digits_" + name);

    open(toVector(kSquarePuzzle), PuzzleOrigin::imported, std::nullopt, size);
    setIrregular(true);
    chooseSymmetry(_Sym::rot180);
    const std::vector<int> map = gridOf(kSymmetricPuzzles[1].regions);
    std::vector<int> partial = map;
    // Regions 4 to 7 are cleared to kNoRegion, so the painted map is only partly done and chip 4
    // still has cells to claim.
    for (int cell = 0; cell < 81; ++cell)
      if (map[cell] == 6 || map[cell] == 7 || map[cell] == 4 || map[cell] == 5) partial[cell] = kNoRegion;
    paintMap(partial, _Sym::rot180);
    click("chip:4");
    // Cell 40 is the centre cell, which a 180-degree turn maps onto itself; tapping it with chip 4
    // chosen is expected to leave an error on the screen.
    tapCell(40);
    // Lets the tap's effects reach the screen before error() is read and the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen_->error().has_value());
    saveScreenPng(navigator_->grab().toImage(), "grid_editor_painting_" + name);

    click("chip:4");
    // The full map is painted under the same symmetry before the colours mode is opened, so that
    // picture shows a finished region map.
    paintMap(map, _Sym::rot180);
    click("mode:colors");
    tapCell(0);
    QCoreApplication::processEvents();
    saveScreenPng(navigator_->grab().toImage(), "grid_editor_colours_" + name);
  }
}

TEST_F(PhotoCropTest, Pictures) {
  const std::vector<int> clues = toVector(kSquarePuzzle);
  // A 1200x900 backdrop with a 600-pixel printed grid drawn at (330, 150), so the grid covers x
  // 330 to 930 and y 150 to 750 inside the photo.
  QImage photo = filled(1200, 900, QColor(226, 222, 212));
  {
    QPainter p(&photo);
    p.drawImage(QPoint(330, 150), printedGrid(clues, 600, "Liberation Serif"));
  }
  const QSize kWideSize(1100, 700);
  for (const auto& [size, name] : {std::pair{kPortraitSize, QString("portrait")}, std::pair{kWideSize, QString("landscape")}}) {
    GridCropScreen* screen = open(pngOf(photo), size);
    saveScreenPng(navigator_->grab().toImage(), "photo_crop_" + name);
    // The picture right after starting the rotation catches the screen while it is busy.
    screen->_rotate(true);
    QCoreApplication::processEvents();
    saveScreenPng(navigator_->grab().toImage(), "photo_crop_busy_" + name);
    // Waiting until idle before the next size opens a fresh screen keeps the rotation from running
    // on into it.
    ASSERT_TRUE(waitIdle(screen));
  }
  // Bytes that are no image put the screen into its error state; it opens at the fixture's default
  // size, hence the portrait name.
  open(QByteArray("broken"));
  saveScreenPng(navigator_->grab().toImage(), "photo_crop_error_portrait");
}

TEST_F(ImportScreenTest, PicturesForLookingAt) {
  const std::pair<QSize, const char*> sizes[] = {{kPortraitSize, "portrait"}, {QSize(1100, 700), "landscape"}};
  for (const auto& [size, name] : sizes) {
    navigator->resize(size);
    ImportScreen* screen = open();
    saveScreenPng(navigator->grab().toImage(), QString("import_screen_empty_") + name);
    ASSERT_TRUE(pasteText(screen, xOnlyText()));
    QTest::mouseClick(button(screen, "tryAsX"), Qt::LeftButton);
    // The verdict must arrive before the picture, so it shows the puzzle classified as X.
    ASSERT_TRUE(verdictIn(screen));
    QApplication::processEvents();
    saveScreenPng(navigator->grab().toImage(), QString("import_screen_x_") + name);
    ASSERT_TRUE(pasteText(screen, twoSolutionText()));
    QApplication::processEvents();
    saveScreenPng(navigator->grab().toImage(), QString("import_screen_refused_") + name);
    ASSERT_TRUE(pasteText(screen, gridText("|", "------+-------+------")));
    QApplication::processEvents();
    saveScreenPng(navigator->grab().toImage(), QString("import_screen_grid_") + name);
    {
      // SlowClassification holds the check back until release(), so the picture can wait for the
      // reading row and catch the screen mid-check; afterwards the verdict must still come in.
      SlowClassification slow;
      QGuiApplication::clipboard()->setText(kSquarePuzzleText);
      QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
      ASSERT_TRUE(QTest::qWaitFor([&] { return shows(screen, "readingRow"); }, 5000));
      saveScreenPng(navigator->grab().toImage(), QString("import_screen_checking_") + name);
      slow.release();
      ASSERT_TRUE(verdictIn(screen));
    }
    // Popping the screen lets the next size start from a newly opened one.
    navigator->pop();
  }
}

TEST_F(QrScanScreenTest, PicturesForLookingAt) {
  const std::pair<QSize, const char*> sizes[] = {{kPortraitSize, "portrait"}, {QSize(1100, 700), "landscape"}};
  for (const auto& [size, name] : sizes) {
    navigator->resize(size);
    camera.available = true;
    QrScanScreen* live = scan();
    // A decoder that finds nothing means the delivered frame leaves the camera page open; the wait
    // until decoding ends keeps the picture from catching it half done.
    camera.decoder = [](const QImage&) { return QStringList(); };
    camera.deliver(frameShowing(kLink));
    ASSERT_EVENTUALLY(!live->isDecoding(), 5000);
    saveScreenPng(navigator->grab().toImage(), QString("qr_scan_camera_") + name);
    navigator->pop();
    camera.available = false;
    scan();
    saveScreenPng(navigator->grab().toImage(), QString("qr_scan_unavailable_") + name);
    navigator->pop();
    // The page while the camera service is still getting ready.
    QPromise<void> ready;
    ready.start();
    camera.preparing = ready.future();
    scan();
    saveScreenPng(navigator->grab().toImage(), QString("qr_scan_getting_ready_") + name);
    navigator->pop();
    // The promise is finished, the future dropped and the real decoder put back, so the next size
    // starts with the camera as the other tests expect it.
    ready.finish();
    camera.preparing.reset();
    camera.decoder = decodeQrFrame;
  }
}

TEST(QrShareScreen, PicturesForLookingAt) {
  const std::pair<QSize, const char*> sizes[] = {{kPortraitSize, "portrait"}, {QSize(1100, 700), "landscape"}};
  for (const auto& [size, name] : sizes) {
    Navigator navigator;
    navigator.setAnimated(false);
    navigator.resize(size);
    // A plain page pushed first means the share screen is not the navigator's only page.
    navigator.push(new QWidget());
    navigator.show();
    navigator.push(new QrShareScreen(squareXGame(SudokuDifficulty::fiendish, 0)));
    QApplication::processEvents();
    saveScreenPng(navigator.grab().toImage(), QString("qr_share_") + name);
  }
}

}  // namespace
