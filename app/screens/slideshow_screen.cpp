/*
 * Shows one album slot's games as horizontal pages, one board picture each, with a counter, share
 * and new-game buttons in the app bar and arrow buttons over the pages. detail::PageView holds the
 * games and a fractional offset, turns drags, flicks and animations into page positions, and
 * reports page changes and taps through callbacks. SlideshowScreen keeps currentIndex_ in step
 * with those callbacks, updates the bar and arrows in _showState, and warms thumbnails for
 * neighbouring pages. On every store change it rebuilds the list while keeping the shown game in
 * view. It scrolls to games the AlbumAdder adds, and it opens a tapped game through the
 * AlbumSession, taking the saved game back when the game screen returns.
 */
#include "app/screens/slideshow_screen.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app_state.h"
#include "app/models/album_session.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/cached_thumbnail.h"
#include "app/widgets/navigator.h"
#include "app/widgets/recycling_strip.h"
#include "app/widgets/snack_bar.h"

namespace {

// A press that moves no farther than this stays a tap and opens the game on release.
constexpr int kTapSlop = 8;             // px a press may move and still be a tap
// A release faster than this in either direction moves one page from where the drag began. A drag
// from offset 2 that ends at −0.5 px/ms settles on page 3.
constexpr double kFlingSpeed = 0.4;     // px per ms that turns the page whatever the distance
constexpr int kArrowInset = 8;

// The same tag is set on the page's board and sent with openGameRequested, tying both to the
// game's uuid.
QString _heroTag(const SavedGame& game) { return QStringLiteral("slide_grid_") + game.uuid(); }

void _report(QWidget* context, const QString& failure) {
  // Silent when there is no context widget or no SnackBar found for it.
  if (context == nullptr) return;
  if (SnackBar* bar = SnackBar::of(context)) bar->showMessage(failure);
}

// One page: the board picture, centred with an empty gap below it.
class _SlidePage : public QWidget {
 public:
  _SlidePage(ThumbnailCache& cache, QWidget* parent) : QWidget(parent), cache_(cache) {
    // Presses fall through to the PageView parent, which handles both drags and taps.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // Creates the board on first use and reuses it afterwards, since the strip recycles a page for
  // other indexes. The hero tag is set again each time so it follows the new game.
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
  // board_ is null until setGame has run; PageView calls this only for pages that are not fresh.
  const SavedGameRef& game() const { return board_->game(); }

 protected:
  void resizeEvent(QResizeEvent*) override { _place(); }

 private:
  void _place() {
    if (board_ == nullptr) return;
    const double available = height() - SlideshowScreen::kTopGap;
    const SlideBoardSize size = slideBoardSize(width(), available);
    const double b = size.board;
    // The board and the gap below it come from slideBoardSize for the space under kTopGap. The two
    // are centred together vertically, never above kTopGap. With width 400 and 500 px available,
    // the board is 375 and the gap 125, so top is kTopGap + 0.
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
    // Alpha 0.26 × 255 rounds to 66; the chevron's 0.70 × 255 rounds to 179.
    p.setBrush(QColor(0, 0, 0, std::lround(0.26 * 255)));
    p.drawRoundedRect(rect(), 6, 6);
    p.setPen(QPen(QColor(255, 255, 255, std::lround(0.70 * 255)), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = QRectF(rect()).center();
    // For the left arrow the points (4,−8), (−4,0), (4,8) around the centre draw a "<"; the right
    // arrow mirrors them.
    const double dx = left_ ? 4 : -4;
    p.drawPolyline(QPolygonF({c + QPointF(dx, -8), c + QPointF(-dx, 0), c + QPointF(dx, 8)}));
  }
  // Accepting the press keeps it from reaching the pages area and brings the release here. The
  // action runs only for a left release inside the arrow.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && action_) action_();
  }

 private:
  bool left_;
  std::function<void()> action_;
};

namespace detail {

// The horizontal pages. Only the pages in view exist (two while a page
// turns); a drag moves them with the pointer and a release settles on the
// nearest page, or the next one for a quick flick.
class PageView : public QWidget {
 public:
  PageView(ThumbnailCache& cache, QWidget* parent)
      : QWidget(parent), cache_(cache), pages_([this] { return new _SlidePage(cache_, this); }) {
    turn_.setDuration(SlideshowScreen::kPageTurnMs);
    turn_.setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step moves offset_ from the start value to the end value and places the pages
    // again.
    connect(&turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      offset_ = value.toDouble();
      _layoutPages();
    });
  }

  std::function<void(int index)> onPageChanged;
  std::function<void(int index)> onTap;

  void setGames(const std::vector<SavedGameRef>& games) {
    games_ = games;
    // Hides every page first, so only pages that showRange brings back for the new list stay
    // visible.
    pages_.hideAll();
    _layoutPages();
  }
  int page() const { return page_; }
  bool isTurning() const { return turn_.state() == QAbstractAnimation::Running; }

  void jumpTo(int index) {
    // Moves at once, without animation or onPageChanged, and does not clamp, so callers must pass
    // an index in range.
    turn_.stop();
    page_ = index;
    offset_ = index;
    _layoutPages();
  }
  void animateTo(int index) {
    if (games_.empty()) return;
    // Clamps into 0..count − 1, so 5 with three games becomes 2; with no games nothing happens.
    index = std::clamp(index, 0, static_cast<int>(games_.size()) - 1);
    _settle(index);
  }

  QWidget* pageWidget(int index) const { return pages_.at(index); }

 protected:
  void resizeEvent(QResizeEvent*) override { _layoutPages(); }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    event->accept();
    // Stopping a running turn lets the drag continue from wherever the offset is now; the start
    // position, offset and clock feed the speed.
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
    // A zero width would divide by zero in the offset below.
    if (!pressed_ || width() <= 0) return;
    const double x = event->position().x();
    if (!dragging_ && std::abs(x - pressX_) > kTapSlop) dragging_ = true;
    if (!dragging_) return;
    const qint64 t = clock_.elapsed();
    // Pixels per millisecond between the last two moves, updated only when time advanced: 20 px in
    // 40 ms gives 0.5. The value is negative when moving left.
    if (t > lastT_) speed_ = (x - lastX_) / static_cast<double>(t - lastT_);
    lastX_ = x;
    lastT_ = t;
    const double last = std::max(0.0, static_cast<double>(games_.size()) - 1);
    // Dragging one full width left adds 1 to the offset: pressed at 1 and moved 150 px left on a
    // 300 px view gives 1.5. Clamped to the first and last page, so there is no overscroll.
    offset_ = std::clamp(pressOffset_ - (x - pressX_) / width(), 0.0, last);
    _layoutPages();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (!dragging_) {
      // A tap opens the settled page_, not whichever page lies under the pointer.
      if (onTap && !games_.empty()) onTap(page_);
      return;
    }
    // The nearest page wins (1.4 settles on 1, 1.6 on 2) unless a flick overrides it. A positive
    // speed above the limit goes back one page from pressOffset_.
    int target = static_cast<int>(std::lround(offset_));
    if (speed_ < -kFlingSpeed) target = static_cast<int>(std::floor(pressOffset_)) + 1;
    if (speed_ > kFlingSpeed) target = static_cast<int>(std::ceil(pressOffset_)) - 1;
    animateTo(target);
  }

 private:
  void _settle(int index) {
    // The new page is reported before the animation starts, so the counter and arrows change at
    // once. The animation also runs when the page is unchanged, to snap back.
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
    // Only pages floor(offset) to ceil(offset) exist: one at a whole offset, two mid-turn. Offset
    // 2.3 shows page 2 at x = −0.3 widths and page 3 at 0.7. With no games or zero width the range
    // 0..−1 is empty.
    if (count > 0 && width() > 0) {
      first = std::max(0, static_cast<int>(std::floor(offset_)));
      last = std::min(count - 1, static_cast<int>(std::ceil(offset_)));
    }
    pages_.showRange(first, last, [&](int i, _SlidePage* page, bool fresh) {
      // The game is set only on a fresh page or when a recycled page shows another game, not on
      // every animation frame.
      if (fresh || page->game() != games_[i]) page->setGame(games_[i]);
      page->setGeometry(static_cast<int>(std::lround((i - offset_) * width())), 0, width(), height());
    });
  }

  ThumbnailCache& cache_;
  std::vector<SavedGameRef> games_;
  RecyclingStrip<_SlidePage> pages_;
  QVariantAnimation turn_;
  // Position in pages, fractional while dragging or turning; page_ is the page last settled on.
  double offset_ = 0;
  int page_ = 0;
  bool pressed_ = false;
  bool dragging_ = false;
  double pressX_ = 0, lastX_ = 0, pressOffset_ = 0, speed_ = 0;
  qint64 lastT_ = 0;
  QElapsedTimer clock_;
};

}  // namespace detail

// The board is at most the width minus 16 and at most three quarters of the height. The gap is a
// third of the board but at least 80; when that would overflow, the board shrinks to height − 80.
// For width 300 and height 200: a = 284, b = 150, c = 50 < 80, and 230 > 200 gives board 120 and
// gap 80. Negative results become 0.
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
  share_ = makeAppBarButton(LineIcon::qrCode, QStringLiteral("Share puzzle"), bar, LineEnds::round);
  connect(share_, &QToolButton::clicked, this, [this] {
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<int>(games_.size()))
      Q_EMIT shareRequested(games_[currentIndex_]);
  });
  barRow->addWidget(share_);
  newGame_ = makeAppBarButton(LineIcon::plus, QStringLiteral("New game"), bar, LineEnds::round);
  connect(newGame_, &QToolButton::clicked, this, [this] { _addToAlbum(); });
  plusIcon_ = newGame_->icon();
  // A child of the new-game button, centred on it by _showState and shown in place of the plus
  // icon.
  newGameSpinner_ = new BusySpinner(Qt::white, 20, newGame_);
  barRow->addWidget(newGame_);

  body_ = new QStackedWidget(this);
  empty_ = makeEmptyAlbumView(body_);
  pagesArea_ = new QWidget(body_);
  // pagesArea_ has no layout, so its resizes are caught here to place the page view and arrows by
  // hand.
  pagesArea_->installEventFilter(this);
  pageView_ = new detail::PageView(state_.thumbnails(), pagesArea_);
  pageView_->onPageChanged = [this](int index) { _onPageChanged(index); };
  pageView_->onTap = [this](int index) { _activateGame(index); };
  left_ = new _NavArrow(true, [this] { _prevPage(); }, pagesArea_);
  right_ = new _NavArrow(false, [this] { _nextPage(); }, pagesArea_);
  body_->addWidget(empty_);
  body_->addWidget(pagesArea_);
  column->addWidget(body_, 1);

  // The save of the game opened here may fail after the page was left for
  // the game screen; it is told here while this page lives.
  connect(&state_.albumSession(), &AlbumSession::saveFailed, this, [this](const QString& message, const QString& game) {
    // Reports only failures for the game this page opened.
    if (game == openedUuid_) _report(this, message);
  });
  connect(&state_.savedGames(), &SavedGameStore::changed, this, &SlideshowScreen::_followAlbum);
  connect(adder_, &AlbumAdder::busyChanged, this, [this] { _showState(); });
  connect(adder_, &AlbumAdder::waitingChanged, this, [this] { _showState(); });
  _syncGames();
  // Clamped after the first sync: initialIndex 7 with five games starts at 4; with none it starts
  // at 0.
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
  // Only the first show warms thumbnails, deferred by a zero timer; the QPointer skips it if the
  // screen is gone by then.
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
  // Arrows are centred vertically, inset from both sides, and raised above the page view.
  const int y = (pagesArea_->height() - left_->height()) / 2;
  left_->move(kArrowInset, y);
  right_->move(pagesArea_->width() - right_->width() - kArrowInset, y);
  left_->raise();
  right_->raise();
}

// Recomputes everything shown from games_, currentIndex_ and the adder. With three games at index
// 2, only the left arrow shows; the button is disabled while the adder is busy.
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
  // Records the shown game as the slot's exemplar in the store whenever the page changes.
  if (index >= 0 && index < static_cast<int>(games_.size()))
    state_.savedGames().setExemplar(mapType_, adjType_, difficulty_, games_[index]->uuid());
}

void SlideshowScreen::_warmAround(int index) {
  std::vector<SavedGameRef> near;
  // Up to three games, the previous, current and next, skipping indexes past either end: index 0
  // of five warms 0 and 1.
  for (int i = index - 1; i <= index + 1; ++i)
    if (i >= 0 && i < static_cast<int>(games_.size())) near.push_back(games_[i]);
  state_.thumbnails().warm(near);
}

void SlideshowScreen::_syncGames() {
  games_ = slotGames(state_.savedGames(), mapType_, adjType_, difficulty_);
  pageView_->setGames(games_);
}

void SlideshowScreen::_followAlbum() {
  std::vector<SavedGameRef> games = slotGames(state_.savedGames(), mapType_, adjType_, difficulty_);
  // Returns early when the rebuilt list compares equal to the one shown.
  if (games == games_) return;
  const bool anyShown = currentIndex_ >= 0 && currentIndex_ < static_cast<int>(games_.size());
  const QString shown = anyShown ? games_[currentIndex_]->uuid() : QString();
  games_ = std::move(games);
  const auto it = std::find_if(games_.begin(), games_.end(), [&](const SavedGameRef& g) { return g->uuid() == shown; });
  const int last = std::max(0, static_cast<int>(games_.size()) - 1);
  // The same game stays on screen if it still exists; otherwise the old index is clamped. Deleting
  // the shown game at index 4 of five leaves index 3.
  const int index = it != games_.end() ? static_cast<int>(it - games_.begin()) : std::min(currentIndex_, last);
  pageView_->setGames(games_);
  // Jumps only when the view's settled page differs.
  if (index != pageView_->page()) pageView_->jumpTo(index);
  currentIndex_ = index;
  _showState();
}

void SlideshowScreen::_scrollToNew(const QString& uuid) {
  _syncGames();
  const auto it = std::find_if(games_.begin(), games_.end(), [&](const SavedGameRef& g) { return g->uuid() == uuid; });
  // When the uuid is not found the index stays where it was, clamped to the new list, and no jump
  // follows.
  const int index = it == games_.end() ? -1 : static_cast<int>(it - games_.begin());
  if (index >= 0) currentIndex_ = index;
  if (currentIndex_ >= static_cast<int>(games_.size())) currentIndex_ = std::max(0, static_cast<int>(games_.size()) - 1);
  _showState();
  if (index < 0) return;
  const QPointer<SlideshowScreen> self(this);
  // The jump waits for the event loop, and the QPointer skips it if the screen is gone.
  QTimer::singleShot(0, this, [self, index] {
    if (self) self->pageView_->jumpTo(index);
  });
}

void SlideshowScreen::_nextPage() {
  // Bounds-checked, so the arrows never wrap around.
  if (currentIndex_ + 1 < static_cast<int>(games_.size())) pageView_->animateTo(currentIndex_ + 1);
}

void SlideshowScreen::_prevPage() {
  if (currentIndex_ >= 1) pageView_->animateTo(currentIndex_ - 1);
}

void SlideshowScreen::_addToAlbum() { adder_->add(); }

void SlideshowScreen::_activateGame(int index) {
  // Does nothing without a receiver for openGameRequested, so a game is never opened with nowhere
  // to show it.
  if (index < 0 || index >= static_cast<int>(games_.size()) ||
      !isSignalConnected(QMetaMethod::fromSignal(&SlideshowScreen::openGameRequested)))
    return;
  Navigator* navigator = Navigator::of(this);
  // A second tap while the game screen opens finds it open already.
  if (opened_ || navigator == nullptr || navigator->currentPage() != this) return;
  const SavedGameRef g = games_[index];
  AlbumSession& session = state_.albumSession();
  opened_ = g;
  openedUuid_ = g->uuid();  // what the opening itself reports is told here too
  // A failure from open clears opened_ and is reported; no game screen is requested.
  if (std::optional<QString> failure = session.open(g)) {
    opened_ = nullptr;
    _report(this, *failure);
    return;
  }
  // Nothing took the request while the game was opened: the album keeps it as
  // it was.
  if (!isSignalConnected(QMetaMethod::fromSignal(&SlideshowScreen::openGameRequested))) {
    opened_ = nullptr;
    session.abandon();
    return;
  }
  const QPointer<SlideshowScreen> self(this);
  // Runs when the game screen returns. leave(picture) is called only if the session still has this
  // game open, and that happens even when this screen is gone; the screen's own state is touched
  // only through the QPointer.
  Q_EMIT openGameRequested(_heroTag(*g), routeResult<QByteArray>([&session, g, self](std::optional<QByteArray> picture) {
    const SavedGameRef saved = session.openedGame() == g ? session.leave(picture) : nullptr;
    if (!self) return;
    self->opened_ = nullptr;
    // The game left is the one opened, or another puzzle replaced it before
    // (an import from the game screen) and its play was saved then: the
    // album shows it either way.
    if (saved && saved->uuid() == g->uuid())
      self->_savedBack(saved);
    else if (const SavedGameRef latest = self->_albumGame(g->uuid()))
      self->_savedBack(latest);
  }));
}

// Searches the whole store by uuid, and returns null once the game has been removed.
SavedGameRef SlideshowScreen::_albumGame(const QString& uuid) const {
  for (const SavedGameRef& game : state_.savedGames().games())
    if (game->uuid() == uuid) return game;
  return nullptr;
}

// The page of the game, wherever the album's changes have moved it since it
// was opened, shows the state it was saved with.
void SlideshowScreen::_savedBack(const SavedGameRef& game) {
  const auto it =
      std::find_if(games_.begin(), games_.end(), [&](const SavedGameRef& g) { return g->uuid() == game->uuid(); });
  // Stops when the game has left this slot or the same ref is already shown; otherwise it swaps in
  // the new ref and reloads the pages so the board redraws.
  if (it == games_.end() || *it == game) return;
  *it = game;
  pageView_->setGames(games_);
}
