// Where an imported game came from, in its JSON form: the exact text written
// and what reading makes of damaged origins (never an error, at worst none).
#include "app/models/puzzle_origin.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;

// Milliseconds are set so that the written time must keep its fraction; the expected text below
// shows the UTC fields with no zone suffix.
const QDateTime kImported(QDate(2024, 3, 5), QTime(14, 7, 9, 250), Qt::UTC);

// How a time read from a file holds the instant `time`: the local clock's
// fields then, in UTC.
QDateTime localClockAt(const QDateTime& time) {
  // Example: in a zone at UTC+1, 13:07 UTC becomes 14:07 and is then labelled UTC, so results can
  // be compared with no zone arithmetic in the tests.
  const QDateTime local = time.toLocalTime();
  return QDateTime(local.date(), local.time(), Qt::UTC);
}

TEST(PuzzleOriginInfoJson, WritesKindAndTimeThenTheTextsThatAreSet) {
  // The payload holds a quote, a newline and a non-ASCII letter: the expected dump escapes the
  // first two and keeps the letter as UTF-8.
  const PuzzleOriginInfo full{PuzzleOrigin::qrCode, "kivara-url", "kivara://import?m=1", kImported, "line \"1\"\né"};
  EXPECT_EQ(full.toJson().dump(),
            R"({"kind":2,"importedAt":"2024-03-05T14:07:09.250","format":"kivara-url",)"
            R"("sourceUri":"kivara://import?m=1","rawPayload":"line \"1\"\né"})");
  // Texts that are unset leave their keys out entirely rather than being written as null.
  const PuzzleOriginInfo bare{PuzzleOrigin::imported, std::nullopt, std::nullopt, kImported, std::nullopt};
  EXPECT_EQ(bare.toJson().dump(), R"({"kind":4,"importedAt":"2024-03-05T14:07:09.250"})");
  // The zoneless time reads back as the same UTC fields, so both values survive a round trip
  // unchanged.
  EXPECT_EQ(PuzzleOriginInfo::fromJson(full.toJson()), full);
  EXPECT_EQ(PuzzleOriginInfo::fromJson(bare.toJson()), bare);
}

// Without a kind or an epoch flag, a case expects the defaults for a missing key: generated, and
// the start of 1970.
struct OriginCase {
  const char* json;
  bool readable;
  PuzzleOrigin kind = PuzzleOrigin::generated;
  bool epoch = true;  // importedAt reads as the start of 1970
};

// Non-objects and any null or wrong-typed value are unreadable, while missing keys fall back to
// defaults. Out-of-range kinds are clamped: 9 and the largest unsigned value become imported (code
// 4), and -3 becomes generated. A time that does not parse reads as the epoch, and a zoned time
// with microseconds is still read.
const OriginCase kOrigins[] = {
    {"7", false},
    {R"("camera")", false},
    {"null", false},
    {"[]", false},
    {"{}", true},
    {R"({"kind":9})", true, PuzzleOrigin::imported},
    {R"({"kind":-3})", true, PuzzleOrigin::generated},
    {R"({"kind":18446744073709551615})", true, PuzzleOrigin::imported},
    {R"({"kind":null})", false},
    {R"({"kind":1,"importedAt":null})", false},
    {R"({"kind":1,"format":null})", false},
    {R"({"kind":1,"sourceUri":null})", false},
    {R"({"kind":1,"rawPayload":null})", false},
    {R"({"kind":"2"})", false},
    {R"({"kind":2.0})", false},
    {R"({"kind":3,"importedAt":"2024-03-05T14:07:09.250"})", true, PuzzleOrigin::camera, false},
    {R"({"kind":1,"importedAt":"2024-03-05T13:07:09.250123Z"})", true, PuzzleOrigin::paste, false},
    {R"({"kind":1,"importedAt":"last week"})", true, PuzzleOrigin::paste},
    {R"({"importedAt":1709647629})", false},
    {R"({"format":5})", false},
    {R"({"sourceUri":true})", false},
    {R"({"rawPayload":{}})", false},
};

TEST(PuzzleOriginInfoJson, ReadsDamagedOriginsWithoutFailing) {
  for (const OriginCase& c : kOrigins) {
    const std::optional<PuzzleOriginInfo> origin = PuzzleOriginInfo::fromJson(ordered_json::parse(c.json));
    ASSERT_EQ(origin.has_value(), c.readable) << c.json;
    if (!origin) continue;
    EXPECT_EQ(origin->kind, c.kind) << c.json;
    EXPECT_EQ(origin->importedAt.timeSpec(), Qt::UTC) << c.json;
    // The epoch is also held as local clock fields, so the expected value is shifted by the local
    // offset just as the reader shifts it.
    const QDateTime epoch = localClockAt(QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    if (c.epoch) EXPECT_EQ(origin->importedAt, epoch) << c.json;
    else EXPECT_NE(origin->importedAt, epoch) << c.json;
  }
}

TEST(PuzzleOriginInfoJson, AZonedTimeIsHeldAsTheLocalClockShowedThatInstant) {
  const auto origin = PuzzleOriginInfo::fromJson(ordered_json::parse(R"({"importedAt":"2024-03-05T13:07:09.250Z"})"));
  ASSERT_TRUE(origin);
  EXPECT_EQ(origin->importedAt, localClockAt(QDateTime(QDate(2024, 3, 5), QTime(13, 7, 9, 250), Qt::UTC)));
}

// Codes run from 0 for generated to 4 for imported, and the text form prefixes the enum name.
TEST(PuzzleOrigin, CodesAndTextForms) {
  EXPECT_EQ(code(PuzzleOrigin::generated), 0);
  EXPECT_EQ(code(PuzzleOrigin::imported), 4);
  EXPECT_EQ(toString(PuzzleOrigin::qrCode), "PuzzleOrigin.qrCode");
  EXPECT_EQ(toString(PuzzleOrigin::camera), "PuzzleOrigin.camera");
}

}  // namespace
