/*
 * Lays out the landscape play block: a grip widget turns left-button drags into horizontal
 * screen-pixel deltas and reports them to DraggableKeypadLayout in the order dragStarted,
 * dragMoved, dragEnded. The layout keeps a position from 0 (block at the left) to 1 (block at the
 * right), and place() sets the board, grip and keypad geometry from it. On release, snap_ eases
 * the position to 0 or 1 after the side has been written to the settings. dragging_ stays true
 * through that slide, so followSetting ignores the settings change the write causes. When the
 * slide finishes, followSetting applies the saved side, and only then does keypadOnLeft_ move the
 * grip to face the board.
 */
#include "app/widgets/keypad_layout.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/models/app_settings.h"
#include "app/theme/app_theme.h"
#include "app/widgets/board_curves.h"
#include "app/widgets/keypad.h"

namespace {

constexpr QRgb kHandleDot = AppTheme::kMutedText;
constexpr double kHandleDotOpacity = 0.6;
constexpr double kHandleDotSize = 4;
constexpr double kHandleDotGap = 3;

// The grip between the board and the keys: three dots, and a drag anywhere
// on its strip moves the keypad block.
class _KeypadHandle : public QWidget {
 public:
  explicit _KeypadHandle(DraggableKeypadLayout* layout) : QWidget(layout), layout_(layout) {
    setObjectName("keypadHandle");
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(kHandleDotOpacity);
    painter.setBrush(QColor::fromRgba(kHandleDot));
    // The dots form a column of 3 dots and 2 gaps, 3*4 + 2*3 = 18 px, centred vertically: a
    // 300-px-high strip puts the first dot at y 141.
    const double column = 3 * kHandleDotSize + 2 * kHandleDotGap;
    const double top = (height() - column) / 2;
    for (int i = 0; i < 3; ++i)
      painter.drawEllipse(QRectF((width() - kHandleDotSize) / 2, top + i * (kHandleDotSize + kHandleDotGap),
                                 kHandleDotSize, kHandleDotSize));
  }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    // moving_ is cleared so a press and release without motion reports nothing to the layout.
    moving_ = false;
    lastX_ = event->globalPosition().x();
    event->accept();
  }

  // The handle itself moves with the block, so distances are taken on the
  // screen.
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_) return QWidget::mouseMoveEvent(event);
    const double x = event->globalPosition().x();
    // A move with no horizontal change neither starts a drag nor sends a zero delta.
    if (x == lastX_) return;
    if (!moving_) {
      moving_ = true;
      // dragStarted is sent on the first nonzero move only, just before that move's delta.
      layout_->dragStarted();
    }
    layout_->dragMoved(x - lastX_);
    lastX_ = x;
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(event);
    endDrag();
  }

  // A hide during a press ends the drag as a release would, so the layout still snaps and later
  // clears dragging_.
  void hideEvent(QHideEvent* event) override {
    endDrag();
    QWidget::hideEvent(event);
  }

 private:
  void endDrag() {
    // The flag is read before it is cleared, so dragEnded is called only when dragStarted was.
    const bool moved = moving_;
    pressed_ = moving_ = false;
    if (moved) layout_->dragEnded();
  }

  DraggableKeypadLayout* layout_;
  bool pressed_ = false;
  bool moving_ = false;
  double lastX_ = 0;
};

}  // namespace

DraggableKeypadLayout::DraggableKeypadLayout(PuzzleEngine& engine, AppSettings& settings, QWidget* board,
                                             double keypadWidth, QWidget* parent, SoundService* sounds)
    : QWidget(parent),
      settings_(settings),
      board_(board),
      handle_(new _KeypadHandle(this)),
      keypad_(new LandscapeKeypad(engine, settings, this, sounds)),
      keypadWidth_(keypadWidth) {
  // The board becomes a child here, so place() positions it in this widget's coordinates.
  board_->setParent(this);
  snap_.setStartValue(0.0);
  snap_.setEndValue(1.0);
  snap_.setDuration(kSnapMs);
  connect(&snap_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // Interpolates from the release point along the eased curve: a start of 0.7, a target of 1 and
    // an eased value of 0.5 give 0.85.
    position_ = snapStart_ + (snapTarget_ - snapStart_) * boardEaseOut().valueForProgress(value.toDouble());
    place();
  });
  connect(&snap_, &QVariantAnimation::finished, this, [this] {
    // dragging_ is cleared before followSetting, which would otherwise return at once; it then
    // applies the saved side and flips the grip.
    dragging_ = false;
    followSetting();
  });
  connect(&settings_, &AppSettings::changed, this, &DraggableKeypadLayout::followSetting);
  // Gives the initial position and side from the setting and lays out the children.
  followSetting();
}

void DraggableKeypadLayout::setKeypadWidth(double width) {
  if (width == keypadWidth_) return;
  keypadWidth_ = width;
  place();
}

void DraggableKeypadLayout::followSetting() {
  // Ignored during a drag and its slide, including the change that dragEnded's own write causes.
  if (dragging_) return;
  position_ = settings_.leftHandedKeypad() ? 0 : 1;
  keypadOnLeft_ = settings_.leftHandedKeypad();
  handle_->setCursor(Qt::OpenHandCursor);
  place();
}

void DraggableKeypadLayout::dragStarted() {
  // A new drag during a slide stops the slide and continues from wherever position_ now is;
  // dragging_ is still true at that point.
  snap_.stop();
  dragging_ = true;
  handle_->setCursor(Qt::ClosedHandCursor);
}

void DraggableKeypadLayout::dragMoved(double dx) {
  // Deltas are normalised by the travel: with width 800 and k 200, travel is 560, so dx 56 adds
  // 0.1.
  const double travel = width() - (kHandleWidth + keypadWidth_);
  // When the block is at least as wide as the widget, there is no travel and drags are ignored.
  if (travel <= 0) return;
  position_ = std::clamp(position_ + dx / travel, 0.0, 1.0);
  place();
}

// The nearer side wins, the middle counting as left; the setting is saved
// before the slide starts.
void DraggableKeypadLayout::dragEnded() {
  snapStart_ = position_;
  // Exactly 0.5 snaps to 0 and saves the left-handed side.
  snapTarget_ = position_ > 0.5 ? 1 : 0;
  settings_.setLeftHandedKeypad(position_ <= 0.5);
  snap_.start();
}

void DraggableKeypadLayout::resizeEvent(QResizeEvent* event) {
  place();
  QWidget::resizeEvent(event);
}

void DraggableKeypadLayout::place() {
  const double w = width(), h = height(), k = keypadWidth_;
  const double block = kHandleWidth + k;
  const double travel = w - block;
  // The board moves opposite the block: at position 1, w 900, h 600, k 252 (block 292, travel
  // 608), boardLeft is 4; at 0 it is 296.
  const double boardLeft = (1 - position_) * block + travel / 2 - h / 2;
  board_->setGeometry(static_cast<int>(std::lround(boardLeft + kBoardMargin)), kBoardMargin,
                      static_cast<int>(h - 2 * kBoardMargin), static_cast<int>(h - 2 * kBoardMargin));
  const double blockLeft = position_ * travel;
  // keypadOnLeft_ stays fixed during a drag, so the grip keeps its side until the setting is
  // applied; on the left it follows the keypad, so it faces the board.
  const int handleLeft = static_cast<int>(std::lround(keypadOnLeft_ ? blockLeft + k : blockLeft));
  const int keypadLeft = static_cast<int>(std::lround(keypadOnLeft_ ? blockLeft : blockLeft + kHandleWidth));
  handle_->setGeometry(handleLeft, 0, kHandleWidth, static_cast<int>(h));
  keypad_->setGeometry(keypadLeft, 0, static_cast<int>(std::lround(k)), static_cast<int>(h));
}
