// The grid editor's two bottom panels for irregular puzzles. The region
// palette offers the nine regions and the eraser as chips, each region on
// its colour with its cell count; the colour palette offers the four region
// colours as swatches for the region chosen on the grid, those its
// neighbours already have disabled.
#pragma once

#include <QWidget>

#include <functional>
#include <set>
#include <vector>

class QAbstractButton;
class GridEditorLabel;

class _RegionPalette : public QWidget {
 public:
  static constexpr int kChipWidth = 54;
  static constexpr int kChipHeight = 44;
  static constexpr int kSpacing = 6;

  // `onSelect` gets the tapped region 0-8; `onErase` is the eraser chip.
  _RegionPalette(std::function<void(int)> onSelect, std::function<void()> onErase, QWidget* parent = nullptr);

  // The active region (-1: the eraser), the nine regions' colour indexes and
  // cell counts.
  void showRegions(int activeRegion, const std::vector<int>& colors, const std::vector<int>& counts);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int columnsFor(int width) const;
  void place();

  std::vector<QAbstractButton*> chips_;  // regions 0-8, then the eraser
};

class _ColorPalette : public QWidget {
 public:
  static constexpr int kSwatchWidth = 48;
  static constexpr int kSwatchHeight = 40;
  static constexpr int kSpacing = 12;
  static constexpr double kDisabledOpacity = 0.35;

  // `onPick` gets the colour index of an enabled swatch.
  explicit _ColorPalette(std::function<void(int)> onPick, QWidget* parent = nullptr);

  // The chosen region (-1: none), its current colour (-1: none) and the
  // colours it may not take.
  void showChoice(int region, int currentColor, const std::set<int>& forbidden);

 private:
  GridEditorLabel* prompt_;
  std::vector<QAbstractButton*> swatches_;
};
