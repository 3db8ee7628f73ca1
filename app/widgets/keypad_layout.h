// The landscape play block: the board beside the keypad, which the player
// can drag to the other side of the board by its handle. Laid out in a box
// W = v + k + 48 wide and H = v tall (v the board's side, k the keypad's
// width): the keypad block (a 40-px handle and the keypad) slides across a
// travel of c = W - (40 + k) while the board slides the other way. Let go, it
// snaps in 200 ms to the nearer side (the middle counts as left) and saves
// that side as the setting leftHandedKeypad at once; the handle then moves
// to the side that faces the board. Outside a drag the block follows the
// setting, so a change on the settings screen moves it at once.
#pragma once

#include <QVariantAnimation>
#include <QWidget>

class AppSettings;
class LandscapeKeypad;
class PuzzleEngine;
class SoundService;

class DraggableKeypadLayout : public QWidget {
 public:
  static constexpr int kHandleWidth = 40;
  static constexpr int kSnapMs = 200;
  static constexpr int kBoardMargin = 4;

  // Takes `board` as its child. `sounds`: for the check key; null means the
  // run's sound service.
  DraggableKeypadLayout(PuzzleEngine& engine, AppSettings& settings, QWidget* board, double keypadWidth,
                        QWidget* parent = nullptr, SoundService* sounds = nullptr);

  void setKeypadWidth(double width);
  double keypadWidth() const { return keypadWidth_; }

  // 0: the keypad on the left of the board; 1: on the right.
  double position() const { return position_; }
  bool isDragging() const { return dragging_; }
  bool keypadOnLeft() const { return keypadOnLeft_; }
  QWidget* board() const { return board_; }
  QWidget* handle() const { return handle_; }
  LandscapeKeypad* keypad() const { return keypad_; }

  // The drag as the handle reports it: a start, horizontal moves in pixels,
  // and the end (also for a drag that was cancelled).
  void dragStarted();
  void dragMoved(double dx);
  void dragEnded();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void followSetting();
  void place();

  AppSettings& settings_;
  QWidget* board_;
  QWidget* handle_;
  LandscapeKeypad* keypad_;
  double keypadWidth_;
  double position_ = 1;
  bool dragging_ = false;
  bool keypadOnLeft_ = false;
  QVariantAnimation snap_;
  double snapStart_ = 0;
  double snapTarget_ = 0;
};
