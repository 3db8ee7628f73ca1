// The user's eleven settings for the whole run. Every change is written at
// once to settings.json in the games folder and announced through changed();
// the file is read back once, when the object is made. The read happens
// right there, before any screen can change a setting, so a change can never
// be saved over stored settings that were not read yet (the file is a few
// hundred bytes).
#pragma once

#include <QObject>
#include <QString>

#include <chrono>

#include <nlohmann/json_fwd.hpp>

#include "app/puzzle/puzzle_types.h"

// The step time of the pen/pencil flip and of the auto-answer cascade.
enum class AnimationSpeed { teleport = 0, fast = 1, medium = 2, slow = 3, crawl = 4 };

// The stored names: "none", "touch", "auto_"; "teleport", "fast", ...
QString valueName(AutoAnswerMode mode);
QString valueName(AnimationSpeed speed);
// Diagnostic text forms: "AutoAnswerMode.touch", "AnimationSpeed.slow".
QString toString(AutoAnswerMode mode);
QString toString(AnimationSpeed speed);
// 0, 250, 500, 750 or 1500 ms; teleport means no animation at all.
std::chrono::milliseconds duration(AnimationSpeed speed);

// The settings' values, declared in the order the file writes them; the
// initial values are the defaults.
struct AppSettingsValues {
  bool manualGeneration = false;
  bool soundEffects = true;
  bool winAnimation = true;
  bool leftHandedKeypad = false;
  bool showTimer = false;
  bool showProgress = false;
  bool enableHints = true;
  bool hintArrows = false;
  bool cellHighlighting = true;
  AutoAnswerMode autoAnswer = AutoAnswerMode::none;
  AnimationSpeed animationSpeed = AnimationSpeed::medium;
};

class AppSettings : public QObject {
  Q_OBJECT

 public:
  // The defaults, then the stored file (load).
  explicit AppSettings(QObject* parent = nullptr);

  bool manualGeneration() const { return values_.manualGeneration; }
  bool soundEffects() const { return values_.soundEffects; }
  bool winAnimation() const { return values_.winAnimation; }
  bool leftHandedKeypad() const { return values_.leftHandedKeypad; }
  bool showTimer() const { return values_.showTimer; }
  bool showProgress() const { return values_.showProgress; }
  bool enableHints() const { return values_.enableHints; }
  bool hintArrows() const { return values_.hintArrows; }
  bool cellHighlighting() const { return values_.cellHighlighting; }
  AutoAnswerMode autoAnswer() const { return values_.autoAnswer; }
  AnimationSpeed animationSpeed() const { return values_.animationSpeed; }

  // Each setter assigns, notifies and saves, also when the value is the one
  // already set.
  void setManualGeneration(bool value);
  void setSoundEffects(bool value);
  void setWinAnimation(bool value);
  void setLeftHandedKeypad(bool value);
  void setShowTimer(bool value);
  void setShowProgress(bool value);
  void setEnableHints(bool value);
  void setHintArrows(bool value);
  void setCellHighlighting(bool value);
  void setAutoAnswer(AutoAnswerMode value);
  void setAnimationSpeed(AnimationSpeed value);

  // Reads settings.json and applies it, then notifies. A missing file, an
  // unreadable one, text that is not a JSON object or a value of the wrong
  // type ends the load without a notification; such a file is logged and
  // kept beside itself as "settings.json.damaged" before the next write.
  void load();
  // Writes toJson() compact to settings.json, atomically. A failed write
  // keeps the value in memory and is announced by saveFailed, once until a
  // write succeeds again.
  void save();

  // The eleven keys in declaration order; the modes as their stored names.
  nlohmann::ordered_json toJson() const;
  // Sets every setting from a decoded object, key by key in declaration
  // order: an absent or null key takes its default, an unknown mode name the
  // mode's default. A wrongly typed value throws std::invalid_argument; the
  // settings before it keep their new values, it and the later ones their
  // previous values.
  void applyJson(const nlohmann::ordered_json& json);

 Q_SIGNALS:
  void changed();
  // "Could not write settings.json: <the system's reason>".
  void saveFailed(const QString& reason);

 private:
  template <typename Assign>
  void _update(Assign assign);

  AppSettingsValues values_;
  QString damage_;  // why the stored file could not be read, until it is kept aside
  bool saveFailing_ = false;
};
