/*
 * Implements the irregular-puzzle panels from self-painted checkable buttons. _RegionPalette owns
 * nine region chips followed by one eraser chip, places them by hand in centred wrapping rows on
 * each resize, and reports its height for a width so layouts can grow it. _ColorPalette stacks a
 * wrapping prompt label over a centred row of four swatches. Both kinds of button override
 * nextCheckState to do nothing, so a click only calls back; their checked and enabled state
 * changes only through the showRegions and showChoice calls, which the owner must make after each
 * change.
 */
#include "app/widgets/grid_editor_palettes.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "app/l10n/app_localizations.h"
#include "app/models/grid_editor_regions.h"
#include "app/theme/app_theme.h"
#include "app/theme/board_palette.h"
#include "app/widgets/grid_editor_text.h"
#include "app/widgets/line_icons.h"

namespace {

constexpr double kCornerRadius = 8;
constexpr double kWrongCountOpacity = 0.8;
const QString kEraserLabel = QString(QChar(0x232B));

void _drawFrame(QPainter& p, const QRect& rect, const QColor& fill, bool selected) {
  // The frame is inset by half the pen width (1.5 when selected, 0.5 otherwise) so the stroke
  // stays inside the widget.
  const double border = selected ? 3 : 1;
  const QRectF box = QRectF(rect).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  p.setPen(QPen(QColor::fromRgba(selected ? board_colors::kUserDigit : board_colors::kThinLine), border));
  p.setBrush(fill);
  p.drawRoundedRect(box, kCornerRadius, kCornerRadius);
}

// One region (a name, its colour and its cell count) or the eraser (no count).
class _RegionChip : public QAbstractButton {
 public:
  _RegionChip(const QString& label, bool eraser, QWidget* parent)
      : QAbstractButton(parent), eraser_(eraser) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(_RegionPalette::kChipWidth, _RegionPalette::kChipHeight);
    setCheckable(true);
    // Shows the eraser fill until the first showState.
    color_ = QColor::fromRgba(board_colors::kEraserFill);
  }

  // Checked while it is the active choice; its accessible name reads what
  // it shows ("4 9/9").
  void showState(const QColor& color, std::optional<int> count, bool selected) {
    setChecked(selected);
    // The accessible name is refreshed on every call, even when no repaint follows; with no count
    // it is the label alone.
    setAccessibleName(count ? text() + " " + QString::number(*count) + "/9" : text());
    if (color == color_ && count == count_) return;
    color_ = color;
    count_ = count;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _drawFrame(p, rect(), color_, isChecked());
    QFont name = font();
    name.setPixelSize(15);
    name.setBold(true);
    p.setFont(name);
    p.setPen(QColor::fromRgba(AppTheme::kStrongText));
    if (eraser_) {
      p.drawText(rect(), Qt::AlignCenter, text());
      return;
    }
    // The name goes in a band from y 4 to 26 through drawMarkedText, so a mark character in it is
    // drawn as a centre mark.
    drawMarkedText(p, QRectF(0, 4, width(), 22), Qt::AlignCenter, text());
    QFont small = font();
    small.setPixelSize(9);
    // Only a count of exactly 9 is full, shown bold in the thick-line colour; any other count, or
    // no count (shown as "0/9"), uses the wrong-digit colour at 0.8 alpha.
    const bool full = count_ == 9;
    small.setBold(full);
    p.setFont(small);
    QColor countColor = QColor::fromRgba(full ? board_colors::kThickLine : board_colors::kWrongDigit);
    if (!full) countColor.setAlphaF(static_cast<float>(kWrongCountOpacity));
    p.setPen(countColor);
    p.drawText(QRectF(0, 26, width(), 12), Qt::AlignCenter, QString::number(count_.value_or(0)) + "/9");
  }

 private:
  // The palette decides what is checked; a tap only reports.
  void nextCheckState() override {}

 private:
  bool eraser_;
  QColor color_;
  std::optional<int> count_;
};

// One of the four region colours.
class _Swatch : public QAbstractButton {
 public:
  _Swatch(int colorIndex, QWidget* parent)
      : QAbstractButton(parent), color_(QColor::fromRgba(board_colors::kRegionPalette[colorIndex])) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(_ColorPalette::kSwatchWidth, _ColorPalette::kSwatchHeight);
    setCheckable(true);
  }

  // Checked while it is the region's colour; disabled swatches ignore taps.
  void showState(bool selected, bool disabled) {
    setEnabled(!disabled);
    setChecked(selected);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity dims the frame and the blocked sign alike.
    if (!isEnabled()) p.setOpacity(_ColorPalette::kDisabledOpacity);
    _drawFrame(p, rect(), color_, isChecked());
    const QPointF c = QRectF(rect()).center();
    if (isChecked()) {
      p.setPen(QPen(QColor::fromRgba(board_colors::kGivenDigit), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      // A check mark built from offsets around the swatch's centre.
      p.drawPolyline(QPolygonF({c + QPointF(-8, 0), c + QPointF(-3, 5), c + QPointF(8, -6)}));
    } else if (!isEnabled()) {
      paintLineIcon(p, LineIcon::blockedSign, QRectF(c.x() - 10, c.y() - 10, 20, 20),
                    QColor::fromRgba(board_colors::kWrongDigit));
    }
  }

  void nextCheckState() override {}

 private:
  QColor color_;
};

}  // namespace

_RegionPalette::_RegionPalette(std::function<void(int)> onSelect, std::function<void()> onErase, QWidget* parent)
    : QWidget(parent) {
  setObjectName("regionPalette");
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // chips_ holds the regions first and the eraser last, which showRegions relies on through
  // chips_.back().
  for (int region = 0; region < kRegionCount; ++region) {
    auto* chip = new _RegionChip(regionName(region), false, this);
    chip->setObjectName("chip:" + QString::number(region));
    connect(chip, &QAbstractButton::clicked, this, [onSelect, region] { onSelect(region); });
    chips_.push_back(chip);
  }
  auto* eraser = new _RegionChip(kEraserLabel, true, this);
  eraser->setObjectName("chip:eraser");
  connect(eraser, &QAbstractButton::clicked, this, [onErase = std::move(onErase)] { onErase(); });
  chips_.push_back(eraser);
}

void _RegionPalette::showRegions(int activeRegion, const std::vector<int>& colors, const std::vector<int>& counts) {
  // `colors` and `counts` need at least kRegionCount entries; each colour index is taken mod 4.
  for (int region = 0; region < kRegionCount; ++region)
    static_cast<_RegionChip*>(chips_[region])
        ->showState(QColor::fromRgba(board_colors::kRegionPalette[colors[region] % 4]), counts[region],
                    region == activeRegion);
  // The eraser is checked when activeRegion equals kNoRegion.
  static_cast<_RegionChip*>(chips_.back())
      ->showState(QColor::fromRgba(board_colors::kEraserFill), std::nullopt, activeRegion == kNoRegion);
}

int _RegionPalette::columnsFor(int width) const {
  // Each chip takes kChipWidth plus one gap; the extra kSpacing allows for the missing gap after
  // the last chip. For example, width 360 gives 366 / 60 = 6 columns, clamped to 1 … 10.
  return std::clamp((width + kSpacing) / (kChipWidth + kSpacing), 1, static_cast<int>(chips_.size()));
}

int _RegionPalette::heightForWidth(int width) const {
  const int count = static_cast<int>(chips_.size());
  // For example, 10 chips in 6 columns need 2 rows: 2 × 44 + 6 = 94.
  const int rows = (count + columnsFor(width) - 1) / columnsFor(width);
  return rows * kChipHeight + (rows - 1) * kSpacing;
}

QSize _RegionPalette::sizeHint() const {
  const int count = static_cast<int>(chips_.size());
  // One row of all 10 chips: 10 × 54 + 9 × 6 = 594 by 44.
  return QSize(count * kChipWidth + (count - 1) * kSpacing, kChipHeight);
}

// The chips are in no layout, so every resize must place them again.
void _RegionPalette::resizeEvent(QResizeEvent*) { place(); }

// A centred wrapping row: full rows of as many chips as fit, the last row
// centred on its own.
void _RegionPalette::place() {
  const int count = static_cast<int>(chips_.size());
  const int columns = columnsFor(width());
  for (int i = 0; i < count; ++i) {
    const int row = i / columns;
    // For example, at width 360 the first row holds 6 chips 354 wide starting at x 3, and the
    // second holds 4 chips 234 wide starting at x 63.
    const int inRow = std::min(columns, count - row * columns);
    const int rowWidth = inRow * kChipWidth + (inRow - 1) * kSpacing;
    const int left = (width() - rowWidth) / 2;
    chips_[i]->move(left + (i % columns) * (kChipWidth + kSpacing), row * (kChipHeight + kSpacing));
  }
}

_ColorPalette::_ColorPalette(std::function<void(int)> onPick, QWidget* parent)
    : QWidget(parent), prompt_(new GridEditorLabel(12, QColor::fromRgba(AppTheme::kMutedText), this)) {
  setObjectName("colorPalette");
  prompt_->setObjectName("colorPrompt");
  prompt_->setAlignment(Qt::AlignHCenter);
  auto* row = new QHBoxLayout();
  row->setSpacing(kSpacing);
  row->addStretch(1);
  for (int k = 0; k < kColorCount; ++k) {
    auto* swatch = new _Swatch(k, this);
    swatch->setObjectName("swatch:" + QString::number(k));
    connect(swatch, &QAbstractButton::clicked, this, [onPick, k] { onPick(k); });
    row->addWidget(swatch);
    swatches_.push_back(swatch);
  }
  row->addStretch(1);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(prompt_);
  column->addSpacing(8);
  column->addLayout(row);
  // Starts with no region chosen: the tap prompt shows and every swatch is disabled.
  showChoice(-1, -1, {});
}

void _ColorPalette::showChoice(int region, int currentColor, const std::set<int>& forbidden) {
  prompt_->setText(region < 0 ? QStringLiteral("Tap a region on the grid to recolour it.")
                              : AppLocalizations::of().editableGridRegionPickColour(regionName(region)));
  for (int k = 0; k < kColorCount; ++k)
    static_cast<_Swatch*>(swatches_[k])->showState(region >= 0 && k == currentColor, region < 0 || forbidden.count(k) > 0);
}
