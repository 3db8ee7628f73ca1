// Pictures of the board and keys for looking at, as a player sees them in a
// tall and a wide window: each fixture board at the start, in play (answers,
// a wrong digit under answer checking, candidates, a selection), and with
// the hint the hint key finds, arrows on; the landscape keypad also on the
// left.
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "app/widgets/keypad_actions.h"
#include "app/widgets/navigator.h"
#include "tests/app/widgets/board_fixtures.h"

namespace {

using namespace kivara::test;

QString sizeName(QSize size) { return QString("%1x%2").arg(size.width()).arg(size.height()); }

// A game under way: the digit assistant's candidates, a few answers (one of
// them wrong), answer checking on, a cell selected. Returns the wrong cell.
int playSome(PuzzleEngine& engine) {
  engine.toggleDigitAssistant();
  int answered = 0, wrong = -1;
  for (int i = 0; i < 81 && answered < 6; ++i) {
    const CellData cell = *engine.cell(i);
    if (cell.given || i % 4 != 1) continue;
    engine.selectCell(i);
    engine.toggleSmallMode(i);
    if (answered == 2) wrong = i;
    engine.setUserAnswer(i, answered == 2 ? cell.solution % 9 + 1 : cell.solution);
    ++answered;
  }
  engine.setCheckAnswer(true);
  for (int i = 80; i >= 0; --i)
    if (!engine.cell(i)->given && engine.cell(i)->userAnswer) {
      engine.selectCell(i);
      break;
    }
  return wrong;
}

TEST(BoardGallery, RenderForLooking) {
  AppTheme::apply(*qApp);
  SoundService silent(nullptr);
  for (BoardKind kind : {BoardKind::square, BoardKind::squareX, BoardKind::irregularX})
    for (QSize window : {kPortraitWindow, kLandscapeWindow}) {
      BoardGame game(kind);
      Navigator navigator;
      navigator.setAnimated(false);
      navigator.resize(window);
      navigator.show();
      auto* area = new PlayArea(game, window, &silent);
      navigator.push(area);
      const QString name = QString("board_%1_%2").arg(boardName(kind)).arg(sizeName(window));
      saveScreenPicture(navigator.grab().toImage(), name + "_start");

      const int wrong = playSome(game.engine());
      saveScreenPicture(navigator.grab().toImage(), name + "_play");

      // The mistake first; put right, the next step with its arrows, and
      // its first line as the step player shows it.
      game.settings().setHintArrows(true);
      game.engine().setCheckAnswer(false);
      keypadShowHint(area, game.engine());
      ASSERT_TRUE(QTest::qWaitFor([&] { return !game.engine().hintPending(); }, 10000));
      saveScreenPicture(navigator.grab().toImage(), name + "_mistake");
      game.engine().setUserAnswer(wrong, 0);
      keypadShowHint(area, game.engine());
      ASSERT_TRUE(QTest::qWaitFor([&] { return !game.engine().hintPending(); }, 10000));
      saveScreenPicture(navigator.grab().toImage(), name + "_hint");
      if (const HintRef hint = game.engine().hint(); hint && hint->technique() && !hint->technique()->chain.empty()) {
        const HintCandidate first = hint->technique()->chain.front();
        game.engine().setExplainStep(std::make_shared<const ExplanationStep>(ExplanationStep{"", 1, {first}, false}));
        saveScreenPicture(navigator.grab().toImage(), name + "_hint_step");
      }
      if (window == kLandscapeWindow) {
        game.settings().setLeftHandedKeypad(true);
        saveScreenPicture(navigator.grab().toImage(), name + "_left_handed");
      }
    }
}

// An X-Wing-like picture built by hand on the candidates of the square
// board: houses, a pattern, a four-link chain and two eliminations, one of
// them justified by a given; with arrows, without, and one line of the step
// player.
TEST(BoardGallery, ArrowsAndRingsForLooking) {
  AppTheme::apply(*qApp);
  SoundService silent(nullptr);
  BoardGame game(BoardKind::square);
  PuzzleEngine& engine = game.engine();
  engine.toggleDigitAssistant();
  PlayArea area(game, kPortraitWindow, &silent);
  area.show();
  // r3c1 (cell 18) and r3c4 (21), r8c1 (63) and r8c3 (65) hold candidates.
  HintTechnique technique;
  technique.atom = 44;
  technique.houses = {{HintHouseType::row, 2}, {HintHouseType::row, 7}};
  technique.secondaryHouses = {{HintHouseType::col, 0}};
  auto candidate = [&](int cell) {
    for (int d = 1; d <= 9; ++d)
      if (engine.cell(cell)->candidates & (1 << d)) return HintCandidate{cell, d};
    return HintCandidate{cell, 1};
  };
  technique.chain = {candidate(18), candidate(21), candidate(65), candidate(63)};
  technique.pattern = technique.chain;
  technique.steps = {HintStep{{candidate(18), {0, 5}}, candidate(36 + 2)},
                     HintStep{{candidate(63), candidate(18)}, candidate(45 + 2)}};
  engine.showHint(Hint::ofTechnique(std::make_shared<const HintTechnique>(technique)));
  game.settings().setHintArrows(true);
  saveScreenPicture(area.grab().toImage(), "board_square_560x800_arrows");
  engine.setExplainStep(std::make_shared<const ExplanationStep>(ExplanationStep{"", 2, {technique.chain[1], technique.chain[2]}, false}));
  saveScreenPicture(area.grab().toImage(), "board_square_560x800_arrows_step");
  engine.setExplainStep(nullptr);
  game.settings().setHintArrows(false);
  saveScreenPicture(area.grab().toImage(), "board_square_560x800_rings");
}

// A row of cells caught part way through their turn to candidate display,
// at a quarter and at three quarters of a slow flip.
TEST(BoardGallery, AFlipForLooking) {
  AppTheme::apply(*qApp);
  SoundService silent(nullptr);
  BoardGame game(BoardKind::square);
  PuzzleEngine& engine = game.engine();
  PlayArea area(game, kPortraitWindow, &silent);
  area.show();
  area.grid->setFlipDuration(1500);
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 81; ++i)
    if (!engine.cell(i)->given && i / 9 == 2) engine.toggleSmallMode(i);
  for (int ms : {375, 1125}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.elapsed() >= ms; }, 5000));
    saveScreenPicture(area.grab().toImage(), QString("board_square_560x800_flip_%1ms").arg(ms));
  }
}

}  // namespace
