/*
 * Shows a message strip over the bottom of its host. slide_ runs from 0 up to 1 and back to 0, and
 * place() recomputes the geometry on each animation step and each host resize from the host's
 * width, the label's height for that width and the slide's progress. showMessage restarts the hide
 * timer and slides up from wherever the bar is. The timer or hideCurrent slides it down, and the
 * widget is hidden only once that slide ends. runGuarded reports an action's exception through the
 * nearest bar.
 */
#include "app/widgets/snack_bar.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QPainter>

#include "app/theme/app_theme.h"

namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 14;

}  // namespace

SnackBar::SnackBar(QWidget* host)
    : QWidget(host),
      label_(AppTheme::makeLabel(QString(), AppTheme::kBodyPixelSize, AppTheme::kInverseOnSurface, this)),
      background_(QColor::fromRgba(AppTheme::kInverseSurface)) {
  setObjectName("snackBar");

  hideTimer_.setSingleShot(true);
  connect(&hideTimer_, &QTimer::timeout, this, &SnackBar::hideCurrent);
  slide_.setStartValue(0.0);
  slide_.setEndValue(1.0);
  slide_.setDuration(kSlideMs);
  slide_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&slide_, &QVariantAnimation::valueChanged, this, [this] { place(); });
  connect(&slide_, &QVariantAnimation::finished, this, [this] {
    // finished also fires after a slide up, so the widget is hidden only when no message is on
    // show.
    if (!showing_) hide();
  });
  // Watches the host so that a resize moves and widens the bar.
  host->installEventFilter(this);
  hide();
}

SnackBar* SnackBar::of(const QWidget* context) {
  // Only direct children are searched at each level, so the bar of the nearest widget at or above
  // context is found, never one deeper in a sibling's subtree.
  for (const QWidget* widget = context; widget != nullptr; widget = widget->parentWidget())
    if (auto* bar = widget->findChild<SnackBar*>(QString(), Qt::FindDirectChildrenOnly)) return bar;
  return nullptr;
}

void SnackBar::showMessage(const QString& message, int durationMs, std::optional<QColor> background) {
  label_->setText(message);
  background_ = background.value_or(QColor::fromRgba(AppTheme::kInverseSurface));
  showing_ = true;
  hideTimer_.start(durationMs);
  // A bar caught mid-slide continues from its current position instead of jumping; a hidden one
  // starts from 0.
  const double from = isVisible() ? slide_.currentValue().toDouble() : 0.0;
  slide_.stop();
  slide_.setStartValue(from);
  slide_.setEndValue(1.0);
  slide_.start();
  show();
  raise();
  place();
  update();
  Q_EMIT changed();
}

void SnackBar::hideCurrent() {
  // A second call does nothing, so changed fires once per hide.
  if (!showing_) return;
  showing_ = false;
  hideTimer_.stop();
  slide_.stop();
  slide_.setStartValue(slide_.currentValue().toDouble());
  slide_.setEndValue(0.0);
  slide_.start();
  Q_EMIT changed();
}

// Empty once the message is hidden, even while the bar is still sliding away.
QString SnackBar::message() const { return showing_ ? label_->text() : QString(); }

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), background_);
}

void SnackBar::place() {
  const QWidget* host = parentWidget();
  const int width = host->width();
  // At least 1 px, so the label's width never drops to zero or below on a narrow host.
  const int textWidth = std::max(1, width - 2 * kPaddingX);
  const int height = label_->heightForWidth(textWidth) + 2 * kPaddingY;
  // When the slide has stopped, the bar is fully up or fully down according to showing_. With a
  // 48-px bar at 0.5 it sits 24 px above the host's bottom, half in view.
  const double shown = slide_.state() == QAbstractAnimation::Running ? slide_.currentValue().toDouble()
                                                                     : (showing_ ? 1.0 : 0.0);
  setGeometry(0, host->height() - qRound(height * shown), width, height);
  label_->setGeometry(kPaddingX, kPaddingY, textWidth, height - 2 * kPaddingY);
}

void runGuarded(QWidget* context, const QString& failure, const std::function<void()>& action) {
  QString reason;
  try {
    action();
    return;
  } catch (const std::exception& e) {
    reason = QString::fromUtf8(e.what());
  } catch (...) {
    reason = "unknown error";
  }
  const QString message = failure + ": " + reason;
  qDebug().noquote() << message;
  // With no bar above context, the failure is only logged.
  if (SnackBar* bar = SnackBar::of(context)) bar->showMessage(message);
}
