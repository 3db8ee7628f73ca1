// The game screen: a whole easy game played with taps only (a hint asked
// for and applied, the win, the applause, the PNG handed back), a table of
// screen states (bodies, portrait and landscape, timer and dots, the hint
// card on a mistake and in its step player, the card beside the board in
// every shape), the layout formulas and the clock, a won album game that
// stays won through undo, redo and reopening, the auto-answer cascade
// stepped through its timer, the win animation and its colours, applying
// each kind of hint, leaving once by every way out, and keypad keys pressed
// in quick succession, each press one action.
#include "app/screens/game_screen.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/app_version.h"
#include "app/models/album_session.h"
#include "app/models/app_settings.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/platform/platform_services.h"
#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/game_layout.h"
#include "app/screens/game_screen_parts.h"
#include "app/services/sound_service.h"
#include "app/widgets/dot_progress.h"
#include "app/widgets/game_card.h"
#include "app/widgets/hint_overlay.h"
#include "app/widgets/keypad.h"
#include "app/widgets/keypad_keys.h"
#include "app/widgets/keypad_layout.h"
#include "app/widgets/puzzle_grid.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"
#include "tests/app/support/wait_for.h"
#include "tests/app/widgets/hint_overlay_fixtures.h"

namespace {

using kivara::test::buildBoard;
using kivara::test::cluesOf;
using kivara::test::fire;
using kivara::test::kSquareSolution;
using kivara::test::skyscraper;
using kivara::test::techniqueHint;
using kivara::test::toVector;

const QSize kPortrait(560, 800);
const QSize kLandscape(1100, 700);
const std::vector<int> kSquareColours{0, 1, 0, 1, 0, 1, 0, 1, 0};

// Applause requests: the volume of each.
struct AudioLog {
  std::vector<double> applauseVolumes;
};

class FakePlayer : public AudioPlayer {
 public:
  explicit FakePlayer(AudioLog& log) : log_(log) {}
  std::optional<QString> setSource(const QString& key) override {
    source_ = key;
    return std::nullopt;
  }
  void setVolume(double volume) override { volume_ = volume; }
  void play(const QString& key) override {
    if (key == SoundService::kApplauseKey) log_.applauseVolumes.push_back(volume_);
  }
  void resume() override {
    if (source_ == SoundService::kApplauseKey) log_.applauseVolumes.push_back(volume_);
  }
  void stop() override {}

 private:
  AudioLog& log_;
  QString source_;
  double volume_ = 1;
};

class FakeAudio : public AudioService {
 public:
  explicit FakeAudio(AudioLog& log) : log_(log) {}
  std::unique_ptr<AudioPlayer> createPlayer() override { return std::make_unique<FakePlayer>(log_); }

 private:
  AudioLog& log_;
};

// A navigator with a home page and the game screen pushed over it, the
// current game, its settings in a folder of their own and a silent sound
// service that remembers the applause.
// Holds back the real periods of the screen's clock and cascade timers while
// it lives, so that only the test's fire() steps them: on a loaded machine a
// period can end during any processEvents(), and a step of its own would
// come between the test's checks.
class _GameTimersHeld : public QObject {
 public:
  _GameTimersHeld() { QCoreApplication::instance()->installEventFilter(this); }
  ~_GameTimersHeld() override { QCoreApplication::instance()->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched) &&
           (watched->objectName() == "gameClockTimer" || watched->objectName() == "cascadeTimer");
  }
};

class GameScreenTest : public testing::Test {
 protected:
  GameScreenTest() : audio_(log_), sounds_(&audio_) { settings_ = std::make_unique<AppSettings>(); }
  ~GameScreenTest() override {
    delete navigator_;
    engine_.dispose();
  }

  void loadSquare(int stride = 3) {
    engine_.setMapType(SudokuMapType::square);
    engine_.setAdjType(SudokuAdjType::normal);
    engine_.setDifficulty(SudokuDifficulty::easy);
    engine_.loadFromFFI(stride == 3 ? kivara::test::squareBoard()
                                    : buildBoard(cluesOf(kSquareSolution, stride), kSquareSolution,
                                                 SudokuMapType::square, SudokuAdjType::normal),
                        kSquareColours);
  }

  GameScreen* open(QSize size = kPortrait) {
    navigator_ = new Navigator();
    navigator_->setAnimated(false);
    navigator_->resize(size);
    navigator_->push(new QWidget());
    screen_ = new GameScreen(engine_, *settings_, "slide_grid_test", nullptr, &sounds_);
    navigator_->push(screen_, [this](const QVariant& result) {
      ++results_;
      result_ = result;
    });
    navigator_->show();
    QCoreApplication::processEvents();
    return screen_;
  }

  void resize(QSize size) {
    navigator_->resize(size);
    QCoreApplication::processEvents();
  }

  // Taps in the board and on keys, as a player would.
  void tapCell(int cell) {
    PuzzleGrid* grid = screen_->grid();
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(cell).center().toPoint());
  }
  void tapKey(QWidget* key) { QTest::mouseClick(key, Qt::LeftButton, {}, key->rect().center()); }

  template <typename W>
  W* find(const char* name) const {
    return screen_->findChild<W*>(name);
  }
  QTimer* timer(const char* name) const { return find<QTimer>(name); }
  QRect inScreen(QWidget* widget) const { return QRect(widget->mapTo(screen_, QPoint(0, 0)), widget->size()); }

  kivara::test::TemporaryGamesFolder folder_;
  std::unique_ptr<AppSettings> settings_;
  PuzzleEngine engine_;
  AudioLog log_;
  FakeAudio audio_;
  SoundService sounds_;
  Navigator* navigator_ = nullptr;
  GameScreen* screen_ = nullptr;
  int results_ = 0;
  QVariant result_;
};

// ---- Arithmetic ----------------------------------------------------------------

TEST(GameLayout, PortraitAndLandscapeFormulas) {
  struct Portrait {
    double w, h, b, c, m;
  };
  const Portrait portraits[] = {
      {600, 856, 584, 194.6667, 38.6667},  // the worked example
      {560, 700, 525, 175, 0},             // board limited by the height
      {300, 300, 220, 80, 0},              // keypad raised to 80, board shrunk to H - 80
      {250, 500, 234, 80, 93},             // keypad raised, board limited by the width
  };
  for (const Portrait& p : portraits) {
    const PortraitGameLayout l = portraitGameLayout(p.w, p.h);
    EXPECT_NEAR(l.board, p.b, 1e-3) << p.w << "x" << p.h;
    EXPECT_NEAR(l.keypad, p.c, 1e-3) << p.w << "x" << p.h;
    EXPECT_NEAR(l.margin, p.m, 1e-3) << p.w << "x" << p.h;
  }
  const LandscapeGameLayout l = landscapeGameLayout(1200, 700, true);
  EXPECT_NEAR(l.panel, 90, 1e-9);
  EXPECT_NEAR(l.board, 610.5, 1e-9);
  EXPECT_NEAR(l.keypad, 427.35, 1e-9);
  EXPECT_LE(l.playWidth() + l.panel, 1200);
  const LandscapeGameLayout bare = landscapeGameLayout(1200, 700, false);
  EXPECT_EQ(bare.panel, 0);
  EXPECT_NEAR(bare.board, 660, 1e-9);  // the play block has the full width
}

TEST(GameLayout, ClampsHoldAtEverySize) {
  for (int w = 0; w <= 1400; w += 35)
    for (int h = 0; h <= 1000; h += 25) {
      const PortraitGameLayout p = portraitGameLayout(w, h);
      ASSERT_GE(p.board, 0) << w << "x" << h;
      ASSERT_GE(p.margin, 0) << w << "x" << h;
      ASSERT_LE(p.board, std::max(0, w - 16)) << w << "x" << h;
      ASSERT_LE(p.board + p.keypad, std::max(h, 0) + 1e-9) << w << "x" << h;
      for (const bool panel : {false, true}) {
        const LandscapeGameLayout l = landscapeGameLayout(w, h, panel);
        ASSERT_GE(l.board, 0) << w << "x" << h;
        ASSERT_GE(l.keypad, 100) << w << "x" << h;
        ASSERT_LE(l.board, h) << w << "x" << h;
        if (l.board >= 100 / 0.7) ASSERT_LE(l.keypad, 0.7 * l.board + 1e-9) << w << "x" << h;
      }
    }
}

TEST(GameLayout, ClockTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, "00:00"}, {75, "01:15"}, {3599, "59:59"}, {3600, "01:00:00"}, {360000, "100:00:00"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatGameTime(seconds), text) << seconds;
  EXPECT_EQ(gameClockBoxWidth(3599), 44);
  EXPECT_EQ(gameClockBoxWidth(3600), 76);
}

// ---- A whole game ----------------------------------------------------------------

TEST_F(GameScreenTest, AWholeEasyGamePlayedWithTaps) {
  loadSquare();
  open();
  ASSERT_EQ(screen_->body(), GameScreen::Body::game);
  EXPECT_EQ(screen_->title(), "Easy");

  // A hint first: the card shows over the keypad, and applying it carries it out.
  tapKey(screen_->keypad()->hintKey());
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.hint() != nullptr; }, 10000));
  HintOverlay* card = screen_->hintCard();
  ASSERT_TRUE(card->isVisible());
  EXPECT_TRUE(inScreen(card).intersects(inScreen(screen_->keypad())));
  const int filledBefore = engine_.userFilledCount();
  tapKey(card->findChild<QPushButton*>("hintApply"));
  EXPECT_EQ(engine_.hint(), nullptr);
  EXPECT_FALSE(card->isVisible());
  EXPECT_GE(engine_.userFilledCount(), filledBefore);

  // Then every empty cell: a tap on it (and one more to leave candidate
  // display), then its digit.
  for (int cell = 0; cell < 81 && !engine_.userHasWon(); ++cell) {
    const CellData c = *engine_.cell(cell);
    if (c.given != 0 || c.userAnswer == c.solution) continue;
    if (engine_.selectedCell() != cell) tapCell(cell);
    if (engine_.cell(cell)->smallMode) tapCell(cell);
    if (engine_.cell(cell)->userAnswer != c.solution) tapKey(screen_->keypad()->digitKey(c.solution));
    ASSERT_EQ(engine_.cell(cell)->userAnswer, c.solution) << cell;
  }
  ASSERT_TRUE(engine_.userHasWon());
  QCoreApplication::processEvents();  // the win starts after the frame
  ASSERT_EQ(log_.applauseVolumes.size(), 1u);
  EXPECT_EQ(log_.applauseVolumes[0], SoundService::kOtherWinVolume);  // a hint was used
  EXPECT_FALSE(screen_->isWinAnimating());
  EXPECT_FALSE(screen_->keypad()->hintKey()->isEnabled());
  saveScreenPng(screen_->grab().toImage(), "game_won_portrait");
  resize(kLandscape);
  saveScreenPng(screen_->grab().toImage(), "game_won_landscape");
  resize(kPortrait);

  const QImage board = screen_->board()->grab().toImage();
  tapKey(screen_->actionButton("Back"));
  ASSERT_EQ(results_, 1);
  ASSERT_EQ(result_.metaType(), QMetaType::fromType<QByteArray>());
  const QImage png = QImage::fromData(result_.toByteArray(), "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), board.size());
  EXPECT_EQ(png.convertToFormat(QImage::Format_ARGB32), board.convertToFormat(QImage::Format_ARGB32));
}

// ---- Screen states ----------------------------------------------------------------

TEST_F(GameScreenTest, BodiesAndTitles) {
  open();
  EXPECT_EQ(screen_->body(), GameScreen::Body::noPuzzle);
  EXPECT_EQ(screen_->title(), kBetaTitle());
  EXPECT_TRUE(find<QWidget>("noGameBody")->isVisible());
  EXPECT_FALSE(find<QWidget>("gameBody")->isVisible());
  saveScreenPng(screen_->grab().toImage(), "game_no_puzzle_portrait");
  resize(kLandscape);
  saveScreenPng(screen_->grab().toImage(), "game_no_puzzle_landscape");

  int newGames = 0;
  QObject::connect(screen_, &GameScreen::newGameRequested, screen_, [&] { ++newGames; });
  tapKey(find<QPushButton>("newGame"));
  EXPECT_EQ(newGames, 1);

  struct Title {
    SudokuDifficulty level;
    SudokuAdjType adj;
    SudokuMapType map;
    const char* want;
  };
  const Title titles[] = {{SudokuDifficulty::easy, SudokuAdjType::normal, SudokuMapType::square, "Easy"},
                          {SudokuDifficulty::hard, SudokuAdjType::xSudoku, SudokuMapType::irregular, "Hard X Irregular"},
                          {SudokuDifficulty::hard, SudokuAdjType::normal, SudokuMapType::irregular, "Hard Irregular"}};
  loadSquare();
  for (const Title& t : titles) {
    engine_.setDifficulty(t.level);
    engine_.setAdjType(t.adj);
    engine_.setMapType(t.map);
    EXPECT_EQ(screen_->title(), t.want);
  }
  engine_.setMapType(SudokuMapType::square);
  engine_.setAdjType(SudokuAdjType::normal);
}

TEST_F(GameScreenTest, GeneratingShowsItsBodyAndStopsTheCascade) {
  loadSquare();
  settings_->setAutoAnswer(AutoAnswerMode::auto_);
  settings_->setAnimationSpeed(AnimationSpeed::fast);
  open();
  engine_.resetElimination();
  QCoreApplication::processEvents();
  ASSERT_TRUE(screen_->isCascadeRunning());
  // Both shapes are looked at before the event loop can let the generation end.
  navigator_->resize(kLandscape);
  QFuture<bool> generation = engine_.generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::easy,
                                                       SudokuMapType::square);
  EXPECT_EQ(screen_->body(), GameScreen::Body::generating);
  EXPECT_EQ(screen_->title(), "Generating\u2026");
  EXPECT_FALSE(screen_->isCascadeRunning());
  EXPECT_TRUE(find<QWidget>("generatingBody")->isVisible());
  saveScreenPng(screen_->grab().toImage(), "game_generating_landscape");
  navigator_->resize(kPortrait);
  saveScreenPng(screen_->grab().toImage(), "game_generating_portrait");
  tapKey(find<QPushButton>("cancelGeneration"));
  ASSERT_EVENTUALLY(!engine_.generating(), 60000);
  EXPECT_NE(screen_->body(), GameScreen::Body::generating);
}

struct LookCase {
  const char* name;
  QSize size;
  bool timer, progress;
};

TEST_F(GameScreenTest, PortraitAndLandscapeWithTimerAndDots) {
  loadSquare();
  const LookCase cases[] = {
      {"portrait_plain", kPortrait, false, false},
      {"portrait_timer_dots", kPortrait, true, true},
      {"portrait_dots", kPortrait, false, true},
      {"landscape_plain", kLandscape, false, false},
      {"landscape_timer_dots", kLandscape, true, true},
  };
  open();
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    settings_->setShowTimer(c.timer);
    settings_->setShowProgress(c.progress);
    resize(c.size);
    const bool landscape = c.size.width() > c.size.height();
    ASSERT_EQ(screen_->isLandscape(), landscape);
    const QRect board = inScreen(screen_->board());
    const int bodyHeight = c.size.height() - AppTheme::kAppBarHeight;
    if (!landscape) {
      const PortraitGameLayout l = portraitGameLayout(c.size.width(), bodyHeight - kGameTopBandHeight);
      EXPECT_EQ(board.width(), static_cast<int>(l.board));
      EXPECT_EQ(board.top(), AppTheme::kAppBarHeight + kGameTopBandHeight + static_cast<int>(l.margin));
      EXPECT_EQ(inScreen(screen_->keypad()).top(), board.bottom() + 1);
      EXPECT_EQ(screen_->keypad()->height(), static_cast<int>(l.keypad));
      EXPECT_EQ(find<_TopBar>("gameTopBar")->clock()->isVisible(), c.timer);
      EXPECT_EQ(find<_TopBar>("gameTopBar")->dots()->isVisible(), c.progress);
      if (c.progress) {
        // The strip keeps its 270 px, centred in what the clock leaves of the bar.
        const QRect dots = find<_TopBar>("gameTopBar")->dots()->geometry();
        const int restLeft = 10 + (c.timer ? 44 + 8 : 0);
        const int restRight = c.size.width() - 10;
        EXPECT_EQ(dots.width(), 270);
        EXPECT_LE(std::abs((dots.left() - restLeft) - (restRight - (dots.right() + 1))), 1);
      }
      EXPECT_FALSE(find<QWidget>("gameSidePanel")->isVisible());
    } else {
      const LandscapeGameLayout l = landscapeGameLayout(c.size.width(), bodyHeight, c.timer || c.progress);
      ASSERT_NE(screen_->landscapeLayout(), nullptr);
      EXPECT_EQ(screen_->landscapeLayout()->height(), static_cast<int>(l.board));
      EXPECT_NEAR(screen_->landscapeLayout()->keypadWidth(), l.keypad, 1e-9);
      EXPECT_EQ(find<QWidget>("gameSidePanel")->isVisible(), c.timer || c.progress);
      EXPECT_FALSE(screen_->keypad()->isVisible());
      if (c.timer) {
        // The panel lies on the side away from the keypad.
        EXPECT_LT(inScreen(find<QWidget>("gameSidePanel")).left(), board.left());
      }
    }
    saveScreenPng(screen_->grab().toImage(), QString("game_") + c.name);
  }
  // Back to portrait: the board comes out of the landscape block again.
  resize(kPortrait);
  EXPECT_FALSE(screen_->isLandscape());
  EXPECT_EQ(screen_->landscapeLayout(), nullptr);
  EXPECT_TRUE(screen_->board()->isVisible());
  EXPECT_TRUE(screen_->keypad()->isVisible());
}

TEST_F(GameScreenTest, HintCardOnAMistakeAndInTheStepPlayer) {
  loadSquare();
  open();
  settings_->setShowTimer(true);
  settings_->setShowProgress(true);
  for (const QSize size : {kPortrait, kLandscape}) {
    resize(size);
    const QString shape = size == kPortrait ? "portrait" : "landscape";
    engine_.showHint(Hint::ofMistake({3, 0}));
    HintOverlay* card = screen_->hintCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->findChild<QLabel*>("hintTitle")->text(), "Wrong digit at r1c4");
    if (size == kPortrait) {
      EXPECT_EQ(inScreen(card).top(), inScreen(screen_->keypad()).top());
      EXPECT_EQ(card->width(), screen_->board()->width());
      EXPECT_GE(card->height(), screen_->keypad()->height());
    } else {
      // Over the keypad column, beside the board.
      const QRect block = inScreen(screen_->landscapeLayout());
      EXPECT_EQ(inScreen(card).bottom(), block.bottom());
      EXPECT_EQ(inScreen(card).top(), block.top());
      EXPECT_EQ(inScreen(card).right(), block.right());
      EXPECT_TRUE(inScreen(card).contains(inScreen(screen_->landscapeLayout()->keypad())));
      EXPECT_FALSE(inScreen(card).intersects(inScreen(screen_->board())));
    }
    QCoreApplication::processEvents();
    saveScreenPng(screen_->grab().toImage(), "game_hint_mistake_" + shape);

    engine_.showHint(techniqueHint(skyscraper()));
    card->startStepPlayer();
    card->nextStep();
    EXPECT_EQ(card->stepIndex(), 1);
    EXPECT_EQ(engine_.explainStep(), card->explanation()->steps[1]);
    EXPECT_EQ(card->findChild<QLabel*>("hintStepHeader")->text(), "Step 2 of 5");
    QCoreApplication::processEvents();
    saveScreenPng(screen_->grab().toImage(), "game_hint_steps_" + shape);

    tapKey(card->findChild<QToolButton*>("hintStepClose"));
    engine_.showHint(techniqueHint(skyscraper()));
    QCoreApplication::processEvents();
    saveScreenPng(screen_->grab().toImage(), "game_hint_technique_" + shape);
    tapKey(card->findChild<QToolButton*>("hintDismiss"));
    EXPECT_EQ(engine_.hint(), nullptr);
    EXPECT_FALSE(card->isVisible());
  }
}

// In every shape the card leaves the board in sight: a hint that names a cell
// of the last row is read beside (landscape) or below (portrait) that cell.
TEST_F(GameScreenTest, TheHintCardCoversNoCellOfTheBoard) {
  const struct {
    const char* name;
    QSize size;
    bool panel, leftHanded;
  } cases[] = {
      {"1100x700", {1100, 700}, true, false},
      {"1280x720", {1280, 720}, true, false},
      {"900x600", {900, 600}, true, false},
      {"900x600_left_handed", {900, 600}, true, true},
      {"1100x700_no_panel", {1100, 700}, false, false},
      {"560x800", kPortrait, true, false},
  };
  const int lastRowCell = 72;  // r9c1, empty on the board
  HintTechnique single;
  single.atom = atoms::kNakedSingle;
  single.placement = HintCandidate{lastRowCell, kSquareSolution[lastRowCell]};
  loadSquare();
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings_->setShowTimer(c.panel);
    settings_->setShowProgress(c.panel);
    settings_->setLeftHandedKeypad(c.leftHanded);
    resize(c.size);
    engine_.showHint(techniqueHint(single));
    QCoreApplication::processEvents();
    HintOverlay* card = screen_->hintCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->findChild<QLabel*>("hintSubtitle")->text(),
              QString("Place %1 at r9c1").arg(kSquareSolution[lastRowCell]));
    const QRect cardRect = inScreen(card);
    const QRectF cell = screen_->grid()->cellRect(lastRowCell);
    const QRect cellRect(screen_->grid()->mapTo(screen_, cell.topLeft().toPoint()), cell.size().toSize());
    EXPECT_FALSE(cardRect.intersects(cellRect)) << "the named cell is in sight";
    EXPECT_FALSE(cardRect.intersects(inScreen(screen_->board()))) << "so is every other cell";
    EXPECT_TRUE(QRect(QPoint(0, 0), c.size).contains(cardRect));
    saveScreenPng(screen_->grab().toImage(), QString("game_hint_last_row_") + c.name);
    // A card with both buttons still shows them whole at its width.
    engine_.showHint(techniqueHint(skyscraper()));
    QCoreApplication::processEvents();
    for (const char* button : {"hintShowMe", "hintApply"})
      EXPECT_TRUE(card->rect().contains(QRect(card->findChild<QPushButton*>(button)->mapTo(card, QPoint(0, 0)),
                                              card->findChild<QPushButton*>(button)->size())))
          << button;
    saveScreenPng(screen_->grab().toImage(), QString("game_hint_buttons_") + c.name);
    engine_.dismissHint();
  }
  settings_->setLeftHandedKeypad(false);
}

// ---- Clock -------------------------------------------------------------------------

TEST_F(GameScreenTest, TheClockTicksOnlyWhilePlaying) {
  _GameTimersHeld held;
  engine_.setMapType(SudokuMapType::square);
  engine_.setAdjType(SudokuAdjType::normal);
  PuzzleEngine::LoadOptions options;
  options.elapsedSeconds = 3599;
  engine_.loadFromFFI(kivara::test::squareBoard(), kSquareColours, std::move(options));
  settings_->setShowTimer(true);
  open();
  QTimer* clock = timer("gameClockTimer");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->interval(), 1000);
  auto* text = find<_TopBar>("gameTopBar")->clock();
  EXPECT_EQ(text->text(), "59:59");
  EXPECT_EQ(text->width(), 44);
  fire(clock);
  EXPECT_EQ(engine_.elapsedSeconds(), 3600);
  EXPECT_EQ(text->text(), "01:00:00");
  EXPECT_EQ(text->width(), 76);
  saveScreenPng(screen_->grab().toImage(), "game_clock_hour");

  // A hint on screen does not stop it.
  engine_.showHint(Hint::ofMistake({3, 0}));
  fire(clock);
  EXPECT_EQ(engine_.elapsedSeconds(), 3601);
}

TEST_F(GameScreenTest, AReopenedSolvedGameKeepsItsClockStill) {
  _GameTimersHeld held;
  engine_.setMapType(SudokuMapType::square);
  engine_.setAdjType(SudokuAdjType::normal);
  PuzzleEngine::LoadOptions options;
  options.elapsedSeconds = 200;
  engine_.loadFromFFI(buildBoard(toVector(kSquareSolution), kSquareSolution, SudokuMapType::square,
                                 SudokuAdjType::normal),
                      kSquareColours, std::move(options));
  open();
  fire(timer("gameClockTimer"));
  QCoreApplication::processEvents();
  EXPECT_EQ(engine_.elapsedSeconds(), 200);
  EXPECT_TRUE(log_.applauseVolumes.empty());  // no second celebration
}

// ---- A won game in the album ---------------------------------------------------------

// A game won in this visit, reopened from the album, or reopened after the
// app started again, stays won whatever the player does next: the clock
// stands, the hint key is off, the album card keeps its check mark and the
// win is not played a second time. Only a restart takes the win back.
class WonAlbumGame : public GameScreenTest {
 protected:
  enum class Visit { wonNow, reopened, reopenedAfterRestart };
  enum class Action { undo, undoThenRedo, leaveAndReopen };

  WonAlbumGame() { startApp(); }
  ~WonAlbumGame() override { session_->abandon(); }

  // The album store and session of a fresh start, the album read from disk.
  void startApp() {
    session_.reset();
    album_ = std::make_unique<SavedGameStore>();
    session_ = std::make_unique<AlbumSession>(engine_, *album_, thumbnails_);
    ASSERT_TRUE(kivara::test::waitFor(album_->load()));
  }
  SavedGameRef albumGame(const QString& uuid) const {
    for (const SavedGameRef& game : album_->games())
      if (game->uuid() == uuid) return game;
    return nullptr;
  }
  // Opens the album game on a new game screen.
  void openGame(const QString& uuid) {
    delete navigator_;
    navigator_ = nullptr;
    const SavedGameRef game = albumGame(uuid);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(session_->open(game), std::nullopt);
    open();
  }
  // Leaves by the back arrow and saves the game back, as the slideshow does.
  SavedGameRef leave() {
    tapKey(screen_->actionButton("Back"));
    const SavedGameRef saved = session_->leave(result_.toByteArray());
    EXPECT_NE(saved, nullptr);
    return saved;
  }
  void solve() {
    for (int cell = 0; cell < 81; ++cell)
      if (engine_.cell(cell)->given == 0 && engine_.cell(cell)->userAnswer == 0)
        engine_.setUserAnswer(cell, kSquareSolution[cell]);
    QCoreApplication::processEvents();  // the win starts after the frame
  }
  // The clock stands, the hint key is off and no win is played.
  void expectStillWon(const char* when) {
    SCOPED_TRACE(when);
    const int seconds = engine_.elapsedSeconds();
    const std::size_t wins = log_.applauseVolumes.size();
    fire(timer("gameClockTimer"));
    QCoreApplication::processEvents();
    EXPECT_EQ(engine_.elapsedSeconds(), seconds) << "the clock stands";
    EXPECT_FALSE(screen_->keypad()->hintKey()->isEnabled());
    EXPECT_EQ(log_.applauseVolumes.size(), wins) << "no second win";
  }

  ThumbnailCache thumbnails_;
  std::unique_ptr<SavedGameStore> album_;
  std::unique_ptr<AlbumSession> session_;
};

TEST_F(WonAlbumGame, StaysWonThroughUndoRedoAndReopeningUntilARestart) {
  const struct {
    const char* name;
    Visit visit;
    Action action;
  } cases[] = {
      {"won now, undo", Visit::wonNow, Action::undo},
      {"won now, undo and redo", Visit::wonNow, Action::undoThenRedo},
      {"won now, leave and reopen", Visit::wonNow, Action::leaveAndReopen},
      {"reopened, undo", Visit::reopened, Action::undo},
      {"reopened, undo and redo", Visit::reopened, Action::undoThenRedo},
      {"reopened, leave and reopen", Visit::reopened, Action::leaveAndReopen},
      {"after a restart, undo", Visit::reopenedAfterRestart, Action::undo},
      {"after a restart, undo and redo", Visit::reopenedAfterRestart, Action::undoThenRedo},
      {"after a restart, leave and reopen", Visit::reopenedAfterRestart, Action::leaveAndReopen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SavedGameRef game = kivara::test::makeGame({.difficulty = SudokuDifficulty::easy});
    ASSERT_EQ(album_->save(game), std::nullopt);
    ASSERT_NO_FATAL_FAILURE(openGame(game->uuid()));
    log_.applauseVolumes.clear();
    solve();
    ASSERT_TRUE(engine_.userHasWon());
    ASSERT_EQ(log_.applauseVolumes.size(), 1u) << "the win is played";
    if (c.visit != Visit::wonNow) {
      leave();
      if (c.visit == Visit::reopenedAfterRestart) ASSERT_NO_FATAL_FAILURE(startApp());
      ASSERT_NO_FATAL_FAILURE(openGame(game->uuid()));
    }
    expectStillWon("opened");

    switch (c.action) {
      case Action::undo:
        tapKey(screen_->keypad()->undoKey());
        ASSERT_EQ(engine_.distance(), 1);
        break;
      case Action::undoThenRedo:
        tapKey(screen_->keypad()->undoKey());
        expectStillWon("after the undo");
        tapKey(screen_->keypad()->redoKey());
        ASSERT_EQ(engine_.distance(), 0);
        break;
      case Action::leaveAndReopen:
        leave();
        ASSERT_NO_FATAL_FAILURE(openGame(game->uuid()));
        tapKey(screen_->keypad()->undoKey());
        break;
    }
    expectStillWon("after the action");
    const SavedGameRef saved = leave();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(GameCard::showsCheckMark(*saved)) << "the card keeps its check mark";
    ASSERT_NO_FATAL_FAILURE(startApp());
    EXPECT_TRUE(GameCard::showsCheckMark(*albumGame(game->uuid()))) << "and keeps it after a restart";
  }
}

TEST_F(WonAlbumGame, ARestartOfAReopenedWonGameLetsItBeWonAgain) {
  const SavedGameRef game = kivara::test::makeGame({.difficulty = SudokuDifficulty::easy});
  ASSERT_EQ(album_->save(game), std::nullopt);
  ASSERT_NO_FATAL_FAILURE(openGame(game->uuid()));
  solve();
  leave();
  ASSERT_NO_FATAL_FAILURE(startApp());
  ASSERT_NO_FATAL_FAILURE(openGame(game->uuid()));
  log_.applauseVolumes.clear();

  engine_.restart();
  QCoreApplication::processEvents();
  EXPECT_TRUE(screen_->keypad()->hintKey()->isEnabled());
  const int seconds = engine_.elapsedSeconds();
  fire(timer("gameClockTimer"));
  EXPECT_EQ(engine_.elapsedSeconds(), seconds + 1) << "the clock runs again";
  solve();
  EXPECT_EQ(log_.applauseVolumes.size(), 1u) << "the new win is played";
  EXPECT_TRUE(GameCard::showsCheckMark(*leave()));
}

// ---- Auto-answer cascade -----------------------------------------------------------

TEST_F(GameScreenTest, TheCascadeAnswersCellByCellOnItsTimer) {
  _GameTimersHeld held;
  loadSquare();
  settings_->setAutoAnswer(AutoAnswerMode::auto_);
  settings_->setAnimationSpeed(AnimationSpeed::fast);
  open();
  engine_.resetElimination();  // every empty cell shows its candidates
  const std::vector<int> expected = engine_.collectAutoAnswerOffsets();
  ASSERT_GE(expected.size(), 2u);
  QCoreApplication::processEvents();  // the start waits for the frame
  ASSERT_TRUE(screen_->isCascadeRunning());
  QTimer* cascade = timer("cascadeTimer");
  // Armed for half a step; its remaining time is no check, as a coarse
  // timer may end up to 5 % either side of its interval.
  EXPECT_TRUE(cascade->isActive());
  EXPECT_EQ(cascade->interval(), 125);

  fire(cascade);  // s/2: the first cell shows its digit
  const int first = expected[0];
  EXPECT_EQ(engine_.cell(first)->userAnswer, engine_.cell(first)->solution);
  EXPECT_EQ(cascade->interval(), 250);
  fire(cascade);  // s: its peers follow
  EXPECT_EQ(cascade->interval(), 125);
  for (int peer = 0; peer < 81; ++peer)
    if (peer != first && engine_.areNeighbors(first, peer) && engine_.cell(peer)->userAnswer == 0)
      EXPECT_FALSE(engine_.cell(peer)->candidates & (1 << engine_.cell(first)->solution)) << peer;

  // Leaving between a cell's digit and its peers still updates the peers.
  fire(cascade);
  const int second = expected[1];
  ASSERT_EQ(engine_.cell(second)->userAnswer, engine_.cell(second)->solution);
  screen_->captureAndLeave();
  EXPECT_FALSE(screen_->isCascadeRunning());
  EXPECT_FALSE(cascade->isActive());
  for (int peer = 0; peer < 81; ++peer)
    if (peer != second && engine_.areNeighbors(second, peer) && engine_.cell(peer)->userAnswer == 0)
      EXPECT_FALSE(engine_.cell(peer)->candidates & (1 << engine_.cell(second)->solution)) << peer;
  EXPECT_EQ(results_, 1);
}

TEST_F(GameScreenTest, NoCascadeAtTeleportOrOutsideAutoMode) {
  loadSquare();
  for (const auto& [mode, speed] : {std::pair{AutoAnswerMode::auto_, AnimationSpeed::teleport},
                                    std::pair{AutoAnswerMode::touch, AnimationSpeed::fast}}) {
    settings_->setAutoAnswer(mode);
    settings_->setAnimationSpeed(speed);
    if (!screen_) open();
    EXPECT_EQ(engine_.autoAnswerMode(), mode);
    EXPECT_EQ(engine_.animateAutoAnswer(), speed != AnimationSpeed::teleport);
    engine_.resetElimination();
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen_->isCascadeRunning());
  }
}

// ---- Win -----------------------------------------------------------------------------

// Plays the last empty cells of a board with three holes.
void finish(PuzzleEngine& engine) {
  for (int cell = 0; cell < 81; ++cell)
    if (engine.cell(cell)->given == 0) engine.setUserAnswer(cell, engine.cell(cell)->solution);
}

TEST_F(GameScreenTest, ACleanWinTurnsTheColoursAndLeavingPutsThemBack) {
  loadSquare(27);
  open();
  const std::vector<int> colours = engine_.colorMap();
  finish(engine_);
  QCoreApplication::processEvents();
  ASSERT_EQ(log_.applauseVolumes, std::vector<double>{SoundService::kCleanWinVolume});
  ASSERT_TRUE(screen_->isWinAnimating());
  auto* win = find<QVariantAnimation>("winAnimation");
  win->setCurrentTime(100 * 5 + 10);  // step 5: rotation 2
  std::vector<int> turned(9);
  for (int i = 0; i < 9; ++i) turned[i] = (colours[i] + 2) & 3;
  EXPECT_EQ(engine_.colorMap(), turned);

  // Undo and redo mid-animation: the game stays won, the win is not played
  // again and the saved colours stay the ones from before the win.
  engine_.undo();
  engine_.redo();
  ASSERT_TRUE(engine_.userHasWon());
  QCoreApplication::processEvents();
  EXPECT_EQ(log_.applauseVolumes.size(), 1u);
  EXPECT_TRUE(screen_->isWinAnimating());
  win->setCurrentTime(100 * 6 + 10);
  tapKey(screen_->actionButton("Album"));
  EXPECT_EQ(engine_.colorMap(), colours);
  EXPECT_FALSE(screen_->isWinAnimating());
  EXPECT_EQ(results_, 1);
}

// Undoing the winning move leaves the game won: the clock stays still, the
// hint key stays off, and neither the undo nor a redo plays the win again.
TEST_F(GameScreenTest, UndoingTheWinningMoveKeepsTheGameWon) {
  _GameTimersHeld held;
  loadSquare(27);
  open();
  finish(engine_);
  QCoreApplication::processEvents();
  ASSERT_EQ(log_.applauseVolumes.size(), 1u);
  const int seconds = engine_.elapsedSeconds();

  tapKey(screen_->keypad()->findChild<QWidget*>("undo"));
  QCoreApplication::processEvents();
  ASSERT_EQ(engine_.distance(), 1);
  EXPECT_TRUE(engine_.userHasWon());
  fire(timer("gameClockTimer"));
  EXPECT_EQ(engine_.elapsedSeconds(), seconds);
  EXPECT_FALSE(screen_->keypad()->hintKey()->isEnabled());

  tapKey(screen_->keypad()->findChild<QWidget*>("redo"));
  QCoreApplication::processEvents();
  EXPECT_EQ(engine_.distance(), 0);
  EXPECT_EQ(log_.applauseVolumes.size(), 1u) << "the win plays once";

  // A restart ends the win; solving again plays it again.
  engine_.restart();
  QCoreApplication::processEvents();
  fire(timer("gameClockTimer"));
  EXPECT_EQ(engine_.elapsedSeconds(), seconds + 1);
  EXPECT_TRUE(screen_->keypad()->hintKey()->isEnabled());
  finish(engine_);
  QCoreApplication::processEvents();
  EXPECT_EQ(log_.applauseVolumes.size(), 2u);
}

TEST_F(GameScreenTest, WinsWithoutAnimationOrSound) {
  struct Case {
    bool hint, sound, animation;
    std::vector<double> volumes;
    bool animates;
  };
  const Case cases[] = {
      {true, true, true, {SoundService::kOtherWinVolume}, false},
      {false, false, true, {}, true},
      {false, true, false, {SoundService::kCleanWinVolume}, false},
  };
  for (const Case& c : cases) {
    loadSquare(27);
    settings_->setSoundEffects(c.sound);
    settings_->setWinAnimation(c.animation);
    if (!screen_) open();
    log_.applauseVolumes.clear();
    if (c.hint) engine_.requestHint();
    finish(engine_);
    QCoreApplication::processEvents();
    EXPECT_EQ(log_.applauseVolumes, c.volumes);
    EXPECT_EQ(screen_->isWinAnimating(), c.animates);
  }
}

// ---- Applying hints --------------------------------------------------------------------

TEST_F(GameScreenTest, ApplyingEachKindOfHint) {
  loadSquare();
  open();
  const int empty = 0;  // cell 0 is empty in the fixture
  const int digit = engine_.cell(empty)->solution;
  const int wrong = digit % 9 + 1;

  // A wrong digit is cleared.
  engine_.setUserAnswer(empty, wrong);
  engine_.showHint(Hint::ofMistake({empty, 0}));
  screen_->applyHint();
  EXPECT_EQ(engine_.cell(empty)->userAnswer, 0);
  EXPECT_EQ(engine_.hint(), nullptr);

  // "Restore it" sets the candidate, also when it is there already.
  engine_.selectCell(empty);
  engine_.toggleSmallMode(empty);
  const bool had = engine_.cell(empty)->candidates & (1 << digit);
  if (had) engine_.toggleElimBit(empty, digit);
  engine_.showHint(Hint::ofMistake({empty, digit}));
  screen_->applyHint();
  EXPECT_TRUE(engine_.cell(empty)->candidates & (1 << digit));
  engine_.showHint(Hint::ofMistake({empty, digit}));
  screen_->applyHint();
  EXPECT_TRUE(engine_.cell(empty)->candidates & (1 << digit));

  // A placement on a cell in candidate display leaves it and sets the digit.
  ASSERT_TRUE(engine_.cell(empty)->smallMode);
  HintTechnique single;
  single.atom = atoms::kNakedSingle;
  single.placement = HintCandidate{empty, digit};
  engine_.showHint(techniqueHint(single));
  screen_->applyHint();
  EXPECT_FALSE(engine_.cell(empty)->smallMode);
  EXPECT_EQ(engine_.cell(empty)->userAnswer, digit);
  EXPECT_EQ(engine_.selectedCell(), empty);

  // Eliminations: present candidates go, gone ones and filled cells are
  // skipped, every target is committed once, cells enter candidate display.
  const int other = 3;  // empty too
  ASSERT_EQ(engine_.cell(other)->given, 0);
  ASSERT_FALSE(engine_.cell(other)->smallMode);
  const int present = [&] {
    for (int d = 1; d <= 9; ++d)
      if (engine_.cell(other)->candidates & (1 << d)) return d;
    return 0;
  }();
  const int absent = [&] {
    for (int d = 1; d <= 9; ++d)
      if (!(engine_.cell(other)->candidates & (1 << d))) return d;
    return 0;
  }();
  HintTechnique elimination;
  elimination.atom = atoms::kPointing;
  elimination.steps = {{{}, {other, absent}}, {{}, {1, 5}}, {{}, {empty, digit}}, {{}, {other, absent}}};
  if (present != 0) elimination.steps.push_back({{}, {other, present}});
  engine_.showHint(techniqueHint(elimination));
  screen_->applyHint();
  EXPECT_TRUE(engine_.cell(other)->smallMode);
  if (present != 0) EXPECT_FALSE(engine_.cell(other)->candidates & (1 << present));
  EXPECT_EQ(engine_.cell(empty)->userAnswer, digit);
  std::vector<int> want{other * 16 + absent, 1 * 16 + 5, empty * 16 + digit};
  if (present != 0) want.push_back(other * 16 + present);
  EXPECT_EQ(engine_.committedEliminations(), want);
  EXPECT_EQ(engine_.hint(), nullptr);

  engine_.dismissHint();
  screen_->applyHint();  // no hint: nothing
}

// ---- Ways out --------------------------------------------------------------------------

TEST_F(GameScreenTest, LeavingHappensOnceWhicheverWayIsTaken) {
  loadSquare();
  open();
  tapKey(screen_->actionButton("Album"));
  screen_->captureAndLeave();
  EXPECT_EQ(results_, 1);
  EXPECT_FALSE(QImage::fromData(result_.toByteArray(), "PNG").isNull());
}

TEST_F(GameScreenTest, ABackRequestOrTheWindowClosingLeavesWithThePicture) {
  loadSquare();
  open(kLandscape);
  EXPECT_TRUE(navigator_->maybePop());  // what the window's close does
  EXPECT_EQ(results_, 1);
  const QImage png = QImage::fromData(result_.toByteArray(), "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.width(), png.height());
}

TEST_F(GameScreenTest, ActionsOpenTheirPagesAndHooks) {
  loadSquare();
  open();
  for (const char* tip : {"Back", "Import puzzle", "Help", "Settings", "Album"})
    EXPECT_NE(screen_->actionButton(tip), nullptr) << tip;
  tapKey(screen_->actionButton("Import puzzle"));  // nothing connected yet: nothing opens
  EXPECT_EQ(navigator_->depth(), 2);
  int imports = 0;
  QObject::connect(screen_, &GameScreen::importRequested, screen_, [&] { ++imports; });
  tapKey(screen_->actionButton("Import puzzle"));
  EXPECT_EQ(imports, 1);

  int settingsAsked = 0;
  int helpAsked = 0;
  QObject::connect(screen_, &GameScreen::settingsRequested, screen_, [&] { ++settingsAsked; });
  QObject::connect(screen_, &GameScreen::helpRequested, screen_, [&] { ++helpAsked; });
  tapKey(screen_->actionButton("Settings"));
  EXPECT_EQ(settingsAsked, 1);
  tapKey(screen_->actionButton("Help"));
  EXPECT_EQ(helpAsked, 1);
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(navigator_->depth(), 2);  // the pages open through the app's routes
  EXPECT_EQ(results_, 0);  // the screen stays open
  EXPECT_EQ(screen_->minimumSize(), QSize(GameScreen::kMinimumWidth, GameScreen::kMinimumHeight));
}

// ---- Quick presses ------------------------------------------------------------------

// Presses of one keypad key at a player's rhythm, delivered through the
// window as the window system delivers them. Qt reads the events'
// timestamps and turns the second of two presses less than its double-click
// interval (400 ms) apart into a double click. QTest keeps those timestamps
// on a clock of its own and moves it half a second on at every release, so
// that its clicks never make a double click; each press here sets that clock
// to the player's rhythm first. The test waits out each interval as a
// player would; at every speed but teleport the cells that an undo or redo
// turns over are then still turning when a quick press follows.
struct QuickPressCase {
  const char* key;  // the key's object name
  int presses;
  int intervalMs;
  AnimationSpeed speed;
  QSize window = kPortrait;
};

const QuickPressCase kQuickPresses[] = {
    {"undo", 2, 200, AnimationSpeed::medium},         {"undo", 2, 900, AnimationSpeed::medium},
    {"undo", 2, 150, AnimationSpeed::fast},           {"undo", 2, 300, AnimationSpeed::slow},
    {"undo", 2, 500, AnimationSpeed::crawl},          {"undo", 5, 200, AnimationSpeed::medium},
    {"undo", 5, 200, AnimationSpeed::teleport},       {"undo", 3, 200, AnimationSpeed::medium, kLandscape},
    {"redo", 4, 200, AnimationSpeed::medium},         {"redo", 3, 150, AnimationSpeed::teleport},
    {"digit5", 2, 200, AnimationSpeed::medium},       {"digit5", 3, 150, AnimationSpeed::teleport},
    {"digitAssistant", 2, 200, AnimationSpeed::slow}, {"digitAssistant", 3, 300, AnimationSpeed::teleport},
};

class QuickPresses : public GameScreenTest {
 protected:
  // The keypad on show: under the board, or beside it in a wide window.
  KeypadBase& keys() const {
    return screen_->isLandscape() ? static_cast<KeypadBase&>(*screen_->landscapeLayout()->keypad())
                                  : *screen_->keypad();
  }

  // An empty cell in digit display, the `skip`th in cell order.
  int emptyCell(int skip = 0) const {
    for (int cell = 0; cell < 81; ++cell) {
      const CellData c = *engine_.cell(cell);
      if (c.given == 0 && c.userAnswer == 0 && !c.smallMode && skip-- == 0) return cell;
    }
    return -1;
  }

  // Four moves as a player makes them, ten steps of history: two answers
  // (a selection and a digit each) and two candidate marks in cells turned
  // to candidate display (a selection, the turn and the mark), so that
  // undoing and redoing them turns cells over.
  void playFourMoves() {
    for (int move = 0; move < 4; ++move) {
      const int cell = emptyCell();
      tapCell(cell);
      if (move % 2 == 1) {
        tapCell(cell);
        ASSERT_TRUE(engine_.cell(cell)->smallMode) << cell;
      }
      tapKey(keys().digitKey(engine_.cell(cell)->solution));
    }
    ASSERT_EQ(engine_.undoStack().size(), 10u);
  }

  // One press and release of `key` at `timestamp` on QTest's mouse clock;
  // false when the machine held this thread between them for as long as a
  // long press takes, which the key then rightly takes for one.
  static bool pressAt(QWidget* key, int timestamp) {
    QWidget* top = key->window();
    const QPoint at = key->mapTo(top, key->rect().center());
    QTest::lastMouseTimestamp = timestamp - 1;  // each event moves the clock on by 1 first
    QElapsedTimer held;
    held.start();
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
    return held.elapsed() < KeypadKey::kLongPressMs;
  }

  // `presses` presses of `key`, `intervalMs` apart by their timestamps and
  // at least that far apart in time; false when one of them was held as
  // long as a long press.
  static bool pressInRhythm(QWidget* key, int presses, int intervalMs) {
    const int start = QTest::lastMouseTimestamp + 2 * QTest::mouseDoubleClickInterval;
    QElapsedTimer rhythm;
    rhythm.start();
    bool quick = true;
    for (int i = 0; i < presses; ++i) {
      while (rhythm.elapsed() < qint64(i) * intervalMs) QTest::qWait(int(qint64(i) * intervalMs - rhythm.elapsed()));
      quick = pressAt(key, start + i * intervalMs) && quick;
    }
    return quick;
  }
};

TEST_F(QuickPresses, EveryPressOfAKeyIsOneAction) {
  // A row whose presses a loaded machine stretched into a long press is
  // played again, a few times at most.
  for (int row = 0, tries = 0; row < int(std::size(kQuickPresses)); ++row) {
    const QuickPressCase& c = kQuickPresses[row];
    SCOPED_TRACE(testing::Message() << c.presses << " presses of " << c.key << " " << c.intervalMs << " ms apart at "
                                    << qPrintable(valueName(c.speed)) << " in " << c.window.width() << "x"
                                    << c.window.height());
    delete navigator_;
    navigator_ = nullptr;
    engine_.dispose();
    loadSquare();
    settings_->setAnimationSpeed(c.speed);
    open(c.window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(navigator_));
    ASSERT_NO_FATAL_FAILURE(playFourMoves());
    const std::string key = c.key;
    if (key == "redo")
      for (int i = 0; i < 10; ++i) engine_.undo();
    int cell = -1;
    if (key == "digit5") {
      cell = emptyCell();
      tapCell(cell);
      ASSERT_GE(engine_.remainingDigits()[5], 2);  // no press completes the 5s, which would end the selection
    }
    const bool assistantBefore = engine_.digitAssistant();
    const int undoBefore = int(engine_.undoStack().size()), redoBefore = int(engine_.redoStack().size());

    QWidget* pressed = keys().findChild<QWidget*>(c.key);
    ASSERT_NE(pressed, nullptr);
    if (!pressInRhythm(pressed, c.presses, c.intervalMs) && ++tries < 4) {
      --row;
      continue;
    }
    tries = 0;

    const int undoAfter = int(engine_.undoStack().size()), redoAfter = int(engine_.redoStack().size());
    const bool odd = c.presses % 2 == 1;
    if (key == "undo") {
      EXPECT_EQ(undoBefore - undoAfter, c.presses);
      EXPECT_EQ(redoAfter - redoBefore, c.presses);
    } else if (key == "redo") {
      EXPECT_EQ(redoBefore - redoAfter, c.presses);
      EXPECT_EQ(undoAfter - undoBefore, c.presses);
    } else {
      EXPECT_EQ(undoAfter - undoBefore, c.presses) << "one step of history a press";
    }
    if (key == "digit5") EXPECT_EQ(engine_.cell(cell)->userAnswer, odd ? 5 : 0) << "placed, cleared, placed";
    if (key == "digitAssistant") EXPECT_EQ(engine_.digitAssistant(), odd != assistantBefore);
  }
}

}  // namespace
