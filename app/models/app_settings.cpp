/*
 * Holds the player's settings in memory and mirrors them to settings.json in the games folder. The
 * constructor loads the file once, and each setter assigns one value, emits changed and rewrites
 * the whole file. Booleans come from one key table, and the two modes are stored as names. Absent
 * keys take their defaults, while a wrongly typed value marks the whole file as damaged. A damaged
 * file is kept aside before the first write over it, and a failing save is signalled once until a
 * write succeeds again.
 */
#include "app/models/app_settings.h"

#include <QDebug>

#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/models/games_folder.h"
#include "app/models/stored_files.h"

namespace {

using Json = nlohmann::ordered_json;

// Pairs a JSON key with a pointer to its member, so toJson and applyJson walk the same table, and
// ordered_json writes the keys in this array's order.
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

// Indexed by the enumeration's underlying value, which valueName and _enumFromJson cast to and
// from, so each array's order must follow its enumeration's values.
const char* const kAutoAnswerNames[] = {"none", "touch", "auto_"};
const char* const kAnimationSpeedNames[] = {"teleport", "fast", "medium", "slow", "crawl"};
// Parallel to kAnimationSpeedNames: "fast" has index 1 and so lasts 250 ms, while "teleport" lasts
// 0 ms.
constexpr int kAnimationSpeedMs[] = {0, 250, 500, 750, 1500};

// The value at `key`, or null when the key is absent.
const Json& _valueOf(const Json& json, const char* key) {
  // A static null lets the returned reference outlive the call; callers treat it as absent, so an
  // explicit JSON null also falls back to the default.
  static const Json null;
  const auto it = json.find(key);
  return it == json.end() ? null : *it;
}

// The enumeration value whose stored name the text is, else `fallback`.
template <typename Enum, std::size_t N>
Enum _enumFromJson(const Json& value, const char* key, const char* const (&names)[N], Enum fallback) {
  // An absent value takes the fallback and a non-text value throws, which marks the file damaged.
  // An unknown name such as "fastest" quietly takes the fallback.
  if (value.is_null()) return fallback;
  if (!value.is_string()) throw std::invalid_argument(std::string("setting ") + key + " is not a text");
  for (std::size_t i = 0; i < N; ++i)
    if (value.get_ref<const std::string&>() == names[i]) return static_cast<Enum>(i);
  return fallback;
}

// Empty when the games folder could not be ensured: load then keeps the defaults and save reports
// the folder.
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

// The new value is in memory and announced before the write, so listeners see it even when the
// save fails.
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
  const QString path = _settingsFile();
  if (path.isEmpty()) return;
  const StoredFileRead file = readStoredFile(path, kMaxStoredSettingsBytes);
  // A missing file leaves the defaults and emits nothing. A refused read is rethrown below so that
  // it counts as damage, like a parse error.
  if (file.status == StoredFileRead::Status::missing) return;
  try {
    if (file.status == StoredFileRead::Status::refused) throw std::runtime_error(file.reason.toStdString());
    const Json json = Json::parse(file.bytes.toStdString());
    if (!json.is_object()) throw std::invalid_argument("it is not a JSON object");
    applyJson(json);
  } catch (const std::exception& error) {
    // The stored file is kept aside before the first write over it, so that
    // the settings it still holds are not lost with it.
    damage_ = QString::fromUtf8(error.what());
    qWarning().noquote() << "AppSettings: settings.json could not be read:" << damage_;
    return;
  }
  // Emitted only after the whole file was applied.
  Q_EMIT changed();
}

void AppSettings::save() {
  const QString path = _settingsFile();
  std::optional<QString> failure;
  if (path.isEmpty()) {
    failure = QStringLiteral("Could not create the games folder %1").arg(gamesFolderPath());
  } else {
    // The damaged file must be kept aside before it is overwritten. If that fails, nothing is
    // written and damage_ stays, so the next save tries to keep it again.
    if (!damage_.isEmpty() && keepDamagedFile(path, damage_)) damage_.clear();
    failure = damage_.isEmpty() ? writeStoredFile(path, QByteArray::fromStdString(toJson().dump()))
                                : QStringLiteral("Could not write settings.json: the damaged file could not be kept");
  }
  // The new value stays in memory either way; the player hears of failing
  // writes once, until a write succeeds again.
  if (!failure) {
    saveFailing_ = false;
    return;
  }
  qWarning().noquote() << "AppSettings:" << *failure;
  // std::exchange returns the earlier flag, so only the first failure after a success emits
  // saveFailed; later ones are only logged.
  if (std::exchange(saveFailing_, true)) return;
  Q_EMIT saveFailed(*failure);
}

nlohmann::ordered_json AppSettings::toJson() const {
  Json json = Json::object();
  // Every key is written, even one equal to its default: the booleans in table order, then both
  // modes by name.
  for (const _BoolSetting& setting : kBoolSettings) json[setting.key] = values_.*setting.field;
  json[kAutoAnswerKey] = valueName(values_.autoAnswer).toStdString();
  json[kAnimationSpeedKey] = valueName(values_.animationSpeed).toStdString();
  return json;
}

void AppSettings::applyJson(const nlohmann::ordered_json& json) {
  const AppSettingsValues defaults;
  for (const _BoolSetting& setting : kBoolSettings) {
    const Json& value = _valueOf(json, setting.key);
    // A key absent from the file resets that setting to its default rather than keeping the value
    // in memory.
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
