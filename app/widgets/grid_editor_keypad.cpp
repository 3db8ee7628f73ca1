/*
 * Builds the grid editor's keypad from self-painted keys: nine digit keys in a 3 × 3 grid layout,
 * with one wide erase key centred under them in a vertical layout. Each key's click calls the
 * digit or erase callback given to the constructor. Keys take no focus and paint a rounded fill,
 * darkened while pressed, with a centred bold label.
 */
#include "app/widgets/grid_editor_keypad.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/l10n/app_localizations.h"
#include "app/theme/app_theme.h"

namespace {

// Rows are spaced by twice this value and the grid gets this value as its top and bottom margin,
// so every row has 3 above and 3 below.
constexpr int kRowPadding = 3;  // above and below each row of digits
constexpr int kGapBeforeErase = 4;
constexpr int kLabelPixelSize = 18;
constexpr double kCornerRadius = 8;

class _Key : public QAbstractButton {
 public:
  _Key(const QString& label, bool wide, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The wide width 172 equals three 52-wide keys plus two gaps of 8, so the erase key matches
    // the digit block's width.
    setFixedSize(wide ? _Keypad::kWideKeyWidth : _Keypad::kKeyWidth, _Keypad::kKeyHeight);
    QFont font = this->font();
    font.setPixelSize(kLabelPixelSize);
    font.setBold(true);
    setFont(font);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(AppTheme::kHighlight);
    // darker(110) divides the colour's value by 1.1 while the key is down.
    if (isDown()) fill = fill.darker(110);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    p.setPen(QColor::fromRgba(AppTheme::kStrongText));
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

_Keypad::_Keypad(std::function<void(int)> onDigit, std::function<void()> onErase, QWidget* parent)
    : QWidget(parent) {
  setObjectName("editorKeypad");
  auto* digits = new QGridLayout();
  digits->setHorizontalSpacing(kKeyGap);
  digits->setVerticalSpacing(2 * kRowPadding);
  digits->setContentsMargins(0, kRowPadding, 0, kRowPadding);
  for (int digit = 1; digit <= 9; ++digit) {
    auto* key = new _Key(QString::number(digit), false, this);
    key->setObjectName("key:" + QString::number(digit));
    connect(key, &QAbstractButton::clicked, this, [onDigit, digit] { onDigit(digit); });
    // For example, digit 5 goes to row 1, column 1, and digit 7 to row 2, column 0.
    digits->addWidget(key, (digit - 1) / 3, (digit - 1) % 3);
  }
  auto* erase = new _Key(AppLocalizations::of().editableGridErase(), true, this);
  erase->setObjectName("key:erase");
  // onErase is moved into its only user.
  connect(erase, &QAbstractButton::clicked, this, [onErase = std::move(onErase)] { onErase(); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(digits);
  column->setAlignment(digits, Qt::AlignHCenter);
  column->addSpacing(kGapBeforeErase);
  column->addWidget(erase, 0, Qt::AlignHCenter);
}
