#include "app/screens/settings_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "app/models/app_settings.h"
#include "app/screens/help_screen.h"
#include "app/theme/app_theme.h"
#include "app/widgets/navigator.h"

namespace {

constexpr int kRowPaddingX = 16;
constexpr int kLargeBodyPx = 16;
constexpr int kBodyPx = 14;
constexpr int kSmallBodyPx = 12;
constexpr int kSegmentHeight = 40;
constexpr int kSegmentPaddingX = 12;
constexpr int kCheckWidth = 26;  // the check mark and its gap on the selected segment

// An on/off switch: a rounded track with a round thumb at its end.
class _Switch : public QAbstractButton {
 public:
  explicit _Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(52, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(AppTheme::kPrimary));
      p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
      p.setBrush(QColor::fromRgba(AppTheme::kOnPrimary));
      p.drawEllipse(QPointF(track.right() - 15, track.center().y()), 12, 12);
    } else {
      p.setPen(QPen(QColor::fromRgba(AppTheme::kOutline), 2));
      p.setBrush(QColor::fromRgba(AppTheme::kSurfaceContainerHigh));
      p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(AppTheme::kOutline));
      p.drawEllipse(QPointF(track.left() + 15, track.center().y()), 8, 8);
    }
  }
};

// A switch row: the title with the description below it and the switch at
// the end. A click anywhere on the row turns the switch.
class _SwitchRow : public QWidget {
 public:
  _SwitchRow(const QString& key, const QString& title, const QString& description, std::function<void(bool)> write,
             QWidget* parent)
      : QWidget(parent), switch_(new _Switch(this)) {
    switch_->setObjectName("switch:" + key);
    setCursor(Qt::PointingHandCursor);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(AppTheme::makeLabel(title, kLargeBodyPx, AppTheme::kOnSurface, this));
    texts->addWidget(AppTheme::makeLabel(description, kBodyPx, AppTheme::kOnSurfaceVariant, this));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPaddingX, 10, kRowPaddingX + 8, 10);
    row->setSpacing(16);
    row->addLayout(texts, 1);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    connect(switch_, &QAbstractButton::clicked, this, [write = std::move(write)](bool on) { write(on); });
  }

  void showValue(bool on) { switch_->setChecked(on); }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      event->accept();
    else
      QWidget::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) switch_->click();
  }

 private:
  _Switch* switch_;
};

// One segment of a segmented control: checked while its value is the
// selected one; a click never unchecks it (the row decides).
class _Segment : public QAbstractButton {
 public:
  _Segment(const QString& label, bool first, bool last, QWidget* parent)
      : QAbstractButton(parent), first_(first), last_(last) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(kBodyPx);
    font.setWeight(QFont::Medium);
    setFont(font);
  }

  QSize sizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * kSegmentPaddingX + kCheckWidth, kSegmentHeight);
  }

 protected:
  void nextCheckState() override {}

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Each segment draws its piece of one pill-shaped outline; the piece
    // past its own edges is clipped away, and a line separates it from the
    // segment before.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    QPainterPath outline;
    outline.addRoundedRect(box.adjusted(first_ ? 0 : -2 * radius, 0, last_ ? 0 : 2 * radius, 0), radius, radius);
    p.setClipRect(rect());
    if (isChecked()) p.fillPath(outline, QColor::fromRgba(AppTheme::kSecondaryContainer));
    p.setPen(QPen(QColor::fromRgba(AppTheme::kOutline), 1));
    p.drawPath(outline);
    if (!first_) p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(QColor::fromRgba(AppTheme::kOnSurface));
    QRectF content = box.adjusted(kSegmentPaddingX, 0, -kSegmentPaddingX, 0);
    if (isChecked()) {
      const double x = content.left() + 1;
      const double y = content.center().y();
      p.setPen(QPen(QColor::fromRgba(AppTheme::kOnSurface), 2));
      p.drawPolyline(QPolygonF({QPointF(x, y), QPointF(x + 5, y + 5), QPointF(x + 15, y - 5)}));
      content.adjust(kCheckWidth, 0, 0, 0);
    } else {
      content.adjust(kCheckWidth / 2, 0, -kCheckWidth / 2, 0);
    }
    p.drawText(content, Qt::AlignCenter, text());
  }

 private:
  bool first_;
  bool last_;
};

// Scrolls its content sideways when the content is wider than the screen,
// and is otherwise exactly as tall as the content.
class _SidewaysScroll : public QScrollArea {
 public:
  explicit _SidewaysScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(
        "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");
    content->adjustSize();
    fitHeight();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    fitHeight();
  }

 private:
  void fitHeight() {
    const bool scrolls = widget()->width() > width();
    setFixedHeight(widget()->height() + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
  }
};

// A row for a setting with a few named values: the title, the description
// below it, then a single-choice segmented control in which exactly the
// selected value is marked. Choosing another segment calls the change action
// with its value; choosing the selected one changes nothing.
template <typename T>
class _SegmentedSetting : public QWidget {
 public:
  struct Segment {
    T value;
    QString label;
  };

  _SegmentedSetting(const QString& key, const QString& title, const QString& description, std::vector<Segment> segments,
                    T selected, std::function<void(T)> onChanged, QWidget* parent)
      : QWidget(parent), segments_(std::move(segments)), selected_(selected), onChanged_(std::move(onChanged)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kRowPaddingX, 12, kRowPaddingX, 12);
    column->setSpacing(2);
    column->addWidget(AppTheme::makeLabel(title, kLargeBodyPx, AppTheme::kOnSurface, this));
    column->addWidget(AppTheme::makeLabel(description, kSmallBodyPx, AppTheme::kOnSurfaceVariant, this));
    column->addSpacing(8);
    auto* bar = new QWidget();
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (size_t i = 0; i < segments_.size(); ++i) {
      auto* button = new _Segment(segments_[i].label, i == 0, i + 1 == segments_.size(), bar);
      button->setObjectName("segment:" + key + ":" + valueName(segments_[i].value));
      connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
      row->addWidget(button);
      buttons_.push_back(button);
    }
    column->addWidget(new _SidewaysScroll(bar, this));
    showSelected(selected);
  }

  void showSelected(T selected) {
    selected_ = selected;
    for (size_t i = 0; i < segments_.size(); ++i) buttons_[i]->setChecked(segments_[i].value == selected_);
  }

 private:
  void choose(size_t index) {
    if (segments_[index].value == selected_) return;
    onChanged_(segments_[index].value);
  }

  std::vector<Segment> segments_;
  T selected_;
  std::function<void(T)> onChanged_;
  std::vector<QAbstractButton*> buttons_;
};

QWidget* _divider(QWidget* parent) {
  auto* holder = new QWidget(parent);
  holder->setFixedHeight(17);
  auto* line = new QWidget(holder);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::kOutlineVariant));
  line->setPalette(palette);
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 8, 0, 8);
  line->setFixedHeight(1);
  layout->addWidget(line);
  return holder;
}

}  // namespace

SettingsScreen::SettingsScreen(AppSettings& settings, QWidget* parent) : QWidget(parent) {
  setObjectName("settingsScreen");
  setAutoFillBackground(true);  // the theme's page colour

  auto* bar = new QWidget(this);
  AppTheme::setAppBar(bar);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 0, 4, 0);
  QToolButton* back = makeBarButton(BarIcon::back, "Back", bar);
  back->setObjectName("settingsBack");
  connect(back, &QToolButton::clicked, this, [this] {
    if (Navigator* navigator = Navigator::of(this)) navigator->close(this);
  });
  QToolButton* help = makeBarButton(BarIcon::help, "Help", bar);
  help->setObjectName("settingsHelp");
  connect(help, &QToolButton::clicked, this, &SettingsScreen::helpRequested);
  barRow->addWidget(back);
  barRow->addSpacing(12);
  barRow->addWidget(new QLabel("Settings", bar));
  barRow->addStretch(1);
  barRow->addWidget(help);

  auto* list = new QWidget();
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(0, 8, 0, 8);
  rows->setSpacing(0);
  std::vector<std::function<void()>> refreshers;

  struct SwitchSetting {
    const char* key;
    const char* title;
    const char* description;
    bool (AppSettings::*read)() const;
    void (AppSettings::*write)(bool);
  };
  AppSettings* target = &settings;
  auto addSwitch = [&rows, &refreshers, list, target](const SwitchSetting& s) {
    const auto write = s.write;
    const auto read = s.read;
    auto* row = new _SwitchRow(
        s.key, s.title, s.description, [target, write](bool on) { (target->*write)(on); }, list);
    rows->addWidget(row);
    refreshers.push_back([target, read, row] { row->showValue((target->*read)()); });
  };
  const SwitchSetting kSwitches[] = {
      {"soundEffects", "Sound effects", "Play sounds for wins and other events", &AppSettings::soundEffects,
       &AppSettings::setSoundEffects},
      {"winAnimation", "Win animation", "Flash the grid colors when a puzzle is solved", &AppSettings::winAnimation,
       &AppSettings::setWinAnimation},
      {"leftHandedKeypad", "Left-handed keypad", "Move digit keys to the left side in landscape mode",
       &AppSettings::leftHandedKeypad, &AppSettings::setLeftHandedKeypad},
      {"showTimer", "Show timer", "Display elapsed time above the grid", &AppSettings::showTimer,
       &AppSettings::setShowTimer},
      {"showProgress", "Show progress", "Display dot progress above the grid", &AppSettings::showProgress,
       &AppSettings::setShowProgress},
      {"enableHints", "Enable hints", "Show the lightbulb hint button on the game toolbar", &AppSettings::enableHints,
       &AppSettings::setEnableHints},
      {"hintArrows", "Hint arrows",
       "Draw connecting arrows on a hint. Off shows just the circled/slashed candidates and highlighted houses.",
       &AppSettings::hintArrows, &AppSettings::setHintArrows},
      {"cellHighlighting", "Cell highlighting",
       "Glow cells that share the selected digit. Always off while a hint is showing.", &AppSettings::cellHighlighting,
       &AppSettings::setCellHighlighting},
  };
  for (const SwitchSetting& s : kSwitches) addSwitch(s);

  auto* autoAnswer = new _SegmentedSetting<AutoAnswerMode>(
      "autoAnswer", "Auto-answer",
      "Off: disabled. Touch: tap a single-candidate cell to fill it. Auto: single-candidate cells fill themselves.",
      {{AutoAnswerMode::none, "Off"}, {AutoAnswerMode::touch, "Touch"}, {AutoAnswerMode::auto_, "Auto"}},
      settings.autoAnswer(), [target](AutoAnswerMode mode) { target->setAutoAnswer(mode); }, list);
  rows->addWidget(autoAnswer);
  refreshers.push_back([target, autoAnswer] { autoAnswer->showSelected(target->autoAnswer()); });

  auto* speed = new _SegmentedSetting<AnimationSpeed>(
      "animationSpeed", "Animation speed", "Speed of the pen/pencil flip animation",
      {{AnimationSpeed::teleport, "Teleport"},
       {AnimationSpeed::fast, "Fast"},
       {AnimationSpeed::medium, "Med"},
       {AnimationSpeed::slow, "Slow"},
       {AnimationSpeed::crawl, "Crawl"}},
      settings.animationSpeed(), [target](AnimationSpeed value) { target->setAnimationSpeed(value); }, list);
  rows->addWidget(speed);
  refreshers.push_back([target, speed] { speed->showSelected(target->animationSpeed()); });

  rows->addWidget(_divider(list));
  addSwitch({"manualGeneration", "Manual game generation",
             "Show the type/difficulty dialog instead of dequeuing from pre-generated games",
             &AppSettings::manualGeneration, &AppSettings::setManualGeneration});
  rows->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("settingsList");
  scroll->setWidget(list);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar);
  column->addWidget(scroll, 1);

  auto refresh = [refreshers = std::move(refreshers)] {
    for (const auto& r : refreshers) r();
  };
  refresh();
  connect(&settings, &AppSettings::changed, this, refresh);
}
