// The settings screen: every user setting of AppSettings as one row, in a
// fixed order. Each row shows the setting's current value and changes it
// through its setter, which notifies and saves the file at once; the rows
// follow every notification, so a change made elsewhere (the landscape
// keypad's side, the settings file being applied) shows here too.
#pragma once

#include <QWidget>

class AppSettings;

class SettingsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsScreen(AppSettings& settings, QWidget* parent = nullptr);

 Q_SIGNALS:
  // The help icon was tapped.
  void helpRequested();
};
