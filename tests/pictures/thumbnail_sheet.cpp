// A sheet of thumbnails for a person to look at: the three board kinds, one
// row each, at the sizes the album screens use, in a tall and a wide window.
#include <QGridLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/models/thumbnail_cache.h"
#include "app/widgets/cached_thumbnail.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/screen_fixtures.h"

namespace {

using namespace kivara::test;

TEST(ThumbnailSheet, RealThumbnailsAtTheAlbumsSizes) {
  ThumbnailCache cache;
  auto board = squareBoard();
  // One answer, 4 in cell 2, so the first row shows a user answer as well as clues.
  board->setUserAnswer(2, 4, 0, false);
  // Row by row: the square board, the irregular board without the X rule, and the same irregular
  // board with it, each with its own group colours.
  const std::vector<SavedGameRef> games = {
      makeGame({.bytes = board->snapshotBytes()}),
      makeGame({.mapType = SudokuMapType::irregular, .bytes = irregularXBoard()->snapshotBytes(),
                .colorMap = {0, 1, 2, 3, 0, 1, 2, 3, 0}}),
      makeGame({.mapType = SudokuMapType::irregular, .adjType = SudokuAdjType::xSudoku,
                .bytes = irregularXBoard()->snapshotBytes(), .colorMap = {3, 2, 1, 0, 3, 2, 1, 0, 3}}),
  };
  for (const QSize window : {QSize(560, 800), QSize(800, 560)}) {
    QWidget sheet;
    sheet.setStyleSheet("background: #EFE7DA");
    auto* grid = new QGridLayout(&sheet);
    std::vector<CachedThumbnail*> views;
    for (int row = 0; row < 3; ++row) {
      // The first three columns are fixed at 56, 48 and 140 pixels; the fourth is only held to at
      // least 160 and grows with the layout.
      const int sizes[] = {56, 48, 140};
      for (int col = 0; col < 3; ++col) {
        auto* view = new CachedThumbnail(cache, games[row]);
        view->setFixedSize(sizes[col], sizes[col]);
        view->setCornerRadius(4);
        grid->addWidget(view, row, col, Qt::AlignCenter);
        views.push_back(view);
      }
      auto* large = new CachedThumbnail(cache, games[row]);
      large->setMinimumSize(160, 160);
      grid->addWidget(large, row, 3);
      views.push_back(large);
    }
    sheet.resize(window);
    sheet.show();
    // The views fill in through the cache after the sheet is shown, so the grab waits up to ten
    // seconds until all twelve (three rows of four) show an image.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(views.begin(), views.end(), [](CachedThumbnail* v) { return v->showsImage(); }); },
        10000));
    saveScreenPng(sheet.grab().toImage(), QString("cached_thumbnails_%1x%2").arg(window.width()).arg(window.height()));
  }
}

}  // namespace
