/*
 * Builds the settings page: an app bar with back and help buttons, over a scrolling list of switch
 * rows and two segmented choices. Each row is bound to an AppSettings getter and setter and writes
 * through the setter as soon as the user changes it. Each row also adds a refresher closure that
 * re-reads its getter. All refreshers run once at construction and again on every
 * AppSettings::changed, so the rows follow changes from any source. A table of member-function
 * pointers lets eight switches share one builder, and a ninth switch follows the divider.
 */
#include "app/screens/settings_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include "app/models/app_settings.h"
#include "app/theme/app_theme.h"
#include "app/widgets/app_bar_button.h"
#include "app/widgets/navigator.h"
#include "app/widgets/segmented_control.h"
#include "app/widgets/toggle_switch.h"

namespace {

// The left padding shared by switch rows and segmented rows, so their titles line up.
constexpr int kRowPaddingX = 16;
constexpr int kLargeBodyPx = 16;
constexpr int kBodyPx = 14;
constexpr int kSmallBodyPx = 12;
constexpr SegmentLook kSegmentLook{40, 12, kBodyPx, QFont::Medium, SegmentMark::drawnCheck};

// The rows' switch: the primary colour when on, outlined when off.
const SwitchLook kSwitchLook{QSize(52, 32),
                             QColor::fromRgba(AppTheme::kPrimary),
                             QColor::fromRgba(AppTheme::kOnPrimary),
                             3,
                             QColor::fromRgba(AppTheme::kOutline),
                             QColor::fromRgba(AppTheme::kSurfaceContainerHigh),
                             0,
                             QColor::fromRgba(AppTheme::kOutline),
                             7};

// A switch row: the title with the description below it and the switch at
// the end. A click anywhere on the row turns the switch.
class _SwitchRow : public QWidget {
 public:
  // The write action moves into the switch's clicked handler, which passes the switch's new
  // checked state to the setter.
  _SwitchRow(const QString& key, const QString& title, const QString& description, std::function<void(bool)> write,
             QWidget* parent)
      : QWidget(parent), switch_(new ToggleSwitch(kSwitchLook, this)) {
    // Names each switch "switch:" plus its setting key, which is unique per row.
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
    // Bound to clicked rather than toggled, so only user actions write the setting.
    connect(switch_, &QAbstractButton::clicked, this, [write = std::move(write)](bool on) { write(on); });
  }

  // setChecked does not emit clicked, so a refresh that shows the stored value never writes it
  // back.
  void showValue(bool on) { switch_->setChecked(on); }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    // Accepting the left press makes the release come to this row; other buttons keep the default
    // handling.
    if (event->button() == Qt::LeftButton)
      event->accept();
    else
      QWidget::mousePressEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Counts as a click only when the release is still inside the row. switch_->click() toggles
    // the switch and emits clicked, so it runs the same write as a tap on the switch itself.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) switch_->click();
  }

 private:
  ToggleSwitch* switch_;
};

// Scrolls its content sideways when the content is wider than the screen,
// and is otherwise exactly as tall as the content.
class _SidewaysScroll : public QScrollArea {
 public:
  explicit _SidewaysScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    // Not resizable, so the content keeps its own width instead of being squeezed to the viewport;
    // a wider control overflows and scrolls sideways.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(
        "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }");
    // Gives the content its size hint before the first height is fitted.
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
    // Adds the horizontal bar's hint height only while the content is wider than the area, so the
    // bar never covers the segments. A 400 px control in a 320 px area gets the extra height; in a
    // 480 px area it does not. Resizes call this again because the width decides whether the bar
    // shows.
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
      : QWidget(parent), segments_(std::move(segments)), onChanged_(std::move(onChanged)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kRowPaddingX, 12, kRowPaddingX, 12);
    column->setSpacing(2);
    column->addWidget(AppTheme::makeLabel(title, kLargeBodyPx, AppTheme::kOnSurface, this));
    column->addWidget(AppTheme::makeLabel(description, kSmallBodyPx, AppTheme::kOnSurfaceVariant, this));
    column->addSpacing(8);
    // Created without a parent; the _SidewaysScroll takes it over when its constructor calls
    // setWidget.
    control_ = new SegmentedControl(kSegmentLook);
    for (const Segment& segment : segments_)
      control_->addSegment(segment.label)->setObjectName("segment:" + key + ":" + valueName(segment.value));
    connect(control_, &SegmentedControl::chosen, this, [this](int index) { onChanged_(segments_[index].value); });
    column->addWidget(new _SidewaysScroll(control_, this));
    // Runs after every segment has been added, so the matching index exists.
    showSelected(selected);
  }

  void showSelected(T selected) {
    int index = -1;
    for (size_t i = 0; i < segments_.size(); ++i)
      if (segments_[i].value == selected) index = static_cast<int>(i);
    control_->setCurrent(index);
  }

 private:
  std::vector<Segment> segments_;
  std::function<void(T)> onChanged_;
  SegmentedControl* control_;
};

// A 17 px holder with 8 px margins above and below a 1 px line (8 + 1 + 8 = 17). The line fills
// itself with the outline-variant Window colour because autoFillBackground is on.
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
  QToolButton* back = makeAppBarButton(LineIcon::back, "Back", bar);
  back->setObjectName("settingsBack");
  connect(back, &QToolButton::clicked, this, [this] {
    // Closes only this page, and only when a Navigator is found for it.
    if (Navigator* navigator = Navigator::of(this)) navigator->close(this);
  });
  QToolButton* help = makeAppBarButton(LineIcon::helpLetter, "Help", bar);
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
  // One closure per row. The list is moved into the final refresh lambda, so every row must be
  // added before that point.
  std::vector<std::function<void()>> refreshers;

  struct SwitchSetting {
    const char* key;
    const char* title;
    const char* description;
    bool (AppSettings::*read)() const;
    void (AppSettings::*write)(bool);
  };
  // The closures keep this plain pointer, so the AppSettings passed in must outlive the rows.
  AppSettings* target = &settings;
  // Captures rows and refreshers by reference, so it is usable only while this constructor runs,
  // which is where all its calls are.
  auto addSwitch = [&rows, &refreshers, list, target](const SwitchSetting& s) {
    const auto write = s.write;
    const auto read = s.read;
    auto* row = new _SwitchRow(
        s.key, s.title, s.description, [target, write](bool on) { (target->*write)(on); }, list);
    rows->addWidget(row);
    // Each refresher re-reads its own getter and sets the row's switch to match.
    refreshers.push_back([target, read, row] { row->showValue((target->*read)()); });
  };
  // The table order is the order of the rows on screen.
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
  // Re-selects the segment for the current mode whenever settings change.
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

  // Separates manual generation from the settings above it.
  rows->addWidget(_divider(list));
  addSwitch({"manualGeneration", "Manual game generation",
             "Show the type/difficulty dialog instead of dequeuing from pre-generated games",
             &AppSettings::manualGeneration, &AppSettings::setManualGeneration});
  // Keeps the rows at the top when the list is shorter than the viewport.
  rows->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("settingsList");
  scroll->setWidget(list);
  // Resizable, so the list takes the viewport's full width; sideways scrolling is off, and only
  // the segmented rows scroll sideways.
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
  // Runs once so every row starts at the stored value, then on each changed signal. Passing this
  // as the context removes the connection when the screen is destroyed.
  refresh();
  connect(&settings, &AppSettings::changed, this, refresh);
}
