#include "app/models/puzzle_origin.h"

#include <algorithm>

#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

namespace {

// A key of an origin object may be absent; a value of another type than the
// reader expects, null included, makes the whole origin unreadable.
struct _BadOrigin {};

// The date and clock fields of `time`, held in UTC, within the years a file
// holds.
QDateTime _heldAsWritten(const QDateTime& time) {
  static const QDateTime kFirst(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
  static const QDateTime kLast(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
  return std::clamp(QDateTime(time.date(), time.time(), Qt::UTC), kFirst, kLast);
}

const ordered_json* _present(const ordered_json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<QString> _optionalText(const ordered_json& object, const char* key) {
  const ordered_json* value = _present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw _BadOrigin{};
  return QString::fromStdString(value->get_ref<const std::string&>());
}

PuzzleOrigin _kind(const ordered_json& object) {
  const ordered_json* value = _present(object, "kind");
  if (!value) return PuzzleOrigin::generated;
  if (value->is_number_unsigned()) return static_cast<PuzzleOrigin>(std::min<std::uint64_t>(value->get<std::uint64_t>(), 4));
  if (!value->is_number_integer()) throw _BadOrigin{};
  return static_cast<PuzzleOrigin>(std::clamp<std::int64_t>(value->get<std::int64_t>(), 0, 4));
}

}  // namespace

QString toString(PuzzleOrigin v) {
  static const char* const kNames[] = {"generated", "paste", "qrCode", "camera", "imported"};
  return QStringLiteral("PuzzleOrigin.") + kNames[code(v)];
}

ordered_json PuzzleOriginInfo::toJson() const {
  ordered_json json = {{"kind", code(kind)}, {"importedAt", localTimeToJson(importedAt)}};
  if (format) json["format"] = format->toStdString();
  if (sourceUri) json["sourceUri"] = sourceUri->toStdString();
  if (rawPayload) json["rawPayload"] = rawPayload->toStdString();
  return json;
}

std::optional<PuzzleOriginInfo> PuzzleOriginInfo::fromJson(const ordered_json& value) {
  if (!value.is_object()) return std::nullopt;
  try {
    PuzzleOriginInfo origin;
    origin.kind = _kind(value);
    const std::optional<QString> importedAt = _optionalText(value, "importedAt");
    const std::optional<QDateTime> time = importedAt ? localTimeFromJson(importedAt->toStdString()) : std::nullopt;
    origin.importedAt = time ? *time : _heldAsWritten(QDateTime::fromMSecsSinceEpoch(0));
    origin.format = _optionalText(value, "format");
    origin.sourceUri = _optionalText(value, "sourceUri");
    origin.rawPayload = _optionalText(value, "rawPayload");
    return origin;
  } catch (const _BadOrigin&) {
    return std::nullopt;
  }
}

std::string localTimeToJson(const QDateTime& time) {
  return time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString();
}

std::optional<QDateTime> localTimeFromJson(const std::string& text) {
  const QString iso = QString::fromStdString(text);
  const QDateTime zoned = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (zoned.isValid() && zoned.timeSpec() != Qt::LocalTime) return _heldAsWritten(zoned.toLocalTime());
  // Qt reads a text without a zone as a local time, invalid in the local
  // zone's gap; with "Z" after it, the same text is read by the same rules
  // as a UTC time, which has the clock fields as written. A date alone is
  // taken only without the "Z": it is the start of that day.
  const QDateTime written = QDateTime::fromString(iso + QLatin1Char('Z'), Qt::ISODateWithMs);
  if (written.isValid()) return _heldAsWritten(written);
  const QDate day = iso.size() == 10 ? QDate::fromString(iso, Qt::ISODate) : QDate();
  if (day.isValid()) return _heldAsWritten(QDateTime(day, QTime(0, 0), Qt::UTC));
  return std::nullopt;
}
