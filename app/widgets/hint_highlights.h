// The board's hint layer: what the hint card says, drawn over the cells. A
// technique tints its houses and outlines the cells of its pattern; the cell
// to fill (or the mistaken cell, in red) gets a strong outline. Eliminations
// show as red curved arrows from their reasons to slashed targets when hint
// arrows are on, as slashed rings when they are off; a chain technique's
// links are curved arrows alternating blue and red. While the card plays an
// explanation, the chain stops at the line's beat, eliminations wait for the
// concluding line, and the line's candidates sit in amber rings.
//
// The layer only draws; the board decides when to draw it again
// (shouldRepaint: the hint and the step compared as objects).
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <optional>

#include "app/puzzle/hint_model.h"
#include "app/puzzle/puzzle_ffi.h"
#include "app/theme/board_palette.h"

class QPainter;

class HintHighlightPainter {
 public:
  static constexpr QRgb kHintBlue = board_colors::kHintBlue;
  static constexpr QRgb kChainBlue = board_colors::kChainBlue;
  static constexpr QRgb kRed = board_colors::kHintRed;
  static constexpr QRgb kAmber = board_colors::kHintAmber;
  // The technique whose links are all blue.
  static constexpr int kCellForcingNetAtom = 26;

  // `cells`: the current game's records, read for the regions and the given
  // flags; `step`: the explanation line on show, or null.
  HintHighlightPainter(HintRef hint, const std::array<std::optional<CellData>, 81>& cells, ExplanationStepRef step,
                       bool arrows);

  // Draws into an area of `size` (the board inside its frame) at the origin.
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const HintHighlightPainter& previous) const;

  const HintRef& hint() const { return hint_; }

 private:
  void drawTechnique(QPainter& painter, QSizeF size, const HintTechnique& technique) const;
  void drawChain(QPainter& painter, QSizeF size, const HintTechnique& technique) const;
  void drawEliminationArrows(QPainter& painter, QSizeF size, const HintTechnique& technique) const;

  HintRef hint_;
  std::array<int, 81> groups_{};
  std::array<bool, 81> givens_{};
  ExplanationStepRef step_;
  bool arrows_;
};

// The drawing's pieces, open to the tests.
namespace hint_highlights {

// The quadratic curve's control point of an arrow from p to q: bent to the
// left of the direction of travel as seen on screen.
QPointF arrowControlPoint(QPointF p, QPointF q);
// The middle of the side of `cell` (in an area of `size`) that faces `toward`.
QPointF cellSideMid(QSizeF size, int cell, QPointF toward);

}  // namespace hint_highlights
