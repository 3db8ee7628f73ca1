// The app's dialogs: a rounded card with a title, an optional message or
// body, and a row of buttons, shown as an overlay route of the navigator.
// A button closes the dialog with its result; a tap outside or Escape (when
// the dialog allows it) closes it without one. Confirm dialogs ("Start
// over", "Reset elimination", "Delete game?") are one call.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/theme/app_theme.h"
#include "app/widgets/navigator.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

struct DialogButton {
  QString text;
  ButtonKind kind = ButtonKind::text;
  QVariant result;
};

class OverlayDialog : public QWidget {
 public:
  static constexpr int kCornerRadius = 28;
  static constexpr int kPadding = 24;
  static constexpr int kTitlePixelSize = 24;
  static constexpr int kPreferredWidth = 400;

  // An empty message shows none.
  explicit OverlayDialog(const QString& title, const QString& message = QString(), QWidget* parent = nullptr);

  // A button at the end of the action row that closes the dialog with `result`.
  QPushButton* addButton(const QString& text, ButtonKind kind, const QVariant& result);
  // A button that runs `action` and leaves the dialog open; the action may
  // close it with finish().
  QPushButton* addAction(const QString& text, ButtonKind kind, std::function<void()> action);
  // Content of any kind between the message and the buttons.
  void setBody(QWidget* body);
  // Closes the dialog with `result`.
  void finish(const QVariant& result);

  QString title() const;
  QString message() const;
  QPushButton* button(const QString& text) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
  QLabel* title_;
  QLabel* message_;
  QWidget* body_ = nullptr;
  QHBoxLayout* actions_;
};

// Shows a dialog with these buttons in the navigator of `context`; the
// result is the pressed button's, or none. Null when `context` has no
// navigator.
OverlayDialog* showOverlayDialog(QWidget* context, const QString& title, const QString& message,
                                 const std::vector<DialogButton>& buttons, RouteResult onResult,
                                 bool barrierDismissible = true);

// A decision between a cancel button (a text button) and a confirm button
// (`confirmKind`): true only for the confirm button; cancel, a tap outside
// and Escape give false.
OverlayDialog* showConfirmDialog(QWidget* context, const QString& title, const QString& message,
                                 const QString& cancelText, const QString& confirmText,
                                 std::function<void(bool)> onDecision, ButtonKind confirmKind = ButtonKind::filled);
