/*
 * Builds new album games and the shared pieces of the album pages: a slot's title and games, the
 * album app bar, the empty-album view and a busy spinner. AlbumAdder::add marks itself busy and
 * takes one of two paths, chosen by the stored manualGeneration setting. The queue path calls
 * dequeueWithWait, which takes a ready entry at once or else lets a self-deleting _QueuePoll
 * prioritize and poll the queue until an entry comes or the screen goes; the entry is loaded into
 * the engine and snapshotted into a fresh game. The manual path shows NewGameDialog, whose
 * Generate asks the engine for a puzzle and closes with the outcome, after which the engine's
 * puzzle is snapshotted. Either game goes to _adopt, which saves it, makes it its slot's exemplar
 * and brings it into view; every path ends in _finish, which clears busy.
 */
#include "app/screens/new_game_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

#include "app/app_state.h"
#include "app/models/app_settings.h"
#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/segmented_control.h"
#include "app/widgets/snack_bar.h"

namespace {

// Pause between a prioritize and the next dequeue attempt; with no entry ready, the attempts come
// at about 500 ms, 1000 ms, 1500 ms and so on after the first, immediate one in dequeueWithWait.
constexpr int kPollMs = 500;
constexpr int kChipHeight = 32;
constexpr int kChipGap = 8;
constexpr int kChipPaddingX = 12;
// Preferred width handed to the FlowLayout; chips that do not fit beside each other on a row wrap
// to the next.
constexpr int kChipRowWidth = 352;  // the width the chips ask for
constexpr SegmentLook kPartLook{40, 24, 0, QFont::Normal, SegmentMark::checkText, true};

// WithoutBraces gives the plain 36-character hyphenated form, with no curly braces around it.
QString _newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString _boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The engine's current puzzle as a fresh, unplayed, generated album game with
// the region colours `colorMap`.
SavedGameRef _freshGame(const PuzzleEngine& engine, const QString& uuid, std::vector<int> colorMap) {
  // No snapshot gives a null game, which every caller treats as "no game made".
  std::optional<QByteArray> bytes = engine.snapshotBytes();
  if (!bytes) return nullptr;
  // Every field is read from the engine, so the puzzle must already be loaded or generated there;
  // only the colours come from the caller.
  return std::make_shared<const SavedGame>(SavedGameFields{.uuid = uuid,
                                                           .created = QDateTime::currentDateTime(),
                                                           .difficulty = engine.difficulty(),
                                                           .mapType = engine.mapType(),
                                                           .adjType = engine.adjType(),
                                                           .distance = engine.distance(),
                                                           .puzzleBytes = std::move(*bytes),
                                                           .colorMap = std::move(colorMap)});
}

// Polls the queue for one entry every 500 ms; deletes itself when done.
class _QueuePoll : public QObject {
 public:
  _QueuePoll(PuzzleQueueStore& queues, QueueCombination combination, std::function<bool()> isMounted,
             std::function<void(bool)> waiting, std::function<void(std::optional<PuzzleQueueEntry>)> done)
      : queues_(&queues),
        combination_(combination),
        isMounted_(std::move(isMounted)),
        waiting_(std::move(waiting)),
        done_(std::move(done)) {
    // Single-shot, so the next wait starts only after a look finds nothing: looks never overlap,
    // and none follow a _finish.
    timer_.setSingleShot(true);
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { _look(); });
  }

  void start() {
    // Tells the caller it is waiting once, before the first prioritize; _finish tells it the wait
    // is over, also once.
    waiting_(true);
    _ask();
  }

 private:
  // queues_ is a QPointer, so a destroyed store reads as null and polling ends with no entry, just
  // as when the screen is no longer mounted.
  bool _stillWanted() const { return queues_ && isMounted_(); }

  void _ask() {
    if (!_stillWanted()) return _finish(std::nullopt);
    // Asks the store to favour this combination, then looks for an entry after kPollMs.
    queues_->prioritize(combination_.mapType, combination_.adjType, combination_.difficulty);
    timer_.start();
  }

  void _look() {
    if (!_stillWanted()) return _finish(std::nullopt);
    std::optional<PuzzleQueueEntry> entry =
        queues_->dequeue(combination_.mapType, combination_.adjType, combination_.difficulty);
    // An empty queue sends the poll back to _ask; there is no limit on rounds, so polling stops
    // only with an entry or once it is no longer wanted.
    if (entry) return _finish(std::move(entry));
    _ask();
  }

  void _finish(std::optional<PuzzleQueueEntry> entry) {
    // waiting(false) comes before done, so the caller's wait indicator is cleared before it
    // handles the entry.
    waiting_(false);
    done_(std::move(entry));
    // Deferred deletion, because _finish runs inside this object's own start() or timer callback.
    deleteLater();
  }

  QPointer<PuzzleQueueStore> queues_;
  const QueueCombination combination_;
  std::function<bool()> isMounted_;
  std::function<void(bool)> waiting_;
  std::function<void(std::optional<PuzzleQueueEntry>)> done_;
  QTimer timer_;
};

// A level chip: a rounded pill, filled brown with a white label when chosen,
// outlined with a dark label otherwise.
class _Chip : public QAbstractButton {
 public:
  _Chip(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    // Text width plus 12 px on each side by 32 px high; a label 50 px wide asks for 74 x 32.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kChipPaddingX, kChipHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1 px antialiased outline falls on pixel centres and is not
    // clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(AppTheme::kBrown));
    } else {
      p.setPen(QPen(QColor::fromRgba(AppTheme::kOutlineVariant), 1));
      p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(box, 8, 8);
    p.setPen(isChecked() ? QColor(Qt::white) : QColor::fromRgba(AppTheme::kStrongText));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

QLabel* _heading(const QString& text, QWidget* parent) {
  QLabel* label = AppTheme::makeLabel(text, 16, AppTheme::kOnSurface, parent);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

}  // namespace

// Square with the X rule gives "Square X — " followed by the difficulty's label.
QString albumSlotTitle(SudokuMapType mapType, SudokuAdjType adjType, SudokuDifficulty difficulty) {
  QString title = mapType == SudokuMapType::square ? QStringLiteral("Square") : QStringLiteral("Irregular");
  if (adjType == SudokuAdjType::xSudoku) title += QStringLiteral(" X");
  return title + QStringLiteral(" — ") + label(difficulty);
}

std::vector<SavedGameRef> slotGames(const SavedGameStore& album, SudokuMapType mapType, SudokuAdjType adjType,
                                    SudokuDifficulty difficulty) {
  std::vector<SavedGameRef> games;
  // Keeps the album's order; the list is empty when no game matches all three values.
  for (const SavedGameRef& game : album.games())
    if (game->mapType() == mapType && game->adjType() == adjType && game->difficulty() == difficulty)
      games.push_back(game);
  return games;
}

QHBoxLayout* addAlbumAppBar(QWidget* page, QVBoxLayout* column, const QString& title) {
  auto* bar = new QWidget(page);
  AppTheme::setAppBar(bar);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(4, 0, 8, 0);
  row->setSpacing(4);
  QToolButton* back = makeAppBarButton(LineIcon::back, QStringLiteral("Back"), bar);
  // Back closes the page through the Navigator that holds it, and does nothing when there is none.
  QObject::connect(back, &QToolButton::clicked, page, [page] {
    if (Navigator* navigator = Navigator::of(page)) navigator->close(page);
  });
  row->addWidget(back);
  auto* titleLabel = new QLabel(title, bar);
  // Ignored lets the title take only the space left beside the back button, so a long title cannot
  // widen the bar.
  titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(titleLabel, 1);
  column->addWidget(bar);
  return row;
}

namespace {

// A 3 x 3 grid of rounded squares.
class _GridIcon : public QWidget {
 public:
  explicit _GridIcon(QWidget* parent) : QWidget(parent) { setFixedSize(72, 72); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintLineIcon(p, LineIcon::gridTiles, QRectF(rect()), QColor::fromRgba(AppTheme::kMutedText));
  }
};

}  // namespace

QWidget* makeEmptyAlbumView(QWidget* parent) {
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  // Equal stretches above and below keep the icon, title and hint together in the vertical centre.
  column->addStretch(1);
  column->addWidget(new _GridIcon(view), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  QLabel* title = AppTheme::makeLabel(QStringLiteral("No games yet"), 20, AppTheme::kStrongText, view);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addSpacing(8);
  QLabel* hint = AppTheme::makeLabel(QStringLiteral("Tap + to start one"), AppTheme::kBodyPixelSize,
                                     AppTheme::kMutedText, view);
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  column->addStretch(1);
  return view;
}

// ---- BusySpinner ------------------------------------------------------------

BusySpinner::BusySpinner(QColor color, int side, QWidget* parent) : QWidget(parent), color_(color) {
  setFixedSize(side, side);
  // The spinner sits on the Generate button, so it lets clicks through to whatever lies beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // 8 degrees every 16 ms: a full turn takes 45 ticks, about 720 ms.
  turn_.setInterval(16);
  connect(&turn_, &QTimer::timeout, this, [this] {
    angle_ = (angle_ + 8) % 360;
    update();
  });
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A tenth of the side but at least 2 px: the 18 px spinner on Generate gets 2 px, and the arc is
  // inset by the stroke so the caps stay inside.
  const qreal stroke = std::max(2.0, width() / 10.0);
  p.setPen(QPen(color_, stroke, Qt::SolidLine, Qt::RoundCap));
  const QRectF arc = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
  // Qt arc angles are in sixteenths of a degree; the start moves clockwise as angle_ grows, and
  // the 270-degree sweep leaves a 90-degree gap.
  p.drawArc(arc, -angle_ * 16, 270 * 16);
}

// The timer runs only while the spinner is shown.
void BusySpinner::showEvent(QShowEvent*) { turn_.start(); }

void BusySpinner::hideEvent(QHideEvent*) { turn_.stop(); }

// ---- Queue and engine --------------------------------------------------------

void dequeueWithWait(PuzzleQueueStore& queues, SudokuMapType mapType, SudokuAdjType adjType,
                     SudokuDifficulty difficulty, std::function<bool()> isMounted, std::function<void(bool)> waiting,
                     std::function<void(std::optional<PuzzleQueueEntry>)> done) {
  // A ready entry is passed to done at once and waiting is never called; only an empty queue
  // starts polling.
  if (std::optional<PuzzleQueueEntry> entry = queues.dequeue(mapType, adjType, difficulty)) return done(entry);
  // The poll owns itself and is deleted after it calls done.
  auto* poll = new _QueuePoll(queues, {mapType, adjType, difficulty}, std::move(isMounted), std::move(waiting),
                              std::move(done));
  poll->start();
}

SavedGameRef savedGameFromEntry(const PuzzleQueueEntry& entry, PuzzleEngine& engine, const QString& uuid) {
  try {
    // Loading puts the entry into the engine, which _freshGame then snapshots; only
    // std::logic_error is caught here, and it yields a null game.
    engine.loadSavedGame(entry.puzzleBytes, entry.mapType, entry.adjType, entry.difficulty, entry.colorMap, {});
  } catch (const std::logic_error& error) {  // a refused image, or one too short
    qDebug().noquote() << "queue entry refused: " + QString::fromUtf8(error.what());
    return nullptr;
  }
  // The entry's own colours are kept, not the engine's.
  return _freshGame(engine, uuid, entry.colorMap);
}

SavedGameRef savedGameFromEngine(const PuzzleEngine& engine, const QString& uuid) {
  return _freshGame(engine, uuid, engine.colorMap());
}

// ---- NewGameDialog -------------------------------------------------------------

NewGameDialog::NewGameDialog(PuzzleEngine& engine, QWidget* parent)
    : OverlayDialog(QStringLiteral("New Game"), QString(), parent),
      engine_(&engine),
      difficulty_(engine.difficulty()),
      mapType_(engine.mapType()),
      adjType_(engine.adjType()) {
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  column->addWidget(_heading(QStringLiteral("Difficulty"), body));
  // The chips in rows, as many to a row as fit the width.
  auto* wrap = new QWidget(body);
  auto* flow = new FlowLayout(wrap, kChipGap, kChipGap);
  flow->setPreferredWidth(kChipRowWidth);
  // Chip i is for the difficulty whose code is i, which _showChoices relies on when it indexes
  // chips_.
  for (int i = 0; i < kDifficultyCount; ++i) {
    const auto level = static_cast<SudokuDifficulty>(i);
    auto* chip = new _Chip(label(level), wrap);
    chip->setObjectName("chip:" + QString::number(i));
    flow->addWidget(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, level] {
      difficulty_ = level;
      // A click toggles a checkable button, so clicking the chosen chip would uncheck it;
      // _showChoices checks exactly the chosen one again.
      _showChoices();
    });
    chips_.push_back(chip);
  }
  column->addWidget(wrap);

  column->addSpacing(8);
  column->addWidget(_heading(QStringLiteral("Groups"), body));
  // In the order of the map types' codes.
  parts_ = new SegmentedControl(kPartLook, body);
  parts_->addSegment(QStringLiteral("Square"));
  parts_->addSegment(QStringLiteral("Irregular"));
  connect(parts_, &SegmentedControl::chosen, this, [this](int index) {
    // Any index other than square's code is taken as irregular.
    mapType_ = index == code(SudokuMapType::square) ? SudokuMapType::square : SudokuMapType::irregular;
    _showChoices();
  });
  column->addWidget(parts_);

  column->addSpacing(8);
  xRule_ = new QCheckBox(QStringLiteral("X-Sudoku (diagonal constraints)"), body);
  xRule_->setCursor(Qt::PointingHandCursor);
  connect(xRule_, &QCheckBox::toggled, this, [this](bool on) {
    // The checkbox already shows its new state, so only adjType_ is updated.
    adjType_ = on ? SudokuAdjType::xSudoku : SudokuAdjType::normal;
  });
  column->addWidget(xRule_);
  setBody(body);

  cancel_ = addAction(QStringLiteral("Cancel"), ButtonKind::text, [this] { _cancel(); });
  generate_ = addAction(QStringLiteral("Generate"), ButtonKind::filled, [this] { _startGame(); });
  spinner_ = new BusySpinner(Qt::white, 18, generate_);
  spinner_->hide();
  // The choices start from the engine's current difficulty, groups and rule.
  _showChoices();
}

void NewGameDialog::_showChoices() {
  for (int i = 0; i < kDifficultyCount; ++i) chips_[i]->setChecked(i == code(difficulty_));
  parts_->setCurrent(code(mapType_));
  xRule_->setChecked(adjType_ == SudokuAdjType::xSudoku);
}

void NewGameDialog::_cancel() {
  // While generating, Cancel only asks the engine to stop; the generation's continuation then
  // closes the dialog with its outcome.
  if (generating_) {
    // The dialog closes when the generation returns.
    if (engine_) engine_->cancelGeneration();
    return;
  }
  finish(false);
}

void NewGameDialog::_startGame() {
  // Ignores a second press while a generation runs.
  if (generating_ || !engine_) return;
  generating_ = true;
  // The spinner stands in for the label; the button keeps its width.
  generate_->setFixedWidth(generate_->width());
  generate_->setText(QString());
  generate_->setEnabled(false);
  // Centres the spinner in the button, e.g. (100 - 18) / 2 = 41 px across on a 100 px wide button.
  spinner_->move((generate_->width() - spinner_->width()) / 2, (generate_->height() - spinner_->height()) / 2);
  spinner_->show();

  // The QPointer lets the continuation skip finish when the dialog is gone, while still logging.
  const QPointer<NewGameDialog> self(this);
  engine_->generateNewPuzzle(adjType_, difficulty_, mapType_)
      .then(qApp, [self](QFuture<bool> made) {
        bool ok = false;
        try {
          // result() rethrows an exception stored in the future; it counts as not made.
          ok = made.result();
          qDebug().noquote() << "generateNewPuzzle returned ok=" + _boolText(ok);
        } catch (const std::exception& error) {
          qDebug().noquote() << "generateNewPuzzle threw: " + QString::fromUtf8(error.what()) + "\n";
          ok = false;
        }
        qDebug().noquote() << "mounted=" + _boolText(!self.isNull()) + ", calling pop(" + _boolText(ok) + ")";
        // The dialog closes with ok as its result, which showNewGameDialog hands on as a bool.
        if (self) self->finish(ok);
      });
}

NewGameDialog* showNewGameDialog(QWidget* context, PuzzleEngine& engine, std::function<void(bool)> onResult) {
  Navigator* navigator = Navigator::of(context);
  // Without a Navigator no dialog is made; _addManual then finishes at once.
  if (navigator == nullptr) return nullptr;
  auto* dialog = new NewGameDialog(engine);
  navigator->showDialog(dialog, [onResult = std::move(onResult)](const QVariant& result) {
    // Only a bool true counts as made; any other result, such as an empty one, counts as false.
    if (onResult) onResult(result.metaType() == QMetaType::fromType<bool>() && result.toBool());
  });
  return dialog;
}

// ---- AlbumAdder -------------------------------------------------------------------

AlbumAdder::AlbumAdder(QWidget* screen, AppState& state, SudokuMapType mapType, SudokuAdjType adjType,
                       SudokuDifficulty difficulty, std::function<void(const QString& uuid)> bringIntoView)
    : QObject(screen),
      screen_(screen),
      savedGames_(state.savedGames()),
      engine_(state.puzzleEngine()),
      queues_(state.queues()),
      settings_(state.settings()),
      mapType_(mapType),
      adjType_(adjType),
      difficulty_(difficulty),
      bringIntoView_(std::move(bringIntoView)) {}

void AlbumAdder::add() {
  // busy_ refuses a second add until _finish clears it; every path below ends there.
  if (busy_) return;
  busy_ = true;
  Q_EMIT busyChanged();
  // The settings file is read when AppSettings is made, so this is the
  // stored value.
  if (settings_.manualGeneration())
    _addManual();
  else
    _addFromQueue();
}

void AlbumAdder::_addFromQueue() {
  const QPointer<AlbumAdder> self(this);
  dequeueWithWait(
      queues_, mapType_, adjType_, difficulty_, [self] { return self && self->screen_; },
      [self](bool waiting) {
        if (self && self->screen_) self->_setWaiting(waiting);
      },
      [self](std::optional<PuzzleQueueEntry> entry) {
        if (!self || !self->screen_) return;  // an entry for a screen that has gone is dropped
        if (entry) {
          // A refused entry or a failed snapshot ends the add without a game, and no other entry
          // is tried.
          if (SavedGameRef game = savedGameFromEntry(*entry, self->engine_, _newUuid())) return self->_adopt(game);
        }
        self->_finish();
      });
}

void AlbumAdder::_addManual() {
  const QPointer<AlbumAdder> self(this);
  NewGameDialog* dialog = showNewGameDialog(screen_, engine_, [self](bool made) {
    if (!self || !self->screen_) return;
    // A made puzzle is read from the engine only when engine_.ffi() is not null; otherwise the add
    // ends without a game.
    if (made && self->engine_.ffi() != nullptr) {
      if (SavedGameRef game = savedGameFromEngine(self->engine_, _newUuid())) return self->_adopt(game);
    }
    self->_finish();
  });
  // No dialog could be shown, so the add ends at once.
  if (dialog == nullptr) _finish();
}

void AlbumAdder::_adopt(const SavedGameRef& game) {
  const QPointer<AlbumAdder> self(this);
  // One handler for both outcomes: a failure is shown in the snack bar, a success makes the game
  // its slot's exemplar and scrolls to it; busy is cleared either way.
  const auto saved = [self, game](const std::optional<QString>& failure) {
    if (!self) return;
    if (failure) {
      if (SnackBar* bar = SnackBar::of(self->screen_))
        bar->showMessage(QStringLiteral("Could not save the game: ") + *failure);
    } else if (self->screen_) {
      self->savedGames_.setExemplar(game->mapType(), game->adjType(), game->difficulty(), game->uuid());
      if (self->bringIntoView_) self->bringIntoView_(game->uuid());
    }
    self->_finish();
  };
  // A refusal returned at once goes through the same handler, so the message and _finish happen as
  // for a failed save.
  if (const std::optional<QString> refused = savedGames_.save(game, saved)) saved(refused);
}

void AlbumAdder::_finish() {
  // Once the screen has gone, busy stays set and no signal is sent.
  if (!screen_ || !busy_) return;
  busy_ = false;
  Q_EMIT busyChanged();
}

void AlbumAdder::_setWaiting(bool waiting) {
  // busyChanged and waitingChanged are sent only on a real change.
  if (waiting_ == waiting) return;
  waiting_ = waiting;
  Q_EMIT waitingChanged();
}
