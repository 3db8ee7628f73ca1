/*
 * Builds the game screen's small views: a spinner whose arc turns a full circle every 1.1 s while
 * it is shown, two centred bodies whose single button calls the callback they were given, a clock
 * text that repaints only when its text changes, and two holders that place a clock beside or
 * above a dot view. Both holders pass seconds and counts to their children on every setState call.
 * They keep the last show flags and re-place the children only when a flag changes or on resize;
 * the top bar also re-places when the clock's box width changes.
 */
#include "app/screens/game_screen_parts.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "app/screens/game_layout.h"
#include "app/theme/app_theme.h"
#include "app/widgets/dot_progress.h"
#include "app/widgets/line_icons.h"

namespace {

// Pixel margins and gaps: the first three place the top bar's row, the last two place the side
// panel's column.
constexpr int kTopBarMarginX = 10;
constexpr int kTopBarMarginY = 4;
constexpr int kTopBarGap = 8;
constexpr int kPanelMargin = 4;
constexpr int kPanelGap = 6;

// The leading stretch here and the trailing addStretch(1) each caller adds after its widgets
// centre the content vertically, with 16 px between items.
QVBoxLayout* _centredColumn(QWidget* parent) {
  auto* column = new QVBoxLayout(parent);
  column->setSpacing(16);
  column->addStretch(1);
  return column;
}

}  // namespace

// The animation runs from 0 to 360 over 1100 ms and loops forever (loop count -1); each new value
// only schedules a repaint, and paintEvent reads the current value.
_GeneratingSpinner::_GeneratingSpinner(QWidget* parent) : QWidget(parent), turn_(new QVariantAnimation(this)) {
  setFixedSize(sizeHint());
  turn_->setStartValue(0.0);
  turn_->setEndValue(360.0);
  turn_->setDuration(1100);
  turn_->setLoopCount(-1);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this] { QWidget::update(); });
}

void _GeneratingSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor::fromRgba(AppTheme::kPrimary), 4, Qt::SolidLine, Qt::RoundCap));
  const double angle = turn_->currentValue().toDouble();
  // Qt measures arcs in sixteenths of a degree, with counter-clockwise positive, so the negated
  // angle turns the arc clockwise; at 90 degrees the start is -1440. The 4-px inset keeps the 4-px
  // round-capped pen inside the widget.
  painter.drawArc(QRectF(rect()).adjusted(4, 4, -4, -4), static_cast<int>(-angle * 16), 270 * 16);
}

// Starting on show and stopping on hide keeps the loop idle while the spinner is off screen.
void _GeneratingSpinner::showEvent(QShowEvent* event) {
  turn_->start();
  QWidget::showEvent(event);
}

void _GeneratingSpinner::hideEvent(QHideEvent* event) {
  turn_->stop();
  QWidget::hideEvent(event);
}

_GeneratingOverlay::_GeneratingOverlay(std::function<void()> onCancel, QWidget* parent) : QWidget(parent) {
  setObjectName("generatingBody");
  auto* column = _centredColumn(this);
  column->addWidget(new _GeneratingSpinner(this), 0, Qt::AlignHCenter);
  QLabel* text = AppTheme::makeLabel("Generating puzzle\u2026", 16, AppTheme::kOnSurface, this);
  text->setWordWrap(false);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  cancel_ = AppTheme::makeButton("Cancel", ButtonKind::text, this);
  cancel_->setObjectName("cancelGeneration");
  // The callback is moved into the slot, so it lives as long as that connection.
  connect(cancel_, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
  column->addWidget(cancel_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

_NoGame::_NoGame(std::function<void()> onNewGame, QWidget* parent) : QWidget(parent) {
  setObjectName("noGameBody");
  auto* column = _centredColumn(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(makeLineIcon(LineIcon::gridFour, QColor::fromRgba(AppTheme::kMutedText), 64).pixmap(64, 64));
  column->addWidget(icon, 0, Qt::AlignHCenter);
  QLabel* text = AppTheme::makeLabel("No puzzle loaded", 18, AppTheme::kOnSurface, this);
  text->setWordWrap(false);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text, 0, Qt::AlignHCenter);
  newGame_ = AppTheme::makeButton("New Game", ButtonKind::filled, this);
  newGame_->setObjectName("newGame");
  connect(newGame_, &QPushButton::clicked, this, [onNewGame = std::move(onNewGame)] { onNewGame(); });
  column->addWidget(newGame_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

_ClockText::_ClockText(int pixelSize, bool shrinkToFit, QWidget* parent)
    : QWidget(parent), pixelSize_(pixelSize), shrinkToFit_(shrinkToFit) {
  setObjectName("gameClock");
  QFont font = this->font();
  font.setPixelSize(pixelSize);
  font.setWeight(QFont::Medium);
  setFont(font);
}

void _ClockText::setSeconds(int seconds) {
  const QString text = formatGameTime(seconds);
  // Most calls give the same text as before, so the repaint is skipped.
  if (text == text_) return;
  text_ = text;
  QWidget::update();
}

// The hint follows the current text; an empty text has width 0.
QSize _ClockText::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

void _ClockText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font = this->font();
  // The pixel size is scaled by box width over natural width and truncated: 11-px text 80 px wide
  // in a 60-px box gets 11 * 60 / 80 = 8.25, so 8 px, and never less than 1. The natural > 0 test
  // avoids dividing by zero on an empty text.
  if (shrinkToFit_) {
    const double natural = QFontMetricsF(font).horizontalAdvance(text_);
    if (natural > width() && natural > 0)
      font.setPixelSize(std::max(1, static_cast<int>(pixelSize_ * width() / natural)));
  }
  painter.setFont(font);
  painter.setPen(QColor::fromRgba(AppTheme::kStrongText));
  // Without shrinking, text wider than the box is cut at its edges.
  painter.setClipRect(rect());
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}

_TopBar::_TopBar(QWidget* parent) : QWidget(parent), clock_(new _ClockText(13, false, this)), dots_(new DotProgress(0, 0, this)) {
  setObjectName("gameTopBar");
}

void _TopBar::setState(bool showTimer, bool showProgress, int seconds, int clues, int filled) {
  clock_->setSeconds(seconds);
  dots_->setCounts(clues, filled);
  // Both widths are computed before seconds_ is overwritten, because place() reads seconds_ to
  // size the clock box.
  const bool widthChanges = gameClockBoxWidth(seconds) != gameClockBoxWidth(seconds_);
  seconds_ = seconds;
  if (showTimer == showTimer_ && showProgress == showProgress_ && !widthChanges) return;
  showTimer_ = showTimer;
  showProgress_ = showProgress;
  place();
}

void _TopBar::resizeEvent(QResizeEvent*) { place(); }

void _TopBar::place() {
  clock_->setVisible(showTimer_);
  dots_->setVisible(showProgress_);
  const QRect inner = rect().adjusted(kTopBarMarginX, kTopBarMarginY, -kTopBarMarginX, -kTopBarMarginY);
  int left = inner.left();
  if (showTimer_) {
    const int box = gameClockBoxWidth(seconds_);
    clock_->setGeometry(left, inner.top(), box, inner.height());
    // The gap is added only when dots follow the clock.
    left += box + (showProgress_ ? kTopBarGap : 0);
  }
  if (showProgress_) {
    // The strip keeps its own width (narrower only where the rest is) and
    // sits centred in the rest of the row.
    const int rest = std::max(0, inner.right() + 1 - left);
    const int width = std::min(rest, dots_->sizeHint().width());
    const int height = std::min(inner.height(), dots_->sizeHint().height());
    dots_->setGeometry(left + (rest - width) / 2, inner.top() + (inner.height() - height) / 2, width, height);
  }
}

_LandscapeSidePanel::_LandscapeSidePanel(QWidget* parent)
    : QWidget(parent), clock_(new _ClockText(11, true, this)), dots_(new DotProgressGrid(0, 0, this)) {
  setObjectName("gameSidePanel");
}

void _LandscapeSidePanel::setState(bool showTimer, bool showProgress, int seconds, int clues, int filled) {
  clock_->setSeconds(seconds);
  dots_->setCounts(clues, filled);
  // No width test here: the clock spans the panel's width and shrinks to fit instead.
  if (showTimer == showTimer_ && showProgress == showProgress_) return;
  showTimer_ = showTimer;
  showProgress_ = showProgress;
  place();
}

void _LandscapeSidePanel::resizeEvent(QResizeEvent*) { place(); }

void _LandscapeSidePanel::place() {
  clock_->setVisible(showTimer_);
  dots_->setVisible(showProgress_);
  const int width = std::max(0, this->width() - 2 * kPanelMargin);
  const int clockHeight = showTimer_ ? clock_->fontMetrics().height() : 0;
  const int gap = showTimer_ && showProgress_ ? kPanelGap : 0;
  const int dotsSide = showProgress_ ? width : 0;
  // The column is centred: a 300-px panel holding a 14-px clock, a 6-px gap and 92-px dots (112 px
  // in all) starts at 94. Content taller than the panel gets a negative top and overflows both
  // ends equally.
  int top = (height() - (clockHeight + gap + dotsSide)) / 2;
  if (showTimer_) clock_->setGeometry(kPanelMargin, top, width, clockHeight);
  top += clockHeight + gap;
  if (showProgress_) dots_->setGeometry(kPanelMargin, top, dotsSide, dotsSide);
}
