// The keys of the game's keypads, each one widget that paints its face: a
// rounded #DDD5C5 key with a ripple where it is pressed.
//
// DigitKey: the digit, large for answers and smaller (slate) when the
// selected cell shows candidates, with the count still to place in the
// corner; a digit placed nine times fades but still works.
// ActionKey: an icon, orange while its command is on, faded when disabled;
// a long press (500 ms) or a right click runs its long-press action. While
// its command works in the background the key is busy: drawn pressed, with
// a small turning orange spinner in place of its icon.
// CheckKey: answer checking while the key is held; held for 500 ms it
// latches on with a tock; a press on a check that is on turns it off when
// released; a right click switches it (latching with the tock).
#pragma once

#include <QPointF>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "app/theme/app_theme.h"
#include "app/theme/board_palette.h"

class PuzzleEngine;
class SoundService;

namespace keypad_colors {

constexpr QRgb kKeyFace = AppTheme::kHighlight;
constexpr QRgb kInk = AppTheme::kStrongText;
constexpr QRgb kPencilDigit = board_colors::kCandidate;
constexpr QRgb kMuted = AppTheme::kMutedText;  // exhausted digits, disabled icons
constexpr QRgb kActive = AppTheme::kSolvedBadge;
constexpr double kExhaustedOpacity = 0.45;

}  // namespace keypad_colors

// What every key shares: the face, the ripple, the scale its sizes follow,
// and the press handling that the kinds of key fill in.
class KeypadKey : public QWidget {
 public:
  static constexpr int kCornerRadius = 6;
  static constexpr int kLongPressMs = 500;

  explicit KeypadKey(QWidget* parent = nullptr);

  // The keypad's scale x: sizes in the keys are multiples of it.
  void setScale(double scale);
  double scale() const { return scale_; }

 protected:
  // A primary press began; it ends with one of the two below.
  virtual void primaryPressed() {}
  virtual void primaryReleased(bool inside) { (void)inside; }
  // The press ended without a release (the key was hidden or disabled
  // meanwhile).
  virtual void pressCancelled() {}
  virtual void secondaryClicked() {}
  virtual void paintContent(QPainter& painter) = 0;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

  // Applied to the whole key, face included.
  double opacity_ = 1.0;

 private:
  void cancelPress();

  double scale_ = 1.0;
  bool primaryDown_ = false;
  bool secondaryDown_ = false;
  QPointF rippleCenter_;
  QVariantAnimation rippleGrowth_;
  QVariantAnimation rippleFade_;
};

class DigitKey : public KeypadKey {
 public:
  DigitKey(int digit, QWidget* parent = nullptr);

  int digit() const { return digit_; }
  int remaining() const { return remaining_; }
  bool pencil() const { return pencil_; }
  // `remaining`: how many more of the digit the board takes; `pencil`: the
  // selected cell shows candidates.
  void setState(int remaining, bool pencil);

  std::function<void(int digit, bool pencil)> onTap;

 protected:
  void primaryReleased(bool inside) override;
  void paintContent(QPainter& painter) override;

 private:
  int digit_;
  int remaining_ = 9;
  bool pencil_ = false;
};

enum class KeyIcon { undo, redo, digitAssistant, check, hint };

// Draws an icon in a square box in one colour.
void paintKeyIcon(QPainter& painter, KeyIcon icon, const QRectF& box, const QColor& color);

class ActionKey : public KeypadKey {
 public:
  ActionKey(KeyIcon icon, QWidget* parent = nullptr);

  KeyIcon icon() const { return icon_; }
  bool isActive() const { return active_; }
  // A disabled key takes no tap, long press or right click.
  void setState(bool enabled, bool active);
  bool isBusy() const { return busy_; }
  void setBusy(bool busy);

  std::function<void()> onTap;
  // Also run by a right click; none on keys without one.
  std::function<void()> onLongPress;

 protected:
  void primaryPressed() override;
  void primaryReleased(bool inside) override;
  void pressCancelled() override;
  void secondaryClicked() override;
  void paintContent(QPainter& painter) override;

 private:
  KeyIcon icon_;
  bool active_ = false;
  bool busy_ = false;
  QTimer spinnerTurn_;  // runs while busy
  int spinnerAngle_ = 0;
  QTimer longPressTimer_;
  bool longPressed_ = false;
};

class CheckKey : public KeypadKey {
 public:
  CheckKey(PuzzleEngine& engine, SoundService& sounds, QWidget* parent = nullptr);
  ~CheckKey() override;

  bool isLatched() const { return latched_; }

 protected:
  void primaryPressed() override;
  void primaryReleased(bool inside) override;
  void pressCancelled() override;
  void secondaryClicked() override;
  void paintContent(QPainter& painter) override;

 private:
  void latch();

  PuzzleEngine& engine_;
  SoundService& sounds_;
  bool held_ = false;
  bool latched_ = false;
  QTimer latchTimer_;
};
