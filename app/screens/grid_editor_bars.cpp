/*
 * Builds the three bars the grid editor places above its grid: a labelled switch for the app bar,
 * the mode bar and the symmetry bar. Each bar passes the user's choices to callbacks given at
 * construction and keeps no editor state of its own. The editor shows its current state on the
 * bars through setValue, setMode and setSymmetry after every change. The switch look and the
 * segment look are constants shared by every instance.
 */
#include "app/screens/grid_editor_bars.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/theme/app_theme.h"
#include "app/widgets/segmented_control.h"
#include "app/widgets/toggle_switch.h"

namespace {

constexpr SegmentLook kModeLook{32, 12, 12, QFont::Medium};

// A compact switch for the brown app bar: a light track with a brown thumb
// when on, an outlined track with a light thumb when off.
const SwitchLook kBarSwitchLook{QSize(44, 26),
                                QColor::fromRgba(AppTheme::kPrimaryContainer),
                                QColor::fromRgba(AppTheme::kBrown),
                                4,
                                QColor(255, 255, 255, 200),
                                std::nullopt,
                                1,
                                QColor(255, 255, 255, 200),
                                7};

}  // namespace

// The switch reports through clicked, which Qt emits for user presses and not for setChecked, so
// setValue from the editor's refresh never calls onChange back.
_AppBarToggle::_AppBarToggle(const QString& label, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), switch_(new ToggleSwitch(kBarSwitchLook, this)) {
  auto* text = new QLabel(label, this);
  QFont font = text->font();
  font.setBold(true);
  font.setPixelSize(15);
  text->setFont(font);
  // The label's own style sheet takes precedence over one cascading from the app bar, so the text
  // stays bold at 15 px there.
  text->setStyleSheet("font-size: 15px; font-weight: bold;");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(text);
  row->addWidget(switch_);
  connect(switch_, &QAbstractButton::clicked, this, [onChange = std::move(onChange)](bool on) { onChange(on); });
}

void _AppBarToggle::setValue(bool on) { switch_->setChecked(on); }
bool _AppBarToggle::value() const { return switch_->isChecked(); }

_ModeBar::_ModeBar(std::function<void(_Mode)> onChange, QWidget* parent) : QWidget(parent) {
  setObjectName("modeBar");
  // In the order of the modes.
  struct Segment {
    LineIcon icon;
    const char* label;
    const char* name;
  };
  // A segment's index is its mode's enum value: this order must match _Mode, since the chosen
  // handler and setMode convert between the two by casting.
  const Segment kSegments[] = {{LineIcon::digits, "Digits", "digits"},
                               {LineIcon::regions, "Regions", "regions"},
                               {LineIcon::colors, "Colours", "colors"}};
  segments_ = new SegmentedControl(kModeLook, this);
  for (const Segment& s : kSegments) segments_->addSegment(s.label, s.icon)->setObjectName(QString("mode:") + s.name);
  connect(segments_, &SegmentedControl::chosen, this,
          [onChange = std::move(onChange)](int index) { onChange(static_cast<_Mode>(index)); });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 2);
  row->setSpacing(0);
  row->addStretch(1);
  row->addWidget(segments_);
  row->addStretch(1);
  // The bar shows digits until the editor's first refresh sets its mode.
  setMode(_Mode::digits);
}

void _ModeBar::setMode(_Mode mode) { segments_->setCurrent(static_cast<int>(mode)); }

_SymmetryBar::_SymmetryBar(std::function<void(_Sym)> onChange, std::function<void()> onBoxes,
                           std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), choice_(new QComboBox(this)) {
  setObjectName("symmetryBar");
  choice_->setObjectName("symmetryChoice");
  // Each row carries its symmetry's enum value as item data, so the handler reads the value rather
  // than relying on the row's position.
  for (const _Sym sym : kSymmetries) choice_->addItem(localizedLabel(sym), static_cast<int>(sym));
  // activated is emitted for the user's choices and not for setCurrentIndex; an index below zero
  // is ignored.
  connect(choice_, &QComboBox::activated, this, [this, onChange = std::move(onChange)](int index) {
    if (index >= 0) onChange(static_cast<_Sym>(choice_->itemData(index).toInt()));
  });
  auto* boxes = AppTheme::makeButton("Boxes", ButtonKind::text, this);
  boxes->setObjectName("symmetryBoxes");
  connect(boxes, &QPushButton::clicked, this, [onBoxes = std::move(onBoxes)] { onBoxes(); });
  auto* clear = AppTheme::makeButton("Clear", ButtonKind::text, this);
  clear->setObjectName("symmetryClear");
  connect(clear, &QPushButton::clicked, this, [onClear = std::move(onClear)] { onClear(); });

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 2, 12, 0);
  row->setSpacing(8);
  row->addWidget(AppTheme::makeLabel("Symmetry", 12, AppTheme::kOnSurfaceVariant, this));
  row->addWidget(choice_);
  row->addStretch(1);
  row->addWidget(boxes);
  row->addWidget(clear);
}

// Selects by row position, which shows `sym` when its enum value equals its place in kSymmetries.
void _SymmetryBar::setSymmetry(_Sym sym) { choice_->setCurrentIndex(static_cast<int>(sym)); }
