#include "app/screens/game_screen.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

#include "app/app_version.h"
#include "app/background_pool.h"
#include "app/models/app_settings.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/screens/bug_report_overlay.h"
#include "app/screens/game_layout.h"
#include "app/screens/game_screen_parts.h"
#include "app/services/sound_service.h"
#include "app/theme/app_theme.h"
#include "app/widgets/hint_overlay.h"
#include "app/widgets/keypad.h"
#include "app/widgets/keypad_layout.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/puzzle_grid.h"

namespace {

// The capture boundary around the board: the board fills it, and nothing
// else is in it, so a picture of it is the board alone.
class _BoardBox : public QWidget {
 public:
  _BoardBox(PuzzleGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
    setObjectName("gameBoard");
    grid_->setParent(this);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { grid_->setGeometry(rect()); }

 private:
  PuzzleGrid* grid_;
};

int _flipDuration(AnimationSpeed speed) { return static_cast<int>(duration(speed).count()); }

}  // namespace

GameScreen::GameScreen(PuzzleEngine& engine, AppSettings& settings, const QString& heroTag, QWidget* parent,
                       SoundService* sounds)
    : QWidget(parent),
      engine_(engine),
      settings_(settings),
      sounds_(sounds),
      heroTag_(heroTag),
      clock_(new QTimer(this)),
      winController_(new QVariantAnimation(this)),
      cascadeTimer_(new QTimer(this)) {
  setObjectName("gameScreen");
  setAutoFillBackground(true);  // the theme's page colour
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  clock_->setObjectName("gameClockTimer");
  winController_->setObjectName("winAnimation");
  cascadeTimer_->setObjectName("cascadeTimer");

  // The app bar: back, the title, then import, help, settings and album.
  bar_ = new QWidget(this);
  AppTheme::setAppBar(bar_);
  bar_->setFixedHeight(AppTheme::kAppBarHeight);
  auto* barRow = new QHBoxLayout(bar_);
  barRow->setContentsMargins(4, 0, 4, 0);
  barRow->setSpacing(2);
  const QColor white(Qt::white);
  QToolButton* back = makeLineIconButton(LineIcon::back, white, "Back", bar_);
  connect(back, &QToolButton::clicked, this, &GameScreen::captureAndLeave);
  title_ = new QLabel(bar_);
  title_->setObjectName("gameTitle");
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long title is cut, never widens the bar
  barRow->addWidget(back);
  barRow->addSpacing(10);
  barRow->addWidget(title_, 1);
  QToolButton* import = makeLineIconButton(LineIcon::paste, white, "Import puzzle", bar_);
  connect(import, &QToolButton::clicked, this, &GameScreen::importRequested);
  QToolButton* help = makeLineIconButton(LineIcon::help, white, "Help", bar_);
  connect(help, &QToolButton::clicked, this, &GameScreen::helpRequested);
  QToolButton* gear = makeLineIconButton(LineIcon::settings, white, "Settings", bar_);
  connect(gear, &QToolButton::clicked, this, &GameScreen::settingsRequested);
  QToolButton* album = makeLineIconButton(LineIcon::album, white, "Album", bar_);
  connect(album, &QToolButton::clicked, this, &GameScreen::captureAndLeave);
  for (QToolButton* action : {import, help, gear, album}) barRow->addWidget(action);
  for (QToolButton* button : {back, import, help, gear, album}) button->setFocusPolicy(Qt::NoFocus);

  // The three bodies share the area below the bar; one shows at a time.
  bodyArea_ = new QWidget(this);
  generating_ = new _GeneratingOverlay([this] { engine_.cancelGeneration(); }, bodyArea_);
  noGame_ = new _NoGame([this] { Q_EMIT newGameRequested(); }, bodyArea_);
  gameBody_ = new QWidget(bodyArea_);
  gameBody_->setObjectName("gameBody");
  topBar_ = new _TopBar(gameBody_);
  sidePanel_ = new _LandscapeSidePanel(gameBody_);
  grid_ = new PuzzleGrid(engine_, settings_, _flipDuration(settings_.animationSpeed()));
  boardBox_ = new _BoardBox(grid_, gameBody_);
  Navigator::setHeroTag(boardBox_, heroTag_);
  BugReportOverlay::keepButtonOff(boardBox_);
  keypad_ = new Keypad(engine_, settings_, gameBody_, sounds_);
  // The hint card is the screen's largest part and shows only once a hint
  // is asked for: it is made then, or a while after the screen opened,
  // when its page has slid in.
  hintCard_ = nullptr;
  QTimer::singleShot(kHintCardAfterMs, this, [this] {
    if (!leaving_) _ensureHintCard();
  });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(bodyArea_, 1);

  // A game that is already won when the screen opens (a solved game opened
  // again) keeps its clock still and does not celebrate again.
  winStarted_ = _isWon();

  winController_->setStartValue(0.0);
  winController_->setEndValue(1.0);
  winController_->setDuration(kWinMs);
  winController_->setEasingCurve(QEasingCurve::Linear);
  connect(winController_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { _onWinTick(value.toDouble()); });
  connect(winController_, &QVariantAnimation::finished, this, &GameScreen::_endWinAnimation);

  cascadeTimer_->setSingleShot(true);
  connect(cascadeTimer_, &QTimer::timeout, this, [this] {
    const std::function<void()> step = std::move(cascadeStep_);
    cascadeStep_ = nullptr;
    if (step) step();
  });

  clock_->setInterval(1000);
  connect(clock_, &QTimer::timeout, this, &GameScreen::_tick);
  clock_->start();

  connect(&engine_, &PuzzleEngine::changed, this, &GameScreen::_rebuild);
  connect(&settings_, &AppSettings::changed, this, &GameScreen::_rebuild);
  _rebuild();
}

GameScreen::~GameScreen() {
  // Nothing below may rebuild or restart anything on a screen going away.
  leaving_ = true;
  disconnect(&engine_, nullptr, this, nullptr);
  disconnect(&settings_, nullptr, this, nullptr);
  clock_->stop();
  _cancelAutoAnswerCascade();
  _cancelWinAnimation();
  winController_->disconnect(this);
  delete hintCard_;  // clears the board's explanation step while the engine is still here
  hintCard_ = nullptr;
}

// ---- Rebuild -----------------------------------------------------------------

bool GameScreen::_isWon() const {
  // A loaded game that was solved before it was saved reads as won too, so
  // that reopening it neither runs its clock nor celebrates again.
  return engine_.gameWon();
}

SoundService& GameScreen::_sounds() const { return sounds_ ? *sounds_ : SoundService::instance(); }

QString GameScreen::title() const {
  if (engine_.generating()) return "Generating\u2026";
  if (!engine_.ffi()) return kBetaTitle();
  QString title = label(engine_.difficulty());
  if (engine_.adjType() == SudokuAdjType::xSudoku) title += " X";
  if (engine_.mapType() == SudokuMapType::irregular) title += " Irregular";
  return title;
}

void GameScreen::_rebuild() {
  const bool loaded = engine_.ffi() != nullptr;
  const bool won = _isWon();
  if (loaded && !won) _sounds().preloadApplause();
  if (won && !winStarted_ && !winCheckPending_) {
    winCheckPending_ = true;
    QTimer::singleShot(0, this, [this] {
      winCheckPending_ = false;
      if (!leaving_ && _isWon() && !winStarted_) _startWinAnimation();
    });
  }
  if (!won) winStarted_ = false;
  if (!loaded || engine_.generating()) _cancelAutoAnswerCascade();

  body_ = engine_.generating() ? Body::generating : loaded ? Body::game : Body::noPuzzle;
  if (body_ == Body::game) {
    // The two fields the current game takes from the settings, written
    // without a notification.
    engine_.setAutoAnswerMode(settings_.autoAnswer());
    engine_.setAnimateAutoAnswer(settings_.animationSpeed() != AnimationSpeed::teleport);
  }
  if (_cascadeMayRun() && !cascadeRunning_) _scheduleCascadeStart();

  title_->setText(title());
  generating_->setVisible(body_ == Body::generating);
  noGame_->setVisible(body_ == Body::noPuzzle);
  gameBody_->setVisible(body_ == Body::game);
  if (body_ != Body::game) {
    if (hintCard_) {
      hintCard_->setHint(nullptr, engine_.mapType());
      hintCard_->hide();
    }
    return;
  }

  grid_->setFlipDuration(_flipDuration(settings_.animationSpeed()));
  const int seconds = engine_.elapsedSeconds();
  topBar_->setState(settings_.showTimer(), settings_.showProgress(), seconds, engine_.clueCount(),
                    engine_.userFilledCount());
  sidePanel_->setState(settings_.showTimer(), settings_.showProgress(), seconds, engine_.clueCount(),
                       engine_.userFilledCount());
  if (engine_.hint() != nullptr) _ensureHintCard();
  if (hintCard_) {
    hintCard_->setHint(engine_.hint(), engine_.mapType());
    hintCard_->setVisible(engine_.hint() != nullptr);
  }
  _layoutBody();
}

void GameScreen::_ensureHintCard() {
  if (hintCard_) return;
  hintCard_ = new HintOverlay(
      engine_, settings_, [this] { engine_.dismissHint(); }, [this] { applyHint(); }, gameBody_);
  hintCard_->hide();
}

void GameScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layoutBody();
}

// ---- Layout ------------------------------------------------------------------

void GameScreen::_layoutBody() {
  const QSize area = bodyArea_->size();
  for (QWidget* body : {static_cast<QWidget*>(generating_), static_cast<QWidget*>(noGame_), gameBody_})
    body->setGeometry(QRect(QPoint(0, 0), area));
  if (body_ != Body::game) return;
  // The window's shape, not the body's, decides; a square window is portrait.
  _setLandscape(width() > height());
  if (landscape_) _layoutLandscape(area);
  else _layoutPortrait(area);
  if (hintCard_) hintCard_->raise();
}

void GameScreen::_setLandscape(bool landscape) {
  if (landscape == landscape_ && (landscape_ == (landscapeLayout_ != nullptr))) return;
  landscape_ = landscape;
  if (landscape_) {
    landscapeLayout_ = new DraggableKeypadLayout(engine_, settings_, boardBox_, 140, gameBody_, sounds_);
    landscapeLayout_->show();
    boardBox_->show();
  } else if (landscapeLayout_) {
    boardBox_->setParent(gameBody_);
    delete landscapeLayout_;
    landscapeLayout_ = nullptr;
    boardBox_->show();
  }
  keypad_->setVisible(!landscape_);
  topBar_->setVisible(!landscape_);
}

void GameScreen::_layoutPortrait(QSize area) {
  const int band = kGameTopBandHeight;
  topBar_->setGeometry(0, 0, area.width(), band);
  const double w = area.width();
  const double h = area.height() - band;
  const PortraitGameLayout layout = portraitGameLayout(w, h);
  const int b = static_cast<int>(std::floor(layout.board));
  const int c = static_cast<int>(std::floor(layout.keypad));
  const int m = static_cast<int>(std::floor(layout.margin));
  const int left = static_cast<int>((w - b) / 2);
  const int top = band + m;
  sidePanel_->hide();
  boardBox_->setGeometry(left, top, b, b);
  keypad_->setGeometry(left, top + b, b, c);
  if (hintCard_ && !hintCard_->isHidden()) {
    // Over the keypad, at least as tall as it and at most down to the margin's end.
    const int height = std::clamp(hintCard_->preferredHeight(b), c, c + m);
    hintCard_->setGeometry(left, top + b, b, height);
  }
}

void GameScreen::_layoutLandscape(QSize area) {
  const bool panel = settings_.showTimer() || settings_.showProgress();
  const LandscapeGameLayout layout = landscapeGameLayout(area.width(), area.height(), panel);
  const int p = static_cast<int>(std::floor(layout.panel));
  const int v = static_cast<int>(std::floor(layout.board));
  const int play = static_cast<int>(std::floor(layout.playWidth()));
  const int rowLeft = (area.width() - (p + play)) / 2;
  const int top = (area.height() - v) / 2;
  // The panel sits on the side away from the keypad's home side.
  const bool panelFirst = !settings_.leftHandedKeypad();
  const int playLeft = panelFirst ? rowLeft + p : rowLeft;
  sidePanel_->setVisible(panel);
  if (panel) sidePanel_->setGeometry(panelFirst ? rowLeft : rowLeft + play, top, p, v);
  landscapeLayout_->setKeypadWidth(layout.keypad);
  landscapeLayout_->setGeometry(playLeft, top, play, v);
  if (hintCard_ && !hintCard_->isHidden()) {
    // Over the keypad and its handle, the whole height of the block, so that
    // every cell a hint names stays in sight beside it.
    const int boardArea = v + 2 * DraggableKeypadLayout::kBoardMargin;
    const int width = play - boardArea;
    const int left = settings_.leftHandedKeypad() ? playLeft : playLeft + boardArea;
    hintCard_->setGeometry(left, top, width, v);
  }
}

// ---- Clock -------------------------------------------------------------------

void GameScreen::_tick() {
  if (engine_.ffi() && !_isWon() && !engine_.generating()) engine_.tickSecond();
}

// ---- Auto-answer cascade -----------------------------------------------------

bool GameScreen::_cascadeMayRun() const {
  return !leaving_ && engine_.autoAnswerMode() == AutoAnswerMode::auto_ && engine_.animateAutoAnswer() &&
         engine_.ffi() && !engine_.generating() && !_isWon();
}

void GameScreen::_scheduleCascadeStart() {
  if (cascadeStartPending_) return;
  cascadeStartPending_ = true;
  QTimer::singleShot(0, this, [this] {
    cascadeStartPending_ = false;
    if (_cascadeMayRun() && !cascadeRunning_) _startAutoAnswerCascade();
  });
}

void GameScreen::_afterCascade(int ms, std::function<void()> step) {
  cascadeStep_ = std::move(step);
  cascadeTimer_->start(std::max(0, ms));
}

void GameScreen::_startAutoAnswerCascade() {
  if (cascadeRunning_) return;
  const std::vector<int> cells = engine_.collectAutoAnswerOffsets();
  if (cells.empty()) return;
  autoAnswerQueue_.assign(cells.begin(), cells.end());
  cascadeStepMs_ = _flipDuration(settings_.animationSpeed());
  cascadeRunning_ = true;
  _afterCascade(cascadeStepMs_ / 2, [this] { _driveNextAutoAnswer(); });
}

void GameScreen::_driveNextAutoAnswer() {
  if (autoAnswerQueue_.empty() || leaving_) return _finishAutoAnswerCascade();
  const int cell = autoAnswerQueue_.front();
  autoAnswerQueue_.pop_front();
  cascadeCellShown_ = cell;
  engine_.autoAnswerOneDeferred(cell);
  _afterCascade(cascadeStepMs_, [this, cell] {
    if (leaving_) return _finishAutoAnswerCascade();
    cascadeCellShown_ = -1;
    engine_.propagateCell(cell);
    if (!autoAnswerQueue_.empty() && !_isWon()) _afterCascade(cascadeStepMs_ / 2, [this] { _driveNextAutoAnswer(); });
    else _finishAutoAnswerCascade();
  });
}

void GameScreen::_finishAutoAnswerCascade() {
  cascadeTimer_->stop();
  cascadeStep_ = nullptr;
  autoAnswerQueue_.clear();
  cascadeRunning_ = false;
  // A cell answered but not yet passed on to its peers is passed on now, so
  // a cascade cut short never leaves the board half-updated.
  if (cascadeCellShown_ >= 0) {
    const int cell = cascadeCellShown_;
    cascadeCellShown_ = -1;
    engine_.propagateCell(cell);
  }
  // Answers may have left new single-candidate cells.
  if (_cascadeMayRun()) _scheduleCascadeStart();
}

void GameScreen::_cancelAutoAnswerCascade() {
  if (!cascadeRunning_ && cascadeCellShown_ < 0) return;
  cascadeTimer_->stop();
  _finishAutoAnswerCascade();
}

// ---- Win ---------------------------------------------------------------------

void GameScreen::_startWinAnimation() {
  // A win started again while its animation runs starts from the saved
  // colours, never from the turned ones on the board.
  _cancelWinAnimation();
  savedColorMap_ = engine_.colorMap();
  winStarted_ = true;
  const bool clean = !engine_.hintUsed() && !engine_.checkErrorNoted();
  if (settings_.soundEffects()) _sounds().playApplause(clean);
  if (clean && settings_.winAnimation()) winController_->start();
}

void GameScreen::_onWinTick(double t) {
  if (!savedColorMap_) return;
  const int k = std::clamp(static_cast<int>(std::floor(32 * t)), 0, 31);
  engine_.setColorMapRotation(*savedColorMap_, k % 4 + 1);
}

void GameScreen::_endWinAnimation() {
  if (!savedColorMap_) return;
  const std::vector<int> colours = std::move(*savedColorMap_);
  savedColorMap_.reset();
  engine_.restoreColorMap(colours);
}

void GameScreen::_cancelWinAnimation() {
  if (winController_->state() != QAbstractAnimation::Stopped) {
    QSignalBlocker quiet(winController_);  // the end is run once, here
    winController_->stop();
  }
  _endWinAnimation();
}

bool GameScreen::isWinAnimating() const { return winController_->state() == QAbstractAnimation::Running; }

// ---- Hints -------------------------------------------------------------------

void GameScreen::applyHint() {
  const HintRef hint = engine_.hint();
  if (!hint) return;
  if (const auto& mistake = hint->mistake()) {
    if (mistake->digit != 0) {
      // Restore the erased candidate: set it, whatever its state meanwhile.
      const auto record = engine_.cell(mistake->cell);
      if (record && !(record->candidates & (1 << mistake->digit))) engine_.toggleElimBit(mistake->cell, mistake->digit);
    } else {
      engine_.clearUserAnswer(mistake->cell);
    }
  } else if (const HintTechniqueRef& technique = hint->technique(); technique && technique->placement) {
    const HintCandidate placement = *technique->placement;
    engine_.selectCell(placement.cell);
    const auto record = engine_.cell(placement.cell);
    if (record && record->smallMode) engine_.toggleSmallMode(placement.cell);
    engine_.setUserAnswer(placement.cell, placement.digit);
  } else if (technique) {
    std::vector<int> codes;
    for (const HintStep& step : technique->steps) {
      const HintCandidate target = step.target;
      const int code = target.hash();
      if (std::find(codes.begin(), codes.end(), code) != codes.end()) continue;
      codes.push_back(code);
      const auto record = engine_.cell(target.cell);
      if (!record || record->given != 0 || record->userAnswer != 0) continue;
      if (!record->smallMode) engine_.toggleSmallMode(target.cell);
      if (record->candidates & (1 << target.digit)) engine_.toggleElimBit(target.cell, target.digit);
    }
    engine_.commitEliminations(codes);
  }
  engine_.dismissHint();
}

// ---- Leaving -----------------------------------------------------------------

std::optional<QImage> GameScreen::_boardPicture() const {
  if (boardBox_->width() <= 0 || boardBox_->height() <= 0) return std::nullopt;
  QImage image = boardBox_->grab().toImage();
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QByteArray> GameScreen::encodePng(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "png");
  if (!writer.write(picture) || bytes.isEmpty()) return std::nullopt;
  return bytes;
}

std::optional<QByteArray> GameScreen::captureBoard() const {
  const std::optional<QImage> picture = _boardPicture();
  return picture ? encodePng(*picture) : std::nullopt;
}

void GameScreen::captureAndLeave() {
  Navigator* navigator = Navigator::of(this);
  if (leaving_ || !navigator || !navigator->holds(this)) return;
  leaving_ = true;
  // The region colours from before the win and a finished cascade step go
  // into the picture, and the slideshow saves the board as it is; the
  // picture is of the game alone, without the last selection or hint.
  _cancelWinAnimation();
  _cancelAutoAnswerCascade();
  grid_->showPlain();
  // The board is pictured now; the PNG, tens of milliseconds of work, is
  // encoded on the pool while the page slides away.
  const std::optional<QImage> picture = _boardPicture();
  navigator->closeWithLateResult(this, [picture] {
    if (!picture) return QtFuture::makeReadyFuture(QVariant());
    return QtConcurrent::task([](const QImage& image) {
             const std::optional<QByteArray> png = encodePng(image);
             return png ? QVariant(*png) : QVariant();
           })
        .withArguments(*picture)
        .onThreadPool(backgroundPool())
        .withPriority(1)  // ahead of the thumbnails queued there
        .spawn();
  });
}

QToolButton* GameScreen::actionButton(const QString& tooltip) const {
  for (QToolButton* button : bar_->findChildren<QToolButton*>())
    if (button->toolTip() == tooltip) return button;
  return nullptr;
}
