// How one cell of the board looks: its background (the region colour,
// shaded for the selection, the digit highlight and the dimming of cells
// outside the selection's houses), and its face: the digit (a given upright
// and bold, the player's in blue italics, red when answer checking finds it
// wrong) or its candidate marks in a 3 x 3 grid, with a checkerboard when no
// candidate is left. A cell turning between digit and candidate display is
// drawn as a box turned about its vertical centre line, in perspective, over
// a dark backdrop.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QStaticText>

#include <array>

class QPainter;

// What the board decided for a cell on its latest build.
struct CellFlags {
  bool selected = false;
  bool neighbour = false;
  bool highlighted = false;
};

// The first rule that applies: selected (saturation + 0.25, then 30 % toward
// white), highlighted (35 % toward a warm tint), dimmed (50 % toward grey)
// when `dimOthers` (a cell is selected or a digit highlighted) and the cell
// is not a neighbour, else the region colour itself.
QColor cellBackgroundColor(QRgb regionColor, CellFlags flags, bool dimOthers);

enum class DigitStyle { given, user, wrong };

// Everything a cell's picture depends on; two equal looks draw alike.
struct CellLook {
  bool hasData = false;
  QRgb background = 0;
  bool candidateDisplay = false;
  int digit = 0;  // the given or the player's digit, 0 for none
  DigitStyle style = DigitStyle::user;
  int candidates = 0;  // mask, bit d for digit d

  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The digits' text, laid out once for one cell size: the candidate marks
// fill their sub-squares (font (w - 5) / 3 px, within 6-40), a large digit
// is a 28-px text grown or shrunk to fit 65 % of the cell's width and 85 %
// of its height. Each digit is centred on its ink.
class CellFaces {
 public:
  // Lays the digits out again when the cell size or the font family changed.
  void prepare(QSizeF cellSize, const QString& fontFamily);

  // A still cell: its background and the face of its current display.
  void paintCell(QPainter& painter, const QRectF& cell, const CellLook& look) const;
  // A turning cell at `turn` (0 to 1, eased here): the face it turns away
  // from (`previousCandidateDisplay`) until half way, then the current one,
  // mirrored, so that it reads correctly when the turn is complete.
  void paintFlippingCell(QPainter& painter, const QRectF& cell, const CellLook& look, bool previousCandidateDisplay,
                         double turn) const;

 private:
  struct Glyph {
    QStaticText text;
    QPointF inkCenter;  // from the text's top-left corner
  };
  // The digits 1-9 in one font; drawn in the painter's font, so the
  // painter takes this one first.
  struct Glyphs {
    QFont font;
    std::array<Glyph, 10> digits;
  };

  static Glyphs layOut(const QFont& font);
  static void drawCentered(QPainter& painter, const Glyph& glyph, QPointF center);
  void paintFace(QPainter& painter, const QRectF& cell, const CellLook& look, bool candidateDisplay) const;

  QSizeF cellSize_;
  QString family_;
  Glyphs candidate_;
  Glyphs given_;
  Glyphs user_;
};
