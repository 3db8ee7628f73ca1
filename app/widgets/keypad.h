// The game's two keypads. Both hold the nine digit keys, each with the count
// of its digit still to place, and the action row: undo, redo, digit
// assistant, answer check and, when hints are enabled, the hint key. They
// follow the current game and the settings in place; every key acts on the
// current game (keypad_actions.h).
//
// Keypad (portrait, under the board): its height c sets the scale x = c/100;
// 6-px margins left and right, 4x on top, 8x at the bottom; the digit row
// (11 shares) over the action row (10 shares) with a 4x gap; digit keys 3x
// apart, action keys 4x apart.
// LandscapeKeypad (beside the board): its width k sets x = k/140; a column
// centred in its height with 6x margins: three rows of three digit keys
// (4:3, 4x apart), a 6x gap, and the action row 32x tall.
#pragma once

#include <QWidget>

#include <array>

class ActionKey;
class AppSettings;
class CheckKey;
class DigitKey;
class PuzzleEngine;
class SoundService;

class KeypadBase : public QWidget {
 public:
  DigitKey* digitKey(int digit) const { return digits_[digit - 1]; }
  ActionKey* undoKey() const { return undo_; }
  ActionKey* redoKey() const { return redo_; }
  CheckKey* checkKey() const { return check_; }
  // Hidden while hints are not enabled.
  ActionKey* hintKey() const { return hint_; }
  double scale() const { return scale_; }

 protected:
  // `sounds`: the check key's tock; null means the run's sound service.
  KeypadBase(PuzzleEngine& engine, AppSettings& settings, SoundService* sounds, QWidget* parent);

  virtual double scaleForSize() const = 0;
  virtual void placeKeys() = 0;
  // The action keys on show, left to right.
  std::vector<QWidget*> actionKeys() const;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();

  PuzzleEngine& engine_;
  AppSettings& settings_;
  std::array<DigitKey*, 9> digits_{};
  ActionKey* undo_;
  ActionKey* redo_;
  ActionKey* assistant_;
  CheckKey* check_;
  ActionKey* hint_;
  double scale_ = 1.0;
};

class Keypad : public KeypadBase {
 public:
  Keypad(PuzzleEngine& engine, AppSettings& settings, QWidget* parent = nullptr, SoundService* sounds = nullptr);

  QSize sizeHint() const override { return {544, 180}; }

 protected:
  double scaleForSize() const override { return height() / 100.0; }
  void placeKeys() override;
};

class LandscapeKeypad : public KeypadBase {
 public:
  LandscapeKeypad(PuzzleEngine& engine, AppSettings& settings, QWidget* parent = nullptr,
                  SoundService* sounds = nullptr);

  QSize sizeHint() const override { return {280, 300}; }

 protected:
  double scaleForSize() const override { return width() / 140.0; }
  void placeKeys() override;
};
