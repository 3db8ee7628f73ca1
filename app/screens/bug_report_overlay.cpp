#include "app/screens/bug_report_overlay.h"

#include <QApplication>
#include <QBuffer>
#include <QLineF>
#include <QTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/screens/bug_report_form.h"
#include "app/theme/app_theme.h"

namespace {

// Room around the circle for its shadow.
constexpr int kShadowRoom = 6;
// A desktop window has no top safe-area inset.
constexpr int kTopInset = 0;
constexpr int kEdge = 4;
constexpr int kFar = BugReportOverlay::kButtonSize + kEdge;  // 52: the button and its edge gap

// Low end first: in a window too small for the range the low end wins, so
// the button stays at the top-left corner.
double _clampLowFirst(double value, double low, double high) { return std::max(low, std::min(value, high)); }

constexpr const char* kKeepOffProperty = "bugButtonKeepsOff";

}  // namespace

// Lays out the overlay around an area the button keeps off whenever the
// area moves, changes size, shows or hides.
class _KeepOffWatcher : public QObject {
 public:
  static _KeepOffWatcher& instance() {
    static _KeepOffWatcher watcher;
    return watcher;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        for (QWidget* w = qobject_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget())
          if (auto* overlay = qobject_cast<BugReportOverlay*>(w)) {
            overlay->layOutSoon();
            break;
          }
        break;
      default:
        break;
    }
    return false;
  }
};

// The button's look: a red circle with a white rim and a soft shadow,
// holding a white exclamation mark. A tap asks for the report; a drag moves
// the button.
class _BugButton : public QWidget {
 public:
  std::function<void()> onTap;
  std::function<void(QPointF)> onDrag;
  std::function<void()> onDragEnd;

  explicit _BugButton(QWidget* parent) : QWidget(parent) {
    setObjectName("bugButton");
    const int side = BugReportOverlay::kButtonSize + 2 * kShadowRoom;
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
  }

  // Places the circle's top-left corner at `corner`.
  void placeCircle(QPointF corner) { move(qRound(corner.x()) - kShadowRoom, qRound(corner.y()) - kShadowRoom); }
  QPoint circleCorner() const { return pos() + QPoint(kShadowRoom, kShadowRoom); }
  // While a drag runs the button follows the pointer, also over the areas
  // it otherwise keeps off.
  bool isDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = BugReportOverlay::kButtonSize / 2.0;
    const QPointF centre(kShadowRoom + r, kShadowRoom + r);
    // Shadow: black at 35 %, 2 down, blurred over about 5 px.
    QRadialGradient shadow(centre + QPointF(0, 2), r + 5);
    shadow.setColorAt(r / (r + 5) - 0.1, QColor(0, 0, 0, 89));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(centre + QPointF(0, 2), r + 5, r + 5);
    QColor rim(Qt::white);
    rim.setAlphaF(0.9f);
    p.setBrush(QColor::fromRgba(AppTheme::kBugRed));
    p.setPen(QPen(rim, 2));
    p.drawEllipse(centre, r - 1, r - 1);
    // The exclamation mark: a tapering bar and a dot.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF(
        {centre + QPointF(-3, -12), centre + QPointF(3, -12), centre + QPointF(1.8, 4), centre + QPointF(-1.8, 4)}));
    p.drawEllipse(centre + QPointF(0, 9.5), 2.6, 2.6);
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    dragging_ = false;
    last_ = event->globalPosition();
    start_ = last_;
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_) return;
    const QPointF now = event->globalPosition();
    if (!dragging_ && (now - start_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    const QPointF delta = now - last_;
    last_ = now;
    if (onDrag) onDrag(delta);
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    const bool dragged = std::exchange(dragging_, false);
    if (!dragged && rect().contains(event->position().toPoint()) && onTap) onTap();
    if (dragged && onDragEnd) onDragEnd();
  }

 private:
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF start_;
  QPointF last_;
};

std::optional<QByteArray> captureWidgetPng(const QWidget* boundary, double windowPixelRatio, std::optional<int> maxPx) {
  if (boundary == nullptr || boundary->size().isEmpty()) return std::nullopt;
  double ratio = std::isfinite(windowPixelRatio) && windowPixelRatio > 0 ? std::clamp(windowPixelRatio, 1.0, 3.0) : 2.0;
  const QSize logical = boundary->size();
  // The picture is drawn at the window's own ratio; a thumbnail is then
  // scaled down from it, which keeps text and lines smooth.
  QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  const_cast<QWidget*>(boundary)->render(&image, QPoint(), QRegion(),
                                         QWidget::DrawWindowBackground | QWidget::DrawChildren);
  const int longest = std::max(logical.width(), logical.height());
  if (maxPx && longest > 0) {
    const double thumbRatio = std::clamp(double(*maxPx) / longest, 0.1, ratio);
    const QSize size(qRound(logical.width() * thumbRatio), qRound(logical.height() * thumbRatio));
    if (size != image.size()) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  image.setDevicePixelRatio(1);
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty()) return std::nullopt;
  return png;
}

BugReportOverlay::BugReportOverlay(QWidget* child, QWidget* parent)
    : QWidget(parent), boundary_(new QWidget(this)), child_(child), button_(new _BugButton(this)) {
  boundary_->setObjectName("captureBoundary");
  auto* layout = new QVBoxLayout(boundary_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  button_->onTap = [this] { _openReport(); };
  button_->onDrag = [this](QPointF delta) { dragButton(delta); };
  button_->onDragEnd = [this] { layOut(); };
  layOut();
}

void BugReportOverlay::keepButtonOff(QWidget* area) {
  area->setProperty(kKeepOffProperty, true);
  area->installEventFilter(&_KeepOffWatcher::instance());
}

void BugReportOverlay::layOutSoon() {
  if (layOutPending_) return;
  layOutPending_ = true;
  QTimer::singleShot(0, this, [this] {
    layOutPending_ = false;
    layOut();
  });
}

QPointF BugReportOverlay::placeOf(QPointF wanted) const {
  const QSizeF circle(kButtonSize, kButtonSize);
  const auto inWindow = [&](QPointF p) {
    return QPointF(_clampLowFirst(p.x(), kEdge, width() - kFar), _clampLowFirst(p.y(), kTopInset + kEdge, height() - kFar));
  };
  QPointF place = inWindow(wanted);
  // Only a place the player dragged to is moved off an area; the default
  // place stands as given, and a drag under way follows the pointer.
  if (!buttonPosition_ || button_->isDragging()) return place;
  for (const QWidget* area : boundary_->findChildren<QWidget*>()) {
    if (!area->property(kKeepOffProperty).toBool() || !area->isVisible() || area->size().isEmpty()) continue;
    const QRectF off = QRectF(area->mapTo(this, QPoint(0, 0)), area->size()).adjusted(-kEdge, -kEdge, kEdge, kEdge);
    if (!QRectF(place, circle).intersects(off)) continue;
    // The nearest of the places beside the area, left, right, above and
    // below, that the window holds clear of it.
    std::optional<QPointF> nearest;
    for (const QPointF beside : {QPointF(off.left() - kButtonSize, place.y()), QPointF(off.right(), place.y()),
                                 QPointF(place.x(), off.top() - kButtonSize), QPointF(place.x(), off.bottom())}) {
      const QPointF at = inWindow(beside);
      if (QRectF(at, circle).intersects(off)) continue;
      if (!nearest || QLineF(at, place).length() < QLineF(*nearest, place).length()) nearest = at;
    }
    if (nearest) place = *nearest;
  }
  return place;
}

QWidget* BugReportOverlay::bugButton() const { return button_; }

void BugReportOverlay::_openReport() {
  if (opening_ || open_) return;
  opening_ = true;
  repro_.reset();
  try {
    if (reproSource_) repro_ = reproSource_();
  } catch (...) {
    repro_.reset();  // a failing record leaves the report without one
  }
  screenshot_ = _capture();
  thumbnail_ = _capture(kThumbnailMaxPx);
  form_ = new _BugReportForm(
      screenshot_, thumbnail_, repro_, [this] { _closeReport(); }, sendSettings_, this);
  open_ = true;
  layOut();
  form_->show();
  opening_ = false;
  Q_EMIT changed();
}

std::optional<QByteArray> BugReportOverlay::_capture(std::optional<int> maxPx) const {
  try {
    return captureWidgetPng(boundary_, window()->devicePixelRatioF(), maxPx);
  } catch (...) {
    return std::nullopt;
  }
}

void BugReportOverlay::_closeReport() {
  if (!open_) return;
  open_ = false;
  if (form_) {
    form_->hide();
    form_->deleteLater();
    form_ = nullptr;
  }
  layOut();
  Q_EMIT changed();
}

QPointF BugReportOverlay::defaultButtonPosition() const { return QPointF(width() - kFar, 0.42 * height()); }

void BugReportOverlay::dragButton(QPointF delta) {
  buttonPosition_ = buttonPosition_.value_or(defaultButtonPosition()) + delta;
  layOut();
  Q_EMIT changed();
}

void BugReportOverlay::resizeEvent(QResizeEvent*) { layOut(); }

void BugReportOverlay::layOut() {
  boundary_->setGeometry(rect());
  if (form_) {
    form_->setGeometry(rect());
    form_->raise();
  }
  // The stored position is kept as dragged; only where it is drawn is
  // held inside the window, and off the areas kept clear.
  button_->placeCircle(placeOf(buttonPosition_.value_or(defaultButtonPosition())));
  button_->setVisible(!open_);
  button_->raise();
}
