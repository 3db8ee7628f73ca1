// How far the board is filled, one dot per cell: the givens first (dark
// brown), then the player's digits (warming from brown to amber as the board
// fills), then what is still empty (pale). DotProgress is the 81-dot strip of
// the portrait top bar, in nine groups of nine; DotProgressGrid the 9 x 9
// square of the landscape side panel. Both repaint only when a count or
// their size changes.
#pragma once

#include <QColor>
#include <QWidget>

// The colour of dot `index` (0-80) for a board with `clues` givens and
// `filled` player digits.
QColor dotProgressColor(int index, int clues, int filled);

class DotProgress : public QWidget {
 public:
  static constexpr int kGroupSize = 9;
  static constexpr int kGroupGap = 3;  // px after every group but the last

  explicit DotProgress(int clues = 0, int filled = 0, QWidget* parent = nullptr);

  void setCounts(int clues, int filled);
  int clues() const { return clues_; }
  int filled() const { return filled_; }

  // Centre x of dot i in a strip `width` px wide, and the dots' radius.
  static double dotCenterX(int index, double width);
  static double dotRadius(double width);

  QSize sizeHint() const override { return {270, 20}; }
  QSize minimumSizeHint() const override { return {81, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int clues_;
  int filled_;
};

class DotProgressGrid : public QWidget {
 public:
  explicit DotProgressGrid(int clues = 0, int filled = 0, QWidget* parent = nullptr);

  void setCounts(int clues, int filled);
  int clues() const { return clues_; }
  int filled() const { return filled_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {90, 90}; }
  QSize minimumSizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int clues_;
  int filled_;
};
