// The photo crop screen: a picked photo of a printed puzzle on a black
// page, where the user turns it upright and frames the grid with a square
// box. "Scan the grid" cuts the framed square out of the photo at the
// photo's own resolution, has the engine's digit recognition read it, and
// gives way to the grid editor holding the digits read (an empty grid when
// none were) for the user to check.
//
// Photos are bounded before they are decoded: a file of more than
// kMaxImageFileBytes is not read, and a picture of more than kMaxImagePixels
// (by the size its header states) is not decoded; both say so.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;
class QToolButton;
class QTimer;
class _CropCanvas;

// ---- Geometry of the framing box -------------------------------------------
// The canvas is the area the photo is shown in; the box lives in its
// coordinates, the cut in the photo's pixels.

// The scale that fits the image inside the canvas with its aspect kept.
double containScale(const QSizeF& canvas, const QSizeF& image);
// The image's rectangle in the canvas at that scale, centred.
QRectF displayedImageRect(const QSizeF& canvas, const QSizeF& image);
// The first box: a square of 82 % of the displayed image's shorter side,
// centred on it.
QRectF defaultCrop(const QSizeF& canvas, const QSizeF& image);
// The box in image pixels, clamped to the image.
QRectF cropToImagePx(const QRectF& crop, const QSizeF& canvas, const QSizeF& image);
// The image turned a quarter turn to the left (counter-clockwise) or right.
QImage rotateImage90(const QImage& image, bool left);

struct RgbaPixels {
  QByteArray bytes;  // R, G, B, A per pixel, rows top to bottom without gaps
  int width = 0;
  int height = 0;
};
// The part of the image in `source` (image pixels, sides rounded to whole
// pixels) as raw RGBA; none when a side comes to less than one pixel or the
// pixels cannot be made.
std::optional<RgbaPixels> cropToRgba(const QImage& image, const QRectF& source);

class GridCropScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxImageFileBytes = 64LL * 1024 * 1024;
  static constexpr qint64 kMaxImagePixels = 32'000'000;
  static constexpr double kMinCropSide = 48;

  explicit GridCropScreen(QByteArray imageBytes, QWidget* parent = nullptr);
  ~GridCropScreen() override;

  // The decoded photo (null while decoding or after a failure).
  const QImage& image() const { return image_; }
  QSizeF _imgSize() const { return QSizeF(image_.size()); }
  const std::optional<QSizeF>& canvasSize() const { return canvasSize_; }
  const std::optional<QRectF>& crop() const { return crop_; }
  bool busy() const { return busy_; }
  // Why the photo is not shown: "could_not_open" or "too_large".
  const std::optional<QString>& error() const { return error_; }
  QWidget* canvasWidget() const;

  // Drags of the box and of its resize handle, in canvas coordinates.
  void _moveCrop(double dx, double dy);
  void _resizeCrop(double dx, double dy);
  void _rotate(bool left);
  void _scan();

  // The canvas reports its size at every layout.
  void _setCanvasSize(const QSizeF& size);

 Q_SIGNALS:
  void changed();
  // A scan has ended while the page is open: the grid editor is to take
  // this page's place with `digits` (81, 0 for an empty cell; all 0 when
  // the grid could not be read).
  void gridRead(const std::vector<int>& digits);

 private:
  void _decode(const QByteArray& bytes);
  void _finishScan(const std::optional<RgbaPixels>& pixels);
  void _openEditor(const std::optional<std::vector<int>>& digits);
  void rebuild();

  QImage image_;
  std::optional<QSizeF> canvasSize_;
  std::optional<QRectF> crop_;
  bool busy_ = false;
  std::optional<QString> error_;

  _CropCanvas* canvas_;
  QToolButton* rotateLeft_;
  QToolButton* rotateRight_;
  QPushButton* scan_;
  QTimer* spinner_;  // turns the busy spinners
  int spinnerStep_ = 0;
};
