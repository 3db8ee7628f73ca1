/*
 * Builds the list pages for one puzzle kind: the row widget with its thumbnail and queue badge, a
 * few page helpers, and the difficulty page with one row per level. The page creates its rows once
 * in the constructor and afterwards only refreshes them. _rebuild counts the saved games of this
 * map type and rule per level, and asks the album for each level's exemplar and the queue store
 * for each depth. It runs again whenever either store emits changed. A tap marks the level,
 * rebuilds so the highlight moves, and then emits gameListRequested through runGuarded with a
 * failure message.
 */
#include "app/screens/difficulty_screen.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

#include "app/app_state.h"
#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/cached_thumbnail.h"
#include "app/widgets/line_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/snack_bar.h"

namespace {

// Pixel sizes: the placeholder and chevron icon box, the level rows' thumbnail side, and the badge
// pill's height, side padding and text size.
constexpr int kIconSize = 24;
constexpr int kLevelThumbnail = 48;
constexpr int kBadgeHeight = 24;
constexpr int kBadgePadding = 10;
constexpr int kBadgeTextPx = 12;

// fromRgba keeps the alpha channel of `rgb`, so theme colours that carry transparency keep it.
QColor _color(QRgb rgb) { return QColor::fromRgba(rgb); }

// Copies `base` and changes only the size (in pixels, not points) and the weight; family and the
// other attributes stay as they were.
QFont _pixelFont(const QFont& base, int pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

// A 1 px high line; autoFillBackground makes the palette's Window colour paint it. It has no
// parent until a layout adopts it.
QWidget* _divider() {
  auto* line = new QWidget();
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, _color(AppTheme::kOutlineVariant));
  line->setPalette(palette);
  return line;
}

}  // namespace

// Any map type other than square reads "Irregular"; for example square with xSudoku gives "Square
// X".
QString kindLabel(SudokuMapType mapType, SudokuAdjType adjType) {
  return QString(mapType == SudokuMapType::square ? "Square" : "Irregular") +
         (adjType == SudokuAdjType::xSudoku ? " X" : "");
}

// ---- _Thumbnail ---------------------------------------------------------------

_Thumbnail::_Thumbnail(AppState& state, int side, QWidget* parent) : QWidget(parent), state_(state) {
  // The widget is a fixed square, so the CachedThumbnail child can take rect() once and never
  // needs resizing.
  setFixedSize(side, side);
}

// The CachedThumbnail child is created lazily, on the first non-null game, and reused afterwards.
// Later calls, including null ones, pass the game to it, and it is hidden while there is no game
// so that paintEvent's placeholder shows through.
void _Thumbnail::setGame(SavedGameRef game) {
  game_ = std::move(game);
  if (game_ && picture_ == nullptr) {
    picture_ = new CachedThumbnail(state_.thumbnails(), game_, this);
    picture_->setCornerRadius(kCornerRadius);
    picture_->setGeometry(rect());
  } else if (picture_ != nullptr) {
    picture_->setGame(game_);
  }
  if (picture_ != nullptr) picture_->setVisible(game_ != nullptr);
  update();
}

// Null while there is no game, even when a hidden child exists from an earlier game.
CachedThumbnail* _Thumbnail::picture() const { return game_ ? picture_ : nullptr; }

void _Thumbnail::paintEvent(QPaintEvent*) {
  // Only the placeholder is painted here; with a game the child covers the whole square.
  if (game_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_color(AppTheme::kHighlight));
  painter.drawRoundedRect(rect(), kCornerRadius, kCornerRadius);
  // Centres the icon box. For example a 48 px side puts it at (12, 12), 24 × 24, and the icon is
  // drawn in the 20 × 20 box from (14, 14).
  const QRectF icon(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0), QSizeF(kIconSize, kIconSize));
  paintLineIcon(painter, LineIcon::gridFrame, icon.adjusted(2, 2, -2, -2), _color(AppTheme::kMutedText));
}

// ---- _QueueBadge --------------------------------------------------------------

_QueueBadge::_QueueBadge(QWidget* parent) : QWidget(parent) {
  // A fixed size policy makes layouts use sizeHint, which follows the text.
  setFont(_pixelFont(font(), kBadgeTextPx, QFont::Medium));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Equal depths change nothing. Otherwise updateGeometry is needed because the text, and with it
// sizeHint's width, depends on the depth.
void _QueueBadge::setDepth(int depth) {
  if (depth == depth_) return;
  depth_ = depth;
  updateGeometry();
  update();
}

QString _QueueBadge::text() const {
  // Zero or a negative depth reads "generating…".
  return depth_ < 1 ? QString::fromUtf8("generating…") : QString::number(depth_) + " ready";
}

QSize _QueueBadge::sizeHint() const {
  // The text's advance plus kBadgePadding on each side, at the fixed 24 px height.
  return {fontMetrics().horizontalAdvance(text()) + 2 * kBadgePadding, kBadgeHeight};
}

void _QueueBadge::paintEvent(QPaintEvent*) {
  const bool empty = depth_ < 1;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(_color(empty ? AppTheme::kHighlight : AppTheme::kQueueBadge));
  // Centres a 24 px pill vertically when the widget is taller than its hint; a 30 px high widget
  // loses 3 px at top and bottom. Radius 12 on a 24 px height gives fully round ends.
  const QRectF pill = QRectF(rect()).adjusted(0, (height() - kBadgeHeight) / 2.0, 0, -(height() - kBadgeHeight) / 2.0);
  painter.drawRoundedRect(pill, kCornerRadius, kCornerRadius);
  painter.setPen(_color(empty ? AppTheme::kMutedText : AppTheme::kStrongText));
  painter.drawText(pill, Qt::AlignCenter, text());
}

// ---- AlbumRow -----------------------------------------------------------------

AlbumRow::AlbumRow(AppState& state, int thumbnailSide, QFont::Weight titleWeight, QWidget* parent)
    : QWidget(parent),
      thumbnail_(new _Thumbnail(state, thumbnailSide, this)),
      title_(AppTheme::makeLabel(QString(), 16, AppTheme::kStrongText, this)),
      subtitle_(AppTheme::makeLabel(QString(), 14, AppTheme::kOnSurfaceVariant, this)),
      trailing_(new QHBoxLayout()) {
  // A fixed height, so the list column stacks rows at the same pitch.
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  title_->setWordWrap(false);
  title_->setFont(_pixelFont(title_->font(), 16, titleWeight));
  subtitle_->setWordWrap(false);
  subtitle_->setObjectName("albumRowSubtitle");
  // The line keeps its height while it shows nothing.
  subtitle_->setMinimumHeight(subtitle_->fontMetrics().height());

  // Stretches above and below centre the title and subtitle as a pair within the row's height.
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addStretch(1);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  texts->addStretch(1);
  trailing_->setSpacing(8);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(16);
  row->addWidget(thumbnail_);
  row->addLayout(texts, 1);
  row->addLayout(trailing_);
}

void AlbumRow::setTitle(const QString& title) { title_->setText(title); }

void AlbumRow::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }

// Repaints only on a real change.
void AlbumRow::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  update();
}

void AlbumRow::addTrailing(QWidget* widget) { trailing_->addWidget(widget, 0, Qt::AlignVCenter); }

// The highlight is painted first, then a translucent on-surface tint: 10 % while pressed, 4 %
// while only hovered. A pressed selected row therefore shows both layers.
void AlbumRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (selected_) painter.fillRect(rect(), _color(AppTheme::kHighlight));
  if (pressed_ || hovered_) {
    QColor tint = _color(AppTheme::kOnSurface);
    tint.setAlphaF(pressed_ ? 0.10f : 0.04f);
    painter.fillRect(rect(), tint);
  }
}

void AlbumRow::mousePressEvent(QMouseEvent* event) {
  // Other buttons get QWidget's default handling and never set pressed_.
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  update();
}

// tapped() is emitted only for a left release that follows a press on this row (pressed_ still
// set) and lands inside rect(). A release outside only clears the press.
void AlbumRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  if (rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void AlbumRow::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

// Leaving also clears the press, so a release that comes after a leave emits no tap.
void AlbumRow::leaveEvent(QEvent*) {
  hovered_ = false;
  pressed_ = false;
  update();
}

// ---- Shared pieces --------------------------------------------------------------

AppBarTitle::AppBarTitle(const QString& text, QWidget* parent) : QLabel(text, parent), fullText_(text) {
  // Plain text, so a title is never parsed as rich text. The Ignored horizontal policy lets the
  // label shrink below its text width, which is what gives resizeEvent something to elide.
  setTextFormat(Qt::PlainText);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void AppBarTitle::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // Elides from the stored full text each time rather than from the shown text, so widening the
  // bar brings characters back. The tooltip carries the full title only while it is cut.
  const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, width());
  if (shown != text()) setText(shown);
  setToolTip(shown == fullText_ ? QString() : fullText_);
}

QScrollArea* makeAlbumList(const std::vector<AlbumRow*>& rows, QWidget* parent) {
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Dividers go only between rows, none before the first. The trailing stretch keeps a short list
  // at the top of the view.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) column->addWidget(_divider());
    column->addWidget(rows[i]);
  }
  column->addStretch(1);
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // widgetResizable with the horizontal bar off makes the content track the viewport's width, so
  // rows never scroll sideways.
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  // The page's own background shows through.
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  return scroll;
}

QLabel* makeChevron(QWidget* parent) {
  auto* chevron = new QLabel(parent);
  // The pixmap is rendered once at 24 px with square line ends.
  chevron->setPixmap(makeLineIconPixmap(LineIcon::chevron, _color(AppTheme::kMutedText), kIconSize, LineEnds::square));
  chevron->setFixedSize(kIconSize, kIconSize);
  return chevron;
}

void setPageBackground(QWidget* page) {
  // autoFillBackground is required for the palette's Window colour to be painted.
  page->setAutoFillBackground(true);
  QPalette palette = page->palette();
  palette.setColor(QPalette::Window, _color(AppTheme::kPageBackground));
  page->setPalette(palette);
}

// ---- DifficultyScreen -----------------------------------------------------------

DifficultyScreen::DifficultyScreen(AppState& state, SudokuMapType mapType, SudokuAdjType adjType, QWidget* parent)
    : QWidget(parent), state_(state), mapType_(mapType), adjType_(adjType) {
  setObjectName("difficultyScreen");
  setPageBackground(this);

  auto* bar = new QWidget(this);
  AppTheme::setAppBar(bar);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 0, 16, 0);
  barRow->setSpacing(12);
  QToolButton* back = makeAppBarButton(LineIcon::back, "Back", bar);
  back->setObjectName("difficultyBack");
  connect(back, &QToolButton::clicked, this, [this] {
    // Looks the navigator up at click time; with none found the click does nothing.
    if (Navigator* navigator = Navigator::of(this)) navigator->close(this);
  });
  barRow->addWidget(back);
  barRow->addWidget(new AppBarTitle(title(), bar), 1);

  // One row per level code, from 0 to kDifficultyCount - 1 in order. _rebuild and badge() rely on
  // this when they index rows_ and badges_ by code.
  for (int i = 0; i < kDifficultyCount; ++i) {
    const auto level = static_cast<SudokuDifficulty>(i);
    auto* row = new AlbumRow(state_, kLevelThumbnail, QFont::DemiBold);
    row->setTitle(label(level));
    // The badge is created as the row's child; addTrailing then places it in the row's trailing
    // layout.
    auto* badge = new _QueueBadge(row);
    row->addTrailing(badge);
    connect(row, &AlbumRow::tapped, this, [this, level] { _onLevelTapped(level); });
    rows_.push_back(row);
    badges_.push_back(badge);
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(makeAlbumList(rows_, this), 1);

  // Both stores feed the same refresh, and the direct call below fills the rows before the page is
  // first shown.
  connect(&state_.savedGames(), &SavedGameStore::changed, this, &DifficultyScreen::_rebuild);
  connect(&state_.queues(), &PuzzleQueueStore::changed, this, &DifficultyScreen::_rebuild);
  _rebuild();
}

QString DifficultyScreen::title() const { return kindLabel(mapType_, adjType_) + " Sudoku"; }

// One pass over the album counts matching games per level code; the zero-initialised array gives
// levels without games "0 saved". For example two matching games at code 3 make rows_[3] read "2
// saved".
void DifficultyScreen::_rebuild() {
  const SavedGameStore& album = state_.savedGames();
  const PuzzleQueueStore& queues = state_.queues();
  std::array<int, kDifficultyCount> saved{};
  for (const SavedGameRef& game : album.games())
    if (game->mapType() == mapType_ && game->adjType() == adjType_) ++saved[code(game->difficulty())];
  for (int i = 0; i < kDifficultyCount; ++i) {
    const auto level = static_cast<SudokuDifficulty>(i);
    // A level without an exemplar gets a null game, which shows the thumbnail placeholder.
    rows_[i]->setGame(album.exemplarFor(mapType_, adjType_, level));
    rows_[i]->setSubtitle(QString::number(saved[i]) + " saved");
    rows_[i]->setSelected(lastChosenLevel_ == level);
    badges_[i]->setDepth(queues.depth(mapType_, adjType_, level));
  }
}

void DifficultyScreen::_onLevelTapped(SudokuDifficulty difficulty) {
  // The level is marked and the rows rebuilt before the signal, so the highlight moves even if
  // opening the game list fails.
  lastChosenLevel_ = difficulty;
  _rebuild();
  runGuarded(this, "Could not open the game list", [this, difficulty] {
    Q_EMIT gameListRequested(mapType_, adjType_, difficulty);
  });
}
