/*
 * Draws and drives the game board. Change signals from the engine and the settings run rebuild,
 * which derives every cell's flags and look, starts a turn for each cell whose display changed,
 * and repaints only the cells whose look differs; it then refreshes the border layer and the hint
 * layer. paintEvent paints the cell faces directly, then two cached transparent images on top:
 * borders with diagonals, and hint highlights. Each image is redrawn only when its inputs or the
 * area size change. A press and release on the same cell become a tap, which acts through the
 * engine, and the engine's change signal then leads back to rebuild.
 */
#include "app/widgets/puzzle_grid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "app/models/app_settings.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/theme/board_palette.h"
#include "app/widgets/board_area.h"

namespace {

// The region borders: every inner segment between two cells, thin when both
// lie in one region, thick otherwise (all thick without a puzzle). The thin
// ones go first so that the thick ones stay whole where they cross.
void _GridLinesPainter(QPainter& painter, QSizeF size, const std::array<bool, 81>& thinRight,
                       const std::array<bool, 81>& thinBelow) {
  // w and h are the cell size. x runs over the eight inner vertical lines, and thinRight[r*9 +
  // x-1] says whether cell (r, x-1) shares a region with its right neighbour; for example, x = 3,
  // r = 0 tests index 2, the line between columns 2 and 3.
  const double w = size.width() / 9, h = size.height() / 9;
  const QPen thin(QColor::fromRgba(board_colors::kThinLine), 0.5, Qt::SolidLine, Qt::FlatCap);
  // Square caps extend each thick segment by half its width, so thick joints close. Thin segments
  // use flat caps and do not reach past their ends.
  const QPen thick(QColor::fromRgba(board_colors::kThickLine), 1.5, Qt::SolidLine, Qt::SquareCap);
  for (bool thinPass : {true, false}) {
    painter.setPen(thinPass ? thin : thick);
    for (int x = 1; x <= 8; ++x)
      for (int r = 0; r < 9; ++r)
        if (thinRight[r * 9 + x - 1] == thinPass) painter.drawLine(QPointF(x * w, r * h), QPointF(x * w, (r + 1) * h));
    // Horizontal lines use y = 1..8. thinBelow[(y-1)*9 + c] compares cell (y-1, c) with the cell
    // below it.
    for (int y = 1; y <= 8; ++y)
      for (int c = 0; c < 9; ++c)
        if (thinBelow[(y - 1) * 9 + c] == thinPass) painter.drawLine(QPointF(c * w, y * h), QPointF((c + 1) * w, y * h));
  }
}

// The two diagonals of an X board: a translucent band through the diagonal
// cells, each piece clipped to its cell.
void _XDiagonalPainter(QPainter& painter, QSizeF size) {
  const BoardArea area(size);
  // The pen width is w·√2/4, a quarter of a square cell's diagonal. Flat caps and the per-cell
  // clip keep each piece of the band inside its cell.
  painter.setPen(QPen(QColor::fromRgba(board_colors::kDiagonal), area.cellWidth() * std::sqrt(2.0) / 4,
                      Qt::SolidLine, Qt::FlatCap));
  for (int i = 0; i < 9; ++i) {
    // Main-diagonal cells are i*9+i (0, 10, …, 80); anti-diagonal cells are i*9+8-i (8, 16, …,
    // 72).
    const QRectF main = area.cellRect(i * 9 + i);
    painter.setClipRect(main);
    painter.drawLine(main.topLeft(), main.bottomRight());
    const QRectF anti = area.cellRect(i * 9 + 8 - i);
    painter.setClipRect(anti);
    painter.drawLine(anti.topRight(), anti.bottomLeft());
  }
  // Clipping is switched off so that later drawing with this painter is not confined to the last
  // cell.
  painter.setClipping(false);
}

bool _fits(const QImage& layer, QSizeF size) {
  // A cached layer is reused only when its logical size, rounded to whole pixels, equals the
  // area's size; a null image never fits.
  return !layer.isNull() && layer.deviceIndependentSize().toSize() == size.toSize();
}

}  // namespace

PuzzleGrid::PuzzleGrid(PuzzleEngine& engine, AppSettings& settings, int flipDurationMs, QWidget* parent)
    : QWidget(parent), engine_(engine), settings_(settings), flipDurationMs_(flipDurationMs) {
  // Both signals lead to the same rebuild. The constructor runs it once so that the first paint
  // already has looks and borders.
  connect(&engine_, &PuzzleEngine::changed, this, &PuzzleGrid::rebuild);
  connect(&settings_, &AppSettings::changed, this, &PuzzleGrid::rebuild);
  rebuild();
}

PuzzleGrid::~PuzzleGrid() = default;

void PuzzleGrid::setFlipDuration(int ms) {
  if (ms == flipDurationMs_) return;
  flipDurationMs_ = ms;
  // An existing animation gets at least 1 ms. At 0 ms, startFlip skips new turns instead.
  for (detail::CellState& cell : cells_)
    if (cell.flip) cell.flip->setDuration(std::max(ms, 1));
}

QRect PuzzleGrid::boardRect() const {
  const int side = std::min(width(), height());
  // This is the largest centred square: in a 600×400 widget it is 400 px wide, at x = 100, y = 0.
  return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QRectF PuzzleGrid::areaRect() const {
  // The area is inset by the 2-px frame on each side, so a 400-px board leaves a 396-px cell area.
  return QRectF(boardRect()).adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
}

QRectF PuzzleGrid::cellRect(int cell) const {
  const QRectF area = areaRect();
  return BoardArea(area.size()).cellRect(cell).translated(area.topLeft());
}

QPointF PuzzleGrid::candidateCenter(int cell, int digit) const {
  const QRectF area = areaRect();
  return BoardArea(area.size()).candidateCenter(cell, digit) + area.topLeft();
}

int PuzzleGrid::cellAt(QPointF point) const {
  const QRectF area = areaRect();
  // An empty area returns -1 before any division. The clamp keeps a point on the right or bottom
  // edge, which computes to 9, in the last cell; for example, 100 px into a 396-px area gives
  // 100/44 → column 2.
  if (!area.contains(point) || area.isEmpty()) return -1;
  const int col = std::clamp(static_cast<int>((point.x() - area.left()) / (area.width() / 9)), 0, 8);
  const int row = std::clamp(static_cast<int>((point.y() - area.top()) / (area.height() / 9)), 0, 8);
  return row * 9 + col;
}

bool PuzzleGrid::isFlipping(int cell) const {
  // Only a running animation counts; a stopped or finished one leaves the cell painted flat.
  return cells_[cell].flip && cells_[cell].flip->state() == QAbstractAnimation::Running;
}

// Flags, looks and turns of every cell from the current game and settings.
void PuzzleGrid::rebuild() {
  // On a plain board the selection and the highlighted digit are treated as absent, so no cell is
  // flagged, tinted or dimmed.
  const int selected = plain_ ? -1 : engine_.selectedCell();
  const int highlightedDigit = plain_ ? 0 : engine_.highlightedDigit();
  const bool hintShown = engine_.hint() != nullptr;
  int highlight = 0;
  // The tint digit comes from the selected cell (its solution for a clue, otherwise the user's
  // answer, possibly 0). With nothing selected, it is the highlighted digit. There is no tint
  // while a hint shows or while the setting is off.
  if (settings_.cellHighlighting() && !hintShown && !plain_) {
    if (selected >= 0) {
      if (const std::optional<CellData> cell = engine_.cell(selected))
        highlight = cell->given != 0 ? cell->solution : cell->userAnswer;
    } else if (highlightedDigit >= 1 && highlightedDigit <= 9) {
      highlight = highlightedDigit;
    }
  }
  // Dimming depends only on a selection or a highlighted digit, so it stays on while a hint is
  // shown.
  const bool dimOthers = selected != -1 || highlightedDigit != 0;

  for (int i = 0; i < 81; ++i) {
    detail::CellState& state = cells_[i];
    const std::optional<CellData>& cell = engine_.cells()[i];
    CellFlags flags;
    flags.selected = i == selected;
    // Neighbour marks are dropped while a hint is shown, and the selected cell is never its own
    // neighbour.
    flags.neighbour = !hintShown && i != selected && selected != -1 && engine_.areNeighbors(i, selected);
    flags.highlighted = highlight >= 1 && i != selected && cell &&
                        (cell->given != 0 ? cell->solution == highlight : cell->userAnswer == highlight);
    state.flags = flags;

    // A cell seen for the first time shows its display at once, unturned.
    const CellLook look = lookOf(i, flags, dimOthers);
    // A turn needs data both now and before, a changed display and a board that is not plain.
    // previousMode keeps the face the turn starts from.
    if (look.hasData && state.look.hasData && look.candidateDisplay != state.shownMode && !plain_) {
      state.previousMode = state.shownMode;
      startFlip(i);
    }
    if (look.hasData) state.shownMode = look.candidateDisplay;
    // CellLook equality decides the repaint, so a rebuild that changes nothing touches no cell; a
    // running turn repaints itself through its animation.
    if (look != state.look) {
      state.look = look;
      updateCell(i);
    }
  }
  // Both layers are checked after the cells on every rebuild, and each returns early when its
  // inputs are unchanged.
  updateBorders();
  updateHintLayer();
}

CellLook PuzzleGrid::lookOf(int i, CellFlags flags, bool dimOthers) const {
  const std::optional<CellData>& cell = engine_.cells()[i];
  CellLook look;
  // A cell without data keeps the default look with hasData false, which the painters skip.
  if (!cell) return look;
  look.hasData = true;
  const std::vector<int>& colours = engine_.colorMap();
  // A group outside the colour map falls back to colour 0, and the clamp limits the index to the
  // four palette entries, 0 to 3.
  const int colour = cell->group >= 0 && cell->group < static_cast<int>(colours.size()) ? colours[cell->group] : 0;
  look.background =
      cellBackgroundColor(board_colors::kRegionPalette[std::clamp(colour, 0, 3)], flags, dimOthers).rgba();
  // A clue always shows its digit.
  look.candidateDisplay = cell->smallMode && cell->given == 0;
  look.candidates = cell->candidates;
  if (cell->given != 0) {
    look.digit = cell->solution;
    look.style = DigitStyle::given;
  } else {
    look.digit = cell->userAnswer;
    // An answer is marked wrong only while answer checking is on and a non-zero answer differs
    // from the solution.
    const bool wrong = engine_.checkAnswer() && cell->userAnswer != 0 && cell->userAnswer != cell->solution;
    look.style = wrong ? DigitStyle::wrong : DigitStyle::user;
  }
  return look;
}

// At 0 ms the cell switches at once; otherwise it turns from the start,
// also when a turn was still running.
void PuzzleGrid::startFlip(int i) {
  detail::CellState& state = cells_[i];
  // With no duration, any running turn is stopped, so the cell shows its new display at once.
  if (flipDurationMs_ <= 0) {
    if (state.flip) state.flip->stop();
    return;
  }
  // Each cell's animation is created once and owned by the widget. Both its value steps and its
  // end repaint only that cell.
  if (!state.flip) {
    state.flip = new QVariantAnimation(this);
    state.flip->setStartValue(0.0);
    state.flip->setEndValue(1.0);
    connect(state.flip, &QVariantAnimation::valueChanged, this, [this, i] { updateCell(i); });
    connect(state.flip, &QVariantAnimation::finished, this, [this, i] { updateCell(i); });
  }
  state.flip->stop();
  state.flip->setDuration(flipDurationMs_);
  state.flip->start();
}

// Schedules a repaint of only that cell's rectangle, rounded outward to whole pixels.
void PuzzleGrid::updateCell(int cell) { update(cellRect(cell).toAlignedRect()); }

// The borders follow the current puzzle's regions, asked of its engine
// handle whenever the regions differ from those last drawn.
void PuzzleGrid::updateBorders() {
  std::optional<std::array<int, 81>> regions;
  // Regions are read only when the engine has a handle and all 81 cells have data; otherwise
  // regions stays empty and every border is drawn thick.
  if (engine_.ffi() && std::all_of(engine_.cells().begin(), engine_.cells().end(), [](const auto& c) { return c.has_value(); })) {
    regions.emplace();
    for (int i = 0; i < 81; ++i) (*regions)[i] = engine_.cells()[i]->group;
  }
  const bool xBoard = engine_.adjType() == SudokuAdjType::xSudoku;
  // When both the region map and the X flag match what was last drawn, the cached layer is kept.
  if (regions == regions_ && xBoard == xBoard_) return;
  regions_ = regions;
  xBoard_ = xBoard;
  thinRight_.fill(false);
  thinBelow_.fill(false);
  if (regions_)
    for (int i = 0; i < 81; ++i) {
      // The last column has no right neighbour and the last row has none below. Those entries stay
      // false, and the line painter never reads them.
      if (i % 9 < 8) thinRight_[i] = engine_.ffi()->sameGroupRight(i);
      if (i / 9 < 8) thinBelow_[i] = engine_.ffi()->sameGroupBelow(i);
    }
  // Dropping the image makes the next paint redraw it, because _fits fails on a null image.
  staticLayer_ = QImage();
  update();
}

void PuzzleGrid::showPlain() {
  if (plain_) return;
  plain_ = true;
  for (detail::CellState& cell : cells_)
    if (cell.flip) cell.flip->stop();  // a turn under way ends on its new face
  // rebuild then clears flags, dimming and the hint layer, and records each cell's display without
  // starting a turn.
  rebuild();
  update();
}

void PuzzleGrid::updateHintLayer() {
  // Without a hint, or on a plain board, an existing hint layer is discarded and painted away
  // once; if there is none, nothing happens.
  if (!engine_.hint() || plain_) {
    if (hintPainter_) {
      hintPainter_.reset();
      hintLayer_ = QImage();
      update();
    }
    return;
  }
  HintHighlightPainter next(engine_.hint(), engine_.cells(), engine_.explainStep(), settings_.hintArrows());
  // The cached image is kept when shouldRepaint reports no difference from the current painter.
  if (hintPainter_ && !next.shouldRepaint(*hintPainter_)) return;
  hintPainter_.emplace(std::move(next));
  hintLayer_ = QImage();
  update();
}

QImage PuzzleGrid::layerImage(QSizeF size) const {
  const qreal ratio = devicePixelRatioF();
  // The pixel size is the logical size times the device pixel ratio: 396 logical px at ratio 2
  // gives 792 px.
  QImage layer((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(ratio);
  layer.fill(Qt::transparent);
  return layer;
}

void PuzzleGrid::paintEvent(QPaintEvent* event) {
  const QRect board = boardRect();
  // Nothing is painted when the board is empty or the dirty rectangle misses it; the margins
  // beside the square are never painted.
  if (board.isEmpty() || !event->rect().intersects(board)) return;
  QPainter painter(this);
  const QRectF area = areaRect();
  // The whole square is filled with the thick-line colour, and the area fill covers all of it
  // except the 2-px rim, which forms the frame.
  painter.fillRect(board, QColor::fromRgba(board_colors::kThickLine));
  painter.fillRect(area, QColor::fromRgba(board_colors::kBoardBackground));

  painter.translate(area.topLeft());
  const BoardArea geometry(area.size());
  // faces_ rebuilds its fonts and glyphs only when the cell size or the font family changes.
  faces_.prepare({geometry.cellWidth(), geometry.cellHeight()}, font().family());
  // The dirty rectangle is moved into area coordinates, so only the cells it touches are painted;
  // after updateCell that is just one cell.
  const QRectF dirty = QRectF(event->rect()).translated(-area.topLeft());
  for (int i = 0; i < 81; ++i) {
    const QRectF rect = geometry.cellRect(i);
    if (!rect.intersects(dirty)) continue;
    const detail::CellState& state = cells_[i];
    if (isFlipping(i))
      faces_.paintFlippingCell(painter, rect, state.look, state.previousMode, state.flip->currentValue().toDouble());
    else
      faces_.paintCell(painter, rect, state.look);
  }

  // The layers are drawn after the cells, so borders, diagonals and hints lie on top of every
  // face, including turning ones.
  if (!_fits(staticLayer_, area.size())) {
    staticLayer_ = layerImage(area.size());
    QPainter layer(&staticLayer_);
    layer.setRenderHint(QPainter::Antialiasing);
    _GridLinesPainter(layer, area.size(), thinRight_, thinBelow_);
    if (xBoard_) _XDiagonalPainter(layer, area.size());
  }
  painter.drawImage(QPointF(0, 0), staticLayer_);

  if (hintPainter_) {
    if (!_fits(hintLayer_, area.size())) {
      hintLayer_ = layerImage(area.size());
      QPainter layer(&hintLayer_);
      hintPainter_->paint(layer, area.size());
    }
    painter.drawImage(QPointF(0, 0), hintLayer_);
  }
}

void PuzzleGrid::mousePressEvent(QMouseEvent* event) {
  // Other buttons go to the base class. Both the left and the right button record the pressed
  // cell.
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return QWidget::mousePressEvent(event);
  pressedCell_ = cellAt(event->position());
  event->accept();
}

// A tap, and a right click alike: on the selected cell it swaps the display,
// on any other cell it selects.
void PuzzleGrid::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
    return QWidget::mouseReleaseEvent(event);
  const int cell = cellAt(event->position());
  const int pressed = std::exchange(pressedCell_, -1);
  // A tap counts only when press and release fall on the same cell. std::exchange clears the
  // pressed cell, so a later release cannot reuse it.
  if (cell >= 0 && cell == pressed) tap(cell);
  event->accept();
}

void PuzzleGrid::tap(int cell) {
  // Cells without data ignore taps.
  if (!engine_.cell(cell)) return;
  // A repeated tap on the selected cell toggles its display. Selecting another cell passes true
  // only under touch auto-answer.
  if (cell == engine_.selectedCell())
    engine_.toggleSmallMode(cell);
  else
    engine_.selectCell(cell, engine_.autoAnswerMode() == AutoAnswerMode::touch);
}
