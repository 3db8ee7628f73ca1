// The keypads driven as a player drives them, with QTest clicks, holds and
// right clicks on the keys and the board: what each gesture does to the
// current game (one table), the check key's latch and its tock through a
// fake audio service, the digit counts, the hint key, the dialogs and the
// snack bar, and the keys' places in both keypads.
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "app/platform/platform_services.h"
#include "app/widgets/keypad_actions.h"
#include "app/widgets/keypad_keys.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/snack_bar.h"
#include "tests/app/widgets/board_fixtures.h"

namespace {

using namespace kivara::test;

// Records what the sound service asks of its players.
class RecordingAudio : public AudioService {
 public:
  QStringList log;

  std::unique_ptr<AudioPlayer> createPlayer() override { return std::make_unique<Player>(this); }

 private:
  class Player : public AudioPlayer {
   public:
    explicit Player(RecordingAudio* audio) : audio_(audio) {}
    std::optional<QString> setSource(const QString& key) override {
      audio_->log.append("source " + key);
      return std::nullopt;
    }
    void setVolume(double volume) override { audio_->log.append("volume " + QString::number(volume)); }
    void play(const QString& key) override { audio_->log.append("play " + key); }
    void resume() override {}
    void stop() override {}

   private:
    RecordingAudio* audio_;
  };
};

// A game in the play area of a window, inside a navigator (for the dialogs
// and the snack bar), with a sound service over the recording audio.
struct Play {
  explicit Play(BoardKind kind = BoardKind::square, QSize window = kPortraitWindow) : game(kind) {
    navigator.setAnimated(false);
    navigator.resize(window);
    navigator.show();
    area = new PlayArea(game, window, &sounds);
    navigator.push(area);
    // The tock's priming ends with its player back at full volume.
    EXPECT_TRUE(QTest::qWaitFor([&] { return audio.log.contains("volume 1"); }, 5000));
    audio.log.clear();
  }

  PuzzleEngine& engine() { return game.engine(); }
  KeypadBase& keypad() { return area->keypad ? static_cast<KeypadBase&>(*area->keypad) : *area->layout->keypad(); }
  QWidget* key(const char* name) { return keypad().findChild<QWidget*>(name); }
  QWidget* digit(int d) { return keypad().digitKey(d); }

  void tap(QWidget* key) { QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center()); }
  void rightClick(QWidget* key) { QTest::mouseClick(key, Qt::RightButton, {}, key->rect().center()); }
  // A press held until `done` (a long press fired, the check latched), then
  // released; returns how long it was held. Waiting on the outcome rather
  // than for a fixed time keeps a slow machine from releasing too early.
  qint64 holdUntil(QWidget* key, const std::function<bool()>& done) {
    QElapsedTimer held;
    held.start();
    QTest::mousePress(key, Qt::LeftButton, {}, key->rect().center());
    EXPECT_TRUE(QTest::qWaitFor(done, 10000));
    const qint64 ms = held.elapsed();
    QTest::mouseRelease(key, Qt::LeftButton, {}, key->rect().center());
    return ms;
  }
  // A press held for `ms`, for keys that must not react to it.
  void holdFor(QWidget* key, int ms) {
    QTest::mousePress(key, Qt::LeftButton, {}, key->rect().center());
    QTest::qWait(ms);
    QTest::mouseRelease(key, Qt::LeftButton, {}, key->rect().center());
  }
  bool dialogShown() { return dialog() != nullptr; }
  bool latched() { return keypad().checkKey()->isLatched(); }
  void tapCell(int cell) {
    QTest::mouseClick(area->grid, Qt::LeftButton, {}, area->grid->cellRect(cell).center().toPoint());
  }
  OverlayDialog* dialog() { return dynamic_cast<OverlayDialog*>(navigator.topRoute()); }
  int emptyCell(int skip = 0) {
    for (int i = 0; i < 81; ++i)
      if (engine().cell(i)->given == 0 && engine().cell(i)->userAnswer == 0 && skip-- == 0) return i;
    return -1;
  }
  int givenCell() {
    for (int i = 0; i < 81; ++i)
      if (engine().cell(i)->given != 0) return i;
    return -1;
  }
  bool tocked() const { return audio.log.contains("play sounds/tock.wav"); }

  BoardGame game;
  RecordingAudio audio;
  SoundService sounds{&audio};
  Navigator navigator;
  PlayArea* area = nullptr;
};

bool hasCandidate(const CellData& cell, int digit) { return (cell.candidates & (1 << digit)) != 0; }

// Both keypads share their keys; the cases alternate between them.
struct KeyCase {
  const char* name;
  std::function<void(Play&)> play;  // the player's gestures, checking as they go
};

const KeyCase kKeyCases[] = {
    {"a digit on an empty cell places it, the same digit again clears it",
     [](Play& p) {
       const int cell = p.emptyCell();
       p.tapCell(cell);
       p.tap(p.digit(5));
       EXPECT_EQ(p.engine().cell(cell)->userAnswer, 5);
       p.tap(p.digit(5));
       EXPECT_EQ(p.engine().cell(cell)->userAnswer, 0);
       p.tap(p.digit(4));
       p.tap(p.digit(6));
       EXPECT_EQ(p.engine().cell(cell)->userAnswer, 6) << "another digit replaces it";
     }},
    {"a digit on a cell in candidate display marks and unmarks it",
     [](Play& p) {
       const int cell = p.emptyCell();
       p.tapCell(cell);
       p.tapCell(cell);
       ASSERT_TRUE(p.engine().cell(cell)->smallMode);
       const bool before = hasCandidate(*p.engine().cell(cell), 5);
       p.tap(p.digit(5));
       EXPECT_NE(hasCandidate(*p.engine().cell(cell), 5), before);
       EXPECT_EQ(p.engine().cell(cell)->userAnswer, 0);
       p.tap(p.digit(5));
       EXPECT_EQ(hasCandidate(*p.engine().cell(cell), 5), before);
     }},
    {"a digit with a given selected highlights it and clears the selection",
     [](Play& p) {
       p.tapCell(p.givenCell());
       p.tap(p.digit(5));
       EXPECT_EQ(p.engine().highlightedDigit(), 5);
       EXPECT_EQ(p.engine().selectedCell(), -1);
     }},
    {"a digit with nothing selected highlights it, again removes the highlight",
     [](Play& p) {
       p.tap(p.digit(3));
       EXPECT_EQ(p.engine().highlightedDigit(), 3);
       p.tap(p.digit(3));
       EXPECT_EQ(p.engine().highlightedDigit(), 0);
     }},
    {"undo takes a digit back, redo puts it again",
     [](Play& p) {
       const int cell = p.emptyCell();
       p.tapCell(cell);
       p.tap(p.digit(7));
       p.tap(p.key("undo"));
       EXPECT_EQ(p.engine().cell(cell)->userAnswer, 0);
       p.tap(p.key("redo"));
       EXPECT_EQ(p.engine().cell(cell)->userAnswer, 7);
     }},
    {"a long press on undo asks to start over; Start Over clears every entry",
     [](Play& p) {
       const int a = p.emptyCell(), b = p.emptyCell(1);
       p.tapCell(a);
       p.tap(p.digit(1));
       p.tapCell(b);
       p.tap(p.digit(2));
       EXPECT_GE(p.holdUntil(p.key("undo"), [&] { return p.dialogShown(); }), 450);
       EXPECT_EQ(p.engine().cell(b)->userAnswer, 2) << "a long press is no tap";
       ASSERT_NE(p.dialog(), nullptr);
       EXPECT_EQ(p.dialog()->title(), "Start over");
       EXPECT_EQ(p.dialog()->message(),
                 "Clear all your entries and pencil marks, back to just the clues? Undo can bring them back.");
       p.dialog()->button("Start Over")->click();
       EXPECT_EQ(p.dialog(), nullptr);
       EXPECT_EQ(p.engine().cell(a)->userAnswer, 0);
       EXPECT_EQ(p.engine().cell(b)->userAnswer, 0);
       p.tap(p.key("undo"));
       EXPECT_EQ(p.engine().cell(b)->userAnswer, 2) << "undo brings them back";
     }},
    {"a right click on undo asks too; Cancel keeps everything",
     [](Play& p) {
       const int a = p.emptyCell();
       p.tapCell(a);
       p.tap(p.digit(1));
       p.rightClick(p.key("undo"));
       ASSERT_NE(p.dialog(), nullptr);
       p.dialog()->button("Cancel")->click();
       EXPECT_EQ(p.engine().cell(a)->userAnswer, 1);
     }},
    {"with nothing to undo the undo key takes no tap, hold or right click",
     [](Play& p) {
       EXPECT_FALSE(p.key("undo")->isEnabled());
       EXPECT_FALSE(p.key("redo")->isEnabled());
       p.holdFor(p.key("undo"), 550);
       p.rightClick(p.key("undo"));
       EXPECT_EQ(p.dialog(), nullptr);
     }},
    {"the digit assistant key switches the assistant; held, it offers to reset the eliminations",
     [](Play& p) {
       p.tap(p.key("digitAssistant"));
       EXPECT_TRUE(p.engine().digitAssistant());
       EXPECT_TRUE(static_cast<ActionKey*>(p.key("digitAssistant"))->isActive());
       p.tap(p.key("digitAssistant"));
       EXPECT_FALSE(p.engine().digitAssistant());
       p.holdUntil(p.key("digitAssistant"), [&] { return p.dialogShown(); });
       EXPECT_FALSE(p.engine().digitAssistant()) << "a long press is no tap";
       ASSERT_NE(p.dialog(), nullptr);
       EXPECT_EQ(p.dialog()->title(), "Reset elimination");
       EXPECT_EQ(p.dialog()->message(),
                 "Flip all unsolved cells to pencil marks and redo row/column/group elimination from scratch?");
       p.dialog()->button("Reset")->click();
       EXPECT_TRUE(p.engine().digitAssistant());
       EXPECT_TRUE(p.engine().cell(p.emptyCell())->smallMode);
     }},
    {"a short press of the check key checks only while it is down, silently",
     [](Play& p) {
       // Press and release with no event handled between them: the latch
       // timer cannot fire, however slow the machine.
       QWidget* check = p.key("check");
       QTest::mousePress(check, Qt::LeftButton, {}, check->rect().center());
       EXPECT_TRUE(p.engine().checkAnswer());
       QTest::mouseRelease(check, Qt::LeftButton, {}, check->rect().center());
       EXPECT_FALSE(p.engine().checkAnswer());
       EXPECT_FALSE(p.tocked());
     }},
    {"a check held for 500 ms latches with a tock; the next press turns it off on release",
     [](Play& p) {
       QWidget* check = p.key("check");
       EXPECT_GE(p.holdUntil(check, [&] { return p.latched(); }), 450);
       EXPECT_TRUE(p.engine().checkAnswer());
       EXPECT_TRUE(p.tocked());
       QTest::mousePress(check, Qt::LeftButton, {}, check->rect().center());
       EXPECT_TRUE(p.engine().checkAnswer()) << "still on while the key is down";
       QTest::mouseRelease(check, Qt::LeftButton, {}, check->rect().center());
       EXPECT_FALSE(p.engine().checkAnswer());
     }},
    {"a right click on the check key latches it with the tock, the next one turns it off",
     [](Play& p) {
       p.rightClick(p.key("check"));
       EXPECT_TRUE(p.engine().checkAnswer());
       EXPECT_TRUE(p.tocked());
       p.audio.log.clear();
       p.rightClick(p.key("check"));
       EXPECT_FALSE(p.engine().checkAnswer());
       EXPECT_FALSE(p.tocked());
     }},
    {"a right click on a digit key does nothing",
     [](Play& p) {
       const int cell = p.emptyCell();
       p.tapCell(cell);
       p.rightClick(p.digit(5));
       EXPECT_EQ(p.engine().cell(cell)->userAnswer, 0);
     }},
};

TEST(Keypads, GesturesChangeTheGameAsAPlayerExpects) {
  bool landscape = false;
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(std::string(c.name) + (landscape ? " (landscape)" : " (portrait)"));
    Play play(BoardKind::square, landscape ? kLandscapeWindow : kPortraitWindow);
    c.play(play);
    landscape = !landscape;
  }
}

TEST(Keypads, TheTockOfTheLatchIgnoresTheSoundEffectsSetting) {
  for (bool soundEffects : {true, false}) {
    Play play;
    play.game.settings().setSoundEffects(soundEffects);
    play.holdUntil(play.key("check"), [&] { return play.latched(); });
    EXPECT_EQ(play.audio.log, QStringList{"play sounds/tock.wav"}) << soundEffects;
  }
}

TEST(Keypads, TheCheckKeyPrimesTheTockWhenMade) {
  BoardGame game(BoardKind::square);
  RecordingAudio audio;
  SoundService sounds(&audio);
  Keypad keypad(game.engine(), game.settings(), nullptr, &sounds);
  EXPECT_EQ(audio.log, (QStringList{"volume 0", "play sounds/tock.wav"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return audio.log.size() == 3; }, 5000));
  EXPECT_EQ(audio.log.last(), "volume 1");
}

TEST(Keypads, DigitCountsAndExhaustedKeys) {
  Play play;
  PuzzleEngine& engine = play.engine();
  auto* five = static_cast<DigitKey*>(play.digit(5));
  int placed = 0;
  for (int i = 0; i < 81; ++i) placed += engine.cell(i)->given && engine.cell(i)->solution == 5;
  EXPECT_EQ(five->remaining(), 9 - placed);
  // Every missing 5 in its place.
  for (int i = 0; i < 81; ++i)
    if (!engine.cell(i)->given && engine.cell(i)->solution == 5) {
      play.tapCell(i);
      play.tap(five);
    }
  EXPECT_EQ(five->remaining(), 0);
  // An exhausted key is faded into the page; the others keep their face
  // (looked at once the ripple of the last tap is gone).
  QImage image;
  auto face = [&](QWidget* key) { return image.pixelColor(key->mapTo(play.area, QPoint(3, key->height() / 2))); };
  const QColor faded(234, 227, 216);
  (void)QTest::qWaitFor([&] {
    image = play.area->grab().toImage();
    return near(face(five), faded, 3);
  }, 5000);
  EXPECT_TRUE(near(face(play.digit(1)), QColor(0xDD, 0xD5, 0xC5))) << describe(face(play.digit(1)));
  EXPECT_TRUE(near(face(five), faded, 3)) << describe(face(five));
  // It still places a tenth 5.
  const int cell = play.emptyCell();
  play.tapCell(cell);
  play.tap(five);
  EXPECT_EQ(engine.cell(cell)->userAnswer, 5);
  EXPECT_EQ(five->remaining(), 0);
  // The pencil flag follows the selected cell's display.
  play.tapCell(cell);
  EXPECT_TRUE(static_cast<DigitKey*>(play.digit(1))->pencil());
}

TEST(Keypads, HintKeyFollowsTheSettingAndTheGame) {
  Play play;
  ActionKey* hint = play.keypad().hintKey();
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->isEnabled());
  const int fullWidth = play.key("check")->geometry().right();
  play.game.settings().setEnableHints(false);
  EXPECT_FALSE(hint->isVisible());
  EXPECT_GT(play.key("check")->geometry().right(), fullWidth) << "the other keys share the row";
  EXPECT_NEAR(play.key("check")->geometry().right(), play.keypad().width() - 7, 1);
  play.game.settings().setEnableHints(true);
  EXPECT_TRUE(hint->isVisible());

  // A won game: the hint key is off; asked anyway, the hint says so.
  PuzzleEngine& engine = play.engine();
  for (int i = 0; i < 81; ++i)
    if (!engine.cell(i)->given) engine.setUserAnswer(i, engine.cell(i)->solution);
  ASSERT_TRUE(engine.userHasWon());
  EXPECT_FALSE(hint->isEnabled());
  keypadShowHint(play.area, engine);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.hintPending(); }, 10000));
  EXPECT_EQ(engine.hint(), nullptr);
  EXPECT_EQ(play.navigator.snackBar()->message(), "Puzzle solved \u2014 no further hints needed.");
}

// A solved game reopened from the album: its won flag starts clear, but the
// grid is complete and correct, so it offers no hint either.
TEST(Keypads, AReopenedSolvedGameOffersNoHint) {
  Play play;
  PuzzleEngine& engine = play.engine();
  engine.loadFromFFI(buildBoard(toVector(kSquareSolution), kSquareSolution, SudokuMapType::square,
                                SudokuAdjType::normal),
                     {0, 1, 0, 1, 0, 1, 0, 1, 0});
  ASSERT_FALSE(engine.userHasWon());
  EXPECT_FALSE(play.keypad().hintKey()->isEnabled());
  keypadShowHint(play.area, engine);
  EXPECT_EQ(engine.hint(), nullptr);
  EXPECT_EQ(play.navigator.snackBar()->message(), "Puzzle solved \u2014 no further hints needed.");
}

TEST(Keypads, AHintSelectsItsCellAndGoesOnScreen) {
  Play play;
  PuzzleEngine& engine = play.engine();
  const int wrong = play.emptyCell(3);
  play.tapCell(wrong);
  play.tap(play.digit(engine.cell(wrong)->solution % 9 + 1));
  play.tapCell(play.emptyCell());
  play.tap(play.key("hint"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine.hint() != nullptr; }, 10000));
  ASSERT_TRUE(engine.hint()->mistake());
  EXPECT_EQ(engine.hint()->mistake()->cell, wrong);
  EXPECT_EQ(engine.selectedCell(), wrong);
  EXPECT_TRUE(engine.hintUsed());
}

// While a hint's classification runs the hint key is busy: pressed, with a
// turning spinner in place of the bulb, and it takes no taps; afterwards it
// looks as before. Both keypads; with KIVARA_PICTURES_DIR set the busy game
// is also saved as pictures.
TEST(Keypads, TheHintKeyShowsItIsBusyWhileTheHintIsWorkedOut) {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
  PuzzleEngine::setClassifierForTests([&](const PuzzleFFI& work, SudokuMapType map, SudokuAdjType adj) {
    ++runs;
    QElapsedTimer waited;
    waited.start();
    while (!release && waited.elapsed() < 20000) QThread::msleep(5);
    return work.classify(map, adj);
  });
  const QString pictures = qEnvironmentVariable("KIVARA_PICTURES_DIR");
  for (const QSize window : {kPortraitWindow, QSize(1100, 700)}) {
    release = false;
    runs = 0;
    Play play(BoardKind::square, window);
    ActionKey* hint = play.keypad().hintKey();
    ASSERT_TRUE(hint->isVisible());
    const QImage idle = hint->grab().toImage();
    EXPECT_FALSE(hint->isBusy());

    play.tap(hint);
    ASSERT_TRUE(play.engine().hintPending());
    EXPECT_TRUE(hint->isBusy());
    EXPECT_FALSE(hint->isEnabled()) << "a busy key takes no taps";
    QApplication::processEvents();
    const QImage busy = hint->grab().toImage();
    EXPECT_NE(busy, idle);
    // The spinner turns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint->grab().toImage() != busy; }, 2000));
    play.tap(hint);
    if (!pictures.isEmpty())
      play.navigator.grab().save(QString("%1/keypad_hint_busy_%2x%3.png").arg(pictures).arg(window.width()).arg(window.height()));

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !play.engine().hintPending(); }, 10000));
    EXPECT_FALSE(hint->isBusy());
    EXPECT_NE(play.engine().hint(), nullptr);
    EXPECT_EQ(runs.load(), 1) << "the tap on the busy key asked for nothing";
    play.engine().dismissHint();
    // The press's ripple fades; then the key is as it was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint->grab().toImage() == idle; }, 3000));
  }
  PuzzleEngine::setClassifierForTests(nullptr);
}

// The keys' places: portrait rows of 11 and 10 shares under 4x and over 8x
// margins; landscape keys of 4:3 in three rows over a 32x action row.
TEST(Keypads, KeysSitWhereTheScaleSays) {
  BoardGame game(BoardKind::square);
  RecordingAudio audio;
  SoundService sounds(&audio);
  Keypad portrait(game.engine(), game.settings(), nullptr, &sounds);
  portrait.resize(524, 200);
  portrait.show();
  const double x = 2.0;
  EXPECT_DOUBLE_EQ(portrait.scale(), x);
  const QRect one = portrait.digitKey(1)->geometry(), nine = portrait.digitKey(9)->geometry();
  EXPECT_EQ(one.left(), 6);
  EXPECT_EQ(one.top(), 4 * x);
  EXPECT_NEAR(one.height(), (200 - 16 * x) * 11 / 21, 1);
  EXPECT_NEAR(nine.right() + 1, 524 - 6, 1);
  EXPECT_NEAR(portrait.digitKey(2)->geometry().left() - one.right() - 1, 3 * x, 1);
  const QRect undo = portrait.undoKey()->geometry();
  EXPECT_NEAR(undo.top(), one.bottom() + 1 + 4 * x, 1);
  EXPECT_NEAR(undo.bottom() + 1, 200 - 8 * x, 1);
  EXPECT_NEAR(undo.width(), (512 - 4 * 4 * x) / 5, 1);

  LandscapeKeypad landscape(game.engine(), game.settings(), nullptr, &sounds);
  landscape.resize(280, 500);
  landscape.show();
  const double lx = 2.0;
  EXPECT_DOUBLE_EQ(landscape.scale(), lx);
  const QRect key = landscape.digitKey(5)->geometry();
  EXPECT_NEAR(double(key.width()) / key.height(), 4.0 / 3, 0.05);
  EXPECT_NEAR(landscape.digitKey(1)->geometry().left(), 6 * lx, 1);
  EXPECT_NEAR(landscape.digitKey(4)->geometry().top() - landscape.digitKey(1)->geometry().bottom() - 1, 4 * lx, 1);
  const QRect check = landscape.checkKey()->geometry();
  EXPECT_NEAR(check.height(), 32 * lx, 1);
  EXPECT_NEAR(check.top() - landscape.digitKey(7)->geometry().bottom() - 1, 6 * lx, 1);
  // Centred in its height.
  EXPECT_NEAR(landscape.digitKey(1)->geometry().top() - 6 * lx, 500 - check.bottom() - 1 - 6 * lx, 2);
}

}  // namespace
