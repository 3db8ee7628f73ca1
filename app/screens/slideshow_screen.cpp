#include "app/screens/slideshow_screen.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "app/app_state.h"
#include "app/models/game_autosave.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/theme/app_theme.h"
#include "app/widgets/cached_thumbnail.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

namespace {

constexpr int kTapSlop = 8;             // px a press may move and still be a tap
constexpr double kFlingSpeed = 0.4;     // px per ms that turns the page whatever the distance
constexpr int kArrowInset = 8;

QString _heroTag(const SavedGame& game) { return QStringLiteral("slide_grid_") + game.uuid(); }

// The engine's game as an album game: `uuid`, `created` and `origin` given,
// everything else the engine's.
SavedGameRef _gameFromEngine(const PuzzleEngine& engine, const QByteArray& bytes, const QString& uuid,
                             const QDateTime& created, const std::optional<PuzzleOriginInfo>& origin) {
  return std::make_shared<const SavedGame>(uuid, created, engine.difficulty(), engine.mapType(), engine.adjType(),
                                           engine.userHasWon(), engine.distance(), bytes, engine.colorMap(),
                                           code(engine.mapType()), code(engine.adjType()), code(engine.difficulty()),
                                           engine.elapsedSeconds(), engine.digitAssistant(), engine.checkAnswer(),
                                           engine.undoStack(), engine.redoStack(), origin);
}

// What the save-back of an opened game needs; it outlives the slideshow
// page, which a link may close first.
struct _Opening {
  QPointer<PuzzleEngine> engine;
  QPointer<SavedGameStore> album;
  QPointer<ThumbnailCache> thumbnails;
  SavedGameRef game;
  const PuzzleFFI* handle;
  bool released = false;  // the engine let the opened handle go
  QMetaObject::Connection watch;
  // A game that replaces the opened one in the engine (a new game started
  // from the game screen) is saved as a new album game under these.
  QString replacementUuid;
  QDateTime replacementCreated;
  std::unique_ptr<GameAutosave> autosave;
};

// The album game the engine's play stands for now: the opened game while the
// engine still holds it, else the game that replaced it; null when the
// engine holds no puzzle.
SavedGameRef _gameInPlay(const _Opening& opening) {
  const PuzzleEngine& engine = *opening.engine;
  const std::optional<QByteArray> bytes = engine.snapshotBytes();
  if (!bytes) return nullptr;
  if (!opening.released && engine.ffi() == opening.handle)
    return _gameFromEngine(engine, *bytes, opening.game->uuid(), opening.game->created(), opening.game->origin());
  return _gameFromEngine(engine, *bytes, opening.replacementUuid, opening.replacementCreated, std::nullopt);
}

void _report(QWidget* context, const QString& failure) {
  if (context == nullptr) return;
  if (SnackBar* bar = SnackBar::of(context)) bar->showMessage(failure);
}

// One page: the board picture, centred with an empty gap below it.
class _SlidePage : public QWidget {
 public:
  _SlidePage(ThumbnailCache& cache, QWidget* parent) : QWidget(parent), cache_(cache) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  void setGame(const SavedGameRef& game) {
    if (board_ == nullptr) {
      board_ = new CachedThumbnail(cache_, game, this);
      board_->setCornerRadius(8);
      board_->setAttribute(Qt::WA_TransparentForMouseEvents);
      board_->show();
    } else {
      board_->setGame(game);
    }
    Navigator::setHeroTag(board_, _heroTag(*game));
    _place();
  }
  const SavedGameRef& game() const { return board_->game(); }

 protected:
  void resizeEvent(QResizeEvent*) override { _place(); }

 private:
  void _place() {
    if (board_ == nullptr) return;
    const double available = height() - SlideshowScreen::kTopGap;
    const SlideBoardSize size = slideBoardSize(width(), available);
    const double b = size.board;
    const double top = SlideshowScreen::kTopGap + std::max(0.0, (available - b - size.gap) / 2);
    board_->setGeometry(QRectF((width() - b) / 2, top, b, b).toRect());
  }

  ThumbnailCache& cache_;
  CachedThumbnail* board_ = nullptr;
};

}  // namespace

// An arrow button over the pages: a translucent dark box with a chevron.
class _NavArrow : public QWidget {
 public:
  _NavArrow(bool left, std::function<void()> action, QWidget* parent)
      : QWidget(parent), left_(left), action_(std::move(action)) {
    setFixedSize(32, 64);
    setCursor(Qt::PointingHandCursor);
    setToolTip(left ? QStringLiteral("Previous game") : QStringLiteral("Next game"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, std::lround(0.26 * 255)));
    p.drawRoundedRect(rect(), 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, std::lround(0.70 * 255)), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = QRectF(rect()).center();
    const double dx = left_ ? 4 : -4;
    p.drawPolyline(QPolygonF({c + QPointF(dx, -8), c + QPointF(-dx, 0), c + QPointF(dx, 8)}));
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
  }

 private:
  bool left_;
  std::function<void()> action_;
};

// The horizontal pages. Only the pages in view exist (two while a page
// turns); a drag moves them with the pointer and a release settles on the
// nearest page, or the next one for a quick flick.
class _PageView : public QWidget {
 public:
  _PageView(ThumbnailCache& cache, QWidget* parent) : QWidget(parent), cache_(cache) {
    turn_.setDuration(SlideshowScreen::kPageTurnMs);
    turn_.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      offset_ = value.toDouble();
      _layoutPages();
    });
  }

  std::function<void(int index)> onPageChanged;
  std::function<void(int index)> onTap;

  void setGames(const std::vector<SavedGameRef>& games) {
    games_ = games;
    for (auto& [index, page] : shown_) {
      page->hide();
      spare_.push_back(page);
    }
    shown_.clear();
    _layoutPages();
  }
  int page() const { return page_; }
  bool isTurning() const { return turn_.state() == QAbstractAnimation::Running; }

  void jumpTo(int index) {
    turn_.stop();
    page_ = index;
    offset_ = index;
    _layoutPages();
  }
  void animateTo(int index) {
    if (games_.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(games_.size()) - 1);
    _settle(index);
  }

  QWidget* pageWidget(int index) const {
    const auto it = shown_.find(index);
    return it == shown_.end() ? nullptr : it->second;
  }

 protected:
  void resizeEvent(QResizeEvent*) override { _layoutPages(); }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    turn_.stop();
    pressed_ = true;
    dragging_ = false;
    pressX_ = lastX_ = event->position().x();
    pressOffset_ = offset_;
    clock_.start();
    lastT_ = 0;
    speed_ = 0;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_ || width() <= 0) return;
    const double x = event->position().x();
    if (!dragging_ && std::abs(x - pressX_) > kTapSlop) dragging_ = true;
    if (!dragging_) return;
    const qint64 t = clock_.elapsed();
    if (t > lastT_) speed_ = (x - lastX_) / static_cast<double>(t - lastT_);
    lastX_ = x;
    lastT_ = t;
    const double last = std::max(0.0, static_cast<double>(games_.size()) - 1);
    offset_ = std::clamp(pressOffset_ - (x - pressX_) / width(), 0.0, last);
    _layoutPages();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (!dragging_) {
      if (onTap && !games_.empty()) onTap(page_);
      return;
    }
    int target = static_cast<int>(std::lround(offset_));
    if (speed_ < -kFlingSpeed) target = static_cast<int>(std::floor(pressOffset_)) + 1;
    if (speed_ > kFlingSpeed) target = static_cast<int>(std::ceil(pressOffset_)) - 1;
    animateTo(target);
  }

 private:
  void _settle(int index) {
    if (index != page_) {
      page_ = index;
      if (onPageChanged) onPageChanged(index);
    }
    turn_.stop();
    turn_.setStartValue(offset_);
    turn_.setEndValue(static_cast<double>(index));
    turn_.start();
  }

  void _layoutPages() {
    const int count = static_cast<int>(games_.size());
    int first = 0, last = -1;
    if (count > 0 && width() > 0) {
      first = std::max(0, static_cast<int>(std::floor(offset_)));
      last = std::min(count - 1, static_cast<int>(std::ceil(offset_)));
    }
    for (auto it = shown_.begin(); it != shown_.end();) {
      if (it->first < first || it->first > last) {
        it->second->hide();
        spare_.push_back(it->second);
        it = shown_.erase(it);
      } else {
        ++it;
      }
    }
    for (int i = first; i <= last; ++i) {
      _SlidePage*& page = shown_[i];
      if (page == nullptr) {
        if (!spare_.empty()) {
          page = spare_.back();
          spare_.pop_back();
        } else {
          page = new _SlidePage(cache_, this);
        }
        page->setGame(games_[i]);
      } else if (page->game() != games_[i]) {
        page->setGame(games_[i]);
      }
      page->setGeometry(static_cast<int>(std::lround((i - offset_) * width())), 0, width(), height());
      page->show();
    }
  }

  ThumbnailCache& cache_;
  std::vector<SavedGameRef> games_;
  std::map<int, _SlidePage*> shown_;
  std::vector<_SlidePage*> spare_;
  QVariantAnimation turn_;
  double offset_ = 0;
  int page_ = 0;
  bool pressed_ = false;
  bool dragging_ = false;
  double pressX_ = 0, lastX_ = 0, pressOffset_ = 0, speed_ = 0;
  qint64 lastT_ = 0;
  QElapsedTimer clock_;
};

SlideBoardSize slideBoardSize(double width, double height) {
  const double a = width - 16;
  double b = std::min(a, 0.75 * height);
  double c = b / 3;
  if (c < 80) {
    if (b + 80 > height) b = height - 80;
    c = 80;
  }
  if (b > a) b = a;
  return {std::max(0.0, b), std::max(0.0, c)};
}

SlideshowScreen::SlideshowScreen(AppState& state, SudokuMapType mapType, SudokuAdjType adjType,
                                 SudokuDifficulty difficulty, int initialIndex, QWidget* parent)
    : QWidget(parent),
      state_(state),
      mapType_(mapType),
      adjType_(adjType),
      difficulty_(difficulty),
      initialIndex_(initialIndex),
      currentIndex_(initialIndex),
      adder_(new AlbumAdder(this, state, mapType, adjType, difficulty,
                            [this](const QString& uuid) { _scrollToNew(uuid); })) {
  setAutoFillBackground(true);  // the theme's page colour
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QHBoxLayout* barRow = addAlbumAppBar(this, column, title());
  QWidget* bar = barRow->parentWidget();
  counter_ = new QLabel(bar);
  counter_->setStyleSheet(QStringLiteral("font-size: 16px;"));
  barRow->addWidget(counter_);
  barRow->addSpacing(4);
  share_ = makeAlbumBarButton(AlbumIcon::qrCode, QStringLiteral("Share puzzle"), bar);
  connect(share_, &QToolButton::clicked, this, [this] {
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<int>(games_.size()))
      Q_EMIT shareRequested(games_[currentIndex_]);
  });
  barRow->addWidget(share_);
  newGame_ = makeAlbumBarButton(AlbumIcon::plus, QStringLiteral("New game"), bar);
  connect(newGame_, &QToolButton::clicked, this, [this] { _addToAlbum(); });
  plusIcon_ = newGame_->icon();
  newGameSpinner_ = new BusySpinner(Qt::white, 20, newGame_);
  barRow->addWidget(newGame_);

  body_ = new QStackedWidget(this);
  empty_ = makeEmptyAlbumView(body_);
  pagesArea_ = new QWidget(body_);
  pagesArea_->installEventFilter(this);
  pageView_ = new _PageView(state_.thumbnails(), pagesArea_);
  pageView_->onPageChanged = [this](int index) { _onPageChanged(index); };
  pageView_->onTap = [this](int index) { _activateGame(index); };
  left_ = new _NavArrow(true, [this] { _prevPage(); }, pagesArea_);
  right_ = new _NavArrow(false, [this] { _nextPage(); }, pagesArea_);
  body_->addWidget(empty_);
  body_->addWidget(pagesArea_);
  column->addWidget(body_, 1);

  connect(adder_, &AlbumAdder::busyChanged, this, [this] { _showState(); });
  connect(adder_, &AlbumAdder::waitingChanged, this, [this] { _showState(); });
  _syncGames();
  currentIndex_ = games_.empty() ? 0 : std::clamp(initialIndex, 0, static_cast<int>(games_.size()) - 1);
  pageView_->jumpTo(currentIndex_);
  _showState();
}

QString SlideshowScreen::title() const { return albumSlotTitle(mapType_, adjType_, difficulty_); }

QString SlideshowScreen::counterText() const {
  if (games_.empty()) return QString();
  return QString::number(currentIndex_ + 1) + QStringLiteral(" / ") + QString::number(games_.size());
}

bool SlideshowScreen::isEmptyShown() const { return body_->currentWidget() == empty_; }

bool SlideshowScreen::isLeftArrowShown() const { return !left_->isHidden(); }

bool SlideshowScreen::isRightArrowShown() const { return !right_->isHidden(); }

QWidget* SlideshowScreen::pageWidget(int index) const { return pageView_->pageWidget(index); }

void SlideshowScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (firstShown_) return;
  firstShown_ = true;
  const QPointer<SlideshowScreen> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->_warmAround(self->currentIndex_);
  });
}

bool SlideshowScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pagesArea_ && event->type() == QEvent::Resize) _placeArrows();
  return QWidget::eventFilter(watched, event);
}

void SlideshowScreen::_placeArrows() {
  pageView_->setGeometry(pagesArea_->rect());
  const int y = (pagesArea_->height() - left_->height()) / 2;
  left_->move(kArrowInset, y);
  right_->move(pagesArea_->width() - right_->width() - kArrowInset, y);
  left_->raise();
  right_->raise();
}

void SlideshowScreen::_showState() {
  const bool any = !games_.empty();
  body_->setCurrentWidget(any ? pagesArea_ : empty_);
  counter_->setText(counterText());
  counter_->setVisible(any);
  share_->setVisible(any);
  const bool waiting = adder_->waiting();
  newGame_->setIcon(waiting ? QIcon() : plusIcon_);
  newGameSpinner_->setVisible(waiting);
  newGameSpinner_->move((newGame_->width() - newGameSpinner_->width()) / 2,
                        (newGame_->height() - newGameSpinner_->height()) / 2);
  newGame_->setEnabled(!adder_->busy());
  left_->setVisible(any && currentIndex_ >= 1);
  right_->setVisible(any && currentIndex_ < static_cast<int>(games_.size()) - 1);
  _placeArrows();
}

void SlideshowScreen::_onPageChanged(int index) {
  currentIndex_ = index;
  _showState();
  _warmAround(index);
  if (index >= 0 && index < static_cast<int>(games_.size()))
    state_.savedGames().setExemplar(mapType_, adjType_, difficulty_, games_[index]->uuid());
}

void SlideshowScreen::_warmAround(int index) {
  std::vector<SavedGameRef> near;
  for (int i = index - 1; i <= index + 1; ++i)
    if (i >= 0 && i < static_cast<int>(games_.size())) near.push_back(games_[i]);
  state_.thumbnails().warm(near);
}

void SlideshowScreen::_syncGames() {
  games_ = slotGames(state_.savedGames(), mapType_, adjType_, difficulty_);
  pageView_->setGames(games_);
}

void SlideshowScreen::_scrollToNew(const QString& uuid) {
  _syncGames();
  const auto it = std::find_if(games_.begin(), games_.end(), [&](const SavedGameRef& g) { return g->uuid() == uuid; });
  const int index = it == games_.end() ? -1 : static_cast<int>(it - games_.begin());
  if (index >= 0) currentIndex_ = index;
  if (currentIndex_ >= static_cast<int>(games_.size())) currentIndex_ = std::max(0, static_cast<int>(games_.size()) - 1);
  _showState();
  if (index < 0) return;
  const QPointer<SlideshowScreen> self(this);
  QTimer::singleShot(0, this, [self, index] {
    if (self) self->pageView_->jumpTo(index);
  });
}

void SlideshowScreen::_nextPage() {
  if (currentIndex_ + 1 < static_cast<int>(games_.size())) pageView_->animateTo(currentIndex_ + 1);
}

void SlideshowScreen::_prevPage() {
  if (currentIndex_ >= 1) pageView_->animateTo(currentIndex_ - 1);
}

void SlideshowScreen::_addToAlbum() { adder_->add(); }

void SlideshowScreen::_activateGame(int index) {
  if (index < 0 || index >= static_cast<int>(games_.size()) ||
      !isSignalConnected(QMetaMethod::fromSignal(&SlideshowScreen::openGameRequested)))
    return;
  Navigator* navigator = Navigator::of(this);
  // A second tap while the game screen opens finds it open already.
  if (gameOpen_ || navigator == nullptr || navigator->currentPage() != this) return;
  const SavedGameRef g = games_[index];

  auto opened = std::make_unique<PuzzleFFI>();
  try {
    opened->restoreBytes(g->puzzleBytes());
  } catch (const std::exception& error) {
    _report(this, QStringLiteral("Could not open the game: ") + QString::fromUtf8(error.what()));
    return;
  }
  opened->setupLoaded(g->mapType(), g->adjType());
  const PuzzleFFI* handle = opened.get();
  PuzzleEngine& engine = state_.puzzleEngine();
  engine.setMapType(g->mapType());
  engine.setAdjType(g->adjType());
  engine.setDifficulty(g->difficulty());
  GameHistory::Stacks history = g->openHistory();
  engine.loadFromFFI(std::move(opened), g->colorMap(),
                     PuzzleEngine::LoadOptions{std::move(history.undo), std::move(history.redo), g->elapsedSeconds(),
                                               g->digitAssistant(), g->checkAnswer()});

  auto opening = std::make_shared<_Opening>(_Opening{&engine, &state_.savedGames(), &state_.thumbnails(), g, handle,
                                                     false, {}, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                     QDateTime::currentDateTime(), nullptr});
  const QPointer<SlideshowScreen> self(this);
  // While the game screen is open, the play goes to the album file in the
  // background a short time after each change.
  opening->autosave = std::make_unique<GameAutosave>(
      engine, state_.savedGames(), [weak = std::weak_ptr<_Opening>(opening)]() -> SavedGameRef {
        const std::shared_ptr<_Opening> open = weak.lock();
        return open && open->engine ? _gameInPlay(*open) : nullptr;
      });

  // Before anything else replaces the opened game in the engine, its play so
  // far goes to its own file.
  opening->watch = connect(&engine, &PuzzleEngine::aboutToReplacePuzzle, &engine, [opening, self] {
    if (opening->released || !opening->engine || opening->engine->ffi() != opening->handle) return;
    opening->released = true;
    QObject::disconnect(opening->watch);
    const std::optional<QByteArray> bytes = opening->engine->snapshotBytes();
    if (!bytes || !opening->album) return;
    const SavedGameRef kept = _gameFromEngine(*opening->engine, *bytes, opening->game->uuid(),
                                              opening->game->created(), opening->game->origin());
    if (std::optional<QString> failure = opening->album->save(kept)) {
      _report(self, QStringLiteral("Could not save the game: ") + *failure);
      return;
    }
    if (opening->thumbnails) opening->thumbnails->evict(kept->uuid());
  });

  gameOpen_ = true;
  Q_EMIT openGameRequested(_heroTag(*g), routeResult<QByteArray>([opening, self, index](std::optional<QByteArray> picture) {
    QObject::disconnect(opening->watch);
    opening->autosave.reset();  // no background write starts after the save-back
    if (self) self->gameOpen_ = false;
    if (!opening->engine || !opening->album) return;
    const SavedGameRef saved = _gameInPlay(*opening);
    if (!saved) return;  // the engine holds no puzzle: the album keeps the game as it was
    const bool same = saved->uuid() == opening->game->uuid();
    // The picture goes first: the save notifies, and every view of the game
    // then asks for the picture of its new signature at once.
    if (picture) {
      if (std::optional<QString> failure = opening->album->saveGridImage(saved->uuid(), saved->thumbSig(), *picture))
        _report(self, QStringLiteral("Could not save the board picture: ") + *failure);
    }
    if (std::optional<QString> failure = opening->album->save(saved)) {
      _report(self, QStringLiteral("Could not save the game: ") + *failure);
      return;
    }
    if (opening->thumbnails) opening->thumbnails->evict(saved->uuid());
    if (self && same) self->_savedBack(index, saved);
  }));
}

void SlideshowScreen::_savedBack(int index, const SavedGameRef& game) {
  if (index < 0 || index >= static_cast<int>(games_.size()) || games_[index]->uuid() != game->uuid()) return;
  games_[index] = game;
  pageView_->setGames(games_);
}
