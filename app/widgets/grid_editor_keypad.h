// The grid editor's keypad: the digits 1-9 in three rows of three, then one
// wide "Erase" key. Keys are 52 x 44 points (the wide one 172 x 44), filled
// with the theme's highlight colour, corners of radius 8, with a bold dark
// label.
#pragma once

#include <QWidget>

#include <functional>

class _Keypad : public QWidget {
 public:
  static constexpr int kKeyWidth = 52;
  static constexpr int kKeyHeight = 44;
  static constexpr int kWideKeyWidth = 172;
  static constexpr int kKeyGap = 8;

  // A digit key calls `onDigit` with its digit; "Erase" calls `onErase`.
  _Keypad(std::function<void(int)> onDigit, std::function<void()> onErase, QWidget* parent = nullptr);
};
