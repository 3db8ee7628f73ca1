// The game screen's smaller views: the generating body (a spinner, its text
// and "Cancel"), the no-puzzle body (a grid icon, its text and "New Game"),
// the portrait top bar (clock and progress strip) and the landscape side
// panel (clock and progress square). Each is updated in place by the screen.
#pragma once

#include <QWidget>

#include <functional>

class DotProgress;
class DotProgressGrid;
class QLabel;
class QPushButton;
class QVariantAnimation;

namespace detail {

// A turning arc in the theme's primary colour; it turns only while shown.
class GeneratingSpinner : public QWidget {
 public:
  explicit GeneratingSpinner(QWidget* parent);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QVariantAnimation* turn_;
};

}  // namespace detail

class _GeneratingOverlay : public QWidget {
 public:
  _GeneratingOverlay(std::function<void()> onCancel, QWidget* parent);
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QPushButton* cancel_;
};

class _NoGame : public QWidget {
 public:
  _NoGame(std::function<void()> onNewGame, QWidget* parent);
  QPushButton* newGameButton() const { return newGame_; }

 private:
  QPushButton* newGame_;
};

namespace detail {

// The clock text of either place: one line, medium weight, clipped or
// shrunk to its box.
class ClockText : public QWidget {
 public:
  ClockText(int pixelSize, bool shrinkToFit, QWidget* parent);
  void setSeconds(int seconds);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int pixelSize_;
  bool shrinkToFit_;
  QString text_;
};

}  // namespace detail

// The 44-px band above the portrait board: empty with both timer and
// progress off; else 10-px margins left and right, 4 px above and below,
// the clock in a 44- or 76-px box, an 8-px gap when both show, and the dots
// centred in the rest.
class _TopBar : public QWidget {
 public:
  explicit _TopBar(QWidget* parent);
  void setState(bool showTimer, bool showProgress, int seconds, int clues, int filled);
  detail::ClockText* clock() const { return clock_; }
  DotProgress* dots() const { return dots_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  detail::ClockText* clock_;
  DotProgress* dots_;
  bool showTimer_ = false;
  bool showProgress_ = false;
  int seconds_ = 0;
};

// The landscape panel beside the play block: a column centred in its
// height with 4-px margins: the clock (11 px, shrunk to the width), a 6-px
// gap when both show, and the 9 x 9 dots.
class _LandscapeSidePanel : public QWidget {
 public:
  explicit _LandscapeSidePanel(QWidget* parent);
  void setState(bool showTimer, bool showProgress, int seconds, int clues, int filled);
  detail::ClockText* clock() const { return clock_; }
  DotProgressGrid* dots() const { return dots_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  detail::ClockText* clock_;
  DotProgressGrid* dots_;
  bool showTimer_ = false;
  bool showProgress_ = false;
};
