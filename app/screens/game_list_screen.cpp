/*
 * Shows one album slot (map type, rule and level) as a grid of game cards, or as an empty view,
 * with a waiting card floating over it while an add waits for a queued puzzle. _rebuild runs on
 * every album change and on every waitingChanged from the AlbumAdder, and picks the stacked page;
 * _showBar then swaps the bar's spinner for the import and new-game buttons. Revealing a game is
 * deferred by one event-loop turn through _ensureVisible, so the grid has its size first. A tap
 * records the slot's exemplar and emits slideshowRequested; a long press asks before deleting.
 */
#include "app/screens/game_list_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "app/app_state.h"
#include "app/models/saved_game_store.h"
#include "app/models/thumbnail_cache.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/game_card.h"
#include "app/widgets/navigator.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/recycling_strip.h"
#include "app/widgets/snack_bar.h"

namespace {

// The scroll bar's width; resizeEvent adds a 4 px inset from the right edge.
constexpr int kScrollBarWidth = 8;

// The card over the grid while a queued puzzle is waited for.
class _WaitingCard : public QWidget {
 public:
  explicit _WaitingCard(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    row->addWidget(new BusySpinner(QColor::fromRgba(AppTheme::kBrown), 24, this));
    QLabel* text = AppTheme::makeLabel(QStringLiteral("Generating puzzle…"), 16, AppTheme::kOnSurface, this);
    text->setWordWrap(false);
    row->addWidget(text);
  }

 protected:
  // The shadow rect starts 2 px lower and is inset 1 px at the sides; the card is drawn over it 2
  // px shorter, so the shadow shows only along the bottom edge.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, 0), 12, 12);
    p.setBrush(QColor::fromRgba(AppTheme::kSurfaceContainerHigh));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 12, 12);
  }
};

}  // namespace

namespace detail {

// The grid of cards: only the rows in view have cards, which move to other
// games as the grid scrolls. The scroll bar floats in the right margin, so
// the tiles use the whole width the layout rules give them.
class GameGrid : public QWidget {
 public:
  GameGrid(ThumbnailCache& cache, QWidget* parent)
      : QWidget(parent),
        cache_(cache),
        bar_(new QScrollBar(Qt::Vertical, this)),
        cards_([this] { return _makeCard(); }) {
    bar_->setFixedWidth(kScrollBarWidth);
    // 40 px per step, which wheelEvent also uses for wheels that report no pixel delta.
    bar_->setSingleStep(40);
    connect(bar_, &QScrollBar::valueChanged, this, [this] { _layoutCards(); });
    // The animation moves the bar's value, and valueChanged relays the cards out at each frame.
    scroll_.setDuration(GameListScreen::kRevealMs);
    scroll_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&scroll_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { bar_->setValue(value.toInt()); });
  }

  std::function<void(int index)> onTap;
  std::function<void(const QString& uuid)> onLongPress;

  // The range is updated first because clamping the bar's value may emit valueChanged, which lays
  // out with the new games. The explicit layout covers the case where the value stays the same.
  void setGames(std::vector<SavedGameRef> games, QString exemplarUuid) {
    games_ = std::move(games);
    exemplar_ = std::move(exemplarUuid);
    _updateRange();
    _layoutCards();
  }

  QScrollBar* scrollBar() const { return bar_; }
  GameListScreen::Geometry tiles() const {
    // The layout rules get the width inside the left and right margins; the floating bar takes no
    // part of it.
    return GameListScreen::gridGeometry(width() - 2 * GameListScreen::kMargin);
  }

  // Scrolls so that tile `index` is fully in view; nothing when it is.
  void reveal(int index) {
    const GameListScreen::Geometry g = tiles();
    // For example index 7 in 3 columns lies in row 2. A tile above the view aligns its top with
    // the view's top, and one below aligns its bottom with the view's bottom.
    const int row = index / g.columns;
    const double top = row * (g.tileSide + GameListScreen::kGap) + GameListScreen::kMargin;
    const double bottom = top + g.tileSide;
    const int p = bar_->value();
    const int v = height();
    double target;
    if (top < p)
      target = top;
    else if (bottom > p + v)
      target = bottom - v;
    else
      return;
    // The target is clamped to the bar's range. Stopping first and starting from the current value
    // means a new reveal takes over from one still running.
    const int clamped = std::clamp(static_cast<int>(std::lround(target)), 0, bar_->maximum());
    scroll_.stop();
    scroll_.setStartValue(p);
    scroll_.setEndValue(clamped);
    scroll_.start();
  }

  std::vector<GameCard*> cards() const { return cards_.shown(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // The bar floats over the grid's right edge rather than sitting in a layout, inset 4 px at
    // top, bottom and right.
    bar_->setGeometry(width() - kScrollBarWidth - 4, 4, kScrollBarWidth, height() - 8);
    _updateRange();
    _layoutCards();
  }
  void wheelEvent(QWheelEvent* event) override {
    // User scrolling stops any reveal animation so the wheel wins.
    scroll_.stop();
    // Without a pixel delta, one notch of 120 units is 3 single steps, which is 120 px. A positive
    // delta lowers the value, which scrolls up.
    const int pixels = event->pixelDelta().isNull() ? event->angleDelta().y() / 120 * 3 * bar_->singleStep()
                                                     : event->pixelDelta().y();
    bar_->setValue(bar_->value() - pixels);
    event->accept();
  }

 private:
  int _contentHeight() const {
    // No games means zero height, and _updateRange then hides the bar.
    if (games_.empty()) return 0;
    const GameListScreen::Geometry g = tiles();
    // Rounded-up rows; for example 7 games in 3 columns make 3 rows, giving two margins, three
    // tiles and two gaps, rounded up.
    const int rows = (static_cast<int>(games_.size()) + g.columns - 1) / g.columns;
    return static_cast<int>(std::ceil(2 * GameListScreen::kMargin + rows * g.tileSide +
                                      (rows - 1) * GameListScreen::kGap));
  }

  void _updateRange() {
    // A maximum of 0 when the content fits hides the bar. raise() keeps it above cards created
    // after it.
    const int maximum = std::max(0, _contentHeight() - height());
    bar_->setRange(0, maximum);
    bar_->setPageStep(std::max(1, height()));
    bar_->setVisible(maximum > 0);
    bar_->raise();
  }

  GameCard* _makeCard() {
    auto* card = new GameCard(cache_, this);
    connect(card, &GameCard::tapped, this, [this, card] {
      // The index is resolved when the tap happens, because a card moves between games as the grid
      // scrolls.
      if (const int index = cards_.indexOf(card); index >= 0 && onTap) onTap(index);
    });
    connect(card, &GameCard::longPressed, this, [this, card] {
      // The long press uses the card's current game, and is ignored when the card has none.
      if (card->game() && onLongPress) onLongPress(card->game()->uuid());
    });
    return card;
  }

  void _layoutCards() {
    const GameListScreen::Geometry g = tiles();
    const double pitch = g.tileSide + GameListScreen::kGap;
    const int count = static_cast<int>(games_.size());
    const int p = bar_->value();
    int first = 0, last = -1;
    // The visible rows are the ones that meet [p, p + height) after the top margin; lastRow may
    // include a partly visible row. Without games, height or tile size, the range stays empty (0
    // to -1).
    if (count > 0 && height() > 0 && g.tileSide > 0) {
      const int rows = (count + g.columns - 1) / g.columns;
      const int firstRow = std::max(0, static_cast<int>(std::floor((p - GameListScreen::kMargin) / pitch)));
      const int lastRow =
          std::min(rows - 1, static_cast<int>(std::floor((p + height() - GameListScreen::kMargin) / pitch)));
      first = firstRow * g.columns;
      last = std::min(count - 1, (lastRow + 1) * g.columns - 1);
    }
    cards_.showRange(first, last, [&](int i, GameCard* card, bool) {
      const SavedGameRef& game = games_[i];
      const bool exemplar = game->uuid() == exemplar_;
      // A card is handed its game only when the game or the exemplar mark differs from what it
      // already shows.
      if (card->game() != game || card->isExemplar() != exemplar) card->setGame(game, exemplar);
      const double x = GameListScreen::kMargin + (i % g.columns) * pitch;
      const double y = GameListScreen::kMargin + (i / g.columns) * pitch - p;
      // QRect's two-point form is inclusive, hence the -1. The width is round(x + side) -
      // round(x), so neighbouring tiles neither overlap nor leave a pixel gap.
      card->setGeometry(QRect(QPoint(std::lround(x), std::lround(y)),
                              QPoint(std::lround(x + g.tileSide) - 1, std::lround(y + g.tileSide) - 1)));
    });
    bar_->raise();
  }

  ThumbnailCache& cache_;
  QScrollBar* bar_;
  QVariantAnimation scroll_;
  std::vector<SavedGameRef> games_;
  QString exemplar_;
  RecyclingStrip<GameCard> cards_;
};

}  // namespace detail

GameListScreen::Geometry GameListScreen::gridGeometry(int innerWidth) {
  const int w = std::max(0, innerWidth);
  // Columns are the inner width divided by one nominal tile plus a gap, rounded up, and at least
  // 1; a zero width gives 1 column with side 0.
  const int columns = std::max(1, (w + kNominalTile + kGap - 1) / (kNominalTile + kGap));
  // The gaps between columns are taken off first and the rest is split evenly, so the tiles fill
  // the inner width exactly.
  return {columns, std::max(0.0, (w - (columns - 1) * kGap) / static_cast<double>(columns))};
}

GameListScreen::GameListScreen(AppState& state, SudokuMapType mapType, SudokuAdjType adjType,
                               SudokuDifficulty difficulty, std::optional<QString> revealUuid, QWidget* parent)
    : QWidget(parent),
      state_(state),
      mapType_(mapType),
      adjType_(adjType),
      difficulty_(difficulty),
      revealUuid_(std::move(revealUuid)),
      adder_(new AlbumAdder(this, state, mapType, adjType, difficulty,
                            [this](const QString& uuid) { _ensureVisible(uuid); })) {
  setAutoFillBackground(true);  // the theme's page colour
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The returned row belongs to the app bar, so its parent widget is the bar, and the spinner and
  // buttons are added to its end.
  QHBoxLayout* barRow = addAlbumAppBar(this, column, title());
  QWidget* bar = barRow->parentWidget();
  barSpinner_ = new BusySpinner(Qt::white, 22, bar);
  barRow->addWidget(barSpinner_);
  import_ = makeAppBarButton(LineIcon::arrowIntoSmallTray, QStringLiteral("Import puzzle"), bar, LineEnds::round);
  connect(import_, &QToolButton::clicked, this, &GameListScreen::importRequested);
  barRow->addWidget(import_);
  newGame_ = makeAppBarButton(LineIcon::plus, QStringLiteral("New game"), bar, LineEnds::round);
  connect(newGame_, &QToolButton::clicked, this, [this] { _onAdd(); });
  barRow->addWidget(newGame_);

  // Both the stack and the waiting card go into the same grid cell, which centres the card over
  // whichever stacked page is shown.
  auto* area = new QWidget(this);
  auto* stackCell = new QGridLayout(area);
  stackCell->setContentsMargins(0, 0, 0, 0);
  body_ = new QStackedWidget(area);
  empty_ = makeEmptyAlbumView(body_);
  grid_ = new detail::GameGrid(state_.thumbnails(), body_);
  grid_->onTap = [this](int index) { _openSlideshow(index); };
  grid_->onLongPress = [this](const QString& uuid) { _deleteGame(uuid); };
  body_->addWidget(empty_);
  body_->addWidget(grid_);
  stackCell->addWidget(body_, 0, 0);
  waitingCard_ = new _WaitingCard(area);
  stackCell->addWidget(waitingCard_, 0, 0, Qt::AlignCenter);
  column->addWidget(area, 1);

  connect(&state_.savedGames(), &SavedGameStore::changed, this, [this] { _rebuild(); });
  // A change in waiting can switch between the empty view and the grid, so it needs the full
  // rebuild.
  connect(adder_, &AlbumAdder::waitingChanged, this, [this] { _rebuild(); });
  // "New game" is off while an add runs and on again as soon as it ends.
  connect(adder_, &AlbumAdder::busyChanged, this, [this] { _showBar(); });
  _rebuild();
}

QString GameListScreen::title() const { return albumSlotTitle(mapType_, adjType_, difficulty_); }

std::vector<SavedGameRef> GameListScreen::_slotGames() const {
  return slotGames(state_.savedGames(), mapType_, adjType_, difficulty_);
}

bool GameListScreen::isEmptyShown() const { return body_->currentWidget() == empty_; }

bool GameListScreen::isWaitingShown() const { return !waitingCard_->isHidden(); }

std::vector<GameCard*> GameListScreen::cards() const { return grid_->cards(); }

QScrollBar* GameListScreen::scrollBar() const { return grid_->scrollBar(); }

void GameListScreen::_rebuild() {
  // games_ is cached here because _openSlideshow checks and reads its indices.
  games_ = _slotGames();
  const bool waiting = adder_->waiting();
  // The empty view shows only with no games and no wait. While waiting, the grid shows even when
  // empty, with the waiting card over it.
  if (games_.empty() && !waiting) {
    body_->setCurrentWidget(empty_);
  } else {
    const SavedGameRef exemplar = state_.savedGames().exemplarFor(mapType_, adjType_, difficulty_);
    grid_->setGames(games_, exemplar ? exemplar->uuid() : QString());
    body_->setCurrentWidget(grid_);
  }
  waitingCard_->setVisible(waiting);
  _showBar();
}

void GameListScreen::_showBar() {
  const bool waiting = adder_->waiting();
  // While waiting, the spinner takes the place of both buttons. "New game" is disabled while the
  // adder is busy, whether or not it is waiting.
  barSpinner_->setVisible(waiting);
  import_->setVisible(!waiting);
  newGame_->setVisible(!waiting);
  newGame_->setEnabled(!adder_->busy());
}

void GameListScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Reveals only on the first show, so coming back to the page does not scroll it again.
  if (firstShown_) return;
  firstShown_ = true;
  if (revealUuid_) _ensureVisible(*revealUuid_);
}

void GameListScreen::_ensureVisible(const QString& uuid) {
  const QPointer<GameListScreen> self(this);
  // One event-loop turn lets the layout give the grid its height; the pointer check skips a page
  // deleted in the meantime.
  QTimer::singleShot(0, this, [self, uuid] {
    if (self) self->_reveal(uuid);
  });
}

void GameListScreen::_reveal(const QString& uuid) {
  // Nothing happens while the empty view is shown or the grid has no height yet.
  if (body_->currentWidget() != grid_ || grid_->height() <= 0) return;
  // Looks the uuid up in a fresh slot list rather than in games_, since the album may have changed
  // since the last rebuild.
  const std::vector<SavedGameRef> games = _slotGames();
  const auto it = std::find_if(games.begin(), games.end(), [&](const SavedGameRef& g) { return g->uuid() == uuid; });
  if (it == games.end()) return;
  grid_->reveal(static_cast<int>(it - games.begin()));
}

void GameListScreen::_onAdd() { adder_->add(); }

void GameListScreen::_openSlideshow(int index) {
  // Out-of-range indices against the cached games_ are ignored.
  if (index < 0 || index >= static_cast<int>(games_.size())) return;
  Navigator* navigator = Navigator::of(this);
  // One slideshow for a double tap: the second finds it on top already.
  if (navigator == nullptr || navigator->currentPage() != this) return;
  // The tapped game becomes the slot's exemplar before the slideshow is requested.
  state_.savedGames().setExemplar(mapType_, adjType_, difficulty_, games_[index]->uuid());
  Q_EMIT slideshowRequested(index);
}

void GameListScreen::_deleteGame(const QString& uuid) {
  const QPointer<GameListScreen> self(this);
  showConfirmDialog(
      this, QStringLiteral("Delete game?"), QString(), QStringLiteral("Cancel"), QStringLiteral("Delete"),
      [self, uuid, &album = state_.savedGames(), &thumbnails = state_.thumbnails()](bool confirmed) {
        if (!confirmed) return;
        // The album forgets the game at once; the cache once its files are
        // gone. A game whose file could not be removed comes back.
        album.deleteGame(uuid, [self, uuid, &thumbnails](const std::optional<QString>& failure) {
          // Success evicts the cached thumbnail. A failure shows its message only when the page
          // still exists and a snack bar is found for it.
          if (!failure) return thumbnails.evict(uuid);
          if (self)
            if (SnackBar* bar = SnackBar::of(self)) bar->showMessage(QStringLiteral("Could not delete: ") + *failure);
        });
      },
      ButtonKind::destructive);
}
