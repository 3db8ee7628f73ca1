/*
 * Builds the app's dialog card and connects it to the navigator. The constructor lays out the
 * title, the message and a right-aligned action row in one column. addButton wraps addAction so
 * that a press calls finish, which asks the navigator holding the dialog to close it with a
 * result. showOverlayDialog creates the dialog, adds the given buttons in order and hands it to
 * the navigator along with the result callback. showConfirmDialog narrows that result to a bool.
 * The widget itself paints only the rounded background; its child widgets draw everything else.
 */
#include "app/widgets/overlay_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

OverlayDialog::OverlayDialog(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent),
      column_(new QVBoxLayout(this)),
      title_(AppTheme::makeLabel(title, kTitlePixelSize, AppTheme::kOnSurface, this)),
      message_(AppTheme::makeLabel(message, AppTheme::kBodyPixelSize, AppTheme::kOnSurfaceVariant, this)),
      actions_(new QHBoxLayout()) {
  // The column adds no spacing of its own, so every gap comes from a child's margin or an explicit
  // addSpacing.
  column_->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column_->setSpacing(0);
  column_->addWidget(title_);
  // The gap under the title belongs to the message, so a dialog without one
  // has its buttons right under the title.
  message_->setContentsMargins(0, 16, 0, 0);
  column_->addWidget(message_);
  // A hidden label stays in the layout, so setBody can still find the message's index.
  message_->setVisible(!message.isEmpty());
  column_->addSpacing(kPadding);
  actions_->setSpacing(8);
  // The stretch comes first, so buttons added later gather at the right end in the order they were
  // added.
  actions_->addStretch(1);
  column_->addLayout(actions_);
}

QPushButton* OverlayDialog::addButton(const QString& text, ButtonKind kind, const QVariant& result) {
  // The result is captured by value, so every press of this button closes the dialog with the same
  // result.
  return addAction(text, kind, [this, result] { finish(result); });
}

QPushButton* OverlayDialog::addAction(const QString& text, ButtonKind kind, std::function<void()> action) {
  QPushButton* button = AppTheme::makeButton(text, kind, this);
  connect(button, &QPushButton::clicked, this, std::move(action));
  actions_->addWidget(button);
  return button;
}

void OverlayDialog::setBody(QWidget* body) {
  // A previous body is only scheduled for deletion, not deleted at once, so a call made from one
  // of its own signals does not destroy it under the caller.
  if (body_ != nullptr) body_->deleteLater();
  body_ = body;
  // After the message, before the gap above the buttons.
  body->setContentsMargins(0, 16, 0, 0);
  // Inserting right after the message keeps the body above the spacing and the action row, whether
  // or not the message is visible.
  column_->insertWidget(column_->indexOf(message_) + 1, body);
}

void OverlayDialog::finish(const QVariant& result) {
  // With no navigator above the dialog, nothing happens and the dialog stays open.
  if (Navigator* navigator = Navigator::of(this)) navigator->close(this, result);
}

QString OverlayDialog::title() const { return title_->text(); }

QString OverlayDialog::message() const { return message_->text(); }

QPushButton* OverlayDialog::button(const QString& text) const {
  // findChildren searches all descendants, so a matching button inside a body widget also counts;
  // the first match found wins.
  for (QPushButton* button : findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

QSize OverlayDialog::sizeHint() const {
  // The width is at least 400 and grows only if the content asks for more; the height is what the
  // column needs at that width, so wrapped labels get their full height.
  const int width = std::max(kPreferredWidth, column_->sizeHint().width());
  return {width, column_->heightForWidth(width)};
}

void OverlayDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  painter.fillPath(card, QColor::fromRgba(AppTheme::kSurfaceContainerHigh));
}

OverlayDialog* showOverlayDialog(QWidget* context, const QString& title, const QString& message,
                                 const std::vector<DialogButton>& buttons, RouteResult onResult,
                                 bool barrierDismissible) {
  Navigator* navigator = Navigator::of(context);
  // No dialog is created when no navigator is found.
  if (navigator == nullptr) return nullptr;
  auto* dialog = new OverlayDialog(title, message);
  for (const DialogButton& button : buttons) dialog->addButton(button.text, button.kind, button.result);
  navigator->showDialog(dialog, std::move(onResult), barrierDismissible);
  return dialog;
}

OverlayDialog* showConfirmDialog(QWidget* context, const QString& title, const QString& message,
                                 const QString& cancelText, const QString& confirmText,
                                 std::function<void(bool)> onDecision, ButtonKind confirmKind) {
  return showOverlayDialog(context, title, message,
                           {{cancelText, ButtonKind::text, false}, {confirmText, confirmKind, true}},
                           [onDecision = std::move(onDecision)](const QVariant& result) {
                             // Only a bool result counts: confirm carries true and cancel carries
                             // false. A dismissal without a result has no bool type, so it also
                             // gives false.
                             if (onDecision) onDecision(result.metaType() == QMetaType::fromType<bool>() &&
                                                        result.toBool());
                           });
}
