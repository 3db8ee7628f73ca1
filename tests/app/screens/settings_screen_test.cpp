// The settings screen: every row changes its setting, the stored file and
// every other reader; rows follow changes made elsewhere and the stored
// values once they are applied; the selected segment changes nothing; the
// help icon asks for the help viewer.
#include "app/screens/settings_screen.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/models/app_settings.h"
#include "app/widgets/navigator.h"
#include "tests/app/screens/screen_fixtures.h"
#include "tests/app/support/temporary_games_folder.h"

namespace {

// Pairs a setting's key with its getter; the key names both the switch ("switch:<key>") and the
// JSON field in settings.json, so one loop can test every switch.
struct SwitchCase {
  const char* key;
  bool (AppSettings::*read)() const;
};

// In the order the screen shows them.
const SwitchCase kSwitches[] = {
    {"soundEffects", &AppSettings::soundEffects},
    {"winAnimation", &AppSettings::winAnimation},
    {"leftHandedKeypad", &AppSettings::leftHandedKeypad},
    {"showTimer", &AppSettings::showTimer},
    {"showProgress", &AppSettings::showProgress},
    {"enableHints", &AppSettings::enableHints},
    {"hintArrows", &AppSettings::hintArrows},
    {"cellHighlighting", &AppSettings::cellHighlighting},
    {"manualGeneration", &AppSettings::manualGeneration},
};

class SettingsScreenTest : public testing::Test {
 protected:
  // Every test stops here if the temporary games folder could not be made.
  void SetUp() override { ASSERT_TRUE(root_.isValid()); }

  // The screen on a navigator, shown at `size`.
  SettingsScreen* open(AppSettings& settings, QSize size = kPortraitSize) {
    // Assigning a new navigator destroys the previous one, which lets PicturesAtBothSizes call
    // open twice.
    navigator_ = std::make_unique<Navigator>();
    navigator_->setAnimated(false);
    navigator_->resize(size);
    // A blank page under the settings screen gives the back button somewhere to go, leaving depth
    // 1.
    navigator_->push(new QWidget());
    auto* screen = new SettingsScreen(settings);
    navigator_->push(screen);
    navigator_->show();
    // The window must be exposed before mouse clicks and grabs reach the screen's widgets.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(navigator_.get()));
    return screen;
  }
  static QAbstractButton* control(QWidget* screen, const QString& name) {
    // Finds a control by object name; a missing one records a failure that names it.
    auto* button = screen->findChild<QAbstractButton*>(name);
    EXPECT_NE(button, nullptr) << name.toStdString();
    return button;
  }
  nlohmann::json storedFile() const {
    QFile file(root_.path() + "/settings.json");
    // A missing file gives JSON null, which the segment test reads as "nothing was written"; a
    // malformed file makes parse throw.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return nlohmann::json::parse(file.readAll().toStdString());
  }

  kivara::test::TemporaryGamesFolder root_;
  std::unique_ptr<Navigator> navigator_;
};

TEST_F(SettingsScreenTest, EachSwitchChangesItsSettingTheFileAndOtherReaders) {
  AppSettings settings;
  SettingsScreen* screen = open(settings);
  // A second screen on the same settings, never shown, proves that a change made on one screen
  // reaches every reader.
  SettingsScreen other(settings);  // another reader of the same settings
  for (const SwitchCase& c : kSwitches) {
    const QString name = QString("switch:") + c.key;
    QAbstractButton* button = control(screen, name);
    const bool before = (settings.*c.read)();
    EXPECT_EQ(button->isChecked(), before) << c.key;
    // A fresh spy for each switch, so the count covers this one click.
    QSignalSpy notified(&settings, &AppSettings::changed);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ((settings.*c.read)(), !before) << c.key;
    EXPECT_EQ(notified.count(), 1) << c.key;
    // The stored field must hold the new boolean, so the click is written through at once.
    EXPECT_EQ(storedFile()[c.key], !before) << c.key;
    EXPECT_EQ(button->isChecked(), !before) << c.key;
    EXPECT_EQ(control(&other, name)->isChecked(), !before) << c.key;
    // A click on the row beside the switch turns it back.
    QTest::mouseClick(button->parentWidget(), Qt::LeftButton, {}, QPoint(20, button->parentWidget()->height() / 2));
    EXPECT_EQ((settings.*c.read)(), before) << c.key;
    EXPECT_EQ(storedFile()[c.key], before) << c.key;
  }
}

TEST_F(SettingsScreenTest, SegmentsChooseTheModesAndTheSelectedOneChangesNothing) {
  AppSettings settings;
  SettingsScreen* screen = open(settings);
  auto autoAnswer = [&] { return valueName(settings.autoAnswer()); };
  auto speed = [&] { return valueName(settings.animationSpeed()); };
  // Each segment away from the one selected before it.
  const std::vector<std::pair<QString, std::function<QString()>>> rows = {
      {"autoAnswer:touch", autoAnswer},   {"autoAnswer:auto_", autoAnswer}, {"autoAnswer:none", autoAnswer},
      {"animationSpeed:teleport", speed}, {"animationSpeed:fast", speed},   {"animationSpeed:slow", speed},
      {"animationSpeed:crawl", speed},    {"animationSpeed:medium", speed},
  };
  // The defaults are marked, Off and Med; choosing them again changes and
  // writes nothing.
  for (const char* selected : {"segment:autoAnswer:none", "segment:animationSpeed:medium"}) {
    // The default segments must already be checked before any click.
    QAbstractButton* button = control(screen, selected);
    EXPECT_TRUE(button->isChecked()) << selected;
    QSignalSpy notified(&settings, &AppSettings::changed);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(notified.count(), 0) << selected;
    // Nothing has changed yet in this test, so re-choosing a default must not create the file.
    EXPECT_TRUE(storedFile().is_null()) << selected << ": the file was written";
    EXPECT_TRUE(button->isChecked()) << selected;
  }
  // The rows are ordered so that each click leaves the current value: autoAnswer goes
  // none→touch→auto_→none, and animationSpeed goes medium→teleport→fast→slow→crawl→medium.
  for (const auto& [segment, current] : rows) {
    const QString key = segment.section(':', 0, 0);
    // section(':', 1) keeps everything after the first colon, so "autoAnswer:auto_" gives the
    // value "auto_".
    const QString value = segment.section(':', 1);
    QTest::mouseClick(control(screen, "segment:" + segment), Qt::LeftButton);
    EXPECT_EQ(current(), value) << segment.toStdString();
    EXPECT_EQ(storedFile()[key.toStdString()], value.toStdString()) << segment.toStdString();
    // Exactly the chosen segment is marked.
    for (const auto& [other, unused] : rows)
      if (other.startsWith(key + ":"))
        EXPECT_EQ(control(screen, "segment:" + other)->isChecked(), other == segment) << other.toStdString();
  }
}

TEST_F(SettingsScreenTest, RowsFollowChangesMadeElsewhereAndTheStoredFile) {
  AppSettings settings;
  SettingsScreen* screen = open(settings);
  // Set directly on the settings, not through the screen, to show that the switch follows.
  settings.setLeftHandedKeypad(true);  // the landscape keypad dragged to the left
  EXPECT_TRUE(control(screen, "switch:leftHandedKeypad")->isChecked());
  settings.setAnimationSpeed(AnimationSpeed::crawl);
  EXPECT_TRUE(control(screen, "segment:animationSpeed:crawl")->isChecked());
  EXPECT_FALSE(control(screen, "segment:animationSpeed:medium")->isChecked());

  // A stored file applied after the screen was built shows at once.
  QFile file(root_.path() + "/settings.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(R"({"soundEffects":false,"hintArrows":true,"autoAnswer":"touch","animationSpeed":"fast"})");
  file.close();
  settings.load();
  EXPECT_FALSE(control(screen, "switch:soundEffects")->isChecked());
  EXPECT_TRUE(control(screen, "switch:hintArrows")->isChecked());
  EXPECT_FALSE(control(screen, "switch:leftHandedKeypad")->isChecked());  // absent: its default
  EXPECT_TRUE(control(screen, "segment:autoAnswer:touch")->isChecked());
  EXPECT_TRUE(control(screen, "segment:animationSpeed:fast")->isChecked());
}

TEST_F(SettingsScreenTest, RowsStandInTheirOrderWithTheirTexts) {
  AppSettings settings;
  SettingsScreen* screen = open(settings);
  // The top of a control's origin, in the screen's coordinates.
  auto top = [&](const QString& name) { return control(screen, name)->mapTo(screen, QPoint(0, 0)).y(); };
  std::vector<QString> order;
  // The first eight switches, then the two segment rows, then manualGeneration, last in kSwitches
  // and last on the screen.
  for (int i = 0; i < 8; ++i) order.push_back(QString("switch:") + kSwitches[i].key);
  order.push_back("segment:autoAnswer:none");
  order.push_back("segment:animationSpeed:teleport");
  order.push_back("switch:manualGeneration");
  // Each row must start strictly below the one before it.
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(top(order[i - 1]), top(order[i])) << order[i].toStdString();

  QStringList texts;
  for (QLabel* label : screen->findChildren<QLabel*>()) texts << label->text();
  for (const char* text : {"Settings", "Sound effects", "Play sounds for wins and other events", "Auto-answer",
                           "Off: disabled. Touch: tap a single-candidate cell to fill it. Auto: single-candidate "
                           "cells fill themselves.",
                           "Animation speed", "Speed of the pen/pencil flip animation", "Manual game generation",
                           "Show the type/difficulty dialog instead of dequeuing from pre-generated games"})
    EXPECT_TRUE(texts.contains(text)) << text;
  QStringList segments;
  for (const char* name :
       {"autoAnswer:none", "autoAnswer:touch", "autoAnswer:auto_", "animationSpeed:teleport", "animationSpeed:fast",
        "animationSpeed:medium", "animationSpeed:slow", "animationSpeed:crawl"})
    segments << control(screen, QString("segment:") + name)->text();
  // The visible labels of the segments, in the order asked for.
  EXPECT_EQ(segments, (QStringList{"Off", "Touch", "Auto", "Teleport", "Fast", "Med", "Slow", "Crawl"}));
}

TEST_F(SettingsScreenTest, HelpIconAsksForTheHelpViewerAndBackCloses) {
  AppSettings settings;
  SettingsScreen* screen = open(settings);
  QAbstractButton* help = control(screen, "settingsHelp");
  EXPECT_EQ(help->toolTip(), "Help");
  int asked = 0;
  // The help icon only emits helpRequested; the screen does not push a viewer itself, so the
  // current page stays the same.
  QObject::connect(screen, &SettingsScreen::helpRequested, screen, [&] { ++asked; });
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(navigator_->currentPage(), screen);
  QTest::mouseClick(control(screen, "settingsBack"), Qt::LeftButton);
  // Back pops the settings screen and leaves only the blank first page.
  EXPECT_EQ(navigator_->depth(), 1);
}

TEST_F(SettingsScreenTest, PicturesAtBothSizes) {
  AppSettings settings;
  for (const auto& [size, name] : {std::pair{kPortraitSize, "portrait"}, std::pair{kLandscapeSize, "landscape"}}) {
    SettingsScreen* screen = open(settings, size);
    const QImage picture = screen->grab().toImage();
    // The top edge at mid-width must be the brown header, and the bottom-left corner must be the
    // page background.
    EXPECT_EQ(picture.pixel(size.width() / 2, 2), AppTheme::kBrown);
    EXPECT_EQ(picture.pixel(4, size.height() - 3), AppTheme::kPageBackground);
    // Saved as settings_portrait and settings_landscape for viewing.
    saveScreenPng(picture, QString("settings_%1").arg(name));
  }
}

}  // namespace
