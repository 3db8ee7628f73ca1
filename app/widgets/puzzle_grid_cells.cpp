/*
 * Turns a cell's look into pixels. cellBackgroundColor derives the fill from the region colour and
 * the flags. prepare caches fonts and laid-out digit glyphs for the current cell size and font
 * family. paintCell and paintFlippingCell draw the background and then call paintFace, which shows
 * either a digit or the candidate marks. prepare has to run before painting whenever the size or
 * the font may have changed, because the paint methods use the cached glyphs.
 */
#include "app/widgets/puzzle_grid_cells.h"

#include <QFontMetricsF>
#include <QMatrix4x4>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/theme/board_palette.h"
#include "app/widgets/board_area.h"
#include "app/widgets/board_curves.h"

namespace {

constexpr double kLargeDigitPixels = 28;
constexpr double kFlipPerspective = 0.003;

// Channel by channel toward `to` by `t`, truncated.
QColor _mix(const QColor& from, QRgb to, double t) {
  // Each channel moves from a toward b by the fraction t and is truncated; for example, red 200
  // toward 255 at t = 0.3 gives 200 + 16.5 → 216.
  auto channel = [t](int a, int b) { return std::clamp(static_cast<int>(a + (b - a) * t), 0, 255); };
  return QColor(channel(from.red(), qRed(to)), channel(from.green(), qGreen(to)), channel(from.blue(), qBlue(to)),
                channel(from.alpha(), qAlpha(to)));
}

QFont _font(const QString& family, double pixels, int weight, bool italic) {
  QFont font(family);
  // Rounded to whole pixels and at least 1, since setPixelSize takes a positive integer.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(italic);
  return font;
}

// The size at which the 28-px digits of `font` fill at most 65 % of the
// cell's width and 85 % of its height.
double _largeDigitPixels(QFont font, QSizeF cell) {
  font.setPixelSize(static_cast<int>(kLargeDigitPixels));
  const QFontMetricsF metrics(font);
  double width = 0;
  // The widest of the nine digits sets the width limit, so every digit fits.
  for (int d = 1; d <= 9; ++d) width = std::max(width, metrics.horizontalAdvance(QString::number(d)));
  // Example: a 44×44 cell, a widest digit of 16 px and a line height of 33 px give min(1.79, 1.13)
  // = 1.13, which is about 31.7 px.
  const double scale = std::min(0.65 * cell.width() / width, 0.85 * cell.height() / metrics.height());
  return kLargeDigitPixels * scale;
}

// The turn about the box's vertical centre line by `angle` radians, with the
// perspective entry in row 3, column 2, as a plane transform.
QTransform _flipTransform(const QRectF& box, double angle) {
  const QPointF c = box.center();
  QMatrix4x4 perspective;
  perspective(3, 2) = static_cast<float>(kFlipPerspective);
  QMatrix4x4 turn;
  turn.translate(static_cast<float>(c.x()), static_cast<float>(c.y()));
  turn *= perspective;
  // Read right to left: move the centre to the origin, rotate about the y axis (radians converted
  // to degrees), apply the perspective entry, then move back.
  turn.rotate(static_cast<float>(angle * 180 / std::numbers::pi), 0, 1, 0);
  turn.translate(static_cast<float>(-c.x()), static_cast<float>(-c.y()));
  // toTransform(0) flattens the 4×4 matrix to a plane transform without adding a further
  // projection distance.
  return turn.toTransform(0);
}

}  // namespace

QColor cellBackgroundColor(QRgb regionColor, CellFlags flags, bool dimOthers) {
  const QColor base = QColor::fromRgba(regionColor);
  // Selection wins over highlight, and highlight wins over dimming. A selected cell has its
  // saturation raised by 0.25 (capped at 1) and is then mixed 30 % toward white.
  if (flags.selected) {
    float h, s, l, a;
    base.getHslF(&h, &s, &l, &a);
    return _mix(QColor::fromHslF(h, std::min(1.0f, s + 0.25f), l, a), 0xFFFFFFFF, 0.30);
  }
  if (flags.highlighted) return _mix(base, board_colors::kHighlightTint, 0.35);
  // Neighbours of the selection are never dimmed.
  if (dimOthers && !flags.neighbour) return _mix(base, board_colors::kDimTint, 0.50);
  return base;
}

void CellFaces::prepare(QSizeF cellSize, const QString& fontFamily) {
  // The same cell size and family keep the cached glyphs.
  if (cellSize == cellSize_ && fontFamily == family_) return;
  cellSize_ = cellSize;
  family_ = fontFamily;
  // Candidates get a third of the cell width after a 5-px allowance, limited to 6–40 px; a 44-px
  // cell gives (44 − 5)/3 = 13 px.
  const double candidatePixels = std::clamp((cellSize.width() - 5) / 3, 6.0, 40.0);
  candidate_ = layOut(_font(fontFamily, candidatePixels, QFont::Normal, false));
  const QFont given = _font(fontFamily, kLargeDigitPixels, QFont::Bold, false);
  // Given digits are bold and upright, user digits normal and italic. Each is measured at 28 px
  // first and then laid out at the fitted size.
  given_ = layOut(_font(fontFamily, _largeDigitPixels(given, cellSize), QFont::Bold, false));
  const QFont user = _font(fontFamily, kLargeDigitPixels, QFont::Normal, true);
  user_ = layOut(_font(fontFamily, _largeDigitPixels(user, cellSize), QFont::Normal, true));
}

CellFaces::Glyphs CellFaces::layOut(const QFont& font) {
  const QFontMetricsF metrics(font);
  Glyphs glyphs{font, {}};
  for (int d = 1; d <= 9; ++d) {
    const QString digit = QString::number(d);
    Glyph& glyph = glyphs.digits[d];
    glyph.text = QStaticText(digit);
    glyph.text.setTextFormat(Qt::PlainText);
    // The layout is prepared once with the font, so repeated draws reuse it.
    glyph.text.prepare(QTransform(), font);
    // inkCenter is the centre of the digit's actual ink, measured from the text's top-left corner.
    // tightBoundingRect is relative to the baseline, so the ascent is added to match how
    // drawStaticText places text.
    glyph.inkCenter = metrics.tightBoundingRect(digit).center() + QPointF(0, metrics.ascent());
  }
  return glyphs;
}

void CellFaces::drawCentered(QPainter& painter, const Glyph& glyph, QPointF center) {
  painter.drawStaticText(center - glyph.inkCenter, glyph.text);
}

void CellFaces::paintCell(QPainter& painter, const QRectF& cell, const CellLook& look) const {
  if (!look.hasData) return;
  painter.fillRect(cell, QColor::fromRgba(look.background));
  paintFace(painter, cell, look, look.candidateDisplay);
}

void CellFaces::paintFlippingCell(QPainter& painter, const QRectF& cell, const CellLook& look,
                                  bool previousCandidateDisplay, double turn) const {
  if (!look.hasData) return;
  // The progress from 0 to 1 passes through the board easing curve and becomes an angle from 0 to
  // π, half a turn.
  const double angle = boardEaseInOut().valueForProgress(turn) * std::numbers::pi;
  // The backdrop fills the whole cell first, because the turned face is narrower than the cell
  // during the turn.
  painter.fillRect(cell, QColor::fromRgba(board_colors::kFlipBackdrop));
  painter.save();
  // The clip, antialiasing and transform are set inside save/restore, so they end with this cell.
  painter.setClipRect(cell, Qt::IntersectClip);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setTransform(_flipTransform(cell, angle), true);
  painter.fillRect(cell, QColor::fromRgba(look.background));
  // Past 90 degrees the back face is showing, and it carries the new display in place of the
  // previous one.
  const bool secondHalf = angle > std::numbers::pi / 2;
  if (secondHalf) {
    // Mirrored, so that the turn past 90 degrees shows it the right way round.
    painter.translate(cell.center().x(), 0);
    painter.scale(-1, 1);
    painter.translate(-cell.center().x(), 0);
  }
  paintFace(painter, cell, look, secondHalf ? look.candidateDisplay : previousCandidateDisplay);
  painter.restore();
}

void CellFaces::paintFace(QPainter& painter, const QRectF& cell, const CellLook& look, bool candidateDisplay) const {
  if (!candidateDisplay) {
    // A digit of 0 or outside 1–9 draws nothing beyond the background.
    if (look.digit < 1 || look.digit > 9) return;
    const QRgb colour = look.style == DigitStyle::given  ? board_colors::kGivenDigit
                        : look.style == DigitStyle::wrong ? board_colors::kWrongDigit
                                                          : board_colors::kUserDigit;
    const Glyphs& glyphs = look.style == DigitStyle::given ? given_ : user_;
    painter.setPen(QColor::fromRgba(colour));
    painter.setFont(glyphs.font);
    drawCentered(painter, glyphs.digits[look.digit], cell.center());
    return;
  }
  if (look.candidates == 0) {
    // No candidate left: a checkerboard says so.
    for (int p = 0; p < 9; ++p) {
      // p runs over the 3×3 candidate slots, and odd alternates with slot row plus column; for
      // example, slot p = 1 (row 0, column 1) is odd.
      const bool odd = (p / 3 + p % 3) % 2 == 1;
      painter.fillRect(BoardArea::candidateRectIn(cell, p + 1),
                       QColor::fromRgba(odd ? board_colors::kEmptyMaskOdd : board_colors::kEmptyMaskEven));
    }
    return;
  }
  painter.setPen(QColor::fromRgba(board_colors::kCandidate));
  painter.setFont(candidate_.font);
  for (int d = 1; d <= 9; ++d)
    if (look.candidates & (1 << d))
      drawCentered(painter, candidate_.digits[d], BoardArea::candidateRectIn(cell, d).center());
}
