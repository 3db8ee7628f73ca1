#include "app/screens/grid_editor_bars.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "app/theme/app_theme.h"

namespace {

constexpr int kSegmentHeight = 32;
constexpr int kSegmentPaddingX = 12;
constexpr int kIconSide = 16;
constexpr int kIconGap = 6;

// A compact switch for the brown app bar: a light track with a brown thumb
// when on, an outlined track with a light thumb when off.
class _BarSwitch : public QAbstractButton {
 public:
  explicit _BarSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(44, 26);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(AppTheme::kPrimaryContainer));
      p.drawRoundedRect(track, radius, radius);
      p.setBrush(QColor::fromRgba(AppTheme::kBrown));
      p.drawEllipse(QPointF(track.right() - radius, track.center().y()), radius - 4, radius - 4);
    } else {
      p.setPen(QPen(QColor(255, 255, 255, 200), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(track.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 200));
      p.drawEllipse(QPointF(track.left() + radius, track.center().y()), radius - 7, radius - 7);
    }
  }
};

// The segments' small line icons: a dial pad for digits, a jagged piece for
// regions, a painter's palette for colours.
void _drawModeIcon(QPainter& p, _Mode mode, const QRectF& box, const QColor& color) {
  p.save();
  p.translate(box.topLeft());
  p.scale(box.width() / 16, box.height() / 16);
  p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (mode) {
    case _Mode::digits:
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.drawEllipse(QPointF(3 + 5 * c, 3 + 5 * r), 1.6, 1.6);
      break;
    case _Mode::regions:
      p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(9.5, 1.5), QPointF(9.5, 6.5), QPointF(14.5, 6.5),
                               QPointF(14.5, 14.5), QPointF(5.5, 14.5), QPointF(5.5, 9.5), QPointF(1.5, 9.5)}));
      p.drawLine(QPointF(5.5, 9.5), QPointF(9.5, 9.5));
      p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 9.5));
      break;
    case _Mode::colors: {
      QPainterPath palette;
      palette.addEllipse(QPointF(8, 8), 6.5, 6.5);
      QPainterPath notch;
      notch.addEllipse(QPointF(11.5, 11.5), 2.2, 2.2);
      p.drawPath(palette.subtracted(notch));
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawEllipse(QPointF(5, 7), 1.3, 1.3);
      p.drawEllipse(QPointF(8, 4.5), 1.3, 1.3);
      p.drawEllipse(QPointF(11, 6.5), 1.3, 1.3);
      break;
    }
  }
  p.restore();
}

// One segment of the mode bar: its piece of a pill-shaped outline, filled
// while checked; a tap never unchecks it (the bar decides).
class _ModeSegment : public QAbstractButton {
 public:
  _ModeSegment(_Mode mode, const QString& label, bool first, bool last, QWidget* parent)
      : QAbstractButton(parent), mode_(mode), first_(first), last_(last) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    setFont(font);
  }

  QSize sizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(text()) + kIconSide + kIconGap + 2 * kSegmentPaddingX, kSegmentHeight);
  }

 protected:
  void nextCheckState() override {}

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    QPainterPath outline;
    outline.addRoundedRect(box.adjusted(first_ ? 0 : -2 * radius, 0, last_ ? 0 : 2 * radius, 0), radius, radius);
    p.setClipRect(rect());
    if (isChecked()) p.fillPath(outline, QColor::fromRgba(AppTheme::kSecondaryContainer));
    p.setPen(QPen(QColor::fromRgba(AppTheme::kOutline), 1));
    p.drawPath(outline);
    if (!first_) p.drawLine(box.topLeft(), box.bottomLeft());
    const QColor ink = QColor::fromRgba(AppTheme::kOnSurface);
    const double contentWidth = kIconSide + kIconGap + fontMetrics().horizontalAdvance(text());
    const double left = box.center().x() - contentWidth / 2;
    _drawModeIcon(p, mode_, QRectF(left, box.center().y() - kIconSide / 2.0, kIconSide, kIconSide), ink);
    p.setPen(ink);
    p.drawText(QRectF(left + kIconSide + kIconGap, box.top(), box.width(), box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
  }

 private:
  _Mode mode_;
  bool first_;
  bool last_;
};

}  // namespace

_AppBarToggle::_AppBarToggle(const QString& label, std::function<void(bool)> onChange, QWidget* parent)
    : QWidget(parent), switch_(new _BarSwitch(this)) {
  auto* text = new QLabel(label, this);
  QFont font = text->font();
  font.setBold(true);
  font.setPixelSize(15);
  text->setFont(font);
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
  struct Segment {
    _Mode mode;
    const char* label;
    const char* name;
  };
  const Segment kSegments[] = {
      {_Mode::digits, "Digits", "digits"}, {_Mode::regions, "Regions", "regions"}, {_Mode::colors, "Colours", "colors"}};
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 2);
  row->setSpacing(0);
  row->addStretch(1);
  for (size_t i = 0; i < std::size(kSegments); ++i) {
    const Segment& s = kSegments[i];
    auto* segment = new _ModeSegment(s.mode, s.label, i == 0, i + 1 == std::size(kSegments), this);
    segment->setObjectName(QString("mode:") + s.name);
    const _Mode mode = s.mode;
    connect(segment, &QAbstractButton::clicked, this, [this, onChange, mode] {
      if (mode != mode_) onChange(mode);
    });
    row->addWidget(segment);
    segments_.push_back(segment);
  }
  row->addStretch(1);
  setMode(_Mode::digits);
}

void _ModeBar::setMode(_Mode mode) {
  mode_ = mode;
  for (size_t i = 0; i < segments_.size(); ++i) segments_[i]->setChecked(static_cast<int>(i) == static_cast<int>(mode));
}

_SymmetryBar::_SymmetryBar(std::function<void(_Sym)> onChange, std::function<void()> onBoxes,
                           std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), choice_(new QComboBox(this)) {
  setObjectName("symmetryBar");
  choice_->setObjectName("symmetryChoice");
  for (const _Sym sym : kSymmetries) choice_->addItem(localizedLabel(sym), static_cast<int>(sym));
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

void _SymmetryBar::setSymmetry(_Sym sym) { choice_->setCurrentIndex(static_cast<int>(sym)); }
