// Pictures of the shared UI pieces for looking at: a themed page in the
// navigator with a confirm dialog and a snack bar, portrait and landscape,
// and the progress dots at a few fill levels.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/theme/app_theme.h"
#include "app/widgets/dot_progress.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/screen_fixtures.h"

namespace {

// Builds an unparented page for the pictures: an app bar with a title and two tool buttons, a time
// with progress dots, a body label and two buttons; the caller pushes it.
QWidget* themedPage() {
  auto* page = new QWidget();
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget();
  AppTheme::setAppBar(bar);
  auto* row = new QHBoxLayout(bar);
  row->addWidget(new QLabel("Moderately Hard X"), 1);
  for (const char* glyph : {"?", "\u2699"}) {
    auto* button = new QToolButton();
    button->setText(glyph);
    row->addWidget(button);
  }
  column->addWidget(bar);
  auto* top = new QHBoxLayout();
  top->setContentsMargins(10, 4, 10, 4);
  top->addWidget(new QLabel("04:17"));
  // Thirty dots with twenty filled, matching the middle case of the dot sheet further down.
  top->addWidget(new DotProgress(30, 20), 1, Qt::AlignCenter);
  column->addLayout(top);
  auto* body = new QLabel("The page under the dialog");
  body->setAlignment(Qt::AlignCenter);
  column->addWidget(body, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(AppTheme::makeButton("Cancel", ButtonKind::text));
  buttons->addWidget(AppTheme::makeButton("New Game", ButtonKind::filled));
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addSpacing(24);
  return page;
}

TEST(UiGallery, RenderForLooking) {
  AppTheme::apply(*qApp);

  for (QSize size : {QSize(560, 800), QSize(1000, 620)}) {
    Navigator navigator;
    navigator.setAnimated(false);
    navigator.resize(size);
    navigator.show();
    navigator.push(themedPage());
    showConfirmDialog(navigator.currentPage(), "Start over",
                      "Clear all your entries and pencil marks, back to just the clues? Undo can bring them back.",
                      "Cancel", "Start Over", {});
    navigator.snackBar()->showMessage(
        "No simple-technique hint here \u2014 this position needs chains, ALS, or wings, which the hint engine "
        "doesn't pattern-match yet. Try working from pencil marks.",
        6000);
    // Gives the dialog and snack bar 400 ms to appear before the grab.
    QTest::qWait(400);
    const QString name = QString("ui_navigator_%1x%2").arg(size.width()).arg(size.height());
    saveScreenPng(navigator.grab().toImage(), name);
    navigator.pop();
    // The second picture shows the destructive dialog with an error snack bar in the bug red.
    showConfirmDialog(navigator.currentPage(), "Delete game?", QString(), "Cancel", "Delete", {},
                      ButtonKind::destructive);
    navigator.snackBar()->showMessage("Could not send: Server error 500", 4000, QColor::fromRgba(AppTheme::kBugRed));
    QTest::qWait(400);
    saveScreenPng(navigator.grab().toImage(), "ui_delete_" + name);
  }

  // A page change midway, with a shared element in flight from a small
  // picture on the page below to a large one on the page coming in.
  {
    // This navigator keeps its animations on, since the picture is meant to catch a transition in
    // flight.
    Navigator navigator;
    navigator.resize(560, 800);
    navigator.show();
    auto picture = [](QRect place, QWidget* page) {
      auto* board = new QLabel(page);
      board->setGeometry(place);
      board->setAutoFillBackground(true);
      QPalette palette = board->palette();
      palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kExemplarFrame));
      board->setPalette(palette);
      // Both boards carry the same hero tag, which the navigator uses to fly the small one into
      // the large one.
      Navigator::setHeroTag(board, "slide_grid_gallery");
    };
    QWidget* slideshow = themedPage();
    picture({180, 200, 200, 200}, slideshow);
    navigator.push(slideshow);
    QWidget* game = themedPage();
    picture({8, 120, 544, 544}, game);
    PageTransition slow;
    slow.durationMs = 2000;
    navigator.push(game, {}, slow);
    // 350 ms into a 2000 ms transition, the picture catches it about 17 percent of the way
    // through.
    QTest::qWait(350);
    saveScreenPng(navigator.grab().toImage(), "ui_page_change_midway_560x800");
    // The transition is brought to its end before the navigator goes out of scope.
    navigator.finishTransition();
  }

  // Dots: empty, part filled, full; the strip at 270 and 150 wide, the grid.
  QImage sheet(600, 260, QImage::Format_ARGB32);
  sheet.fill(QColor::fromRgba(AppTheme::kPageBackground));
  QPainter painter(&sheet);
  // Pairs of clue and filled counts: none filled, partly filled, and 25 + 56 = 81 cells, a full
  // board.
  const std::pair<int, int> counts[] = {{30, 0}, {30, 20}, {25, 56}};
  int y = 10;
  for (auto [clues, filled] : counts) {
    for (int width : {270, 150}) {
      DotProgress strip(clues, filled);
      strip.resize(width, 20);
      // Each count gets a row 30 pixels lower (y 10, 40, 70), the 270-wide strip at x 10 and the
      // 150-wide one at x 300.
      strip.render(&painter, QPoint(width == 270 ? 10 : 300, y), QRegion(), QWidget::DrawChildren);
    }
    y += 30;
  }
  int x = 10;
  for (auto [clues, filled] : counts) {
    DotProgressGrid grid(clues, filled);
    grid.resize(90, 90);
    // The three grids sit side by side at y 110, at x 10, 120 and 230, 90 pixels square each.
    grid.render(&painter, QPoint(x, 110), QRegion(), QWidget::DrawChildren);
    x += 110;
  }
  painter.end();
  // Saved at twice the size, 1200x520, so the small dots are easier to look at.
  saveScreenPng(sheet.scaled(sheet.size() * 2), "ui_dots");
}

}  // namespace
