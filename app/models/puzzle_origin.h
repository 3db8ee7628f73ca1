// Where an imported album game came from: the kind of import, the parser's
// format label, the link and the first part of the text it was read from.
// Games made by the queues or on demand carry no origin.
#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

enum class PuzzleOrigin { generated = 0, paste = 1, qrCode = 2, camera = 3, imported = 4 };

constexpr int code(PuzzleOrigin v) { return static_cast<int>(v); }
// "PuzzleOrigin.qrCode" (diagnostics only).
QString toString(PuzzleOrigin v);

struct PuzzleOriginInfo {
  PuzzleOrigin kind = PuzzleOrigin::generated;
  std::optional<QString> format;     // the parser's format label
  std::optional<QString> sourceUri;  // the link the puzzle came from
  QDateTime importedAt;              // local time, as localTimeFromJson holds it
  std::optional<QString> rawPayload;  // at most the first 512 characters of the imported text

  // kind, importedAt, then format, sourceUri and rawPayload when set.
  nlohmann::ordered_json toJson() const;
  // Never fails: anything but an object whose known keys have the right
  // types gives none. A kind outside 0-4 is clamped; a missing or unreadable
  // importedAt reads as the start of 1970 UTC as the local clock showed it.
  static std::optional<PuzzleOriginInfo> fromJson(const nlohmann::ordered_json& value);

  bool operator==(const PuzzleOriginInfo&) const = default;
};

// Local date-times in the album's files: ISO-8601 without a zone, always
// with milliseconds ("2024-03-05T14:07:09.250"), years 1 to 9999. A time is
// written with its own date and clock fields, as it stands.
std::string localTimeToJson(const QDateTime& time);
// Reads any ISO-8601 date-time, with or without fraction or zone; none for a
// text that is not one. A time without a zone is held with its fields as
// written, in UTC: a local clock as a file gives it has no zone, and UTC has
// no gaps and no folds, so no zone the machine is in can make it invalid or
// move it (a game made in one zone reads the same in every other). A time
// with a zone is held as the local clock shows that instant, in the same
// way. Either is kept within the years the file can hold (the last
// millisecond of 9999 at most, the first of year 1 at least), so that every
// time read is written back as a text that reads again as that time.
std::optional<QDateTime> localTimeFromJson(const std::string& text);
