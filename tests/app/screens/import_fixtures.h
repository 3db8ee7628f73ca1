// What the import and scanner tests share: the shared objects on a
// temporary games folder, a navigator with a home page, the import screen
// opened on it by the app's routes (with every add to the album recorded),
// and readers of what the import screen shows.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/app_routes.h"
#include "app/app_state.h"
#include "app/import/share_payload.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/import_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"

namespace kivara::test {

// kSquareSolution without r1c4, r1c5, r4c4 and r4c5: 6 and 7 can swap in
// that rectangle, so the puzzle has two solutions; with the diagonals it
// has none, since the givens already break them.
inline QString twoSolutionText() {
  std::vector<int> clues = toVector(kSquareSolution);
  for (int cell : {3, 4, 30, 31}) clues[cell] = 0;
  return cluesToString(clues);
}

// kSquareXSolution without the four cells of a rectangle in two boxes whose
// digits can swap: two solutions with the normal rule. One corner lies on a
// diagonal, where the swap would repeat a digit, so the X reading is unique.
inline QString xOnlyText() {
  const Grid& g = kSquareXSolution;
  auto onDiagonal = [](int r, int c) { return r == c || r + c == 8; };
  for (int r1 = 0; r1 < 9; ++r1)
    for (int r2 = r1 + 1; r2 < 9; ++r2)
      for (int c1 = 0; c1 < 9; ++c1)
        for (int c2 = c1 + 1; c2 < 9; ++c2) {
          const bool twoBoxes = (r1 / 3 == r2 / 3) != (c1 / 3 == c2 / 3);
          const int a = g[r1 * 9 + c1], b = g[r1 * 9 + c2];
          if (!twoBoxes || g[r2 * 9 + c1] != b || g[r2 * 9 + c2] != a) continue;
          if (!onDiagonal(r1, c1) && !onDiagonal(r1, c2) && !onDiagonal(r2, c1) && !onDiagonal(r2, c2)) continue;
          std::vector<int> clues = toVector(g);
          for (int cell : {r1 * 9 + c1, r1 * 9 + c2, r2 * 9 + c1, r2 * 9 + c2}) clues[cell] = 0;
          return cluesToString(clues);
        }
  ADD_FAILURE() << "no swappable rectangle in the X fixture";
  return QString();
}

// A plain picture for every album game, so no test waits on a render.
inline ThumbnailCache::Renderer plainThumbnails() {
  return [](const SavedGame&) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(0xFF336699);
    return QtFuture::makeReadyFuture(image);
  };
}

// The shared objects of the import tests: album pictures that need no render.
inline AppStateSetup importSetup() {
  AppStateSetup setup;
  setup.thumbnailRenderer = plainThumbnails();
  return setup;
}

class ImportScreenFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    navigator = std::make_unique<Navigator>();
    navigator->setAnimated(false);
    navigator->resize(kPortraitSize);
    navigator->push(new QWidget());
    routes = std::make_unique<AppRoutes>(appState, *navigator);
    navigator->show();
  }
  void TearDown() override {
    routes.reset();
    navigator.reset();
  }

  // The import screen as the app opens it: "From image", "Enter manually"
  // and "Add to Album" lead where they lead in the app.
  ImportScreen* open() {
    ImportScreen* screen = openWith(std::nullopt);
    QApplication::processEvents();
    return screen;
  }
  // The same with `initialText` in the field once the page is shown,
  // returned before the event loop has run (so before its first frame).
  ImportScreen* openWith(std::optional<QString> initialText) {
    ImportScreen* screen = routes->openImport(std::move(initialText));
    QObject::connect(screen, &ImportScreen::addedToAlbum, screen, [this, screen](const SavedGameRef& game) {
      routed.push_back(game);
      routedFrom = screen;
    });
    return screen;
  }

  static QPushButton* button(ImportScreen* screen, const char* name) { return screen->findChild<QPushButton*>(name); }
  // Whether the named part of the verdict area is on show.
  static bool shows(ImportScreen* screen, const char* name) {
    QWidget* part = screen->findChild<QWidget*>(name);
    return part && part->isVisibleTo(screen);
  }
  // The preview card's rows as read: "Format:  81-string".
  static QStringList previewRows(ImportScreen* screen) {
    QStringList rows;
    if (!shows(screen, "previewCard")) return rows;
    for (QLabel* row : screen->findChildren<QLabel*>("previewRow"))
      if (row->isVisibleTo(screen)) rows << row->property("rowText").toString();
    return rows;
  }
  static QString verdictText(ImportScreen* screen, const char* row) {
    QWidget* part = screen->findChild<QWidget*>(row);
    if (!part || !part->isVisibleTo(screen)) return QString();
    QString text;
    for (QLabel* label : part->findChildren<QLabel*>())
      if (!label->text().isEmpty()) text = label->text();
    return text;
  }

  // Waits until the screen has read its text (on a worker) and shows the
  // verdict, or has given way (an add that waited for the verdict); fails
  // when that takes longer than `timeoutMs`.
  [[nodiscard]] static testing::AssertionResult verdictIn(ImportScreen* screen, int timeoutMs = 20000) {
    QPointer<ImportScreen> alive(screen);
    return eventually([alive] { return !alive || (!alive->isReading() && !alive->hasPendingParse()); }, timeoutMs,
                      "the import screen has read its text");
  }
  // Puts the text on the clipboard, presses "Paste from clipboard" and waits
  // for the verdict.
  [[nodiscard]] static testing::AssertionResult pasteText(ImportScreen* screen, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
    return verdictIn(screen);
  }

  QString snackMessage() const { return navigator->snackBar()->isShowing() ? navigator->snackBar()->message() : ""; }

  TemporaryGamesFolder folder;
  AppState appState{importSetup()};
  PuzzleEngine& engine = appState.puzzleEngine();
  SavedGameStore& store = appState.savedGames();
  ThumbnailCache& thumbnails = appState.thumbnails();
  std::unique_ptr<Navigator> navigator;
  std::unique_ptr<AppRoutes> routes;
  std::vector<SavedGameRef> routed;
  QWidget* routedFrom = nullptr;
};

}  // namespace kivara::test
