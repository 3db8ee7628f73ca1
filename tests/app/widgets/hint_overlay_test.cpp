// The hint card: the texts and buttons of mistakes and techniques (titles,
// subtitles, summaries, apply captions, "Show me"), the step player's
// operations and timing, the colour words of step texts, the natural
// candidates it hands the explanations, and a new hint replacing the old
// one's explanation and step position.
#include "app/widgets/hint_overlay.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/models/app_settings.h"
#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/theme/app_theme.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/screen_pictures.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/widgets/hint_overlay_fixtures.h"

namespace {

using T = HintHouseType;

using kivara::test::at;
using kivara::test::fire;
using kivara::test::skyscraper;
using kivara::test::techniqueHint;

// Turns a 1-based row and column into a cell index; rc(3,5) = 2·9 + 4 = 22.
int rc(int row, int col) { return (row - 1) * 9 + (col - 1); }
HintStep step(HintCandidate target, std::vector<HintCandidate> reasons = {}) { return {std::move(reasons), target}; }

HintTechnique nakedPair(int stepCount) {
  HintTechnique t;
  t.atom = atoms::kNakedPair;
  t.houses = {{T::row, 0}, {T::box, 0}};
  t.pattern = {at(1, 2, 3), at(1, 1, 3)};
  t.steps = {step(at(1, 5, 3)), step(at(1, 7, 3)), step(at(3, 3, 3))};
  // Keeps the first stepCount eliminations. With 1, only 3 at r1c5 is left, which the subtitle
  // then names.
  t.steps.resize(stepCount);
  return t;
}

HintTechnique pointingWithFiveSteps() {
  HintTechnique t;
  t.atom = atoms::kPointing;
  t.houses = {{T::box, 0}, {T::row, 0}};
  // Eliminates 7 from row 1, columns 4–8, so the subtitle lists the first three and "+2 more".
  for (int col = 4; col <= 8; ++col) t.steps.push_back(step(at(1, col, 7)));
  return t;
}

HintTechnique nakedSingle() {
  HintTechnique t;
  t.atom = atoms::kNakedSingle;
  t.placement = at(1, 1, 4);
  return t;
}

// A current game on the classic square puzzle, its settings in a folder of
// its own, and the card with counting callbacks, in the application's theme.
class HintCardTest : public testing::Test {
 protected:
  // Runs once before any test in the suite, so every card is built in the application's theme.
  static void SetUpTestSuite() { AppTheme::apply(*qApp); }
  HintCardTest() {
    settings_ = std::make_unique<AppSettings>();
    engine_.setMapType(SudokuMapType::square);
    engine_.setAdjType(SudokuAdjType::normal);
    // Loads the shared square board, on which every cell whose index is a multiple of 3 is empty
    // (see the last test).
    engine_.loadFromFFI(kivara::test::squareBoard(), {0, 1, 0, 1, 0, 1, 0, 1, 0});
    // The two callbacks only count calls, so tests can check that each button fires exactly its
    // own action.
    card_ = std::make_unique<HintOverlay>(
        engine_, *settings_, [this] { ++dismissed_; }, [this] { ++applied_; });
    card_->resize(528, 190);
  }
  // The card is destroyed while the engine still lives, because destroying the card clears the
  // engine's explanation step (checked at the end of ANewHintNeverShowsTheOldExplanation).
  ~HintCardTest() override {
    card_.reset();
    engine_.dispose();
  }

  template <typename W>
  W* child(const char* name) const {
    // Looks the child up by object name; a failed lookup is recorded with the name.
    W* widget = card_->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QString label(const char* name) const { return child<QLabel>(name)->text(); }
  // Uses isHidden rather than isVisible, so it answers even though most tests never show the card.
  bool shown(const char* name) const { return !child<QWidget>(name)->isHidden(); }

  kivara::test::TemporaryGamesFolder folder_;
  std::unique_ptr<AppSettings> settings_;
  PuzzleEngine engine_;
  std::unique_ptr<HintOverlay> card_;
  int dismissed_ = 0;
  int applied_ = 0;
};

// Digit 0 marks a wrongly placed digit; a digit such as 6 marks an erased candidate. Neither case
// gets a subtitle, "Show me" or an explanation.
TEST_F(HintCardTest, MistakesNameTheCellAndOfferTheirRepair) {
  struct Case {
    HintMistake mistake;
    QString title, text, apply;
  };
  const Case cases[] = {
      {{rc(3, 5), 0},
       "Wrong digit at r3c5",
       "The digit you placed there doesn't match the unique solution. Undo it (or change it) and look again.",
       "Clear it"},
      {{rc(9, 1), 6},
       "Erased candidate at r9c1",
       "You pencilled out the only digit that can go here, so this cell can no longer be solved. Restore it and "
       "look again.",
       "Restore it"},
  };
  for (const Case& c : cases) {
    card_->setHint(Hint::ofMistake(c.mistake), SudokuMapType::square);
    EXPECT_EQ(label("hintTitle"), c.title);
    EXPECT_EQ(label("hintText"), c.text);
    EXPECT_EQ(child<QPushButton>("hintApply")->text(), c.apply);
    EXPECT_FALSE(shown("hintSubtitle"));
    EXPECT_FALSE(shown("hintShowMe"));
    EXPECT_EQ(card_->explanation(), nullptr);
  }
}

TEST_F(HintCardTest, TechniqueTitlesSubtitlesAndCaptions) {
  struct Case {
    const char* name;
    HintTechnique technique;
    QString subtitle;  // empty: none shown
    QString apply;
    bool showMe;
  };
  // "Show me" is expected only for the three-step pair and the skyscraper, not for the placement,
  // the one-step pair or the five-step pointing. With four or more eliminations the subtitle names
  // three and counts the rest.
  const Case cases[] = {
      {"placement", nakedSingle(), "Place 4 at r1c1", "Place it", false},
      {"subset with sentences", nakedPair(3), "", "Erase 3 candidates", true},
      {"subset of one sentence", nakedPair(1), "Erase 3 at r1c5", "Erase 1 candidate", false},
      {"five eliminations", pointingWithFiveSteps(), "Erase 7 at r1c4, 7 at r1c5, 7 at r1c6 (+2 more)",
       "Erase 5 candidates", false},
      {"chain", skyscraper(), "Erase 5 at r1c4, 5 at r1c6, 5 at r2c2 (+1 more)", "Erase 4 candidates", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    card_->setHint(techniqueHint(c.technique), SudokuMapType::square);
    EXPECT_EQ(label("hintTitle"), techniqueDisplayName(c.technique.atom));
    EXPECT_EQ(shown("hintSubtitle"), !c.subtitle.isEmpty());
    if (!c.subtitle.isEmpty()) EXPECT_EQ(label("hintSubtitle"), c.subtitle);
    EXPECT_EQ(child<QPushButton>("hintApply")->text(), c.apply);
    EXPECT_EQ(shown("hintShowMe"), c.showMe);
    // The text: the explanation's summary when it has sentences, else the prose.
    const HintExplanationRef e = card_->explanation();
    EXPECT_FALSE(label("hintText").isEmpty());
    // Only an explanation that isn't absent supplies the summary; otherwise the label must still
    // have text.
    if (!e->isAbsent()) EXPECT_EQ(label("hintText"), e->summary);
  }
}

TEST_F(HintCardTest, ButtonsCallTheirActions) {
  card_->setHint(techniqueHint(nakedSingle()), SudokuMapType::square);
  // Shown first so the mouse clicks reach the buttons.
  card_->show();
  QTest::mouseClick(child<QPushButton>("hintApply"), Qt::LeftButton);
  QTest::mouseClick(child<QToolButton>("hintDismiss"), Qt::LeftButton);
  EXPECT_EQ(applied_, 1);
  EXPECT_EQ(dismissed_, 1);
  EXPECT_EQ(child<QToolButton>("hintDismiss")->toolTip(), "Dismiss hint");
}

TEST_F(HintCardTest, StepPlayerWalksTheSentencesOnTheBoard) {
  card_->setHint(techniqueHint(skyscraper()), SudokuMapType::square);
  card_->show();
  const HintExplanationRef e = card_->explanation();
  ASSERT_EQ(e->steps.size(), 5u);

  // "Show me" starts playing at step 0 and hands the engine exactly the explanation's first step,
  // compared as a pointer.
  QTest::mouseClick(child<QPushButton>("hintShowMe"), Qt::LeftButton);
  EXPECT_EQ(card_->stepIndex(), 0);
  EXPECT_TRUE(card_->isPlaying());
  EXPECT_EQ(engine_.explainStep(), e->steps[0]);
  EXPECT_EQ(label("hintStepHeader"), "Step 1 of 5");
  EXPECT_FALSE(child<QToolButton>("hintStepBack")->isEnabled());
  EXPECT_EQ(child<QToolButton>("hintStepPlay")->toolTip(), "Pause");
  EXPECT_EQ(child<QToolButton>("hintStepClose")->toolTip(), "Back to hint");

  QTest::mouseClick(child<QToolButton>("hintStepForward"), Qt::LeftButton);
  EXPECT_EQ(card_->stepIndex(), 1);
  EXPECT_EQ(label("hintStepHeader"), "Step 2 of 5");
  EXPECT_EQ(engine_.explainStep(), e->steps[1]);
  EXPECT_TRUE(child<QToolButton>("hintStepBack")->isEnabled());

  QTest::mouseClick(child<QToolButton>("hintStepPlay"), Qt::LeftButton);  // pause
  EXPECT_FALSE(card_->isPlaying());
  EXPECT_EQ(child<QToolButton>("hintStepPlay")->toolTip(), "Play");
  QTest::mouseClick(child<QToolButton>("hintStepBack"), Qt::LeftButton);
  EXPECT_EQ(card_->stepIndex(), 0);
  EXPECT_EQ(engine_.explainStep(), e->steps[0]);
  // At step 0, previousStep leaves the index unchanged.
  card_->previousStep();  // nothing before the first
  EXPECT_EQ(card_->stepIndex(), 0);

  // Four steps forward reach index 4, the last of five, where Forward becomes "Done".
  for (int i = 1; i < 5; ++i) card_->nextStep();
  EXPECT_EQ(card_->stepIndex(), 4);
  EXPECT_EQ(child<QToolButton>("hintStepForward")->toolTip(), "Done");
  // Pressing "Done" ends the player: no index, no step on the board, and "Show me" comes back.
  QTest::mouseClick(child<QToolButton>("hintStepForward"), Qt::LeftButton);
  EXPECT_EQ(card_->stepIndex(), std::nullopt);
  EXPECT_EQ(engine_.explainStep(), nullptr);
  EXPECT_TRUE(shown("hintShowMe"));

  card_->startStepPlayer();
  // Close ends the player from any step and also stops playing.
  QTest::mouseClick(child<QToolButton>("hintStepClose"), Qt::LeftButton);
  EXPECT_EQ(card_->stepIndex(), std::nullopt);
  EXPECT_FALSE(card_->isPlaying());
  EXPECT_EQ(engine_.explainStep(), nullptr);
}

TEST_F(HintCardTest, PlayingAdvancesOnTheTimerAndEndsAfterTheLastStep) {
  card_->setHint(techniqueHint(skyscraper()), SudokuMapType::square);
  // The card's own step timer, found as its first QTimer child.
  auto* timer = card_->findChild<QTimer*>();
  ASSERT_NE(timer, nullptr);
  card_->startStepPlayer();
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), HintOverlay::kStepPeriodMs);

  // A press on Forward keeps the running period; an automatic step and a
  // fresh play restart it.
  // (Waits of 200 ms make the comparisons hold on a slow machine.)
  const int remainingAtStart = timer->remainingTime();
  QTest::qWait(200);
  // A manual step (false) leaves the period running, so after the 200 ms wait the remaining time
  // is lower than at the start.
  card_->nextStep(false);
  EXPECT_LT(timer->remainingTime(), remainingAtStart);
  QTest::qWait(200);
  const int remainingBeforePause = timer->remainingTime();
  card_->togglePlay();
  EXPECT_FALSE(timer->isActive());
  // Playing again restarts a full period, so more time remains than before the pause.
  card_->togglePlay();
  EXPECT_GT(timer->remainingTime(), remainingBeforePause);

  // The player is at index 1 after the one manual step; three timeouts reach 4 and a fourth ends
  // it, stopping the timer.
  for (int i = 0; i < 3; ++i) fire(timer);
  EXPECT_EQ(card_->stepIndex(), 4);
  fire(timer);
  EXPECT_EQ(card_->stepIndex(), std::nullopt);
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(engine_.explainStep(), nullptr);
}

TEST_F(HintCardTest, ANewHintNeverShowsTheOldExplanation) {
  card_->setHint(techniqueHint(skyscraper()), SudokuMapType::square);
  card_->startStepPlayer();
  card_->nextStep();
  // Kept to check that the new hint builds its own explanation instead of keeping this one.
  const HintExplanationRef old = card_->explanation();

  card_->setHint(techniqueHint(nakedPair(3)), SudokuMapType::square);
  EXPECT_EQ(card_->stepIndex(), std::nullopt);
  EXPECT_FALSE(card_->isPlaying());
  EXPECT_EQ(engine_.explainStep(), nullptr);
  EXPECT_NE(card_->explanation(), old);
  EXPECT_EQ(label("hintText"), card_->explanation()->summary);

  // No hint stops the player too, and the card's end clears the board's step.
  card_->startStepPlayer();
  EXPECT_NE(engine_.explainStep(), nullptr);
  // A null hint also clears the engine's step.
  card_->setHint(nullptr, SudokuMapType::square);
  EXPECT_EQ(engine_.explainStep(), nullptr);
  card_->setHint(techniqueHint(skyscraper()), SudokuMapType::square);
  card_->startStepPlayer();
  // Destroying the card while it plays clears the board's step as well.
  card_.reset();
  EXPECT_EQ(engine_.explainStep(), nullptr);
}

TEST(HintCardText, ColourWordsArePaintedOnlyWhenWhole) {
  const QString blue = QColor::fromRgba(HintOverlay::kStepBlue).name();
  const QString red = QColor::fromRgba(HintOverlay::kStepRed).name();
  // Only whole lowercase colour words are wrapped in a span with the step colour at weight 800,
  // and the rest of the text is HTML-escaped, so < and > become entities.
  EXPECT_EQ(stepTextHtml("blue \u2014 5 <fits>"),
            "<span style=\"color:" + blue + "; font-weight:800\">blue</span> \u2014 5 &lt;fits&gt;");
  EXPECT_EQ(stepTextHtml("a red one"), "a <span style=\"color:" + red + "; font-weight:800\">red</span> one");
  // Capitalised words and words that merely contain a colour ("reduced", "bluesy") are left as
  // plain text.
  for (const char* plain : {"Blue and Red", "reduced bluesy", "r1c1 is 5."}) EXPECT_EQ(stepTextHtml(plain), plain);
}

TEST_F(HintCardTest, NaturalCandidatesComeFromThePeersDigits) {
  // Cells whose index is a multiple of 3 are empty in the fixture; each
  // misses exactly the digits its filled peers hold.
  for (int cell = 0; cell < 81; ++cell) {
    const CellData c = *engine_.cell(cell);
    int want = 0;
    if (c.given == 0 && c.userAnswer == 0) {
      // 1022 has bits 1 to 9 set (2 + 4 + … + 512), one bit per digit. Each given peer in the same
      // row, column or group then clears the bit of its solution digit. Cells with a given or an
      // answer expect 0.
      want = 1022;
      for (int other = 0; other < 81; ++other) {
        const CellData o = *engine_.cell(other);
        if (other != cell && (o.row == c.row || o.col == c.col || o.group == c.group) && o.given != 0)
          want &= ~(1 << o.solution);
      }
    }
    EXPECT_EQ(hintNaturalCandidates(engine_, cell), want) << cell;
  }
  // A user's answer leaves a cell with no natural candidates, and indices outside 0–80 give 0.
  engine_.setUserAnswer(0, engine_.cell(0)->solution);
  EXPECT_EQ(hintNaturalCandidates(engine_, 0), 0);
  EXPECT_EQ(hintNaturalCandidates(engine_, -1), 0);
  EXPECT_EQ(hintNaturalCandidates(engine_, 81), 0);
}

TEST_F(HintCardTest, LooksAtBothKinds) {
  card_->show();
  card_->setHint(Hint::ofMistake({rc(3, 5), 0}), SudokuMapType::square);
  // The mistake card is sized to its preferred height for 528 px of width before being captured.
  card_->resize(528, card_->preferredHeight(528));
  saveScreenPng(card_->grab().toImage(), "hint_card_mistake");
  card_->setHint(techniqueHint(skyscraper()), SudokuMapType::square);
  card_->resize(528, 190);
  const QImage technique = card_->grab().toImage();
  saveScreenPng(technique, "hint_card_technique");
  card_->startStepPlayer();
  card_->nextStep();
  const QImage player = card_->grab().toImage();
  saveScreenPng(player, "hint_card_step_player");
  // The mistake card is red-toned, the technique card is not.
  EXPECT_NE(technique.pixelColor(20, 100), QColor::fromRgba(0xFFFCE8E6));
}

}  // namespace
