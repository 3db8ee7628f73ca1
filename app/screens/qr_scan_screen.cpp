/*
 * Shows the camera picture and makes the first nonempty QR text decoded from it the page's result.
 * The camera opens once the camera service is ready, and it starts only after the page has also
 * been shown. Each frame is drawn and, when no decode is running, decoded on the background pool;
 * the watcher brings the codes back to _onDetect on the UI thread. A missing camera or a start
 * error switches the stacked layout to _ScanUnavailable.
 */
#include "app/screens/qr_scan_screen.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/background_pool.h"
#include "app/import/coaching_site.h"
#include "app/screens/entry_page.h"
#include "app/theme/app_theme.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/navigator.h"

namespace {

// These are the aim frame's pen width and corner radius, the hint's side inset, and its gap above
// the page bottom, in pixels.
constexpr int kAimBorder = 2;
constexpr int kAimRadius = 12;
constexpr int kHintSide = 24;
constexpr int kHintBottom = 40;

}  // namespace

namespace detail {

// The camera picture filling the page (scaled to cover it, the overflow cut
// off), the aiming frame over its middle and the hint near the bottom. The
// frame is only a guide: codes are read anywhere in the picture.
class CameraPicture : public QWidget {
 public:
  explicit CameraPicture(QWidget* parent) : QWidget(parent) {
    setObjectName("cameraPicture");
    hint_ = AppTheme::makeLabel(QrScanScreen::hintText(), 13, 0xFFFFFFFF, this);
    hint_->setObjectName("scanHint");
    hint_->setAlignment(Qt::AlignHCenter);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  void showFrame(const QImage& frame) {
    frame_ = frame;
    update();
  }

 protected:
  // The hint spans the width minus both insets, and its bottom sits kHintBottom above the page's
  // bottom: on a page 400 px wide, the hint is 352 wide at x 24.
  void resizeEvent(QResizeEvent*) override {
    const int width = qMax(0, this->width() - 2 * kHintSide);
    const int height = hint_->heightForWidth(width);
    hint_->setGeometry(kHintSide, this->height() - kHintBottom - height, width, height);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!frame_.isNull()) {
      // Scaling by expanding covers the whole page: a 640×480 frame on a 360×640 page becomes
      // 853×640, placed at x −246, so both sides are cut.
      const QSize covered = frame_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(QRect(QPoint((width() - covered.width()) / 2, (height() - covered.height()) / 2), covered), frame_);
    }
    p.setRenderHint(QPainter::Antialiasing);
    QColor border(Qt::white);
    border.setAlphaF(0.7f);
    p.setPen(QPen(border, kAimBorder));
    p.setBrush(Qt::NoBrush);
    const QRectF aim(QPointF((width() - QrScanScreen::kAimSize) / 2.0, (height() - QrScanScreen::kAimSize) / 2.0),
                     QSizeF(QrScanScreen::kAimSize, QrScanScreen::kAimSize));
    // The pen straddles the path, so insetting by half its width keeps the whole stroke inside the
    // kAimSize square.
    p.drawRoundedRect(aim.adjusted(kAimBorder / 2.0, kAimBorder / 2.0, -kAimBorder / 2.0, -kAimBorder / 2.0),
                      kAimRadius, kAimRadius);
  }

 private:
  QImage frame_;
  QLabel* hint_;
};

}  // namespace detail

// In place of the picture when the camera cannot start: the reason and the
// way back to the import screen.
class _ScanUnavailable : public QWidget {
 public:
  _ScanUnavailable(const CameraScanError& error, QWidget* parent) : QWidget(parent), error_(error) {
    setObjectName("scanUnavailable");
    setPageColour(this, AppTheme::kPageBackground);

    auto* icon = new QLabel(this);
    icon->setPixmap(makeLineIcon(LineIcon::noCamera, QColor::fromRgba(AppTheme::kMutedText), 56).pixmap(56, 56));
    icon->setAlignment(Qt::AlignHCenter);
    QLabel* message =
        AppTheme::makeLabel(error.code == CameraScanError::Code::permissionDenied ? QrScanScreen::kPermissionMessage
                                                                                  : QrScanScreen::kUnavailableMessage,
                            15, AppTheme::kBrown, this);
    message->setObjectName("unavailableMessage");
    message->setAlignment(Qt::AlignHCenter);
    QPushButton* back = AppTheme::makeButton("Back to Import", ButtonKind::filled, this);
    back->setObjectName("backToImport");
    connect(back, &QPushButton::clicked, this, [this] {
      if (Navigator* navigator = Navigator::of(this)) navigator->close(this);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(icon);
    column->addSpacing(16);
    column->addWidget(message);
    column->addSpacing(20);
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }

  const CameraScanError& error() const { return error_; }

 private:
  CameraScanError error_;
};

QrScanScreen::QrScanScreen(QWidget* parent) : QWidget(parent) {
  setObjectName("qrScanScreen");
  setPageColour(this, 0xFF000000);
  QWidget* bar = makeBackBar(this, "Scan QR Code", "scanBack");
  bar->setStyleSheet("background: black;");

  auto* body = new QWidget(this);
  views_ = new QStackedLayout(body);
  picture_ = new detail::CameraPicture(body);
  views_->addWidget(picture_);

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(bar);
  page->addWidget(body, 1);

  connect(&decoding_, &QFutureWatcher<QStringList>::finished, this, [this] {
    decodeBusy_ = false;
    // The busy flag drops before the codes are looked at, so a frame arriving after an empty
    // result starts the next decode.
    _onDetect(decoding_.result());
  });

  CameraScanService* service = PlatformServices::instance().cameraScan.get();
  // Without a service, the future is already finished, so _openCamera runs at once and shows the
  // unavailable view.
  const QFuture<void> ready = service ? service->prepare() : QtFuture::makeReadyFuture();
  if (ready.isFinished()) {
    _openCamera();
  } else {
    // A page that has closed meanwhile (its deletion still to come) opens
    // no camera.
    connect(&preparing_, &QFutureWatcher<void>::finished, this, [this] {
      if (_isOpen()) _openCamera();
    });
    preparing_.setFuture(ready);
  }
}

QrScanScreen::~QrScanScreen() {
  // The decoder reads the camera service; let it finish before the page,
  // and with it the camera, goes. Its result goes with the watcher.
  decoding_.waitForFinished();
}

QString QrScanScreen::hintText() {
  return QStringLiteral("Point the camera at a Kivara or ") + QString::fromUtf8(kCoachingSite.name) +
         QStringLiteral(" QR code.");
}

void QrScanScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  shown_ = true;
  _startCamera();
}

void QrScanScreen::_openCamera() {
  // This is set even when no camera opens, so _startCamera can still mark itself started and stop
  // retrying.
  opened_ = true;
  CameraScanService* service = PlatformServices::instance().cameraScan.get();
  if (service && service->isAvailable()) camera_ = service->openCamera();
  if (!camera_) _showUnavailable({CameraScanError::Code::genericError, "no camera"});
  _startCamera();
}

void QrScanScreen::_startCamera() {
  // This runs once, and only after the page was shown and the camera was opened or found missing,
  // whichever comes last.
  if (started_ || !shown_ || !opened_) return;
  started_ = true;
  if (!camera_ || unavailable_) return;
  // The frame source may call back after the page is deleted; the guard drops those calls.
  QPointer<QrScanScreen> self(this);
  camera_->start(
      [self](const QImage& frame) {
        if (self) self->handleFrame(frame);
      },
      [self](const CameraScanError& error) {
        if (self) self->_showUnavailable(error);
      });
}

void QrScanScreen::handleFrame(const QImage& frame) {
  // After a code is taken or the view has switched, frames are neither drawn nor decoded.
  if (unavailable_ || handled_) return;
  picture_->showFrame(frame);
  // Frames arriving during a decode are drawn but skipped, never queued.
  if (decodeBusy_) return;
  CameraScanService* service = PlatformServices::instance().cameraScan.get();
  if (!service) return;
  decodeBusy_ = true;
  // The frame is captured by value for the pool thread; the destructor waits for this run because
  // it uses the service.
  decoding_.setFuture(QtConcurrent::run(&backgroundPool(), [service, frame] { return service->decodeFrame(frame); }));
}

void QrScanScreen::_showUnavailable(CameraScanError error) {
  // The first reason wins, and none is shown once a code has been taken.
  if (handled_ || unavailable_) return;
  unavailable_ = error;
  unavailableView_ = new _ScanUnavailable(error, this);
  views_->addWidget(unavailableView_);
  views_->setCurrentWidget(unavailableView_);
}

bool QrScanScreen::_isOpen() const {
  const Navigator* navigator = Navigator::of(this);
  // Open means the navigator still holds the page; a closed page may live on until its deletion.
  return navigator && navigator->holds(this);
}

void QrScanScreen::_onDetect(const QStringList& codes) {
  // A result that arrives after the page closed belongs to no one.
  if (handled_ || unavailable_ || !_isOpen()) return;
  // The first nonempty text wins; an empty list leaves scanning running for the next frame.
  const auto code = std::find_if(codes.begin(), codes.end(), [](const QString& text) { return !text.isEmpty(); });
  if (code == codes.end()) return;
  // This is set before stopping, so frames and decode results that arrive during the stop are
  // ignored.
  handled_ = true;
  // The desktop has neither a haptic tap nor a system click sound to give here.
  const QString text = *code;
  QPointer<QrScanScreen> self(this);
  QPointer<Navigator> navigator = Navigator::of(this);
  camera_->stop([self, navigator, text] {
    // The page closes with the text only after the camera has stopped, and only if the page was
    // not closed meanwhile.
    if (self && navigator && navigator->holds(self)) navigator->close(self, text);
  });
}

void scanQrPuzzle(QWidget* context, std::function<void(std::optional<QString>)> onResult) {
  Navigator* navigator = Navigator::of(context);
  // Without a navigator, nothing is pushed and onResult is never called.
  if (!navigator) return;
  navigator->push(new QrScanScreen(), routeResult<QString>(std::move(onResult)));
}
