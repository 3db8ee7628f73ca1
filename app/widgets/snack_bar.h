// A brief message along the bottom edge of a host widget, shown for its
// duration and then slid away. One message at a time: a new one replaces the
// one on show at once. The navigator has one over all its pages and dialogs;
// a widget that wants its messages inside itself (the bug-report form) makes
// its own, and SnackBar::of finds the nearest one above a widget.
#pragma once

#include <QColor>
#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

class SnackBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDefaultDurationMs = 4000;
  static constexpr int kSlideMs = 250;

  // Overlays the bottom edge of `host` and follows its size.
  explicit SnackBar(QWidget* host);

  // The snack bar of the nearest widget at or above `context` that has one,
  // or null.
  static SnackBar* of(const QWidget* context);

  // Shows `message` for `durationMs`, on `background` or the theme's dark
  // surface, replacing any message on show.
  void showMessage(const QString& message, int durationMs = kDefaultDurationMs,
                   std::optional<QColor> background = std::nullopt);
  // Slides the message on show away now.
  void hideCurrent();

  bool isShowing() const { return showing_; }
  QString message() const;
  QColor background() const { return background_; }

 Q_SIGNALS:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();

  QLabel* label_;
  QColor background_;
  bool showing_ = false;
  QTimer hideTimer_;
  QVariantAnimation slide_;  // 0 out of sight, 1 fully up
};

// Runs one screen action so that nothing it throws reaches the event loop:
// a failure is written to the debug log and shown as "<failure>: <reason>"
// in the snack bar of the navigator around `context`.
void runGuarded(QWidget* context, const QString& failure, const std::function<void()>& action);
