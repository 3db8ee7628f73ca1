// The hint layer on the board, read off grab() with the hint on screen in
// the current game: a mistake's red outline, a technique's tinted houses
// (twice where they cross, region by region on irregular boards, the nine
// cells of a diagonal), pattern outlines and the cell to fill, elimination
// arrows from their reasons (from a given's side, without a ring) to slashed
// targets, slashed rings with arrows off, chain links alternating blue and
// red, and an explanation line: the chain up to its beat, eliminations only
// on the concluding line, amber rings.
#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/board_palette.h"
#include "tests/app/widgets/board_fixtures.h"
#include "tests/app/widgets/hint_overlay_fixtures.h"

namespace {

using namespace kivara::test;

// Opaque hint blue in ARGB; every house tint the tests expect is this colour laid over a region's
// base at 0.12.
constexpr QRgb kHintBlue = 0xFF1A8AE0;

// Blends colour over base channel by channel at the given alpha, keeping the result opaque, with
// each channel cut to an int by the QColor constructor. For example, base red 200 under hint red
// 0x1A (26) at 0.12 gives 200 + (26 − 200) × 0.12 = 179.12, stored as 179. Calling it twice stacks
// two tints, as a cell in two tinted houses expects.
QColor over(QColor base, QRgb colour, double alpha) {
  return QColor(base.red() + (qRed(colour) - base.red()) * alpha, base.green() + (qGreen(colour) - base.green()) * alpha,
                base.blue() + (qBlue(colour) - base.blue()) * alpha);
}

// How strongly a pixel leans to red, or to blue, over its other channels.
int redness(QColor c) { return c.red() - std::max(c.green(), c.blue()); }
// Grey gives 0 and pure blue gives 255, so the thresholds of 60 and 100 below need a clear colour
// cast, not just a dark pixel.
int blueness(QColor c) { return c.blue() - std::max(c.red(), c.green()); }

// The most red (or blue) pixel around a point.
int strongest(const QImage& image, QPointF at, int (*lean)(QColor), int reach = 2) {
  // Starts at −255, the lowest lean a pixel can have, so the first pixel always replaces it. It
  // then scans a (2·reach+1)² square, 5 by 5 by default, so a thin antialiased stroke is found
  // even if it lands a pixel or two off the computed point.
  int best = -255;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      best = std::max(best, lean(image.pixelColor(at.toPoint() + QPoint(dx, dy))));
  return best;
}

// The middle of the curved arrow from p to q.
QPointF arrowMiddle(QPointF p, QPointF q) {
  // A quadratic Bézier at t = 0.5 is 0.25·p + 0.5·k + 0.25·q, with k the painter's control point.
  // For p = (0,0) and q = (100,0), k is (50,−18), so the middle is (50,−9).
  return 0.25 * p + 0.5 * hint_highlights::arrowControlPoint(p, q) + 0.25 * q;
}

// One game shown in a PlayArea at the portrait window size. It is shown on construction so the
// grid has its laid-out geometry before any cellRect, candidateCenter or grab.
struct Board {
  explicit Board(BoardKind kind = BoardKind::square) : game(kind), area(game, kPortraitWindow) { area.show(); }

  PuzzleEngine& engine() { return game.engine(); }
  PuzzleGrid& grid() { return *area.grid; }
  QImage shot() { return area.grid->grab().toImage(); }
  // The untinted background a cell should have: the palette entry picked by the engine's colour
  // map for the cell's group.
  QColor base(int cell) {
    return QColor::fromRgba(board_colors::kRegionPalette[engine().colorMap()[engine().cell(cell)->group]]);
  }
  // The top middle of a cell: clear of digits, marks and diagonal bands.
  QPointF top(int cell) {
    const QRectF r = grid().cellRect(cell);
    return {r.center().x(), r.top() + 0.1 * r.height()};
  }
  // The candidate spacing: a third of a cell's width less 4 px. Ring radii and slash offsets below
  // are written in this unit.
  double unit() { return (grid().cellRect(0).width() - 4) / 3; }
  QPointF centre(int cell, int digit) { return grid().candidateCenter(cell, digit); }
  bool given(int cell) { return engine().cell(cell)->given != 0; }
  // Returns the (skip+1)-th non-given cell of the row, counting from the left, or −1 if the row
  // has fewer. The post-decrement passes over skip empty cells first, so skip = 1 passes the first
  // empty cell and returns the second.
  int emptyIn(int row, int skip = 0) {
    for (int c = 0; c < 9; ++c)
      if (!given(row * 9 + c) && skip-- == 0) return row * 9 + c;
    return -1;
  }

  BoardGame game;
  PlayArea area;
};

// Uses digit 0, the form the card names "Wrong digit". Red must show 1.5 px inside the left edge
// and 1 px above the bottom, the centre must keep its base colour (an outline, not a fill), and
// the cells below, to the right and cell 80 must stay untouched.
TEST(HintHighlights, AMistakeDrawsOnlyARedOutlineInItsCell) {
  Board board;
  const int cell = board.emptyIn(0);
  board.engine().showHint(Hint::ofMistake({cell, 0}));
  const QImage image = board.shot();
  const QRectF rect = board.grid().cellRect(cell);
  EXPECT_GT(redness(image.pixelColor(QPointF(rect.left() + 1.5, rect.center().y()).toPoint())), 120);
  EXPECT_GT(redness(image.pixelColor(QPointF(rect.center().x(), rect.bottom() - 1).toPoint())), 120);
  EXPECT_TRUE(near(image.pixelColor(rect.center().toPoint()), board.base(cell)));
  for (int other : {cell + 9, cell + 1, 80})
    EXPECT_TRUE(near(image.pixelColor(board.top(other).toPoint()), board.base(other))) << other;

  board.engine().dismissHint();
  // After dismissal the same edge pixel leans away from red, so the outline is gone.
  EXPECT_LT(redness(board.shot().pixelColor(QPointF(rect.left() + 1.5, rect.center().y()).toPoint())), 0);
}

TEST(HintHighlights, APlacementTintsItsHousesAndOutlinesItsCells) {
  Board board;
  PuzzleEngine& engine = board.engine();
  // Row 4 and box 4 (rows 3-5, columns 3-5) cross in three cells.
  const int target = board.emptyIn(4);
  // Finds the first given in row 4 (cells 36–44) to use as the pattern cell. The target is empty,
  // so it can never be picked.
  int patternCell = -1;
  for (int c = 0; c < 9 && patternCell < 0; ++c)
    if (board.given(36 + c) && 36 + c != target) patternCell = 36 + c;
  HintTechnique technique;
  technique.atom = 31;
  technique.houses = {{HintHouseType::row, 4}};
  // Row 4 is listed here as well as in houses; the expected colours below still lay only one row
  // tint, so a repeated house must not darken twice.
  technique.secondaryHouses = {{HintHouseType::box, 4}, {HintHouseType::row, 4}};
  technique.pattern = {{patternCell, engine.cell(patternCell)->solution}, {patternCell, 1}};
  technique.placement = HintCandidate{target, engine.cell(target)->solution};
  // A chain on a placement; the last check of this test shows no arrow comes of it even with hint
  // arrows on.
  technique.chain = {{0, 1}, {80, 1}};
  const HintRef hint = techniqueHint(technique);
  engine.showHint(hint);
  const QImage image = board.shot();

  for (int cell = 0; cell < 81; ++cell) {
    // Box 4 is rows 3–5 and columns 3–5. For example, cell 40 (row 4, column 4) is in both the row
    // and the box, so it expects two 0.12 layers, while cell 30 (row 3, column 3) expects one.
    const bool inRow = cell / 9 == 4, inBox = cell / 9 / 3 == 1 && cell % 9 / 3 == 1;
    // The target and pattern cells carry their own outline and fill, so they are checked
    // separately below.
    if (cell == target || cell == patternCell) continue;
    QColor expected = board.base(cell);
    if (inRow) expected = over(expected, kHintBlue, 0.12);
    if (inBox) expected = over(expected, kHintBlue, 0.12);
    EXPECT_TRUE(near(image.pixelColor(board.top(cell).toPoint()), expected, 3))
        << cell << " " << describe(image.pixelColor(board.top(cell).toPoint()));
  }
  // The pattern's outline, 2 px inside the cell: translucent hint blue.
  const QRectF pattern = board.grid().cellRect(patternCell);
  // The outline is measured as the gain in blue-over-red against this twice-tinted background,
  // taking the largest gain at 1.5, 2.5 and 3.5 px from the left edge, since the stroke sits about
  // 2 px inside.
  const QColor base = over(over(board.base(patternCell), kHintBlue, 0.12), kHintBlue, 0.12);
  int outline = -255;
  for (double dx : {1.5, 2.5, 3.5}) {
    const QColor c = image.pixelColor(QPointF(pattern.left() + dx, pattern.center().y()).toPoint());
    outline = std::max(outline, (c.blue() - c.red()) - (base.blue() - base.red()));
  }
  EXPECT_GT(outline, 40);
  EXPECT_LT(outline, 150) << "the pattern outline is translucent";
  const QRectF fill = board.grid().cellRect(target);
  // The cell to fill has a near-opaque hint-blue outline, unlike the pattern's translucent one.
  EXPECT_TRUE(near(image.pixelColor(QPointF(fill.left() + 1.5, fill.center().y()).toPoint()), QColor::fromRgba(kHintBlue), 16));

  // A placement draws no arrow, whatever the setting.
  board.game.settings().setHintArrows(true);
  // The whole picture must be identical, so turning on arrows alone changes nothing for a
  // placement.
  EXPECT_EQ(board.shot(), image);
}

// An elimination: candidate 4 of the target cell, because of a candidate
// in the same row and a given in the same row.
struct Elimination {
  // Cell indices within one row; −1 when the row has no cell of that kind.
  int target, reason, given;
};

Elimination eliminationIn(Board& board, int row) {
  // The reason is the row's first empty cell and the target its second. The given is searched for
  // from column 8 leftward, so it is the rightmost given.
  Elimination e{board.emptyIn(row, 1), board.emptyIn(row, 0), -1};
  for (int c = 8; c >= 0 && e.given < 0; --c)
    if (board.given(row * 9 + c)) e.given = row * 9 + c;
  return e;
}

HintRef eliminationHint(Board& board, const Elimination& e) {
  HintTechnique technique;
  technique.atom = 36;
  technique.houses = {{HintHouseType::row, e.target / 9}};
  technique.pattern = {{e.reason, 4}};
  // One step whose reasons are the reason's candidate 4, the given's own solution digit and the
  // target itself, eliminating candidate 4 of the target.
  technique.steps = {HintStep{{{e.reason, 4}, {e.given, board.engine().cell(e.given)->solution}, {e.target, 4}},
                              {e.target, 4}}};
  return techniqueHint(technique);
}

TEST(HintHighlights, EliminationsAsArrowsOrAsSlashedRings) {
  Board board;
  const Elimination e = eliminationIn(board, 2);
  ASSERT_TRUE(e.target >= 0 && e.reason >= 0 && e.given >= 0);
  board.game.settings().setHintArrows(true);
  board.engine().showHint(eliminationHint(board, e));
  const QImage arrows = board.shot();
  const double u = board.unit();
  const QPointF target = board.centre(e.target, 4), reason = board.centre(e.reason, 4);
  // cellSideMid works in area-local coordinates, so the target is moved into them and the result
  // moved back. It gives the middle of the given cell's side facing the target, where that arrow
  // starts.
  const QPointF side = board.grid().areaRect().topLeft() +
                       hint_highlights::cellSideMid(board.grid().areaRect().size(), e.given,
                                                    target - board.grid().areaRect().topLeft());

  EXPECT_GT(strongest(arrows, arrowMiddle(reason, target), redness), 100) << "the arrow from the reason candidate";
  EXPECT_GT(strongest(arrows, arrowMiddle(side, target), redness), 100) << "the arrow from the given's side";
  // A slash is looked for a quarter unit right and down of the candidate centre, with a 3×3
  // search.
  EXPECT_GT(strongest(arrows, target + QPointF(0.25 * u, 0.25 * u), redness, 1), 60) << "the target is slashed";
  // A ring at the reason candidate, none at the given's side: looked for
  // behind the source and up, clear of the arrow and its tail mark.
  auto ringPoint = [&](QPointF source) {
    // Unit vector from the target toward the source. The probe sits 0.55 u beyond the source,
    // halfway between that direction and straight up (0.7071 on each), so it never lies on the
    // arrow between source and target.
    const QPointF away = (source - target) / std::hypot(source.x() - target.x(), source.y() - target.y());
    return source + 0.55 * u * (0.7071 * away + QPointF(0, -0.7071));
  };
  EXPECT_GT(strongest(arrows, ringPoint(reason), redness, 1), 20);
  // A given is reasoned from by its cell side and gets no ring, so almost no red may show there.
  EXPECT_LT(strongest(arrows, ringPoint(side), redness, 1), 5);

  board.game.settings().setHintArrows(false);
  const QImage rings = board.shot();
  EXPECT_LT(strongest(rings, arrowMiddle(reason, target), redness), 5) << "no arrows with hint arrows off";
  // With arrows off, the target gets a ring of radius 0.62 u, read on its right edge, and still a
  // slash through its centre.
  EXPECT_GT(strongest(rings, target + QPointF(0.62 * u, 0), redness, 1), 100) << "a slashed ring of 0.62 u";
  EXPECT_GT(strongest(rings, target + QPointF(0.3 * u, 0.3 * u), redness, 1), 100);
}

// A chain of five candidates along a zigzag of empty cells, with one
// elimination elsewhere.
HintTechnique chainTechnique(Board& board, int atom) {
  HintTechnique technique;
  technique.atom = atom;
  // Candidate 2 in rows 0, 2, 4, 6 and 8. Rows 0, 4 and 8 use their first empty cell and rows 2
  // and 6 their third, so successive links bend alternately.
  for (int row : {0, 2, 4, 6, 8}) technique.chain.push_back({board.emptyIn(row, row % 4 == 0 ? 0 : 2), 2});
  // One step, reasoned from the chain's first candidate, eliminating 3 in row 7's first empty
  // cell.
  technique.steps = {HintStep{{technique.chain.front()}, {board.emptyIn(7), 3}}};
  return technique;
}

TEST(HintHighlights, ChainLinksAlternateBlueAndRedExceptInAForcingNet) {
  Board board;
  board.game.settings().setHintArrows(true);
  for (int atom : {44, HintHighlightPainter::kCellForcingNetAtom}) {
    const HintTechnique technique = chainTechnique(board, atom);
    board.engine().showHint(techniqueHint(technique));
    const QImage image = board.shot();
    for (int i = 0; i < 4; ++i) {
      const QPointF middle = arrowMiddle(board.centre(technique.chain[i].cell, 2), board.centre(technique.chain[i + 1].cell, 2));
      // Links alternate by index: link 0 (rows 0→2) is blue, link 1 (rows 2→4) red, and so on. In
      // the forcing net every link is expected blue.
      const bool red = atom != HintHighlightPainter::kCellForcingNetAtom && i % 2 == 1;
      if (red)
        EXPECT_GT(strongest(image, middle, redness), 60) << atom << " link " << i;
      else
        EXPECT_GT(strongest(image, middle, blueness), 60) << atom << " link " << i;
    }
  }
}

TEST(HintHighlights, AnExplanationLineShowsTheChainUpToItsBeatAndRingsItsCandidates) {
  Board board;
  board.game.settings().setHintArrows(true);
  const HintTechnique technique = chainTechnique(board, 44);
  board.engine().showHint(techniqueHint(technique));
  // The line's own candidate, the fourth in the chain, which must be ringed in amber.
  const HintCandidate ringed = technique.chain[3];
  const HintStep& step = technique.steps.front();
  const QPointF eliminated = board.centre(step.target.cell, step.target.digit);
  const double u = board.unit();
  auto linkShows = [&](const QImage& image, int i) {
    const QPointF middle = arrowMiddle(board.centre(technique.chain[i].cell, 2), board.centre(technique.chain[i + 1].cell, 2));
    return std::max(strongest(image, middle, redness), strongest(image, middle, blueness)) > 60;
  };

  for (int beat : {0, 2}) {
    board.engine().setExplainStep(std::make_shared<const ExplanationStep>(ExplanationStep{"blue r1", beat, {ringed}, false}));
    const QImage image = board.shot();
    // A link shows only when its index is below the beat. For example, beat 2 shows links 0 and 1
    // and hides 2 and 3; beat 0 shows none.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(linkShows(image, i), i < beat) << "beat " << beat << " link " << i;
    EXPECT_LT(strongest(image, eliminated + QPointF(0.25 * u, 0.25 * u), redness, 1), 5) << "no elimination yet";
    // The ring is sampled 0.62 u below the candidate centre and must be close to amber (FF, B3,
    // 00) within 40.
    const QColor ring = image.pixelColor((board.centre(ringed.cell, 2) + QPointF(0, 0.62 * u)).toPoint());
    EXPECT_TRUE(near(ring, QColor(0xFF, 0xB3, 0x00), 40)) << describe(ring);
  }
  // Beat 4 reaches all four links, and with the last field set to true the step's elimination is
  // slashed too.
  board.engine().setExplainStep(std::make_shared<const ExplanationStep>(ExplanationStep{"so", 4, {}, true}));
  const QImage conclusion = board.shot();
  EXPECT_TRUE(linkShows(conclusion, 3));
  EXPECT_GT(strongest(conclusion, eliminated + QPointF(0.25 * u, 0.25 * u), redness, 1), 60) << "eliminations on the conclusion";
}

// A placement reached through three premises: all slashed while the card
// shows it; while the card plays them, only those up to the line's beat,
// and the line's own candidates ringed in amber.
TEST(HintHighlights, APlacementSlashesItsPremisesUpToTheLinesBeat) {
  Board board;
  HintTechnique technique;
  technique.atom = 31;
  // The placement is the first empty cell of row 4 with its solution digit.
  technique.placement = HintCandidate{board.emptyIn(4), board.engine().cell(board.emptyIn(4))->solution};
  technique.chain = {{board.emptyIn(0), 3}, {board.emptyIn(2), 7}, {board.emptyIn(7), 9}};
  // Two premises, of one and two candidates, in chain order; the beat counts these candidates
  // across premises.
  technique.premises = {{34, {technique.chain[0]}}, {36, {technique.chain[1], technique.chain[2]}}};
  board.engine().showHint(techniqueHint(technique));
  const double u = board.unit();
  auto slashed = [&](const QImage& image, const HintCandidate& c) {
    return strongest(image, board.centre(c.cell, c.digit) + QPointF(0.3 * u, 0.3 * u), redness, 1) > 60;
  };
  const QImage shown = board.shot();
  // With no explanation step set, every premise candidate is slashed.
  for (const HintCandidate& c : technique.chain) EXPECT_TRUE(slashed(shown, c)) << c.cell;

  // Beat 1 reaches only the first premise candidate, so the second and third must not be slashed
  // yet.
  board.engine().setExplainStep(
      std::make_shared<const ExplanationStep>(ExplanationStep{"first", 1, {technique.chain[0]}, false}));
  const QImage first = board.shot();
  EXPECT_TRUE(slashed(first, technique.chain[0]));
  EXPECT_FALSE(slashed(first, technique.chain[1]));
  EXPECT_FALSE(slashed(first, technique.chain[2]));
  const QColor ring = first.pixelColor((board.centre(technique.chain[0].cell, 3) + QPointF(0, 0.62 * u)).toPoint());
  EXPECT_TRUE(near(ring, QColor(0xFF, 0xB3, 0x00), 40)) << describe(ring);

  board.engine().setExplainStep(
      std::make_shared<const ExplanationStep>(ExplanationStep{"so", 3, {*technique.placement}, true}));
  const QImage last = board.shot();
  for (const HintCandidate& c : technique.chain) EXPECT_TRUE(slashed(last, c)) << c.cell;
}

TEST(HintHighlights, RegionsAndDiagonalsTintExactlyTheirCells) {
  Board board(BoardKind::irregularX);
  PuzzleEngine& engine = board.engine();
  // The irregular region holding cell 0, so the region test follows the engine's groups rather
  // than 3×3 boxes.
  const int region = engine.cell(0)->group;
  for (HintHouse house : {HintHouse{HintHouseType::box, region}, HintHouse{HintHouseType::diagonal, 1}}) {
    HintTechnique technique;
    technique.atom = 36;
    technique.houses = {house};
    technique.steps = {HintStep{{}, {board.emptyIn(4), 1}}};
    engine.showHint(techniqueHint(technique));
    const QImage image = board.shot();
    for (int cell = 0; cell < 81; ++cell) {
      // Diagonal 1 is expected to be the anti-diagonal, where row + column = 8: cells 8, 16, …,
      // 72, nine in all, including 40.
      const bool inside = house.type == HintHouseType::box ? engine.cell(cell)->group == region : cell / 9 + cell % 9 == 8;
      const QColor expected = inside ? over(board.base(cell), kHintBlue, 0.12) : board.base(cell);
      EXPECT_TRUE(near(image.pixelColor(board.top(cell).toPoint()), expected, 3))
          << (house.type == HintHouseType::box ? "region " : "diagonal ") << cell;
    }
  }
}

TEST(HintHighlights, WhileAHintIsShownNothingIsTintedAndTheRestDims) {
  Board board;
  PuzzleEngine& engine = board.engine();
  // Finds the first given cell to select; the puzzle is expected to have at least one.
  int given = 0;
  while (!board.given(given)) ++given;
  engine.selectCell(given);
  engine.showHint(Hint::ofMistake({80, 0}));
  const QImage image = board.shot();
  // Stops before 80, which carries the mistake outline. Every other cell must show the background
  // cellBackgroundColor gives with only the selected flag (true on the given) and its last
  // argument true, so no peer of the selection is tinted.
  for (int cell = 0; cell < 80; ++cell) {
    const CellFlags flags{.selected = cell == given};
    EXPECT_TRUE(near(image.pixelColor(board.top(cell).toPoint()), cellBackgroundColor(board.base(cell).rgba(), flags, true)))
        << cell;
  }
}

TEST(HintHighlightPieces, ArrowsBendLeftAndLeaveGivensFromTheFacingSide) {
  // Travelling right on screen, left is up.
  const QPointF k = hint_highlights::arrowControlPoint({0, 0}, {100, 0});
  // The control point is the chord's midpoint pushed to the left of travel, which is up for a
  // rightward arrow. A 100 px chord is capped at an 18 px offset.
  EXPECT_DOUBLE_EQ(k.x(), 50);
  EXPECT_DOUBLE_EQ(k.y(), -18) << "the bend is capped at 18 px";
  // Travelling down, left is +x on screen; a 10 px chord still bends by the 4 px minimum.
  EXPECT_DOUBLE_EQ(hint_highlights::arrowControlPoint({0, 0}, {0, 10}).x(), 4) << "and at least 4 px";

  // Nine cells of 10 px each, so cell 40 (row 4, column 4) spans 40–50 on both axes with its
  // centre at (45, 45).
  const QSizeF size(90, 90);  // cells of 10 px; cell 40 spans 40-50
  struct SideCase {
    QPointF toward, want;
  };
  // Targets to the right, left, below and above give the middle of that side. (60,60) lies exactly
  // on the diagonal (dx = dy = 15), and the right side wins the tie.
  const SideCase cases[] = {{{80, 46}, {50, 45}}, {{0, 44}, {40, 45}}, {{46, 80}, {45, 50}}, {{44, 0}, {45, 40}},
                            {{60, 60}, {50, 45}}};
  for (const SideCase& c : cases) EXPECT_EQ(hint_highlights::cellSideMid(size, 40, c.toward), c.want) << c.toward.x();
}

}  // namespace
