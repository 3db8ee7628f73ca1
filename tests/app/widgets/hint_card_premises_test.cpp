// The game screen's hint card for a placement reached through premises, in
// a real game (an irregular Fiendish puzzle of the corpus, digit assistant
// off): the card says what the premises rule out and offers "Show me",
// whose lines slash the premises on the board one step at a time, in a
// tall and a wide window. Pictures of both go to KIVARA_PICTURES_DIR.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/models/app_settings.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/game_screen.h"
#include "app/theme/app_theme.h"
#include "app/widgets/hint_overlay.h"
#include "app/widgets/navigator.h"
#include "tests/app/puzzle/corpus_games.h"
#include "tests/app/support/screen_pictures.h"
#include "tests/app/support/temporary_games_folder.h"

namespace {

using kivara::test::applyHintAsTheScreenDoes;
using kivara::test::kStepSolverCorpus;

constexpr int kIrregularFiendish = 7 * 8 + 4;  // level × 8 + map × 4 in the corpus

// Follows the hints until one places a digit through premises.
HintRef firstPremisedPlacement(PuzzleEngine& engine) {
  for (int requests = 0; requests < 100 && !engine.userHasWon(); ++requests) {
    const HintRef hint = engine.requestHint();
    if (!hint || !hint->technique()) return nullptr;
    const HintTechnique& t = *hint->technique();
    if (t.placement && !t.premises.empty()) return hint;
    engine.showHint(hint);
    applyHintAsTheScreenDoes(engine, t);
  }
  return nullptr;
}

TEST(HintCardPremises, TheCardAndItsStepsInATallAndAWideWindow) {
  AppTheme::apply(*qApp);
  kivara::test::TemporaryGamesFolder folder;
  AppSettings settings;
  settings.setHintArrows(true);
  PuzzleEngine engine;
  kivara::test::loadCorpusPuzzle(engine, kStepSolverCorpus[kIrregularFiendish]);
  const HintRef hint = firstPremisedPlacement(engine);
  ASSERT_TRUE(hint);
  const HintTechnique& t = *hint->technique();

  Navigator navigator;
  navigator.setAnimated(false);
  navigator.push(new QWidget());
  auto* screen = new GameScreen(engine, settings, "hint_premises_test");
  navigator.push(screen);
  navigator.show();
  for (const QSize size : {kPortraitSize, kLandscapeSize}) {
    const QString shape = size == kPortraitSize ? "portrait" : "landscape";
    navigator.resize(size);
    engine.showHint(hint);
    QCoreApplication::processEvents();
    HintOverlay* card = screen->hintCard();
    ASSERT_TRUE(card && card->isVisible());
    const QString text = card->findChild<QLabel*>("hintText")->text();
    EXPECT_TRUE(text.startsWith("This placement comes after ")) << text.toStdString();
    EXPECT_TRUE(card->findChild<QPushButton*>("hintShowMe")->isVisible());
    saveScreenPng(screen->grab().toImage(), "game_hint_premises_" + shape);

    // The first line: one premise, ringed, and only its candidates slashed.
    card->startStepPlayer();
    card->togglePlay();  // held on the line for the picture
    const auto& steps = card->explanation()->steps;
    ASSERT_EQ(steps.size(), t.premises.size() + 1);
    EXPECT_EQ(engine.explainStep(), steps.front());
    EXPECT_EQ(steps.front()->beat, static_cast<int>(t.premises.front().eliminated.size()));
    QCoreApplication::processEvents();
    saveScreenPng(screen->grab().toImage(), "game_hint_premises_step_" + shape);
    card->stopStepPlayer();
    engine.dismissHint();
    QCoreApplication::processEvents();
  }
  navigator.hide();
  engine.dispose();
}

}  // namespace
