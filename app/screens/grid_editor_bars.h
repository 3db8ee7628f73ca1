// The grid editor's bars: a labelled switch for its app bar ("Irregular",
// "X"), the mode bar of an irregular puzzle (digits, regions, colours) and
// the symmetry bar of regions mode.
#pragma once

#include <QWidget>

#include <functional>

#include "app/models/grid_editor_regions.h"

class QAbstractButton;
class QComboBox;
class SegmentedControl;

// What taps on the grid do in an irregular puzzle.
enum class _Mode { digits, regions, colors };

// A bold white label and a switch, on the brown app bar.
class _AppBarToggle : public QWidget {
 public:
  _AppBarToggle(const QString& label, std::function<void(bool)> onChange, QWidget* parent = nullptr);

  void setValue(bool on);
  bool value() const;
  QAbstractButton* switchButton() const { return switch_; }

 private:
  QAbstractButton* switch_;
};

// One segment for each mode; choosing a segment other than the current one
// calls the change action.
class _ModeBar : public QWidget {
 public:
  _ModeBar(std::function<void(_Mode)> onChange, QWidget* parent = nullptr);

  void setMode(_Mode mode);

 private:
  SegmentedControl* segments_;
};

// "Symmetry", its drop-down, and the "Boxes" and "Clear" buttons.
class _SymmetryBar : public QWidget {
 public:
  _SymmetryBar(std::function<void(_Sym)> onChange, std::function<void()> onBoxes, std::function<void()> onClear,
               QWidget* parent = nullptr);

  void setSymmetry(_Sym sym);

 private:
  QComboBox* choice_;
};
