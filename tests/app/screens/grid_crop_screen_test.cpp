// The photo crop screen: the framing box's geometry and the cut at the
// photo's own resolution; moving, resizing and turning; the busy state,
// which always ends; photos that cannot be opened or are too large; and a
// photo of a printed grid, in a font the recognition never learned from,
// picked on the import screen, turned, framed and scanned into the grid
// editor.
#include "app/screens/grid_crop_screen.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/platform/platform_services.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/grid_editor_screen.h"
#include "app/screens/import_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/screens/grid_crop_fixtures.h"

namespace {

using namespace kivara::test;

const QString kUnread = QString::fromUtf8("Couldn't read the digits — enter or fix them by hand.");

bool near(const QRectF& a, const QRectF& b) {
  return std::abs(a.left() - b.left()) < 1e-6 && std::abs(a.top() - b.top()) < 1e-6 &&
         std::abs(a.width() - b.width()) < 1e-6 && std::abs(a.height() - b.height()) < 1e-6;
}

TEST(PhotoCropGeometry, ContainDefaultBoxAndImagePixels) {
  const QSizeF canvas(500, 400);
  const QSizeF wide(1000, 500);  // limited by width: scale 0.5, 500 x 250
  EXPECT_DOUBLE_EQ(containScale(canvas, wide), 0.5);
  EXPECT_TRUE(near(displayedImageRect(canvas, wide), QRectF(0, 75, 500, 250)));
  const QSizeF tall(300, 800);  // limited by height: scale 0.5, 150 x 400
  EXPECT_TRUE(near(displayedImageRect(canvas, tall), QRectF(175, 0, 150, 400)));
  // The first box: 82 % of the shorter displayed side, centred on the image.
  EXPECT_TRUE(near(defaultCrop(canvas, wide), QRectF(250 - 102.5, 200 - 102.5, 205, 205)));
  EXPECT_TRUE(near(defaultCrop(canvas, tall), QRectF(250 - 61.5, 200 - 61.5, 123, 123)));
  EXPECT_TRUE(std::isnan(containScale(QSizeF(0, 0), QSizeF(0, 0))));

  // Back to image pixels, clamped to the image.
  EXPECT_TRUE(near(cropToImagePx(QRectF(100, 100, 100, 100), canvas, wide), QRectF(200, 50, 200, 200)));
  EXPECT_TRUE(near(cropToImagePx(QRectF(-50, 50, 600, 300), canvas, wide), QRectF(0, 0, 1000, 500)));
}

TEST(PhotoCropGeometry, QuarterTurnsAndTheCut) {
  // A 3 x 2 picture with a distinct colour per pixel.
  QImage image(3, 2, QImage::Format_ARGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.setPixel(x, y, qRgb(40 * x, 100 * y, 7));
  const QImage left = rotateImage90(image, true);
  const QImage right = rotateImage90(image, false);
  ASSERT_EQ(left.size(), QSize(2, 3));
  ASSERT_EQ(right.size(), QSize(2, 3));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Counter-clockwise: the top-right corner comes to the top left.
      EXPECT_EQ(left.pixel(y, 2 - x), image.pixel(x, y)) << x << "," << y;
      // Clockwise: the top-left corner goes to the top right.
      EXPECT_EQ(right.pixel(1 - y, x), image.pixel(x, y)) << x << "," << y;
    }

  const std::optional<RgbaPixels> cut = cropToRgba(image, QRectF(1, 0, 1.6, 1.4));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->width, 2);  // 1.6 rounds to 2, 1.4 to 1
  EXPECT_EQ(cut->height, 1);
  ASSERT_EQ(cut->bytes.size(), 2 * 1 * 4);
  const std::optional<RgbaPixels> whole = cropToRgba(image, QRectF(0, 0, 3, 2));
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->bytes.size(), 3 * 2 * 4);
  for (int i = 0; i < 6; ++i) {
    const QRgb want = image.pixel(i % 3, i / 3);
    const auto* px = reinterpret_cast<const unsigned char*>(whole->bytes.constData()) + 4 * i;
    EXPECT_EQ(px[0], qRed(want)) << i;
    EXPECT_EQ(px[1], qGreen(want)) << i;
    EXPECT_EQ(px[2], qBlue(want)) << i;
    EXPECT_EQ(px[3], 255) << i;
  }
  EXPECT_FALSE(cropToRgba(image, QRectF(1, 1, 0.4, 1)).has_value());
  EXPECT_FALSE(cropToRgba(image, QRectF(1, 1, 1, 0)).has_value());
}

TEST_F(PhotoCropTest, TheBoxMovesAndResizesInsideTheDisplayedPhoto) {
  GridCropScreen* screen = open(pngOf(filled(800, 600)));
  ASSERT_FALSE(screen->image().isNull());
  ASSERT_TRUE(screen->canvasSize().has_value());
  const QSizeF canvas = *screen->canvasSize();
  const QRectF d = displayedImageRect(canvas, QSizeF(800, 600));
  ASSERT_TRUE(screen->crop().has_value());
  EXPECT_TRUE(near(*screen->crop(), defaultCrop(canvas, QSizeF(800, 600))));

  // Dragged far beyond the photo's edges, the box stops at them.
  const QRectF start = *screen->crop();
  dragCanvas(screen, start.center(), QPointF(-2000, -2000));
  EXPECT_DOUBLE_EQ(screen->crop()->left(), d.left());
  EXPECT_DOUBLE_EQ(screen->crop()->top(), d.top());
  EXPECT_DOUBLE_EQ(screen->crop()->width(), start.width());
  dragCanvas(screen, screen->crop()->center(), QPointF(3000, 3000));
  EXPECT_DOUBLE_EQ(screen->crop()->right(), d.right());
  EXPECT_DOUBLE_EQ(screen->crop()->bottom(), d.bottom());

  // The handle: (+20, +10) grows the side by 15, the top-left corner stays.
  screen->_moveCrop(-1e6, -1e6);
  const QRectF before = *screen->crop();
  screen->_resizeCrop(20, 10);
  EXPECT_DOUBLE_EQ(screen->crop()->width(), before.width() + 15);
  EXPECT_DOUBLE_EQ(screen->crop()->height(), before.width() + 15);
  EXPECT_EQ(screen->crop()->topLeft(), before.topLeft());
  dragCanvas(screen, screen->crop()->bottomRight(), QPointF(-2000, -2000));
  EXPECT_DOUBLE_EQ(screen->crop()->width(), GridCropScreen::kMinCropSide);
  dragCanvas(screen, screen->crop()->bottomRight(), QPointF(3000, 3000));
  EXPECT_DOUBLE_EQ(screen->crop()->width(), std::min(d.width(), d.height()));
  EXPECT_LE(screen->crop()->bottom(), d.bottom() + 1e-9);
  EXPECT_LE(screen->crop()->right(), d.right() + 1e-9);

  // A new window size keeps the box on the same part of the photo.
  const QRectF inPhoto = cropToImagePx(*screen->crop(), *screen->canvasSize(), QSizeF(800, 600));
  navigator_->resize(kLandscapeSize);
  QCoreApplication::processEvents();
  const QRectF after = cropToImagePx(*screen->crop(), *screen->canvasSize(), QSizeF(800, 600));
  EXPECT_NEAR(after.left(), inPhoto.left(), 1e-6);
  EXPECT_NEAR(after.width(), inPhoto.width(), 1e-6);
}

TEST_F(PhotoCropTest, TurningSwapsThePhotosSidesAndResetsTheBox) {
  GridCropScreen* screen = open(pngOf(filled(800, 600)));
  screen->_moveCrop(-100, -100);
  QAbstractButton* left = button(screen, "rotateLeft");
  QAbstractButton* right = button(screen, "rotateRight");
  QAbstractButton* scan = button(screen, "scanGrid");
  EXPECT_EQ(left->toolTip(), "Rotate left");
  EXPECT_EQ(right->toolTip(), "Rotate right");
  EXPECT_EQ(scan->text(), "Scan the grid");
  // While it turns, the controls are off and nothing else can start. (The
  // turn may finish before the click returns, so this is looked at when the
  // screen says it is busy.)
  int busyUpdates = 0;
  const QMetaObject::Connection watch = QObject::connect(screen, &GridCropScreen::changed, screen, [&] {
    if (!screen->busy()) return;
    ++busyUpdates;
    EXPECT_FALSE(left->isEnabled());
    EXPECT_FALSE(right->isEnabled());
    EXPECT_FALSE(scan->isEnabled());
    screen->_rotate(false);
    screen->_scan();
  });
  QTest::mouseClick(left, Qt::LeftButton);
  ASSERT_TRUE(waitIdle(screen));
  QObject::disconnect(watch);
  EXPECT_GE(busyUpdates, 1);
  EXPECT_EQ(screen->image().size(), QSize(600, 800));
  EXPECT_TRUE(near(*screen->crop(), defaultCrop(*screen->canvasSize(), QSizeF(600, 800))));
  EXPECT_TRUE(left->isEnabled());
  EXPECT_TRUE(scan->isEnabled());
  EXPECT_EQ(navigator_->currentPage(), screen);
}

TEST_F(PhotoCropTest, PhotosThatCannotBeOpenedOrAreTooLarge) {
  GridCropScreen* broken = open(QByteArray("not a picture at all"));
  EXPECT_EQ(broken->error(), "could_not_open");
  broken->_rotate(true);
  broken->_scan();
  EXPECT_FALSE(broken->busy());
  EXPECT_FALSE(button(broken, "scanGrid")->isEnabled());
  EXPECT_EQ(navigator_->currentPage(), broken);

  // A header that states more pixels than the bound is refused before any
  // pixel is decoded.
  GridCropScreen* huge = open(QByteArray("P6\n9000 9000\n255\n") + QByteArray(16, '\0'));
  EXPECT_EQ(huge->error(), "too_large");
  EXPECT_TRUE(huge->image().isNull());
  // So are more bytes than any photo needs, unread.
  GridCropScreen* heavy = open(QByteArray(GridCropScreen::kMaxImageFileBytes + 1, '\0'));
  EXPECT_EQ(heavy->error(), "too_large");
}

TEST_F(PhotoCropTest, AnUnreadGridOpensAnEmptyEditorAfterTheSnackBar) {
  // A photo so small that the framed square is under 27 pixels a side.
  GridCropScreen* screen = open(pngOf(filled(30, 30)));
  ASSERT_TRUE(button(screen, "scanGrid")->isEnabled()) << screen->crop().has_value() << screen->busy();
  QTest::mouseClick(button(screen, "scanGrid"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return editorOnTop() != nullptr; }, 10000));
  EditableGridScreen* editor = editorOnTop();
  EXPECT_EQ(snackMessage(), kUnread);
  EXPECT_EQ(editor->clues(), std::vector<int>(81, 0));
  EXPECT_EQ(editor->title(), "Check the Grid");
  EXPECT_EQ(navigator_->depth(), 2);  // the editor took the crop screen's place
}

TEST_F(PhotoCropTest, TheBusyStateEndsWhenTheEditorCannotOpen) {
  // Outside a navigator the scan cannot give way to the editor: the page
  // stays usable.
  auto screen = std::make_unique<GridCropScreen>(pngOf(filled(30, 30)));
  screen->resize(kPortraitSize);
  screen->show();
  ASSERT_TRUE(QTest::qWaitFor([&screen] { return !screen->image().isNull(); }, 10000));
  QCoreApplication::processEvents();
  bool wasBusy = false;
  const QMetaObject::Connection watch =
      QObject::connect(screen.get(), &GridCropScreen::changed, [&] { wasBusy = wasBusy || screen->busy(); });
  screen->_scan();
  ASSERT_TRUE(waitIdle(screen.get()));
  QObject::disconnect(watch);
  EXPECT_TRUE(wasBusy);
  EXPECT_TRUE(button(screen.get(), "scanGrid")->isEnabled());
  EXPECT_TRUE(button(screen.get(), "rotateLeft")->isEnabled());
}

// A picker that hands out one prepared path.
class FakePhotoPicker : public FileSelectionService {
 public:
  explicit FakePhotoPicker(QString path) : path_(std::move(path)) {}
  std::optional<QString> pickFile(QWidget*, const QString&, const QString&) override { return path_; }

 private:
  QString path_;
};

TEST_F(PhotoCropTest, APrintedGridIsPickedTurnedFramedAndReadIntoTheEditor) {
  ASSERT_TRUE(QFontDatabase::families().contains("Liberation Sans")) << "install fonts-liberation2";
  const std::vector<int> clues = toVector(kSquarePuzzle);
  // The upright photo: the grid off-centre on grey paper. The file holds it
  // turned a quarter to the left, as a phone held sideways takes it.
  const QRect gridInPhoto(120, 300, 600, 600);
  QImage upright = filled(800, 1100, QColor(226, 222, 212));
  {
    QPainter p(&upright);
    p.drawImage(gridInPhoto.topLeft(), printedGrid(clues, gridInPhoto.width(), "Liberation Sans"));
  }
  const QString path = folder_.path() + "/photo.png";
  ASSERT_TRUE(rotateImage90(upright, true).save(path));
  std::unique_ptr<FileSelectionService> previousPicker =
      std::exchange(PlatformServices::instance().fileSelection, std::make_unique<FakePhotoPicker>(path));

  // Picked on the import screen with "From image".
  openNavigator();
  ImportScreen* import = routes_->openImport();
  ASSERT_NE(import, nullptr);
  QTest::mouseClick(button(import, "fromImage"), Qt::LeftButton);
  PlatformServices::instance().fileSelection = std::move(previousPicker);
  ASSERT_EQ(navigator_->depth(), 3);
  auto* screen = qobject_cast<GridCropScreen*>(navigator_->currentPage());
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([screen] { return !screen->image().isNull(); }, 10000));
  EXPECT_EQ(screen->image().size(), QSize(1100, 800));
  QCoreApplication::processEvents();
  saveScreenPng(navigator_->grab().toImage(), "photo_crop_sideways_portrait");

  QTest::mouseClick(button(screen, "rotateRight"), Qt::LeftButton);
  ASSERT_TRUE(waitIdle(screen));
  ASSERT_EQ(screen->image().size(), QSize(800, 1100));

  // Frame the grid with a little paper around it: move the box, then drag
  // its handle.
  const QSizeF canvas = *screen->canvasSize();
  const double s = containScale(canvas, QSizeF(800, 1100));
  const QRectF d = displayedImageRect(canvas, QSizeF(800, 1100));
  const QRectF framed = QRectF(gridInPhoto).adjusted(-12, -12, 12, 12);
  const QRectF target(d.left() + framed.left() * s, d.top() + framed.top() * s, framed.width() * s, framed.width() * s);
  dragCanvas(screen, screen->crop()->center(), target.topLeft() - screen->crop()->topLeft());
  const double grow = target.width() - screen->crop()->width();
  dragCanvas(screen, screen->crop()->bottomRight(), QPointF(grow, grow));
  const QRectF cut = cropToImagePx(*screen->crop(), canvas, QSizeF(800, 1100));
  EXPECT_NEAR(cut.left(), framed.left(), 3);
  EXPECT_NEAR(cut.width(), framed.width(), 4);
  saveScreenPng(navigator_->grab().toImage(), "photo_crop_framed_portrait");

  QTest::mouseClick(button(screen, "scanGrid"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return editorOnTop() != nullptr; }, 20000));
  EditableGridScreen* editor = editorOnTop();
  EXPECT_EQ(editor->clues(), clues);
  EXPECT_EQ(editor->title(), "Check the Grid");
  EXPECT_EQ(editor->adjType(), SudokuAdjType::normal);
  EXPECT_NE(snackMessage(), kUnread);
  EXPECT_EQ(navigator_->depth(), 3);  // the editor took the crop screen's place over the import screen
}

}  // namespace
