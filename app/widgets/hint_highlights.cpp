#include "app/widgets/hint_highlights.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/widgets/board_area.h"

namespace {

constexpr double kDiagonalUnit = 0.7071;  // the (1, 1) direction of a slash, normalised

QColor _withAlpha(QRgb rgb, double alpha) {
  QColor color = QColor::fromRgba(rgb);
  color.setAlphaF(alpha);
  return color;
}

QPen _roundPen(const QColor& color, double width) { return QPen(color, width, Qt::SolidLine, Qt::RoundCap); }

double _length(QPointF v) { return std::hypot(v.x(), v.y()); }

void _strokeCircle(QPainter& painter, QPointF centre, double radius, const QPen& pen) {
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(centre, radius, radius);
}

// A house's cells: a row, a column, the region's cells for a box (so
// irregular regions are covered cell by cell), the nine cells of a diagonal.
std::vector<int> _houseCells(HintHouse house, const std::array<int, 81>& groups) {
  std::vector<int> cells;
  for (int i = 0; i < 9; ++i) switch (house.type) {
      case HintHouseType::row: cells.push_back(house.index * 9 + i); break;
      case HintHouseType::col: cells.push_back(i * 9 + house.index); break;
      case HintHouseType::diagonal: cells.push_back(i * 9 + (house.index == 0 ? i : 8 - i)); break;
      case HintHouseType::box: break;
    }
  if (house.type == HintHouseType::box)
    for (int cell = 0; cell < 81; ++cell)
      if (groups[cell] == house.index) cells.push_back(cell);
  return cells;
}

// The tint of a house, cell by cell on whole pixels: neighbouring cells meet
// without a seam, and each fill stays small (the raster engine hands tall
// translucent fills to worker threads, which costs more than it saves here).
void _tintHouse(QPainter& painter, const BoardArea& area, HintHouse house, const std::array<int, 81>& groups,
                const QColor& tint) {
  for (int cell : _houseCells(house, groups)) {
    const QRectF r = area.cellRect(cell);
    const QPoint topLeft(qRound(r.left()), qRound(r.top())), bottomRight(qRound(r.right()), qRound(r.bottom()));
    painter.fillRect(QRect(topLeft, bottomRight - QPoint(1, 1)), tint);
  }
}

// A curved arrow from p to q: a quadratic curve in the line pen, and a
// 6 x 6 px head in the head colour where the curve arrives.
void _drawArrow(QPainter& painter, QPointF p, QPointF q, const QPen& line, const QColor& head) {
  const QPointF d = q - p;
  if (QPointF::dotProduct(d, d) < 4) return;
  const QPointF k = hint_highlights::arrowControlPoint(p, q);
  QPainterPath curve(p);
  curve.quadTo(k, q);
  painter.setPen(line);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(curve);

  const QPointF v = q - k;
  const double length = _length(v);
  if (length < 0.01) return;
  const QPointF n = v / length;
  const QPointF base = q - 6 * n;
  const QPointF side(-n.y() * 3, n.x() * 3);
  const QPointF triangle[] = {q, base + side, base - side};
  painter.setPen(Qt::NoPen);
  painter.setBrush(head);
  painter.drawPolygon(triangle, 3);
}

// The ends of an arrow: a faint ring around the target (slashed when it is
// eliminated), optionally the same ring around the source, and a small V at
// the tail that opens away from the target.
void _drawArrowEnds(QPainter& painter, QPointF p, QPointF q, QRgb colour, bool ringAtSource, double u,
                    bool slashTarget = false) {
  const double r = 0.55 * u;
  const QPen ring(_withAlpha(colour, 0.4), 1.4);
  _strokeCircle(painter, q, r, ring);
  if (slashTarget) {
    painter.setPen(_roundPen(_withAlpha(colour, 0.65), 1.8));
    const QPointF reach(kDiagonalUnit * r, kDiagonalUnit * r);
    painter.drawLine(q - reach, q + reach);
  }
  if (ringAtSource) _strokeCircle(painter, p, r, ring);

  const double distance = _length(q - p);
  if (distance < 0.01) return;
  const QPointF towardTarget = (q - p) / distance;
  const QPointF tail = p + (ringAtSource ? r : 0.15 * u) * towardTarget;
  const double theta = std::atan2(p.y() - q.y(), p.x() - q.x());
  painter.setPen(_roundPen(QColor::fromRgba(colour), 1.8));
  for (double turn : {1.3, -1.3})
    painter.drawLine(tail, tail + 0.6 * u * QPointF(std::cos(theta + turn), std::sin(theta + turn)));
}

void _drawSlashedRing(QPainter& painter, QPointF centre, double u) {
  const double r = 0.62 * u;
  const QPen pen = _roundPen(_withAlpha(HintHighlightPainter::kRed, 0.9), 2.6);
  _strokeCircle(painter, centre, r, pen);
  const QPointF reach(kDiagonalUnit * r, kDiagonalUnit * r);
  painter.drawLine(centre - reach, centre + reach);
}

void _drawCellOutline(QPainter& painter, const QRectF& cell, double inset, const QPen& pen) {
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(cell.adjusted(inset, inset, -inset, -inset), 4, 4);
}

}  // namespace

namespace hint_highlights {

QPointF arrowControlPoint(QPointF p, QPointF q) {
  const double length = _length(q - p);
  const double bend = std::clamp(0.18 * length, 4.0, 18.0);
  return (p + q) / 2 + bend * QPointF(q.y() - p.y(), -(q.x() - p.x())) / length;
}

QPointF cellSideMid(QSizeF size, int cell, QPointF toward) {
  const QRectF rect = BoardArea(size).cellRect(cell);
  const QPointF c = rect.center();
  const double dx = toward.x() - c.x(), dy = toward.y() - c.y();
  if (std::abs(dx) >= std::abs(dy)) return {dx >= 0 ? rect.right() : rect.left(), c.y()};
  return {c.x(), dy >= 0 ? rect.bottom() : rect.top()};
}

}  // namespace hint_highlights

HintHighlightPainter::HintHighlightPainter(HintRef hint, const std::array<std::optional<CellData>, 81>& cells,
                                           ExplanationStepRef step, bool arrows)
    : hint_(std::move(hint)), step_(std::move(step)), arrows_(arrows) {
  groups_.fill(-1);
  for (int i = 0; i < 81; ++i)
    if (cells[i]) {
      groups_[i] = cells[i]->group;
      givens_[i] = cells[i]->given != 0;
    }
}

bool HintHighlightPainter::shouldRepaint(const HintHighlightPainter& previous) const {
  return hint_ != previous.hint_ || step_ != previous.step_ || arrows_ != previous.arrows_;
}

void HintHighlightPainter::paint(QPainter& painter, QSizeF size) const {
  if (!hint_) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (const std::optional<HintMistake>& mistake = hint_->mistake())
    _drawCellOutline(painter, BoardArea(size).cellRect(mistake->cell), 1, QPen(QColor::fromRgba(kRed), 3));
  else if (hint_->technique())
    drawTechnique(painter, size, *hint_->technique());
  painter.restore();
}

void HintHighlightPainter::drawTechnique(QPainter& painter, QSizeF size, const HintTechnique& technique) const {
  const BoardArea area(size);
  // Overlapping houses tint their shared cells twice.
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const HintHouse& house : technique.allHouses()) _tintHouse(painter, area, house, groups_, _withAlpha(kHintBlue, 0.12));
  painter.setRenderHint(QPainter::Antialiasing);

  std::unordered_set<int> outlined;
  const QPen patternPen(_withAlpha(kHintBlue, 0.45), 2);
  for (const HintCandidate& candidate : technique.pattern)
    if (outlined.insert(candidate.cell).second) _drawCellOutline(painter, area.cellRect(candidate.cell), 2, patternPen);

  const double u = area.ringUnit();
  if (technique.placement) {
    _drawCellOutline(painter, area.cellRect(technique.placement->cell), 1, QPen(QColor::fromRgba(kHintBlue), 3));
    // The premises, the candidates erased on the way to the placement, are
    // slashed; while the card plays them, those up to the line's beat.
    const size_t premises =
        step_ ? std::min<size_t>(std::max(step_->beat, 0), technique.chain.size()) : technique.chain.size();
    for (size_t i = 0; i < premises; ++i)
      _drawSlashedRing(painter, area.candidateCenter(technique.chain[i].cell, technique.chain[i].digit), u);
  }

  if (!technique.steps.empty()) {
    const bool showEliminations = !step_ || step_->isConclusion;
    if (arrows_) {
      drawChain(painter, size, technique);
      if (showEliminations) drawEliminationArrows(painter, size, technique);
    } else if (showEliminations) {
      for (const HintStep& step : technique.steps)
        _drawSlashedRing(painter, area.candidateCenter(step.target.cell, step.target.digit), u);
    }
  }

  if (step_) {
    const QPen ring(QColor::fromRgba(kAmber), 2.4);
    for (const HintCandidate& candidate : step_->highlights)
      _strokeCircle(painter, area.candidateCenter(candidate.cell, candidate.digit), 0.62 * u, ring);
  }
}

// Links alternate blue, red, blue, ... from the first; a forcing net's are
// all blue. During an explanation only the links up to the line's beat show.
void HintHighlightPainter::drawChain(QPainter& painter, QSizeF size, const HintTechnique& technique) const {
  const BoardArea area(size);
  const int length = static_cast<int>(technique.chain.size());
  const int links = step_ ? step_->beat : length;
  for (int i = 0; i + 1 < length && i < links; ++i) {
    const QRgb colour = technique.atom != kCellForcingNetAtom && i % 2 == 1 ? kRed : kChainBlue;
    const HintCandidate& from = technique.chain[i];
    const HintCandidate& to = technique.chain[i + 1];
    const QPointF p = area.candidateCenter(from.cell, from.digit);
    const QPointF q = area.candidateCenter(to.cell, to.digit);
    _drawArrow(painter, p, q, _roundPen(_withAlpha(colour, 0.85), 1.8), QColor::fromRgba(colour));
    _drawArrowEnds(painter, p, q, colour, true, area.ringUnit());
  }
}

// Each elimination gets an arrow from every reason: from the reason's
// candidate, or, for a reason in a given cell (which shows no candidates),
// from the middle of that cell's side facing the target. A step with no
// reason besides its target still shows its target as a slashed ring, so no
// elimination goes unmarked.
void HintHighlightPainter::drawEliminationArrows(QPainter& painter, QSizeF size,
                                                 const HintTechnique& technique) const {
  const BoardArea area(size);
  const double u = area.ringUnit();
  const QPen line = _roundPen(_withAlpha(kRed, 0.85), 1.8);
  for (const HintStep& step : technique.steps) {
    const QPointF target = area.candidateCenter(step.target.cell, step.target.digit);
    bool drawn = false;
    for (const HintCandidate& reason : step.reasons) {
      if (reason == step.target) continue;
      const bool given = givens_[reason.cell];
      const QPointF source = given ? hint_highlights::cellSideMid(size, reason.cell, target)
                                   : area.candidateCenter(reason.cell, reason.digit);
      _drawArrow(painter, source, target, line, QColor::fromRgba(kRed));
      _drawArrowEnds(painter, source, target, kRed, !given, u, true);
      drawn = true;
    }
    if (!drawn) _drawSlashedRing(painter, target, u);
  }
}
