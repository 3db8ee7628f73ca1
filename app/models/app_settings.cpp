#include "app/models/app_settings.h"

#include <QFile>
#include <QSaveFile>

#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "app/models/games_folder.h"

namespace {

using Json = nlohmann::ordered_json;

struct _BoolSetting {
  const char* key;
  bool AppSettingsValues::*field;
};

// The boolean settings in the file's order; the two modes follow them.
constexpr _BoolSetting kBoolSettings[] = {
    {"manualGeneration", &AppSettingsValues::manualGeneration},
    {"soundEffects", &AppSettingsValues::soundEffects},
    {"winAnimation", &AppSettingsValues::winAnimation},
    {"leftHandedKeypad", &AppSettingsValues::leftHandedKeypad},
    {"showTimer", &AppSettingsValues::showTimer},
    {"showProgress", &AppSettingsValues::showProgress},
    {"enableHints", &AppSettingsValues::enableHints},
    {"hintArrows", &AppSettingsValues::hintArrows},
    {"cellHighlighting", &AppSettingsValues::cellHighlighting},
};
constexpr const char* kAutoAnswerKey = "autoAnswer";
constexpr const char* kAnimationSpeedKey = "animationSpeed";

const char* const kAutoAnswerNames[] = {"none", "touch", "auto_"};
const char* const kAnimationSpeedNames[] = {"teleport", "fast", "medium", "slow", "crawl"};
constexpr int kAnimationSpeedMs[] = {0, 250, 500, 750, 1500};

// The value at `key`, or null when the key is absent.
const Json& _valueOf(const Json& json, const char* key) {
  static const Json null;
  const auto it = json.find(key);
  return it == json.end() ? null : *it;
}

// The enumeration value whose stored name the text is, else `fallback`.
template <typename Enum, std::size_t N>
Enum _enumFromJson(const Json& value, const char* key, const char* const (&names)[N], Enum fallback) {
  if (value.is_null()) return fallback;
  if (!value.is_string()) throw std::invalid_argument(std::string("setting ") + key + " is not a text");
  for (std::size_t i = 0; i < N; ++i)
    if (value.get_ref<const std::string&>() == names[i]) return static_cast<Enum>(i);
  return fallback;
}

QString _settingsFile() {
  const QString folder = ensureGamesFolder();
  return folder.isEmpty() ? QString() : folder + "/settings.json";
}

}  // namespace

QString valueName(AutoAnswerMode mode) { return kAutoAnswerNames[static_cast<int>(mode)]; }
QString valueName(AnimationSpeed speed) { return kAnimationSpeedNames[static_cast<int>(speed)]; }
QString toString(AutoAnswerMode mode) { return "AutoAnswerMode." + valueName(mode); }
QString toString(AnimationSpeed speed) { return "AnimationSpeed." + valueName(speed); }
std::chrono::milliseconds duration(AnimationSpeed speed) {
  return std::chrono::milliseconds(kAnimationSpeedMs[static_cast<int>(speed)]);
}

AppSettings::AppSettings(QObject* parent) : QObject(parent) { load(); }

template <typename Assign>
void AppSettings::_update(Assign assign) {
  assign(values_);
  Q_EMIT changed();
  save();
}

void AppSettings::setManualGeneration(bool v) { _update([v](AppSettingsValues& s) { s.manualGeneration = v; }); }
void AppSettings::setSoundEffects(bool v) { _update([v](AppSettingsValues& s) { s.soundEffects = v; }); }
void AppSettings::setWinAnimation(bool v) { _update([v](AppSettingsValues& s) { s.winAnimation = v; }); }
void AppSettings::setLeftHandedKeypad(bool v) { _update([v](AppSettingsValues& s) { s.leftHandedKeypad = v; }); }
void AppSettings::setShowTimer(bool v) { _update([v](AppSettingsValues& s) { s.showTimer = v; }); }
void AppSettings::setShowProgress(bool v) { _update([v](AppSettingsValues& s) { s.showProgress = v; }); }
void AppSettings::setEnableHints(bool v) { _update([v](AppSettingsValues& s) { s.enableHints = v; }); }
void AppSettings::setHintArrows(bool v) { _update([v](AppSettingsValues& s) { s.hintArrows = v; }); }
void AppSettings::setCellHighlighting(bool v) { _update([v](AppSettingsValues& s) { s.cellHighlighting = v; }); }
void AppSettings::setAutoAnswer(AutoAnswerMode v) { _update([v](AppSettingsValues& s) { s.autoAnswer = v; }); }
void AppSettings::setAnimationSpeed(AnimationSpeed v) {
  _update([v](AppSettingsValues& s) { s.animationSpeed = v; });
}

void AppSettings::load() {
  try {
    const QString path = _settingsFile();
    if (path.isEmpty() || !QFile::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const Json json = Json::parse(file.readAll().toStdString());
    if (!json.is_object()) return;
    applyJson(json);
  } catch (const std::exception&) {
    return;
  }
  Q_EMIT changed();
}

void AppSettings::save() const {
  const QString path = _settingsFile();
  if (path.isEmpty()) return;
  // Unbuffered: QSaveFile does not notice a buffered write that fails at
  // commit (a full disk), and would rename a truncated file over the stored
  // settings. A failed write keeps the previous file; failures stay silent.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
  const QByteArray bytes = QByteArray::fromStdString(toJson().dump());
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return;
  }
  file.commit();
}

nlohmann::ordered_json AppSettings::toJson() const {
  Json json = Json::object();
  for (const _BoolSetting& setting : kBoolSettings) json[setting.key] = values_.*setting.field;
  json[kAutoAnswerKey] = valueName(values_.autoAnswer).toStdString();
  json[kAnimationSpeedKey] = valueName(values_.animationSpeed).toStdString();
  return json;
}

void AppSettings::applyJson(const nlohmann::ordered_json& json) {
  const AppSettingsValues defaults;
  for (const _BoolSetting& setting : kBoolSettings) {
    const Json& value = _valueOf(json, setting.key);
    if (value.is_null()) {
      values_.*setting.field = defaults.*setting.field;
    } else if (value.is_boolean()) {
      values_.*setting.field = value.get<bool>();
    } else {
      throw std::invalid_argument(std::string("setting ") + setting.key + " is not a bool");
    }
  }
  values_.autoAnswer =
      _enumFromJson(_valueOf(json, kAutoAnswerKey), kAutoAnswerKey, kAutoAnswerNames, defaults.autoAnswer);
  values_.animationSpeed = _enumFromJson(_valueOf(json, kAnimationSpeedKey), kAnimationSpeedKey,
                                         kAnimationSpeedNames, defaults.animationSpeed);
}
