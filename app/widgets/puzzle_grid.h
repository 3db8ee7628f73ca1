// The board of the current game: a square with a 2-px frame holding the 81
// cells, the region borders (thin inside a region, thick between regions),
// the two diagonals of X puzzles as translucent bands, and, while a hint is
// on screen, the hint layer. It follows PuzzleEngine and AppSettings in
// place: on every change it works out each cell's flags (selected, neighbour
// of the selection, showing the highlighted digit) and look, and repaints
// only the cells whose look changed; the border and diagonal layer is drawn
// again only for a new size or new regions, the hint layer only for another
// hint, step, arrows setting or size.
//
// A tap on a cell selects it (answering it at once under touch
// auto-answer); a tap on the selected cell swaps digit and candidate
// display. A right click does the same. A cell that changes display turns
// over in 3-D during the flip duration (none at 0 ms).
#pragma once

#include <QImage>
#include <QWidget>

#include <array>
#include <optional>

#include "app/widgets/hint_highlights.h"
#include "app/widgets/puzzle_grid_cells.h"

class AppSettings;
class PuzzleEngine;
class QVariantAnimation;

namespace detail {

// What the board keeps of one cell between changes.
struct CellState {
  CellFlags flags;
  CellLook look;
  bool shownMode = false;     // the candidate display last seen
  bool previousMode = false;  // the display a turn starts from
  QVariantAnimation* flip = nullptr;
};

}  // namespace detail

class PuzzleGrid : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFrameWidth = 2;

  // `flipDurationMs`: the step time of the animation speed setting.
  PuzzleGrid(PuzzleEngine& engine, AppSettings& settings, int flipDurationMs, QWidget* parent = nullptr);
  ~PuzzleGrid() override;

  // The game screen passes the step time on every build; a running turn
  // takes the new duration.
  void setFlipDuration(int ms);

  // In widget coordinates: the board square with its frame (the largest
  // square centred in the widget), the cell area inside the frame, a cell,
  // and the centre of a candidate mark.
  QRect boardRect() const;
  QRectF areaRect() const;
  QRectF cellRect(int cell) const;
  QPointF candidateCenter(int cell, int digit) const;
  // The cell under a point, or -1.
  int cellAt(QPointF point) const;

  bool isFlipping(int cell) const;

  // From now on the board shows the game alone, as the album pictures it:
  // each cell in its region's colour with its digit or candidates, turned
  // to its display, without selection, neighbours, digit tint, dimming or
  // the hint layer. The game screen's board becomes so when the screen
  // leaves, so that its picture and its flight home show the game, not the
  // last tap or hint.
  void showPlain();
  bool isPlain() const { return plain_; }

  QSize sizeHint() const override { return {544, 544}; }
  QSize minimumSizeHint() const override { return {90, 90}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void rebuild();
  CellLook lookOf(int cell, CellFlags flags, bool dimOthers) const;
  void startFlip(int cell);
  void updateCell(int cell);
  void updateBorders();
  void updateHintLayer();
  void tap(int cell);
  // A transparent picture of the area's size at the screen's pixel ratio.
  QImage layerImage(QSizeF size) const;

  PuzzleEngine& engine_;
  AppSettings& settings_;
  int flipDurationMs_;
  std::array<detail::CellState, 81> cells_;
  CellFaces faces_;

  // The border and diagonal layer, and what it was drawn from.
  std::optional<std::array<int, 81>> regions_;  // none without a puzzle
  std::array<bool, 81> thinRight_{};
  std::array<bool, 81> thinBelow_{};
  bool xBoard_ = false;
  QImage staticLayer_;

  std::optional<HintHighlightPainter> hintPainter_;
  QImage hintLayer_;

  int pressedCell_ = -1;
  bool plain_ = false;
};
