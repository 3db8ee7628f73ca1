// Undo snapshots in their JSON form: the exact text written, and what
// reading makes of stored maps, including damaged ones.
#include "app/puzzle/undo_entry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "tests/app/support/app_fixtures.h"

using namespace kivara::test;

namespace {

// Four bytes whose Base64 form uses padding and the "/" character.
const QByteArray kFourBytes = QByteArray::fromHex("000102ff");

TEST(UndoEntryJson, WritesTheFiveKeysInOrderByteExact) {
  const UndoEntry entry{kFourBytes, 40, SudokuMarker::pencil, true, false};
  // The keys come out as b, s, m, d, c whatever order the entry has. Pencil writes as 3 and pen as
  // 0.
  EXPECT_EQ(entry.toJson().dump(), R"({"b":"AAEC/w==","s":40,"m":3,"d":true,"c":false})");
  const UndoEntry none{QByteArray(), -1, SudokuMarker::pen, false, true};
  // An empty byte array writes as an empty text, and no selection writes as -1.
  EXPECT_EQ(none.toJson().dump(), R"({"b":"","s":-1,"m":0,"d":false,"c":true})");
}

TEST(UndoEntryJson, APlayedBoardImageSurvivesTheRoundTrip) {
  auto board = squareBoard();
  board->setUserAnswer(2, 4, 0, true);
  const UndoEntry entry{board->snapshotBytes(), 2, SudokuMarker::pen, true, true};
  // Parsing the dumped text again checks the form actually stored, not just the in-memory JSON
  // object.
  const UndoEntry back = UndoEntry::fromJson(nlohmann::ordered_json::parse(entry.toJson().dump()));
  EXPECT_EQ(back.bytes, entry.bytes);
  EXPECT_EQ(back.selectedCell, 2);
  EXPECT_EQ(back.marker, SudokuMarker::pen);
  EXPECT_TRUE(back.digitAssistant);
  EXPECT_TRUE(back.checkAnswer);
  PuzzleFFI copy;
  // A fresh engine given the restored bytes must show the answer 4 that was set on cell 2.
  copy.restoreBytes(back.bytes);
  EXPECT_EQ(copy.getCell(2).userAnswer, 4);
}

// When error is true, the remaining fields are left zero and never read.
struct ReadCase {
  const char* json;
  bool error;
  int selected;
  SudokuMarker marker;
  bool digitAssistant, checkAnswer;
};

// The optional "c" reads as false when it is absent or null. "m" is clamped to the range 0 to 3,
// and key order does not matter. A selection outside cells 0 to 80 becomes -1. Missing b, s, m or
// d, or any value of the wrong type (7.0, "7", 1 for a flag), throws.
const ReadCase kReadCases[] = {
    {R"({"b":"AAEC/w==","s":7,"m":1,"d":false,"c":true})", false, 7, SudokuMarker::marker1, false, true},
    {R"({"b":"AAEC/w==","s":7,"m":0,"d":true})", false, 7, SudokuMarker::pen, true, false},            // no "c"
    {R"({"b":"AAEC/w==","s":7,"m":0,"d":true,"c":null})", false, 7, SudokuMarker::pen, true, false},  // null "c"
    {R"({"b":"AAEC/w==","s":7,"m":7,"d":false})", false, 7, SudokuMarker::pencil, false, false},       // clamped up
    {R"({"b":"AAEC/w==","s":7,"m":-4,"d":false})", false, 7, SudokuMarker::pen, false, false},         // clamped down
    {R"({"c":false,"d":false,"m":2,"s":80,"b":"AAEC/w=="})", false, 80, SudokuMarker::marker2, false, false},
    {R"({"b":"AAEC/w==","s":81,"m":0,"d":false})", false, -1, SudokuMarker::pen, false, false},  // no such cell
    {R"({"b":"AAEC/w==","s":99999999999999,"m":0,"d":false})", false, -1, SudokuMarker::pen, false, false},
    {R"({"s":7,"m":0,"d":false})", true},                            // no bytes
    {R"({"b":"AAEC/w==","m":0,"d":false})", true},                   // no selection
    {R"({"b":"AAEC/w==","s":7,"d":false})", true},                   // no marker
    {R"({"b":"AAEC/w==","s":7,"m":0})", true},                       // no digit assistant
    {R"({"b":12,"s":7,"m":0,"d":false})", true},                     // bytes not a text
    {R"({"b":"AA!C","s":7,"m":0,"d":false})", true},                 // not Base64
    {R"({"b":"AAEC/w==","s":7.0,"m":0,"d":false})", true},           // selection not an int
    {R"({"b":"AAEC/w==","s":"7","m":0,"d":false})", true},
    {R"({"b":"AAEC/w==","s":7,"m":null,"d":false})", true},          // marker null
    {R"({"b":"AAEC/w==","s":7,"m":0,"d":1})", true},                 // flag not a bool
    {R"({"b":"AAEC/w==","s":7,"m":0,"d":false,"c":"no"})", true},
    {R"([1,2])", true},
};

TEST(UndoEntryJson, ReadsStoredMapsAndRefusesDamagedOnes) {
  for (const ReadCase& c : kReadCases) {
    // ordered_json is used here, so each case parses with its keys in the order written.
    const auto json = nlohmann::ordered_json::parse(c.json);
    if (c.error) {
      EXPECT_THROW(UndoEntry::fromJson(json), UndoEntryError) << c.json;
      continue;
    }
    const UndoEntry entry = UndoEntry::fromJson(json);
    EXPECT_EQ(entry.bytes, kFourBytes) << c.json;
    EXPECT_EQ(entry.selectedCell, c.selected) << c.json;
    EXPECT_EQ(entry.marker, c.marker) << c.json;
    EXPECT_EQ(entry.digitAssistant, c.digitAssistant) << c.json;
    EXPECT_EQ(entry.checkAnswer, c.checkAnswer) << c.json;
  }
}

}  // namespace
