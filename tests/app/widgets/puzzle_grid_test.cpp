// The board as a player sees and taps it: pixels of grab() on a square, a
// square X and an irregular X board, in the play area of a tall and a wide
// window (region colours at cell centres, the diagonal bands, thick borders
// exactly where regions meet, a candidate mark inside its sub-square, wrong
// digits in red), the shading of the selection and the digit highlight, taps
// and right clicks, and the turn of a cell between its displays.
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "app/theme/board_palette.h"
#include "tests/app/widgets/board_fixtures.h"

namespace {

using namespace kivara::test;

QColor pixel(const QImage& image, QPointF point) { return image.pixelColor(point.toPoint()); }

QImage shot(PuzzleGrid& grid) { return grid.grab().toImage(); }

// Source-over of a colour with alpha on an opaque one.
QColor over(QColor base, QRgb top) {
  const double a = qAlpha(top) / 255.0;
  return QColor(base.red() + (qRed(top) - base.red()) * a, base.green() + (qGreen(top) - base.green()) * a,
                base.blue() + (qBlue(top) - base.blue()) * a);
}

QColor regionColor(PuzzleEngine& engine, int cell) {
  return QColor::fromRgba(board_colors::kRegionPalette[engine.colorMap()[engine.cell(cell)->group]]);
}

bool onDiagonal(int cell) { return cell / 9 == cell % 9 || cell / 9 + cell % 9 == 8; }

bool isEmpty(PuzzleEngine& engine, int cell) {
  const CellData c = *engine.cell(cell);
  return c.given == 0 && c.userAnswer == 0 && !c.smallMode;
}

int firstEmpty(PuzzleEngine& engine, std::function<bool(int)> also = [](int) { return true; }) {
  for (int i = 0; i < 81; ++i)
    if (isEmpty(engine, i) && also(i)) return i;
  return -1;
}

// The darkest pixel on a short line across a border.
QColor darkestAcross(const QImage& image, QPointF middle, bool vertical) {
  QColor darkest(Qt::white);
  for (int d = -2; d <= 2; ++d) {
    const QPointF p = vertical ? middle + QPointF(d, 0) : middle + QPointF(0, d);
    const QColor c = pixel(image, p);
    if (c.lightness() < darkest.lightness()) darkest = c;
  }
  return darkest;
}

// Every inner border segment of the board: thick (near the border brown)
// exactly where the cells on its two sides lie in different regions.
void expectBordersFollowRegions(PuzzleGrid& grid, PuzzleEngine& engine) {
  const QImage image = shot(grid);
  for (int cell = 0; cell < 81; ++cell) {
    for (bool vertical : {true, false}) {
      if (vertical ? cell % 9 == 8 : cell / 9 == 8) continue;
      const int other = vertical ? cell + 1 : cell + 9;
      const QRectF rect = grid.cellRect(cell);
      const QPointF middle = vertical ? QPointF(rect.right(), rect.center().y()) : QPointF(rect.center().x(), rect.bottom());
      const bool thick = engine.cell(cell)->group != engine.cell(other)->group;
      const QColor darkest = darkestAcross(image, middle, vertical);
      if (thick)
        EXPECT_TRUE(near(darkest, QColor(0x4A, 0x37, 0x28), 30)) << cell << (vertical ? " right " : " below ") << describe(darkest);
      else
        EXPECT_GT(darkest.red(), 120) << cell << (vertical ? " right " : " below ") << describe(darkest);
    }
  }
}

struct BoardCase {
  BoardKind kind;
  QSize window;
};

std::string caseName(const testing::TestParamInfo<BoardCase>& info) {
  return std::string(boardName(info.param.kind)) + "_" + std::to_string(info.param.window.width()) + "x" +
         std::to_string(info.param.window.height());
}

class BoardPixels : public testing::TestWithParam<BoardCase> {};

TEST_P(BoardPixels, RegionColoursDiagonalsAndBorders) {
  BoardGame game(GetParam().kind);
  PlayArea area(game, GetParam().window);
  area.show();
  PuzzleGrid& grid = *area.grid;
  ASSERT_GT(grid.width(), 400);
  const bool x = GetParam().kind != BoardKind::square;
  const QImage image = shot(grid);

  // The frame, then every empty cell's centre: its region colour, behind
  // the translucent amber band on the diagonals of X boards.
  const QRect board = grid.boardRect();
  EXPECT_TRUE(near(pixel(image, QPointF(board.left(), board.center().y())), QColor(0x4A, 0x37, 0x28)));
  EXPECT_TRUE(near(pixel(image, QPointF(board.center().x(), board.bottom())), QColor(0x4A, 0x37, 0x28)));
  int diagonalCells = 0;
  for (int cell = 0; cell < 81; ++cell) {
    if (!isEmpty(game.engine(), cell)) continue;
    const QColor base = regionColor(game.engine(), cell);
    const bool band = x && onDiagonal(cell);
    diagonalCells += band;
    // The centre cell lies on both bands.
    const QColor expected = !band ? base : cell == 40 ? over(over(base, board_colors::kDiagonal), board_colors::kDiagonal)
                                                      : over(base, board_colors::kDiagonal);
    EXPECT_TRUE(near(pixel(image, grid.cellRect(cell).center()), expected)) << cell << describe(pixel(image, grid.cellRect(cell).center()));
    // The band stays inside the diagonal cells: a corner far from it keeps the plain colour.
    const QRectF rect = grid.cellRect(cell);
    if (band && cell / 9 != 4) {
      const QPointF awayFromBand = cell / 9 == cell % 9 ? QPointF(rect.right() - 0.15 * rect.width(), rect.top() + 0.15 * rect.height())
                                                        : QPointF(rect.left() + 0.15 * rect.width(), rect.top() + 0.15 * rect.height());
      EXPECT_TRUE(near(pixel(image, awayFromBand), base)) << cell;
    }
  }
  if (x) EXPECT_GT(diagonalCells, 4);

  expectBordersFollowRegions(grid, game.engine());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BoardPixels,
                         testing::Values(BoardCase{BoardKind::square, kPortraitWindow},
                                         BoardCase{BoardKind::squareX, kPortraitWindow},
                                         BoardCase{BoardKind::irregularX, kPortraitWindow},
                                         BoardCase{BoardKind::square, kLandscapeWindow},
                                         BoardCase{BoardKind::squareX, kLandscapeWindow},
                                         BoardCase{BoardKind::irregularX, kLandscapeWindow}),
                         caseName);

TEST(PuzzleGrid, CandidateMarksSitInTheirSubSquares) {
  BoardGame game(BoardKind::irregularX);
  PlayArea area(game, kPortraitWindow);
  area.show();
  PuzzleEngine& engine = game.engine();
  const int cell = firstEmpty(engine, [](int i) { return !onDiagonal(i); });
  engine.selectCell(cell);
  engine.toggleSmallMode(cell);
  engine.toggleElimBit(cell, 0);  // no candidate left
  for (int d : {1, 5, 9}) engine.toggleElimBit(cell, d);
  ASSERT_EQ(engine.cell(cell)->candidates, (1 << 1) | (1 << 5) | (1 << 9));
  const QImage image = shot(*area.grid);
  const QRectF rect = area.grid->cellRect(cell);
  const double sub = (rect.width() - 4) / 3;

  for (int d = 1; d <= 9; ++d) {
    // The mark's ink: the dark slate pixels of the sub-square.
    const QPointF centre = area.grid->candidateCenter(cell, d);
    const QRectF square(centre - QPointF(sub / 2, sub / 2), QSizeF(sub, sub));
    double sx = 0, sy = 0, n = 0;
    for (int y = int(square.top()); y <= int(square.bottom()); ++y)
      for (int x = int(square.left()); x <= int(square.right()); ++x)
        if (image.pixelColor(x, y).lightness() < 140) {
          sx += x + 0.5;
          sy += y + 0.5;
          ++n;
        }
    if (d == 1 || d == 5 || d == 9) {
      ASSERT_GT(n, 10) << d;
      EXPECT_NEAR(sx / n, centre.x(), 1.5) << d;
      EXPECT_NEAR(sy / n, centre.y(), 2.0) << d;
    } else {
      EXPECT_EQ(n, 0) << "no mark for candidate " << d;
    }
  }
  // The marks are slate.
  QColor darkest(Qt::white);
  for (int y = int(rect.top()) + 2; y < int(rect.bottom()) - 1; ++y)
    for (int x = int(rect.left()) + 2; x < int(rect.right()) - 1; ++x)
      if (image.pixelColor(x, y).lightness() < darkest.lightness()) darkest = image.pixelColor(x, y);
  EXPECT_TRUE(near(darkest, QColor(0x3A, 0x5A, 0x7A), 12)) << describe(darkest);
}

TEST(PuzzleGrid, NoCandidateLeftShowsACheckerboard) {
  BoardGame game(BoardKind::square);
  PlayArea area(game, kPortraitWindow);
  area.show();
  PuzzleEngine& engine = game.engine();
  const int cell = firstEmpty(engine);
  engine.selectCell(cell);
  engine.toggleSmallMode(cell);
  engine.toggleElimBit(cell, 0);
  ASSERT_EQ(engine.cell(cell)->candidates, 0);
  const QImage image = shot(*area.grid);
  for (int d = 1; d <= 9; ++d) {
    const bool odd = ((d - 1) / 3 + (d - 1) % 3) % 2 == 1;
    EXPECT_TRUE(near(pixel(image, area.grid->candidateCenter(cell, d)), odd ? QColor(0xA8, 0xA4, 0x9C) : QColor(0xD0, 0xCC, 0xC4)))
        << d;
  }
}

// The colour of a digit: the pixel of the cell farthest from its background.
QColor inkOf(const QImage& image, const QRectF& rect, QColor background) {
  QColor ink = background;
  int best = 0;
  for (int y = int(rect.top()) + 3; y < int(rect.bottom()) - 3; ++y)
    for (int x = int(rect.left()) + 3; x < int(rect.right()) - 3; ++x) {
      const QColor c = image.pixelColor(x, y);
      const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue());
      if (distance > best) best = distance, ink = c;
    }
  return ink;
}

TEST(PuzzleGrid, WrongDigitsTurnRedOnlyUnderAnswerChecking) {
  BoardGame game(BoardKind::square);
  PlayArea area(game, kPortraitWindow);
  area.show();
  PuzzleEngine& engine = game.engine();
  const int wrongCell = firstEmpty(engine);
  const int rightCell = firstEmpty(engine, [&](int i) { return i != wrongCell; });
  const int solution = engine.cell(wrongCell)->solution;
  engine.setUserAnswer(wrongCell, solution % 9 + 1);
  engine.setUserAnswer(rightCell, engine.cell(rightCell)->solution);
  int given = 0;
  while (engine.cell(given)->given == 0) ++given;

  for (bool checking : {false, true, false}) {
    engine.setCheckAnswer(checking);
    const QImage image = shot(*area.grid);
    auto ink = [&](int cell) { return inkOf(image, area.grid->cellRect(cell), regionColor(engine, cell)); };
    EXPECT_TRUE(near(ink(wrongCell), checking ? QColor(0xCC, 0x22, 0x00) : QColor(0x1A, 0x4A, 0x8A), 12))
        << checking << describe(ink(wrongCell));
    EXPECT_TRUE(near(ink(rightCell), QColor(0x1A, 0x4A, 0x8A), 12)) << describe(ink(rightCell));
    EXPECT_TRUE(near(ink(given), QColor(0x1A, 0x0A, 0x00), 12)) << describe(ink(given));
  }
}

TEST(CellBackground, SelectionHighlightAndDimming) {
  const QRgb blue = 0xFFBED4EC;
  EXPECT_TRUE(near(cellBackgroundColor(blue, {}, false), QColor(0xBE, 0xD4, 0xEC), 0));
  EXPECT_TRUE(near(cellBackgroundColor(blue, {.neighbour = true}, true), QColor(0xBE, 0xD4, 0xEC), 0));
  // Saturation 0.55 raised to 0.80 at the same hue and lightness, then 30 % toward white.
  EXPECT_TRUE(near(cellBackgroundColor(blue, {.selected = true}, true), QColor(201, 224, 248), 1));
  EXPECT_TRUE(near(cellBackgroundColor(blue, {.highlighted = true}, true), QColor(212, 219, 227), 1));
  EXPECT_TRUE(near(cellBackgroundColor(blue, {}, true), QColor(197, 206, 211), 1));
  EXPECT_TRUE(near(cellBackgroundColor(0xFFB8D4B4, {}, true), QColor(194, 206, 183), 1));
}

// The shading the board must show: the selection, the cells showing its
// digit, the selection's houses in their own colour, everything else dimmed.
struct ShadingCase {
  const char* name;
  BoardKind kind;
  std::function<void(PuzzleEngine&, AppSettings&)> setUp;
};

// Cells seeing each other: same row, column or region, or a shared
// diagonal on X boards.
bool sees(PuzzleEngine& engine, int a, int b) {
  const CellData ca = *engine.cell(a), cb = *engine.cell(b);
  if (ca.row == cb.row || ca.col == cb.col || ca.group == cb.group) return true;
  if (engine.adjType() != SudokuAdjType::xSudoku) return false;
  return (ca.row == ca.col && cb.row == cb.col) || (ca.row + ca.col == 8 && cb.row + cb.col == 8);
}

int shownDigit(const CellData& c) { return c.given ? c.solution : c.userAnswer; }

const ShadingCase kShadingCases[] = {
    {"user digit 5 selected", BoardKind::square,
     [](PuzzleEngine& e, AppSettings&) {
       const int cell = firstEmpty(e, [&](int i) { return e.cell(i)->solution == 5; });
       e.setUserAnswer(cell, 5);
       e.selectCell(cell);
     }},
    {"given 7 selected", BoardKind::square,
     [](PuzzleEngine& e, AppSettings&) {
       for (int i = 0; i < 81; ++i)
         if (e.cell(i)->given && e.cell(i)->solution == 7) return e.selectCell(i);
     }},
    {"empty cell selected", BoardKind::irregularX,
     [](PuzzleEngine& e, AppSettings&) { e.selectCell(firstEmpty(e)); }},
    {"centre of an X board selected", BoardKind::squareX,
     [](PuzzleEngine& e, AppSettings&) { e.selectCell(40); }},
    {"highlighting off", BoardKind::square,
     [](PuzzleEngine& e, AppSettings& s) {
       s.setCellHighlighting(false);
       for (int i = 0; i < 81; ++i)
         if (e.cell(i)->given && e.cell(i)->solution == 7) return e.selectCell(i);
     }},
    {"digit 3 from the keypad", BoardKind::irregularX,
     [](PuzzleEngine& e, AppSettings&) { e.setHighlightedDigit(3); }},
    {"nothing selected", BoardKind::squareX, [](PuzzleEngine&, AppSettings&) {}},
};

TEST(PuzzleGrid, ShadingOfSelectionAndHighlight) {
  for (const ShadingCase& c : kShadingCases) {
    SCOPED_TRACE(c.name);
    BoardGame game(c.kind);
    PlayArea area(game, kPortraitWindow);
    area.show();
    PuzzleEngine& engine = game.engine();
    c.setUp(engine, game.settings());
    const QImage image = shot(*area.grid);
    const int selected = engine.selectedCell();
    int digit = 0;
    if (game.settings().cellHighlighting())
      digit = selected >= 0 ? shownDigit(*engine.cell(selected)) : engine.highlightedDigit();
    const bool dim = selected >= 0 || engine.highlightedDigit() != 0;
    for (int i = 0; i < 81; ++i) {
      CellFlags flags;
      flags.selected = i == selected;
      flags.neighbour = selected >= 0 && i != selected && sees(engine, i, selected);
      flags.highlighted = digit > 0 && i != selected && shownDigit(*engine.cell(i)) == digit;
      const QColor expected = cellBackgroundColor(regionColor(engine, i).rgba(), flags, dim);
      // The top middle of a cell: clear of digits, marks and diagonal bands.
      const QRectF rect = area.grid->cellRect(i);
      const QColor seen = pixel(image, QPointF(rect.center().x(), rect.top() + 0.1 * rect.height()));
      EXPECT_TRUE(near(seen, expected)) << "cell " << i << " " << describe(seen) << " want " << describe(expected);
    }
  }
}

TEST(PuzzleGrid, TapsSelectAndSwapTheDisplay) {
  BoardGame game(BoardKind::square);
  PlayArea area(game, kPortraitWindow);
  area.show();
  PuzzleEngine& engine = game.engine();
  PuzzleGrid& grid = *area.grid;
  const int a = firstEmpty(engine);
  const int b = firstEmpty(engine, [&](int i) { return i != a; });
  auto at = [&](int cell) { return grid.cellRect(cell).center().toPoint(); };

  QTest::mouseClick(&grid, Qt::LeftButton, {}, at(a));
  EXPECT_EQ(engine.selectedCell(), a);
  EXPECT_FALSE(engine.cell(a)->smallMode);
  QTest::mouseClick(&grid, Qt::LeftButton, {}, at(a));
  EXPECT_TRUE(engine.cell(a)->smallMode) << "a tap on the selected cell swaps its display";
  QTest::mouseClick(&grid, Qt::RightButton, {}, at(b));
  EXPECT_EQ(engine.selectedCell(), b);
  EXPECT_FALSE(engine.cell(b)->smallMode) << "a right click on another cell only selects it";
  QTest::mouseClick(&grid, Qt::RightButton, {}, at(b));
  EXPECT_TRUE(engine.cell(b)->smallMode);

  // A press on one cell released on another is no tap; nor is a click off the board.
  QTest::mousePress(&grid, Qt::LeftButton, {}, at(a));
  QTest::mouseRelease(&grid, Qt::LeftButton, {}, at(a + 1));
  EXPECT_EQ(engine.selectedCell(), b);
  QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(1, 1));
  EXPECT_EQ(engine.selectedCell(), b);

  // Touch auto-answer: selecting a cell with a single candidate answers it.
  engine.toggleElimBit(b, 0);
  engine.toggleElimBit(b, engine.cell(b)->solution);
  engine.setAutoAnswerMode(AutoAnswerMode::touch);
  QTest::mouseClick(&grid, Qt::LeftButton, {}, at(a));
  QTest::mouseClick(&grid, Qt::LeftButton, {}, at(b));
  EXPECT_EQ(engine.cell(b)->userAnswer, engine.cell(b)->solution);
}

TEST(PuzzleGrid, WithoutAPuzzleOnlyTheFrameAndThickLines) {
  BoardGame game(BoardKind::square);
  PuzzleEngine empty;
  PuzzleGrid grid(empty, game.settings(), 0);
  grid.resize(540, 540);
  grid.show();
  const QImage image = shot(grid);
  EXPECT_TRUE(near(pixel(image, grid.cellRect(10).center()), QColor(0xF5, 0xF0, 0xE8)));
  const QRectF rect = grid.cellRect(10);
  EXPECT_TRUE(near(darkestAcross(image, QPointF(rect.right(), rect.center().y()), true), QColor(0x4A, 0x37, 0x28), 30));
  QTest::mouseClick(&grid, Qt::LeftButton, {}, rect.center().toPoint());
  EXPECT_EQ(empty.selectedCell(), -1);
}

TEST(PuzzleGrid, BordersFollowANewIrregularPuzzle) {
  BoardGame game(BoardKind::irregularX);
  PlayArea area(game, kLandscapeWindow);
  area.show();
  expectBordersFollowRegions(*area.grid, game.engine());

  // The same regions mirrored on the main diagonal.
  Grid groups, solution;
  for (int i = 0; i < 81; ++i) {
    groups[i] = kIrregularGroups[i % 9 * 9 + i / 9];
    solution[i] = kIrregularXSolution[i % 9 * 9 + i / 9];
  }
  auto board = std::make_unique<PuzzleFFI>();
  ASSERT_TRUE(board->buildFromClues(SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::easy,
                                    cluesOf(solution, 2), toVector(solution), toVector(groups),
                                    colorMapFromGroupMap(toVector(groups))));
  game.engine().loadFromFFI(std::move(board), colorMapFromGroupMap(toVector(groups)));
  ASSERT_NE(groups, kIrregularGroups);
  expectBordersFollowRegions(*area.grid, game.engine());
}

TEST(PuzzleGrid, CellsTurnOverDuringTheFlipDuration) {
  BoardGame game(BoardKind::square);
  PlayArea area(game, kPortraitWindow);
  area.show();
  PuzzleEngine& engine = game.engine();
  PuzzleGrid& grid = *area.grid;
  const int cell = firstEmpty(engine);
  const QRectF rect = grid.cellRect(cell);
  const QPointF nearLeftEdge(rect.left() + 0.12 * rect.width(), rect.center().y());
  engine.selectCell(cell);

  // Teleport: the display changes at once.
  grid.setFlipDuration(0);
  engine.toggleSmallMode(cell);
  EXPECT_FALSE(grid.isFlipping(cell));

  // Slow: the box turns over a dark backdrop, then stands as before. The
  // narrowed box uncovers the backdrop for most of the turn; looked for in
  // every frame until the turn ends, so a slow machine cannot miss it.
  grid.setFlipDuration(1500);
  engine.toggleSmallMode(cell);
  EXPECT_TRUE(grid.isFlipping(cell));
  bool backdropSeen = false;
  (void)QTest::qWaitFor([&] {
    backdropSeen = backdropSeen || near(pixel(shot(grid), nearLeftEdge), QColor(0x4A, 0x37, 0x28), 20);
    return !grid.isFlipping(cell);
  }, 10000);
  EXPECT_TRUE(backdropSeen);
  EXPECT_FALSE(grid.isFlipping(cell));
  const QColor background = cellBackgroundColor(regionColor(engine, cell).rgba(), {.selected = true}, true);
  EXPECT_TRUE(near(pixel(shot(grid), nearLeftEdge), background)) << describe(pixel(shot(grid), nearLeftEdge));

  // Medium: a turn of 500 ms (its end waited for generously; only the
  // lower bound is sure on a busy machine).
  grid.setFlipDuration(500);
  QElapsedTimer turn;
  turn.start();
  engine.toggleSmallMode(cell);
  EXPECT_TRUE(grid.isFlipping(cell));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !grid.isFlipping(cell); }, 5000));
  EXPECT_GE(turn.elapsed(), 450);
}

}  // namespace
