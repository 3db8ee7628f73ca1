/*
 * Lets the user frame a sudoku grid inside a photo and reads the framed part as digits. The
 * constructor sends the photo bytes to a background decode; its result, back on the main thread,
 * sets image_ or error_ and places a default square box once the canvas size is known. The canvas
 * reports its size and its drags to _setCanvasSize, _moveCrop and _resizeCrop, which keep the box
 * square and inside the displayed photo. Rotating and scanning run on the pool while busy_ blocks
 * further actions. A scan maps the box to image pixels, copies them as RGBA, runs the recogniser
 * and emits gridRead. Every change of state ends in rebuild(), which sets the buttons, the spinner
 * timer and the canvas repaint and then emits changed().
 */
#include "app/screens/grid_crop_screen.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "app/background_pool.h"
#include "app/puzzle/puzzle_ffi.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

namespace {

// The error codes kept in error_; the canvas compares against kTooLarge to choose its message.
const char* const kCouldNotOpen = "could_not_open";
const char* const kTooLarge = "too_large";
const QString kUnreadMessage = QString::fromUtf8("Couldn't read the digits \u2014 enter or fix them by hand.");

// The darkening alpha is 255 * 0.55 = 140.25, truncated to 140.
constexpr double kMaskOpacity = 0.55;
// The handle is grabbed anywhere in a 28-px square around the box corner, wider than the 18-px
// circle drawn there.
constexpr double kHandleArea = 28;
constexpr double kHandleDiameter = 18;
constexpr QRgb kHandleOrange = AppTheme::kSolvedBadge;
// The spinner advances 30 degrees per 60-ms tick, so it makes a full turn in 12 ticks (720 ms).
constexpr int kSpinnerTickMs = 60;

QColor _dimWhite() { return QColor(255, 255, 255, 179); }  // white at 70 %

// An arc of three quarters turning with `step`, the busy sign.
void _drawSpinner(QPainter& p, const QRectF& box, int step, double strokeWidth) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, strokeWidth, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const double inset = strokeWidth / 2;
  // Each step moves the start angle 30 degrees clockwise. The half-stroke inset keeps the stroke
  // inside the box.
  p.drawArc(box.adjusted(inset, inset, -inset, -inset), -step * 30 * 16, 270 * 16);
  p.restore();
}

// The controls' icons, 24 points, white (dimmed while disabled): a turn to
// the left or right, and a document scanner.
QIcon _controlIcon(LineIcon kind) {
  QIcon icon(makeLineIconPixmap(kind, Qt::white));
  // The disabled variant is the same shape in white at alpha 90.
  icon.addPixmap(makeLineIconPixmap(kind, QColor(255, 255, 255, 90)), QIcon::Disabled);
  return icon;
}

// The busy spinner in place of the scanner: shown at 18 points, stroke 2.
QIcon _spinnerIcon(int spinnerStep) {
  // 48 device pixels at ratio 2 make a 24-point pixmap. The stroke of 2 * 24 / 18 (about 2.67) is
  // drawn over the full 24 points, so it looks 2 points wide when the icon is shown at 18.
  QPixmap pixmap(48, 48);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  _drawSpinner(p, QRectF(0, 0, 24, 24), spinnerStep, 2 * 24.0 / 18);
  p.end();
  return QIcon(pixmap);
}

// What the decode task hands back: a picture, or an empty image and one of the error codes.
struct _Decoded {
  QImage image;
  std::optional<QString> error;
};

// Decodes the first frame, refusing files and pictures beyond the bounds
// before any pixel is decoded.
_Decoded _decodeBytes(QByteArray bytes) {
  try {
    // The file size is checked before a reader is even built.
    if (bytes.size() > GridCropScreen::kMaxImageFileBytes) return {QImage(), QString(kTooLarge)};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Bounds any picture whose header states no size as well.
    reader.setAllocationLimit(static_cast<int>(GridCropScreen::kMaxImagePixels * 4 / (1024 * 1024)) + 1);
    // size() reads only the header; an invalid size passes this test and is left to the allocation
    // limit.
    const QSize size = reader.size();
    // The product is taken in 64 bits so large dimensions cannot overflow it.
    if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > GridCropScreen::kMaxImagePixels)
      return {QImage(), QString(kTooLarge)};
    QImage image = reader.read();
    if (image.isNull()) return {QImage(), QString(kCouldNotOpen)};
    return {image, std::nullopt};
  } catch (const std::exception&) {
    return {QImage(), QString(kCouldNotOpen)};
  }
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------

double containScale(const QSizeF& canvas, const QSizeF& image) {
  // The smaller ratio fits the whole photo: a 400 x 600 canvas and a 4000 x 3000 photo give
  // min(0.1, 0.2) = 0.1.
  return std::min(canvas.width() / image.width(), canvas.height() / image.height());
}

QRectF displayedImageRect(const QSizeF& canvas, const QSizeF& image) {
  const double s = containScale(canvas, image);
  const double width = image.width() * s;
  const double height = image.height() * s;
  // Centred in the canvas: that example shows at 400 x 300, placed at (0, 150).
  return QRectF((canvas.width() - width) / 2, (canvas.height() - height) / 2, width, height);
}

QRectF defaultCrop(const QSizeF& canvas, const QSizeF& image) {
  const QRectF d = displayedImageRect(canvas, image);
  // The side is 82 % of the shorter displayed side: 0.82 * 300 = 246, centred at (200, 300), so
  // the box starts at (77, 177).
  const double side = 0.82 * std::min(d.width(), d.height());
  return QRectF(d.center().x() - side / 2, d.center().y() - side / 2, side, side);
}

QRectF cropToImagePx(const QRectF& crop, const QSizeF& canvas, const QSizeF& image) {
  const double s = containScale(canvas, image);
  const QRectF d = displayedImageRect(canvas, image);
  // Canvas points become image pixels by subtracting the displayed origin and dividing by the
  // scale, each clamped to the photo, so a box partly off the photo is trimmed. The example box
  // maps to left 770, top 270, right 3230 and bottom 2730.
  const double left = std::clamp((crop.left() - d.left()) / s, 0.0, image.width());
  const double top = std::clamp((crop.top() - d.top()) / s, 0.0, image.height());
  const double right = std::clamp((crop.right() - d.left()) / s, 0.0, image.width());
  const double bottom = std::clamp((crop.bottom() - d.top()) / s, 0.0, image.height());
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QImage rotateImage90(const QImage& image, bool left) {
  // Width and height swap; the transparent fill covers any pixel the draw leaves untouched.
  QImage turned(image.height(), image.width(), QImage::Format_ARGB32_Premultiplied);
  if (turned.isNull()) return turned;
  turned.fill(Qt::transparent);
  QPainter p(&turned);
  if (left) {
    // Rotating by -90 and then moving down by the old width sends a point (x, y) to (y, w - x),
    // which turns the photo counter-clockwise. In the other branch a point goes to (h - y, x), a
    // clockwise turn.
    p.translate(0, image.width());
    p.rotate(-90);
  } else {
    p.translate(image.height(), 0);
    p.rotate(90);
  }
  p.drawImage(0, 0, image);
  return turned;
}

std::optional<RgbaPixels> cropToRgba(const QImage& image, const QRectF& source) {
  // The source size is rounded to whole pixels; the example crop becomes 2460 x 2460.
  const int w = static_cast<int>(std::round(source.width()));
  const int h = static_cast<int>(std::round(source.height()));
  // An empty or degenerate box yields no pixels.
  if (w <= 0 || h <= 0) return std::nullopt;
  QImage picture(w, h, QImage::Format_RGBA8888);
  if (picture.isNull()) return std::nullopt;
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    // The source rectangle is scaled into the w x h target; parts outside the photo stay
    // transparent.
    p.drawImage(QRectF(0, 0, w, h), image, source);
  }
  RgbaPixels pixels{QByteArray(static_cast<qsizetype>(w) * h * 4, Qt::Uninitialized), w, h};
  // Each scanline's w * 4 bytes are copied into one tightly packed buffer, in the R, G, B, A byte
  // order that Format_RGBA8888 stores.
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.bytes.data() + static_cast<qsizetype>(y) * w * 4, picture.constScanLine(y), static_cast<size_t>(w) * 4);
  return pixels;
}

// ---- The canvas -------------------------------------------------------------

// The photo fitted into the area, the area outside the box darkened, the
// box's white border and its orange resize handle at the bottom-right
// corner; a drag on the handle resizes the box, a drag inside it moves it.
// While the photo is decoding it shows a spinner, after a failure the reason.
class _CropCanvas : public QWidget {
 public:
  explicit _CropCanvas(GridCropScreen& screen) : QWidget(&screen), screen_(screen) {
    setObjectName("cropCanvas");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

  // Set by the screen's spinner timer and read when the busy arc is drawn.
  int spinnerStep = 0;

 protected:
  // Each resize is reported so the screen can place the box again for the new size.
  void resizeEvent(QResizeEvent*) override { screen_._setCanvasSize(QSizeF(size())); }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An error takes precedence over both the spinner and the photo.
    if (const std::optional<QString>& error = screen_.error()) {
      QFont font = p.font();
      font.setPixelSize(15);
      p.setFont(font);
      p.setPen(_dimWhite());
      const QString text = *error == kTooLarge
                               ? QString("That image is too large to open (more than %1 megapixels).")
                                     .arg(GridCropScreen::kMaxImagePixels / 1'000'000)
                               : QString("Could not open that image.");
      p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, text);
      return;
    }
    const QImage& image = screen_.image();
    // A null image with no error means the decode is still running.
    if (image.isNull()) {
      const QPointF c = QRectF(rect()).center();
      _drawSpinner(p, QRectF(c.x() - 18, c.y() - 18, 36, 36), spinnerStep, 4);
      return;
    }
    const QRectF d = displayedImageRect(QSizeF(size()), screen_._imgSize());
    // The scaled pixmap is rebuilt only when the displayed rectangle or the image's cacheKey
    // changes, so drags do not rescale the photo on every frame.
    if (scaled_.isNull() || scaledFor_ != d || scaledFrom_ != image.cacheKey()) {
      scaled_ = QPixmap::fromImage(image.scaled(d.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      scaledFor_ = d;
      scaledFrom_ = image.cacheKey();
    }
    p.drawPixmap(d, scaled_, QRectF(scaled_.rect()));
    const std::optional<QRectF>& crop = screen_.crop();
    if (!crop) return;
    QPainterPath mask;
    mask.addRect(QRectF(rect()));
    QPainterPath box;
    box.addRect(*crop);
    // The darkened region is the whole canvas minus the box.
    p.fillPath(mask.subtracted(box), QColor(0, 0, 0, static_cast<int>(255 * kMaskOpacity)));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(*crop);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor::fromRgba(kHandleOrange));
    p.drawEllipse(crop->bottomRight(), kHandleDiameter / 2, kHandleDiameter / 2);
  }

  void mousePressEvent(QMouseEvent* event) override {
    // Reset on every press, so a press outside the box or with another button starts no drag.
    drag_ = Drag::none;
    const std::optional<QRectF>& crop = screen_.crop();
    if (event->button() != Qt::LeftButton || !crop) return;
    const QPointF at = event->position();
    const QRectF handle(crop->right() - kHandleArea / 2, crop->bottom() - kHandleArea / 2, kHandleArea, kHandleArea);
    // The handle is tested first: its area overlaps the box's corner and also reaches 14 px
    // outside the box.
    if (handle.contains(at)) drag_ = Drag::resize;
    else if (crop->contains(at)) drag_ = Drag::move;
    last_ = at;
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (drag_ == Drag::none) return;
    // Each move passes only the step since the last event; the screen clamps the result.
    const QPointF delta = event->position() - last_;
    last_ = event->position();
    if (drag_ == Drag::move) screen_._moveCrop(delta.x(), delta.y());
    else screen_._resizeCrop(delta.x(), delta.y());
  }

  void mouseReleaseEvent(QMouseEvent*) override { drag_ = Drag::none; }

 private:
  enum class Drag { none, move, resize };

  GridCropScreen& screen_;
  Drag drag_ = Drag::none;
  QPointF last_;
  QPixmap scaled_;
  QRectF scaledFor_;
  qint64 scaledFrom_ = 0;
};

// ---- The screen -------------------------------------------------------------

GridCropScreen::GridCropScreen(QByteArray imageBytes, QWidget* parent)
    : QWidget(parent), spinner_(new QTimer(this)) {
  setObjectName("gridCropScreen");
  // The black window colour, filled automatically, makes the whole page black.
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);

  auto* bar = new QWidget(this);
  bar->setObjectName("cropAppBar");
  AppTheme::setAppBar(bar);
  bar->setStyleSheet("#cropAppBar { background: black; }");
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 0, 8, 0);
  QToolButton* back = makeAppBarButton(LineIcon::back, "Back", bar);
  back->setObjectName("cropBack");
  connect(back, &QToolButton::clicked, this, [this] {
    // Back closes the page with no grid read.
    if (Navigator* navigator = Navigator::of(this)) navigator->close(this);
  });
  barRow->addWidget(back);
  barRow->addSpacing(12);
  barRow->addWidget(new QLabel("Frame the Grid", bar), 1);

  QLabel* instruction = AppTheme::makeLabel(
      QString::fromUtf8("Drag the box over just the puzzle grid \u2014 rotate it upright first if needed. "
                        "Tighter is better."),
      13, _dimWhite().rgba(), this);
  instruction->setObjectName("cropInstruction");
  instruction->setContentsMargins(16, 10, 16, 10);

  canvas_ = new _CropCanvas(*this);

  auto makeRotate = [this](LineIcon icon, const QString& tooltip, const QString& name) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setIcon(_controlIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        "QToolButton { background: transparent; border: none; padding: 8px; border-radius: 20px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 30); }");
    return button;
  };
  rotateLeft_ = makeRotate(LineIcon::rotateLeft, "Rotate left", "rotateLeft");
  connect(rotateLeft_, &QToolButton::clicked, this, [this] { _rotate(true); });
  rotateRight_ = makeRotate(LineIcon::rotateRight, "Rotate right", "rotateRight");
  connect(rotateRight_, &QToolButton::clicked, this, [this] { _rotate(false); });
  scan_ = AppTheme::makeButton("Scan the grid", ButtonKind::filled, this);
  scan_->setObjectName("scanGrid");
  scan_->setIcon(_controlIcon(LineIcon::scanner));
  scan_->setIconSize(QSize(18, 18));
  // The theme's disabled look is dark on dark; on the black page it is light.
  scan_->setStyleSheet("QPushButton:disabled { background: rgba(255, 255, 255, 36); color: rgba(255, 255, 255, 128); }");
  connect(scan_, &QPushButton::clicked, this, [this] { _scan(); });
  auto* controls = new QHBoxLayout();
  controls->setContentsMargins(12, 10, 16, 20);
  controls->setSpacing(4);
  controls->addWidget(rotateLeft_);
  controls->addWidget(rotateRight_);
  controls->addStretch(1);
  controls->addWidget(scan_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(instruction);
  column->addWidget(canvas_, 1);
  column->addLayout(controls);

  // Each tick advances the step; the canvas repaints only while the decode is pending, and the
  // scan icon is redrawn only while busy.
  connect(spinner_, &QTimer::timeout, this, [this] {
    ++spinnerStep_;
    canvas_->spinnerStep = spinnerStep_;
    if (image_.isNull() && !error_) canvas_->update();
    if (busy_) scan_->setIcon(_spinnerIcon(spinnerStep_));
  });
  spinner_->setInterval(kSpinnerTickMs);

  // While the decode runs, rebuild() starts the spinner, since there is no image and no error yet.
  _decode(imageBytes);
  rebuild();
}

GridCropScreen::~GridCropScreen() = default;

QWidget* GridCropScreen::canvasWidget() const { return canvas_; }

void GridCropScreen::_decode(const QByteArray& bytes) {
  // The QPointer lets the continuation see whether the screen was destroyed while the task ran.
  QPointer<GridCropScreen> self(this);
  runInBackground([bytes] { return _decodeBytes(bytes); }).then(qApp, [self](const _Decoded& decoded) {
    if (!self) return;  // the photo goes with the finished task
    if (decoded.error) {
      self->error_ = decoded.error;
    } else {
      self->image_ = decoded.image;
      self->crop_.reset();
      // When the canvas size is not known yet, _setCanvasSize places the first box later.
      if (self->canvasSize_) self->crop_ = defaultCrop(*self->canvasSize_, self->_imgSize());
    }
    self->rebuild();
  });
}

// A new size keeps the box on the same part of the photo.
void GridCropScreen::_setCanvasSize(const QSizeF& size) {
  // An unchanged size is ignored, which also stops repeated rebuilds.
  if (canvasSize_ == size) return;
  const std::optional<QSizeF> old = canvasSize_;
  canvasSize_ = size;
  if (!image_.isNull() && size.width() > 0 && size.height() > 0) {
    if (crop_ && old && old->width() > 0 && old->height() > 0) {
      const QRectF inImage = cropToImagePx(*crop_, *old, _imgSize());
      const double s = containScale(size, _imgSize());
      const QRectF d = displayedImageRect(size, _imgSize());
      // The box is mapped to image pixels under the old size and back under the new scale, and the
      // side is the smaller of the two so the box stays square. A 246-point box at scale 0.1
      // covers 2460 pixels, which becomes 492 points at scale 0.2.
      const double side = std::min(inImage.width(), inImage.height()) * s;
      crop_ = QRectF(d.left() + inImage.left() * s, d.top() + inImage.top() * s, side, side);
    } else {
      // With no earlier box, or an earlier zero size, the default box is placed.
      crop_ = defaultCrop(size, _imgSize());
    }
  }
  // The first box may have just been placed, which enables scanning.
  rebuild();
}

void GridCropScreen::_moveCrop(double dx, double dy) {
  if (!canvasSize_ || !crop_ || image_.isNull()) return;
  const QRectF d = displayedImageRect(*canvasSize_, _imgSize());
  const QRectF box = *crop_;
  // The top-left is clamped so the whole box stays on the displayed photo; the std::max pins it to
  // the left or top edge when the box is larger than the photo. With the photo at 0..400 and a
  // 246-wide box, left stays in 0..154.
  const double left = std::clamp(box.left() + dx, d.left(), std::max(d.left(), d.right() - box.width()));
  const double top = std::clamp(box.top() + dy, d.top(), std::max(d.top(), d.bottom() - box.height()));
  crop_ = QRectF(left, top, box.width(), box.height());
  rebuild();
}

// The side never passes the displayed photo's right or bottom edge, and
// never drops below 48 points unless the room to those edges is smaller.
void GridCropScreen::_resizeCrop(double dx, double dy) {
  if (!canvasSize_ || !crop_ || image_.isNull()) return;
  const QRectF d = displayedImageRect(*canvasSize_, _imgSize());
  const QRectF box = *crop_;
  const double room = std::min(d.right() - box.left(), d.bottom() - box.top());
  // The side grows by the average of both deltas: a drag of (+20, +10) adds 15. The top-left
  // corner stays fixed.
  const double side = std::clamp(box.width() + (dx + dy) / 2, std::min(kMinCropSide, room), room);
  crop_ = QRectF(box.left(), box.top(), side, side);
  rebuild();
}

void GridCropScreen::_rotate(bool left) {
  // Ignored while there is no photo or another task is running.
  if (image_.isNull() || busy_) return;
  busy_ = true;
  rebuild();
  QPointer<GridCropScreen> self(this);
  // The task works on its own captured image_ value, not on the screen.
  runInBackground([image = image_, left]() -> QImage {
    try {
      return rotateImage90(image, left);
    } catch (const std::exception&) {
      return QImage();
    }
  }).then(qApp, [self](const QImage& turned) {
    if (!self) return;
    // A turn that failed keeps the photo as it was.
    if (!turned.isNull()) {
      self->image_ = turned;
      // After a turn the old box no longer fits, so the default one is placed.
      self->crop_.reset();
      if (self->canvasSize_) self->crop_ = defaultCrop(*self->canvasSize_, self->_imgSize());
    }
    self->busy_ = false;
    self->rebuild();
  });
}

void GridCropScreen::_scan() {
  // A scan needs a photo, a known canvas, a box, and no other task running.
  if (image_.isNull() || !canvasSize_ || !crop_ || busy_) return;
  busy_ = true;
  rebuild();
  // The source rectangle is computed on this thread from the box as it stands when the scan
  // starts.
  const QRectF source = cropToImagePx(*crop_, *canvasSize_, _imgSize());
  QPointer<GridCropScreen> self(this);
  runInBackground([image = image_, source]() -> std::optional<RgbaPixels> {
    try {
      return cropToRgba(image, source);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }).then(qApp, [self](const std::optional<RgbaPixels>& pixels) {
    if (self) self->_finishScan(pixels);
  });
}

// The busy state ends on every path: after the editor has replaced the
// page, and when anything on the way fails (the page then stays usable).
void GridCropScreen::_finishScan(const std::optional<RgbaPixels>& pixels) {
  std::optional<std::vector<int>> digits;
  try {
    // The recogniser runs on this thread; when it returns no digits, the message asks the user to
    // enter them by hand.
    if (pixels) digits = recognizeSudokuGridPixels(pixels->bytes, pixels->width, pixels->height);
    // Digits read need no word: the desktop has neither a haptic tap nor a
    // system click sound to give, and the editor shows them at once.
    if (!digits)
      if (SnackBar* snackBar = SnackBar::of(this)) snackBar->showMessage(kUnreadMessage);
    // busy_ is cleared before the editor opens.
    busy_ = false;
    _openEditor(digits);
  } catch (const std::exception& failure) {
    qDebug().noquote() << "Scanning the grid failed:" << failure.what();
    if (SnackBar* snackBar = SnackBar::of(this)) snackBar->showMessage(kUnreadMessage);
    busy_ = false;
  }
  rebuild();
}

void GridCropScreen::_openEditor(const std::optional<std::vector<int>>& digits) {
  const Navigator* navigator = Navigator::of(this);
  // The signal is emitted only while the navigator still reports holding this page.
  if (!navigator || !navigator->holds(this)) return;
  // Unread digits become 81 zeros, a blank 9 x 9 grid for the editor to fill.
  Q_EMIT gridRead(digits.value_or(std::vector<int>(81, 0)));
}

void GridCropScreen::rebuild() {
  // Rotating needs a photo and no running task; scanning needs a box as well.
  const bool ready = !image_.isNull() && !busy_;
  rotateLeft_->setEnabled(ready);
  rotateRight_->setEnabled(ready);
  scan_->setEnabled(ready && crop_.has_value());
  if (busy_) {
    scan_->setIcon(_spinnerIcon(spinnerStep_));
  } else {
    scan_->setIcon(_controlIcon(LineIcon::scanner));
  }
  // The spinner runs while a task is busy or while the decode is pending; after an error it stops.
  const bool spinning = busy_ || (image_.isNull() && !error_);
  if (spinning && !spinner_->isActive()) spinner_->start();
  if (!spinning) spinner_->stop();
  canvas_->update();
  Q_EMIT changed();
}
