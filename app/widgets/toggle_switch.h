// An on/off switch: a rounded track with a round thumb at its on or off
// end. The settings rows use the theme's colours on the page; the grid
// editor's app bar a compact light switch on the brown bar.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QSize>

#include <optional>

struct SwitchLook {
  QSize size;
  QColor onTrack;
  QColor onThumb;
  double onThumbInset;  // how much smaller than the track's half height the thumb is
  QColor offLine;       // the off track's 2-px outline
  std::optional<QColor> offFill;
  double offLineInset;  // how far the off outline stands inside the track
  QColor offThumb;
  double offThumbInset;
};

class ToggleSwitch : public QAbstractButton {
 public:
  ToggleSwitch(const SwitchLook& look, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SwitchLook look_;
};
