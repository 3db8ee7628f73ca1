// The share screen: the header, the payload of the starting puzzle only
// (entries never travel), the drawn code that reads back as the payload,
// "Copy link", and the committed app icon drawn over the code, which must be
// the icon tool's picture.
#include "app/screens/qr_share_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/import/parsed_puzzle.h"
#include "app/import/share_payload.h"
#include "app/platform/qr_frame_decoder.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tools/app_icon/app_icon_drawing.h"

namespace {

using namespace kivara::test;

// Builds an X-sudoku board from the clues of kSquareXSolution, then writes solution digits into
// every third cell from cell 0 until `answers` run out or the cell reaches 81; with 12 the loop
// writes cells 0, 3, … 33, and with 0 it writes nothing.
SavedGameRef squareXGame(SudokuDifficulty level, int answers) {
  auto board =
      buildBoard(cluesOf(kSquareXSolution, 3), kSquareXSolution, SudokuMapType::square, SudokuAdjType::xSudoku);
  for (int cell = 0; cell < 81 && answers > 0; cell += 3, --answers)
    board->setUserAnswer(cell, kSquareXSolution[cell], 0, false);
  // The saved game takes the board's snapshot bytes after the writes, so games with different
  // `answers` carry different puzzleBytes.
  return makeGame({.difficulty = level, .adjType = SudokuAdjType::xSudoku, .bytes = board->snapshotBytes()});
}

TEST(QrShareScreen, HeaderAndCaption) {
  QrShareScreen screen(squareXGame(SudokuDifficulty::fiendish, 0));
  // The header joins the map name and the difficulty name with a middle dot.
  EXPECT_EQ(screen.findChild<QLabel*>("shareHeader")->text(), QStringLiteral("Square X · Fiendish"));
  QStringList texts;
  for (QLabel* label : screen.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("Scan with Kivara to add this puzzle to the album."));
  EXPECT_TRUE(texts.contains("Share Puzzle"));
}

TEST(QrShareScreen, OnlyTheGivensAreShared) {
  const SavedGameRef fresh = squareXGame(SudokuDifficulty::easy, 0);
  const SavedGameRef played = squareXGame(SudokuDifficulty::hard, 12);
  // Without differing bytes, the two equal payloads below would not show that entries are left out
  // of the share.
  ASSERT_NE(fresh->puzzleBytes(), played->puzzleBytes());
  // The expected payload is encoded straight from the clues and the plain box groups, with no
  // entries at all.
  const QString expected =
      encodeSharePayload(SudokuAdjType::xSudoku, cluesOf(kSquareXSolution, 3), boxGroupMap(), SudokuMapType::square);
  EXPECT_EQ(sharePayloadOf(*fresh), expected);
  EXPECT_EQ(sharePayloadOf(*played), expected);
  QrShareScreen screen(played);
  EXPECT_EQ(screen.payload(), expected);
  EXPECT_EQ(screen.findChild<QTextEdit*>("payloadText")->toPlainText(), expected);

  // An irregular game carries its regions.
  auto irregular =
      buildBoard(cluesOf(kIrregularXSolution, 3), kIrregularXSolution, SudokuMapType::irregular, SudokuAdjType::normal);
  // Only the map type and bytes are given, so the payload must take its regions from the bytes,
  // here kIrregularGroups in place of boxGroupMap.
  const SavedGameRef game = makeGame({.mapType = SudokuMapType::irregular, .bytes = irregular->snapshotBytes()});
  EXPECT_EQ(sharePayloadOf(*game), encodeSharePayload(SudokuAdjType::normal, cluesOf(kIrregularXSolution, 3),
                                                      toVector(kIrregularGroups), SudokuMapType::irregular));
}

TEST(QrShareScreen, TheCodeReadsBackAsThePayload) {
  const QString payload = sharePayloadOf(*squareXGame(SudokuDifficulty::easy, 0));
  const QImage code = drawShareCode(payload);
  // At the default size the picture is exactly kCodeSize pixels on each side.
  ASSERT_EQ(code.size(), QSize(QrShareScreen::kCodeSize, QrShareScreen::kCodeSize));
  EXPECT_EQ(decodeQrFrame(code), QStringList{payload});
  // Dark modules on a transparent ground: the quiet margin is clear, the
  // top-left finder pattern starts right inside it.
  EXPECT_EQ(qAlpha(code.pixel(5, 5)), 0);
  // One pixel inside the quiet margin must already be the exact module colour, not a blend.
  EXPECT_EQ(code.pixel(QrShareScreen::kQuietMargin + 1, QrShareScreen::kQuietMargin + 1), QrShareScreen::kModuleColour);
  // The app icon covers the middle (scaled from 64 to 48 pixels).
  const QColor middle = code.pixelColor(120, 120);
  // Point (32, 32) is the middle of the icon's 64-pixel picture; after scaling to 48 pixels, each
  // channel may drift by up to 8.
  const QColor iconMiddle = app_icon::drawAppIcon().pixelColor(32, 32);
  EXPECT_NEAR(middle.red(), iconMiddle.red(), 8);
  EXPECT_NEAR(middle.green(), iconMiddle.green(), 8);
  EXPECT_NEAR(middle.blue(), iconMiddle.blue(), 8);
  // A code drawn larger (a dense screen) reads the same.
  EXPECT_EQ(decodeQrFrame(drawShareCode(payload, 480)), QStringList{payload});
}

TEST(QrShareScreen, CopyLinkPutsThePayloadOnTheClipboard) {
  Navigator navigator;
  // Animation off, so the pushed share screen is the current page at once.
  navigator.setAnimated(false);
  navigator.resize(kPortraitSize);
  // A blank first page keeps the share screen from being the navigator's only page.
  navigator.push(new QWidget());
  navigator.show();
  const SavedGameRef game = squareXGame(SudokuDifficulty::easy, 4);
  navigator.push(new QrShareScreen(game));
  auto* screen = qobject_cast<QrShareScreen*>(navigator.currentPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->game(), game);
  // Cleared first, so a payload left on the clipboard by an earlier run cannot pass the check.
  QGuiApplication::clipboard()->clear();
  QTest::mouseClick(screen->findChild<QPushButton*>("copyLink"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), screen->payload());
  EXPECT_EQ(navigator.snackBar()->message(), "Link copied");
}

TEST(QrShareScreen, AGameWhosePuzzleCannotBeReadSaysSoInsteadOfACode) {
  // Two unreadable inputs: bytes that are plain text, and a real snapshot cut to its first 40
  // bytes.
  for (const QByteArray& bytes : {QByteArray("not a puzzle"), squareBoard()->snapshotBytes().left(40)}) {
    QrShareScreen screen(makeGame({.bytes = bytes}));
    EXPECT_TRUE(screen.payload().isEmpty());
    EXPECT_EQ(screen.findChild<QLabel*>("shareProblem")->text(), QrShareScreen::kUnreadableMessage);
    // Neither the code nor the copy button is built when the payload is empty.
    EXPECT_EQ(screen.findChild<QWidget*>("qrCode"), nullptr);
    EXPECT_EQ(screen.findChild<QPushButton*>("copyLink"), nullptr);
  }
}

TEST(QrShareScreen, TheCommittedIconIsTheToolsPicture) {
  // Converted to ARGB32 so that pixel() yields the same channel layout compared below.
  const QImage committed = QImage(":/assets/app_icon_64.png").convertToFormat(QImage::Format_ARGB32);
  const QImage drawn = app_icon::drawAppIcon();
  ASSERT_EQ(committed.size(), drawn.size());
  // Antialiased edges may round a step differently on another processor.
  int worst = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const QRgb a = committed.pixel(x, y), b = drawn.pixel(x, y);
      // Shifts 0, 8, 16 and 24 pick the blue, green, red and alpha bytes of a QRgb.
      for (int shift : {0, 8, 16, 24})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
  // No channel of any pixel may differ by more than 3.
  EXPECT_LE(worst, 3);
}

}  // namespace
