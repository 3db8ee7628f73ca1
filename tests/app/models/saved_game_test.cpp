// A game file's object: the exact layout written, what reading makes of old
// and damaged files, and the signature that names grid images.
#include "app/models/saved_game.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <time.h>

#include <functional>
#include <random>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/import/color_map_from_group_map.h"
#include "app/models/game_file_text.h"
#include "tests/app/models/saved_game_fixtures.h"

using namespace kivara::test;
using nlohmann::ordered_json;

namespace {

// Parses the golden file into ordered_json, which keeps keys in file order, so a later dump() can
// be compared byte for byte with the golden text.
ordered_json goldenJson() { return ordered_json::parse(goldenGameFile().toStdString()); }

// Each call starts from a fresh copy of the intact golden JSON and applies one change, so every
// case damages or removes exactly one thing and everything else stays valid.
SavedGame readChanged(const std::function<void(ordered_json&)>& change) {
  ordered_json json = goldenJson();
  change(json);
  return SavedGame::fromJson(json);
}

TEST(SavedGameJson, WritesTheGoldenLayoutAndReadsItBackByteIdentical) {
  const QByteArray golden = goldenGameFile();
  // dump() with no indent gives the compact form, and ordered_json keeps insertion order, so this
  // equality also pins the order of the keys the writer emits.
  EXPECT_EQ(QByteArray::fromStdString(goldenGame()->toJson().dump()), golden);

  const SavedGame back = SavedGame::fromJson(ordered_json::parse(golden.toStdString()));
  // Reading and writing again must give the same bytes, so every field read has to survive a
  // second write unchanged.
  EXPECT_EQ(QByteArray::fromStdString(back.toJson().dump()), golden);
  EXPECT_EQ(back.uuid(), "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b");
  EXPECT_EQ(back.created(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 250), Qt::UTC));
  EXPECT_EQ(back.difficulty(), SudokuDifficulty::moderatelyHard);
  EXPECT_EQ(back.mapType(), SudokuMapType::irregular);
  EXPECT_EQ(back.adjType(), SudokuAdjType::xSudoku);
  EXPECT_EQ(back.distance(), 27);
  EXPECT_EQ(back.colorMap(), (std::vector<int>{2, 0, 1, 3, 0, 2, 1, 0, 3}));
  EXPECT_EQ(back.elapsedSeconds(), 754);
  EXPECT_TRUE(back.digitAssistant());
  EXPECT_FALSE(back.checkAnswer());
  ASSERT_EQ(back.undoStack().size(), 1u);
  EXPECT_EQ(back.undoStack()[0]->selectedCell, 40);
  EXPECT_EQ(back.puzzleBytes(), goldenGame()->puzzleBytes());
  EXPECT_EQ(back.origin(), goldenGame()->origin());
  EXPECT_EQ(back.thumbSig(), goldenGame()->thumbSig());
}

// Out-of-range kind codes clamp to the nearest kind: 5 reads as irregular and -1 as normal. The
// raw codes stay readable through the *Code accessors.
TEST(SavedGameJson, OldAndSparseFilesRead) {
  // Codes beyond the range pick the nearest kind and are kept as stored.
  const SavedGame wide = readChanged([](ordered_json& j) { j["mapType"] = 5; j["adjType"] = -1; });
  EXPECT_EQ(wide.mapType(), SudokuMapType::irregular);
  EXPECT_EQ(wide.mapTypeCode(), 5);
  EXPECT_EQ(wide.adjType(), SudokuAdjType::normal);
  EXPECT_EQ(wide.adjTypeCode(), -1);

  // Files without a schema number use the older six-level numbering; the
  // game is written back in the current one.
  const SavedGame old = readChanged([](ordered_json& j) { j.erase("schemaVersion"); j["difficulty"] = 2; });
  EXPECT_EQ(old.difficulty(), SudokuDifficulty::moderate);
  EXPECT_EQ(old.toJson()["difficulty"], 3);
  EXPECT_EQ(old.toJson()["schemaVersion"], 2);

  // Each optional key is tried both erased and set to null, and both must act alike. Only the
  // touched key falls to its default: elapsed 0, digit assistant off, empty undo stack, no origin.
  // The golden file already has checkAnswer false, so it is false in every case.
  for (const char* key : {"elapsedSeconds", "digitAssistant", "checkAnswer", "undoStack", "redoStack", "origin"}) {
    for (const bool asNull : {false, true}) {
      const SavedGame sparse = readChanged([&](ordered_json& j) {
        if (asNull) j[key] = nullptr;
        else j.erase(key);
      });
      // Worked case: with key "elapsedSeconds" the expected value is 0, and for every other key it
      // is the golden 754.
      EXPECT_EQ(sparse.elapsedSeconds(), std::string(key) == "elapsedSeconds" ? 0 : 754) << key;
      EXPECT_EQ(sparse.digitAssistant(), std::string(key) != "digitAssistant") << key;
      EXPECT_FALSE(sparse.checkAnswer()) << key;
      EXPECT_EQ(sparse.undoStack().size(), std::string(key) == "undoStack" ? 0u : 1u) << key;
      EXPECT_EQ(sparse.origin().has_value(), std::string(key) != "origin") << key;
    }
  }
  // A game read without an origin writes no "origin" key at all, rather than a null.
  EXPECT_FALSE(readChanged([](ordered_json& j) { j.erase("origin"); }).toJson().contains("origin"));
}

// A bad origin is dropped without failing the read: a number in place of the object, or a text
// kind. A numeric kind out of range (9) clamps to imported.
TEST(SavedGameJson, ABadOriginOnlyDropsTheOrigin) {
  EXPECT_FALSE(readChanged([](ordered_json& j) { j["origin"] = 7; }).origin());
  EXPECT_FALSE(readChanged([](ordered_json& j) { j["origin"]["kind"] = "paste"; }).origin());
  const SavedGame late = readChanged([](ordered_json& j) { j["origin"]["kind"] = 9; j["origin"].erase("importedAt"); });
  ASSERT_TRUE(late.origin());
  EXPECT_EQ(late.origin()->kind, PuzzleOrigin::imported);
  // A missing importedAt is expected as the epoch's local wall-clock date and time, labelled UTC,
  // rather than the epoch instant itself.
  const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
  EXPECT_EQ(late.origin()->importedAt, QDateTime(epoch.date(), epoch.time(), Qt::UTC));
}

TEST(SavedGameJson, AColourMapThatIsNotNineColoursIsDerivedFromTheRegions) {
  // Every unusable colour map reads as the map derived from the irregular regions. The cases are
  // three items, ten items, nine with a 4, nine with a -1, and an empty array.
  const std::vector<int> derived = colorMapFromGroupMap(toVector(kIrregularGroups));
  const std::vector<ordered_json> unusable = {ordered_json::array({0, 1, 2}), ordered_json(std::vector<int>(10, 1)),
                                              ordered_json({0, 1, 2, 3, 4, 0, 1, 2, 3}),
                                              ordered_json({0, 1, 2, 3, -1, 0, 1, 2, 3}), ordered_json::array()};
  for (const ordered_json& colors : unusable)
    EXPECT_EQ(readChanged([&](ordered_json& j) { j["colorMap"] = colors; }).colorMap(), derived) << colors.dump();
}

// One damaged-file case. name is streamed into the failure message so a failing case can be found
// in the output.
struct BrokenCase {
  const char* name;
  std::function<void(ordered_json&)> change;
};

// A snapshot with the expected length, so it passes the size check and is refused for its content
// instead. The int at offset 40 * 64 + 40 = 2600 is set to 12.
QByteArray refusedImage() {
  QByteArray bytes = irregularXBoard()->snapshotBytes();
  writeInt(bytes, 40 * 64 + 40, 12);  // a solution digit that does not exist
  return bytes;
}

// Every case must make fromJson throw std::invalid_argument. Required keys fail when missing or
// null. A wrong type fails even for keys the earlier test showed to be optional, such as
// elapsedSeconds as a text or checkAnswer as a number. Only absence or null gives an optional key
// its default.
const BrokenCase kBroken[] = {
    {"no uuid", [](ordered_json& j) { j.erase("uuid"); }},
    {"no created", [](ordered_json& j) { j.erase("created"); }},
    {"no difficulty", [](ordered_json& j) { j.erase("difficulty"); }},
    {"no map type", [](ordered_json& j) { j.erase("mapType"); }},
    {"no diagonal rule", [](ordered_json& j) { j.erase("adjType"); }},
    {"no won flag", [](ordered_json& j) { j.erase("userHasWon"); }},
    {"no distance", [](ordered_json& j) { j.erase("distance"); }},
    {"no colour map", [](ordered_json& j) { j.erase("colorMap"); }},
    {"no puzzle bytes", [](ordered_json& j) { j.erase("puzzleBytes"); }},
    {"null distance", [](ordered_json& j) { j["distance"] = nullptr; }},
    {"uuid a number", [](ordered_json& j) { j["uuid"] = 7; }},
    {"created not a date", [](ordered_json& j) { j["created"] = "yesterday"; }},
    {"difficulty a float", [](ordered_json& j) { j["difficulty"] = 3.5; }},
    {"map type a text", [](ordered_json& j) { j["mapType"] = "1"; }},
    {"won flag a number", [](ordered_json& j) { j["userHasWon"] = 1; }},
    {"colour map a text", [](ordered_json& j) { j["colorMap"] = "0,1"; }},
    {"colour map item a float", [](ordered_json& j) { j["colorMap"][3] = 1.5; }},
    {"schema a text", [](ordered_json& j) { j["schemaVersion"] = "2"; }},
    {"play time a text", [](ordered_json& j) { j["elapsedSeconds"] = "754"; }},
    {"checking a number", [](ordered_json& j) { j["checkAnswer"] = 0; }},
    {"bytes not Base64", [](ordered_json& j) { j["puzzleBytes"] = "AA!C"; }},
    {"bytes too short", [](ordered_json& j) { j["puzzleBytes"] = QByteArray(100, 1).toBase64().toStdString(); }},
    {"bytes refused", [](ordered_json& j) { j["puzzleBytes"] = refusedImage().toBase64().toStdString(); }},
    {"undo stack a map", [](ordered_json& j) { j["undoStack"] = ordered_json::object(); }},
    {"undo item a number", [](ordered_json& j) { j["undoStack"].push_back(3); }},
    {"undo item without bytes", [](ordered_json& j) { j["undoStack"][0].erase("b"); }},
    {"undo image refused", [](ordered_json& j) { j["undoStack"][0]["b"] = refusedImage().toBase64().toStdString(); }},
    {"redo image too short", [](ordered_json& j) { j["redoStack"] = ordered_json::array({{{"b", "AAEC"}, {"s", 1}, {"m", 0}, {"d", false}}}); }},
};

TEST(SavedGameJson, DamagedFilesFailToRead) {
  // A top-level value that is not an object also throws the same exception type.
  EXPECT_THROW(SavedGame::fromJson(ordered_json::array()), std::invalid_argument);
  for (const BrokenCase& c : kBroken) EXPECT_THROW(readChanged(c.change), std::invalid_argument) << c.name;
}

// Reduces a stack to its selectedCell sequence, so stacks read from different files compare by
// content and not by pointer.
std::vector<int> stepsOf(const std::vector<UndoEntryRef>& stack) {
  std::vector<int> steps;
  for (const UndoEntryRef& entry : stack) steps.push_back(entry->selectedCell);
  return steps;
}

// A history larger than the reader takes keeps its latest steps: the oldest
// undo steps go first, then the redo steps farthest ahead; the file written
// always reads back.
TEST(SavedGameJson, AHistoryTooLargeToReadKeepsItsLatestSteps) {
  // Judging by the 36 entries counted below, this builds a game with 30 undo and 6 redo entries.
  const SavedGameRef game = gameWithHistory(30, 6);
  const qint64 whole = game->toFileText({}).text.size();
  // Average size of one history entry: the difference between this file and one with no history,
  // divided by the 36 entries.
  const qint64 entry = (whole - gameWithHistory(0)->toFileText({}).text.size()) / 36;
  const struct {
    const char* what;
    qint64 bound;
    std::size_t undo, redo;
  } kBounds[] = {
      {"room for all", whole, 30, 6},
      {"room for 20 steps", whole - 16 * entry, 14, 6},
      {"room for 3 steps", whole - 33 * entry, 0, 3},
  };
  for (const auto& c : kBounds) {
    SCOPED_TRACE(c.what);
    const QByteArray text = game->toFileText({.maxBytes = c.bound}).text;
    // Entries differ in size around the average, so the text is only checked to fit under the
    // bound, not to reach it.
    EXPECT_LE(text.size(), c.bound);
    const SavedGame back = SavedGame::fromJson(ordered_json::parse(text.begin(), text.end()));
    const std::vector<UndoEntryRef> undo = game->undoStack(), redo = game->redoStack();
    // {end - n, end} builds a vector of the last n entries, which are the ones expected to
    // survive.
    EXPECT_EQ(stepsOf(back.undoStack()), stepsOf({undo.end() - c.undo, undo.end()}));
    EXPECT_EQ(stepsOf(back.redoStack()), stepsOf({redo.end() - c.redo, redo.end()}));
  }
}

// An entry's text is made once and written again as it is.
TEST(SavedGameJson, EntryTextsAreMadeOnceAndWriteTheSameBytes) {
  const SavedGameRef game = gameWithHistory(5);
  EntryTexts texts;
  // The first write fills the cache and must give the same bytes as a write without one.
  const QByteArray first = game->toFileText({.texts = &texts}).text;
  EXPECT_EQ(first, game->toFileText({}).text) << "the same bytes as without kept texts";
  const std::string* kept = &texts.textOf(game->undoStack()[2]);
  EXPECT_EQ(game->toFileText({.texts = &texts}).text, first);
  // The same address after a second write shows the kept text was reused, not made again.
  EXPECT_EQ(&texts.textOf(game->undoStack()[2]), kept);
}

TEST(ThumbSig, DependsOnlyOnTheBytesAndIsTheSameInEveryRun) {
  // Fixed values for a known text and for empty bytes pin the signature, so it cannot vary between
  // runs or builds.
  EXPECT_EQ(thumbSigOf("kivara"), 5404011915233481737);
  EXPECT_EQ(thumbSigOf(QByteArray()), 6061155539545534980);
  const QByteArray bytes = squareBoard()->snapshotBytes();
  EXPECT_EQ(makeGame({.bytes = bytes})->thumbSig(), makeGame({.bytes = bytes})->thumbSig());
  QByteArray played = bytes;
  // Changes one int, at offset 2 * 64 + 52 = 180, to show that any change to the bytes changes the
  // signature, which also stays non-negative.
  writeInt(played, 2 * 64 + 52, 4);
  EXPECT_NE(thumbSigOf(played), thumbSigOf(bytes));
  EXPECT_GE(thumbSigOf(played), 0);
}

TEST(CanonicalUuid, OnlyLowerCaseHyphenatedFormsPass) {
  EXPECT_TRUE(isCanonicalUuid("3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b"));
  EXPECT_TRUE(isCanonicalUuid(newUuid()));
  // Rejected forms: upper case, braces, no hyphens, a trailing space, a path-like text, a non-hex
  // letter, and the empty text.
  for (const char* name : {"3F2B8C1E-5D4A-4E6F-9A7B-0C1D2E3F4A5B", "{3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b}",
                           "3f2b8c1e5d4a4e6f9a7b0c1d2e3f4a5b", "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b ", "../settings",
                           "3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5g", ""})
    EXPECT_FALSE(isCanonicalUuid(name)) << name;
}

// --- Times: a file's local clock, whatever zone the machine is in

// The process's time zone for the life of the object; Qt follows TZ.
class ZoneForTest {
 public:
  // Records whether TZ was set and its old value before replacing it. tzset makes the C library
  // read TZ again.
  explicit ZoneForTest(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  // Restores the old TZ, or unsets it if it was unset, so later tests do not run in the last zone
  // set here.
  ~ZoneForTest() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  bool had_;
  QByteArray old_;
};

// The golden file with `created` and the origin's `importedAt` as given.
QByteArray goldenFileWithTimes(const std::string& created, const std::string& importedAt) {
  // Swaps the two exact time texts of the golden file. QByteArray::replace changes nothing when a
  // text is not found, so these literals must match the golden file exactly.
  return goldenGameFile()
      .replace(R"("created":"2024-03-05T14:07:09.250")", QByteArray::fromStdString(R"("created":")" + created + '"'))
      .replace(R"("importedAt":"2024-03-06T09:00:00.000")",
               QByteArray::fromStdString(R"("importedAt":")" + importedAt + '"'));
}

// The game read from `file`, written back whole (its stacks as they stand
// in the file).
QByteArray writtenBack(const SavedGame& game, const QByteArray& file) {
  // When the game's history came from a file, its stack texts are cut from that file at the
  // recorded spans and written as stored. Otherwise the stored texts stay empty.
  StackTexts stored;
  if (const std::optional<GameHistory::InFile> at = game.history().file())
    stored = stackTextsIn(std::string_view(file.constData(), file.size()), at->spans);
  return game.toFileText({.stored = &stored}).text;
}

// Whether a local time falls in a spring-forward gap, falls in an autumn fold shown twice, or is
// an ordinary time.
enum class ClockChange { gap, fold, none };
struct ZoneTime {
  const char* text;
  const char* zone;  // where the clock jumps over it or shows it twice
  ClockChange change;
};
// Each zoned time lies in a gap or fold of its own zone. The two times with no zone are ordinary
// in every zone tried.
const ZoneTime kZoneTimes[] = {
    {"2026-03-29T02:30:00.000", "Europe/Berlin", ClockChange::gap},
    {"2026-10-25T02:30:00.000", "Europe/Berlin", ClockChange::fold},
    {"2026-03-08T02:30:00.000", "America/New_York", ClockChange::gap},
    {"2026-11-01T01:30:00.000", "America/New_York", ClockChange::fold},
    // Lord Howe Island moves its clock by half an hour.
    {"2026-10-04T02:15:00.000", "Australia/Lord_Howe", ClockChange::gap},
    {"2026-04-05T01:45:00.000", "Australia/Lord_Howe", ClockChange::fold},
    {"2026-10-04T02:30:00.000", "Australia/Adelaide", ClockChange::gap},
    {"2026-04-05T02:30:00.000", "Australia/Adelaide", ClockChange::fold},
    {"2024-03-05T14:07:09.250", nullptr, ClockChange::none},
    {"2026-01-01T00:00:00.000", nullptr, ClockChange::none},
};
const char* const kZones[] = {"UTC",          "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                              "Asia/Kolkata", "Australia/Adelaide"};

TEST(SavedGameTimes, EveryGameReadsInEveryZoneAndIsWrittenBackWithItsTimesAsTheyWere) {
  for (const char* zone : kZones) {
    const ZoneForTest inZone(zone);
    // Confirms Qt picked up TZ. Otherwise the loop would run in the machine's own zone and prove
    // nothing.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray(zone));
    for (const ZoneTime& c : kZoneTimes) {
      // Only in the time's own zone is the gap or fold checked, to show the zone data here really
      // has that clock change.
      if (c.zone && std::string_view(c.zone) == zone) {
        // The clock really jumps there: read as a local time, a time in the
        // gap is no time at all, and one in the fold comes after the change.
        const QDateTime local = QDateTime::fromString(c.text, Qt::ISODateWithMs);
        if (c.change == ClockChange::gap) EXPECT_FALSE(local.isValid()) << c.text << " in " << zone;
        // In a fold the offset two hours before exceeds the offset two hours after, as the clock
        // has just gone back.
        if (c.change == ClockChange::fold)
          EXPECT_GT(local.addSecs(-7200).offsetFromUtc(), local.addSecs(7200).offsetFromUtc()) << c.text << " in " << zone;
      }
      // created and importedAt carry the same text, so both time fields are exercised.
      const QByteArray file = goldenFileWithTimes(c.text, c.text);
      try {
        const SavedGame game = SavedGame::fromFileText(file);
        // Even a gap or fold time must be written back as the exact text it was read from. An
        // exception is turned into a failure so the remaining cases still run.
        EXPECT_EQ(writtenBack(game, file), file) << c.text << " in " << zone;
      } catch (const std::exception& error) {
        ADD_FAILURE() << c.text << " in " << zone << ": " << error.what();
      }
    }
  }
}

// Texts the reader takes: offsets as far as they go, the first and last
// years and every field at its bounds, with the spellings Qt's reader takes.
const char* const kTimeTexts[] = {
    "0001-01-01T00:00:00.000",       "9999-12-31T23:59:59.999",     "9999-12-31T23:59:59.000-14:00",
    "0001-01-01T00:00:00.000+14:00", "9999-12-31T24:00:00",         "9999-12-31T23:59:59.9996",
    "0001-01-01T00:00:00Z",          "9999-12-31T23:59:59.999Z",    "0001-01-01T00:00:00.000-14:00",
    "9999-12-31T23:59:59.999+14:00", "2024-02-29T12:00:00.000",     "2023-12-31T23:59:59.999",
    "2024-01-01T00:00:00.000",       "2024-03-05T14:07:09.250+05:30", "2024-03-05T14:07:09.250-0930",
    "2024-03-05T14:07:09+05",        "2024-03-05t14:07:09z",        "2024-03-05 14:07:09,5",
    "2024-03-05T14:07",              "2024-03-05T14",               "2024-03-05T14:07.5",
    "2024-03-05",                    "2024-03-05T24:00",            "2024/03/05T14:07:09",
    "2024-03-05T14:07:09.250123",    "2026-03-29T02:30:00.000+01:00", "2026-03-29T01:30:00.000Z",
};
const char* const kRoundTripZones[] = {"UTC", "Europe/Berlin", "Pacific/Kiritimati", "Pacific/Pago_Pago",
                                       "Australia/Lord_Howe"};

// Time texts made of random fields: years near both ends more often, every
// field over its whole range, and any offset or none.
std::vector<std::string> randomTimeTexts(int count) {
  // A fixed seed gives the same texts in every run, so a failure can be repeated.
  std::mt19937 random(20261218);
  const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) {
    // One third of the years are 1 to 3, one third are 9997 to 9999, and one third are anywhere
    // from 1 to 9999.
    const int year = pick(0, 2) == 0 ? pick(1, 3) : pick(0, 1) == 0 ? pick(9997, 9999) : pick(1, 9999);
    const QDate day(year, pick(1, 12), 1);
    // The day is added to the first of the month, so month lengths and leap years hold.
    const QDate date = day.addDays(pick(0, day.daysInMonth() - 1));
    QString text = date.toString(QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral("T%1:%2:%3.%4")
                       .arg(pick(0, 23), 2, 10, QLatin1Char('0'))
                       .arg(pick(0, 59), 2, 10, QLatin1Char('0'))
                       .arg(pick(0, 59), 2, 10, QLatin1Char('0'))
                       .arg(pick(0, 999), 3, 10, QLatin1Char('0'));
    // Case 0 leaves no offset and case 1 adds Z. Cases 2 and 3 add a numeric offset, so half the
    // texts carry one: hours 0 to 14 and minutes 0, 15, 30 or 45.
    switch (pick(0, 3)) {
      case 0: break;
      case 1: text += 'Z'; break;
      default:
        text += QStringLiteral("%1%2:%3")
                    .arg(pick(0, 1) ? '+' : '-')
                    .arg(pick(0, 14), 2, 10, QLatin1Char('0'))
                    .arg(pick(0, 3) * 15, 2, 10, QLatin1Char('0'));
    }
    texts.push_back(text.toStdString());
  }
  return texts;
}

TEST(SavedGameTimes, EveryTimeTheReaderTakesIsWrittenBackAsATextThatReadsAsTheSameGame) {
  std::vector<std::string> texts(std::begin(kTimeTexts), std::end(kTimeTexts));
  for (std::string& text : randomTimeTexts(300)) texts.push_back(std::move(text));
  // The written form always has a four-digit year, exactly three fraction digits and no offset or
  // Z.
  const QRegularExpression asWritten(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)"));
  for (const char* zone : kRoundTripZones) {
    const ZoneForTest inZone(zone);
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray(zone));
    for (const std::string& text : texts) {
      // Every text must be taken by the reader. The time it gives is the reference for the created
      // value read from the file.
      const std::optional<QDateTime> time = localTimeFromJson(text);
      ASSERT_TRUE(time) << text;
      try {
        const QByteArray file = goldenFileWithTimes(text, text);
        const SavedGame first = SavedGame::fromFileText(file);
        const QByteArray written = writtenBack(first, file);
        const SavedGame second = SavedGame::fromFileText(written);
        // Reading the written file again must give the same game, so one write leaves the value
        // stable.
        EXPECT_EQ(second.toJson(), first.toJson()) << text << " in " << zone;
        EXPECT_EQ(second.created(), first.created()) << text << " in " << zone;
        EXPECT_EQ(second.origin(), first.origin()) << text << " in " << zone;
        EXPECT_EQ(first.created(), *time) << text << " in " << zone;
        EXPECT_TRUE(asWritten.match(QString::fromStdString(localTimeToJson(first.created()))).hasMatch())
            << text << " in " << zone << " is written " << localTimeToJson(first.created());
      } catch (const std::exception& error) {
        ADD_FAILURE() << text << " in " << zone << ": " << error.what();
      }
    }
  }
}

// An offset that moves an instant past the years a file holds is clamped to their end.
// 9999-12-31T23:59:59-14:00 is 10000-01-01T13:59:59 UTC and writes as the last millisecond of
// 9999. 0001-01-01T00:00+14:00 is in year 0 and writes as the first millisecond of year 1. Year
// 0000 and an offset of -25:00 are refused outright.
TEST(SavedGameTimes, ATimeBeyondTheYearsAFileHoldsIsKeptAtTheirEnd) {
  const ZoneForTest inZone("UTC");
  EXPECT_EQ(localTimeToJson(*localTimeFromJson("9999-12-31T23:59:59.000-14:00")), "9999-12-31T23:59:59.999");
  EXPECT_EQ(localTimeToJson(*localTimeFromJson("0001-01-01T00:00:00.000+14:00")), "0001-01-01T00:00:00.000");
  EXPECT_EQ(localTimeToJson(*localTimeFromJson("9999-12-31T24:00")), "9999-12-31T23:59:59.999");
  EXPECT_FALSE(localTimeFromJson("0000-01-01T00:00:00"));
  EXPECT_FALSE(localTimeFromJson("2024-03-05T14:07:09-25:00"));
}

}  // namespace
