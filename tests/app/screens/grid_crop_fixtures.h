// The photo crop screen's test fixture: photos made by drawing (a printed
// grid in a font the recognition never learned from), and the screen pushed
// on a navigator over real stores in a temporary games folder.
#pragma once

#include <QAbstractButton>
#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/app_routes.h"
#include "app/app_state.h"
#include "app/screens/grid_editor_screen.h"
#include "app/screens/grid_crop_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"

namespace kivara::test {

inline QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline QImage filled(int width, int height, QColor color = QColor(200, 190, 170)) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// A printed grid, upright, `side` pixels: thin cell lines, thicker box lines
// and frame, and the clues in `family` (a font the recognition was not
// trained on).
inline QImage printedGrid(const std::vector<int>& clues, int side, const QString& family) {
  QImage grid = filled(side, side, Qt::white);
  QPainter p(&grid);
  p.setRenderHint(QPainter::Antialiasing);
  const double cell = side / 9.0;
  for (int k = 0; k <= 9; ++k) {
    p.setPen(QPen(Qt::black, k % 3 == 0 ? 5 : 1.5));
    const double at = std::clamp(k * cell, 2.5, side - 2.5);
    p.drawLine(QPointF(at, 0), QPointF(at, side));
    p.drawLine(QPointF(0, at), QPointF(side, at));
  }
  QFont font(family);
  font.setPixelSize(static_cast<int>(cell * 0.62));
  p.setFont(font);
  p.setPen(QColor(20, 20, 20));
  for (int i = 0; i < 81; ++i)
    if (clues[i] != 0) p.drawText(QRectF(i % 9 * cell, i / 9 * cell, cell, cell), Qt::AlignCenter, QString::number(clues[i]));
  return grid;
}

class PhotoCropTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  void openNavigator(QSize size = kPortraitSize) {
    navigator_ = std::make_unique<Navigator>();
    navigator_->setAnimated(false);
    navigator_->resize(size);
    home_ = new QWidget();
    navigator_->push(home_);
    routes_ = std::make_unique<AppRoutes>(state_, *navigator_);
    navigator_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(navigator_.get()));
  }
  // The crop screen on a navigator with the photo decoded (or refused).
  GridCropScreen* open(const QByteArray& bytes, QSize size = kPortraitSize) {
    openNavigator(size);
    GridCropScreen* screen = routes_->openPhotoCrop(bytes);
    EXPECT_TRUE(QTest::qWaitFor([screen] { return !screen->image().isNull() || screen->error(); }, 10000));
    QCoreApplication::processEvents();
    return screen;
  }
  static QAbstractButton* button(QWidget* screen, const QString& name) {
    auto* found = screen->findChild<QAbstractButton*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  // A drag on the canvas from `from` by `delta`.
  static void dragCanvas(GridCropScreen* screen, QPointF from, QPointF delta) {
    QWidget* canvas = screen->canvasWidget();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from.toPoint());
    QTest::mouseMove(canvas, (from + delta / 2).toPoint());
    QTest::mouseMove(canvas, (from + delta).toPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, (from + delta).toPoint());
  }
  bool waitIdle(GridCropScreen* screen) {
    return QTest::qWaitFor([screen] { return !screen->busy(); }, 10000);
  }
  EditableGridScreen* editorOnTop() const { return qobject_cast<EditableGridScreen*>(navigator_->currentPage()); }
  QString snackMessage() const { return navigator_->snackBar()->isShowing() ? navigator_->snackBar()->message() : QString(); }

  TemporaryGamesFolder folder_;
  AppState state_;
  std::unique_ptr<Navigator> navigator_;
  // The app's routes on this navigator: the scan gives way to the editor.
  std::unique_ptr<AppRoutes> routes_;
  QWidget* home_ = nullptr;
};

}  // namespace kivara::test
