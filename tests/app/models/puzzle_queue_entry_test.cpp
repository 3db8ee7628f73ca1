// Queue entries in their JSON form, and the list of the 40 combinations.
#include "app/models/puzzle_queue_entry.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// The explicit length of 9 keeps the bytes after the leading zero byte, which would otherwise end
// the C string.
const PuzzleQueueEntry kIrregularXHell{QByteArray("\x00\x01\x02kivara", 9),
                                       {0, 1, 2, 3, 0, 1, 2, 3, 0},
                                       SudokuMapType::irregular,
                                       SudokuAdjType::xSudoku,
                                       SudokuDifficulty::hell};
// Keys follow the member order and end with schemaVersion 2, under which hell is written as level
// 8.
constexpr const char* kIrregularXHellJson =
    R"({"puzzleBytes":"AAECa2l2YXJh","colorMap":[0,1,2,3,0,1,2,3,0],"mapType":1,"adjType":1,"difficulty":8,"schemaVersion":2})";

TEST(PuzzleQueueEntryJson, WritesKeysInOrderAndReadsBack) {
  EXPECT_EQ(kIrregularXHell.toJson().dump(), kIrregularXHellJson);
  EXPECT_EQ(PuzzleQueueEntry::fromJson(Json::parse(kIrregularXHellJson)), kIrregularXHell);
}

struct ReadCase {
  const char* json;
  SudokuMapType map;
  SudokuAdjType adj;
  SudokuDifficulty level;
};
// Codes are clamped into range: map 5 becomes irregular and -3 becomes square, adjacency -1
// becomes normal and 7 becomes xSudoku, and difficulty 99 becomes beyondHell. Under schema 2,
// difficulty 3 is moderate, while the older numbering maps 2 to moderate and 5 to hell.
const ReadCase kReads[] = {
    {R"({"puzzleBytes":"","colorMap":[],"mapType":5,"adjType":-1,"difficulty":3,"schemaVersion":2})",
     SudokuMapType::irregular, SudokuAdjType::normal, SudokuDifficulty::moderate},
    {R"({"puzzleBytes":"","colorMap":[],"mapType":-3,"adjType":7,"difficulty":99,"schemaVersion":2})",
     SudokuMapType::square, SudokuAdjType::xSudoku, SudokuDifficulty::beyondHell},
    // Without a schema version (or with null) the older six-level numbering holds.
    {R"({"puzzleBytes":"","colorMap":[],"mapType":0,"adjType":0,"difficulty":2})", SudokuMapType::square,
     SudokuAdjType::normal, SudokuDifficulty::moderate},
    {R"({"puzzleBytes":"","colorMap":[],"mapType":0,"adjType":0,"difficulty":5,"schemaVersion":null})",
     SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hell},
};

TEST(PuzzleQueueEntryJson, CodesAreClampedAndLevelsReadByTheirSchema) {
  for (const ReadCase& c : kReads) {
    const PuzzleQueueEntry entry = PuzzleQueueEntry::fromJson(Json::parse(c.json));
    EXPECT_EQ(entry.mapType, c.map) << c.json;
    EXPECT_EQ(entry.adjType, c.adj) << c.json;
    EXPECT_EQ(entry.difficulty, c.level) << c.json;
  }
}

// Each case lacks one of the five required keys or gives a wrong type. Floats such as 2.0 are
// refused even when their value is whole. A schemaVersion may be absent or null but not a string.
const char* const kRefused[] = {
    R"([1])",
    R"({"colorMap":[],"mapType":0,"adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"","mapType":0,"adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":[],"adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":[],"mapType":0,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":[],"mapType":0,"adjType":0})",
    R"({"puzzleBytes":7,"colorMap":[],"mapType":0,"adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"no base64!","colorMap":[],"mapType":0,"adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":{},"mapType":0,"adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":[1,1.5],"mapType":0,"adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":[],"mapType":"0","adjType":0,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":[],"mapType":0,"adjType":true,"difficulty":0})",
    R"({"puzzleBytes":"","colorMap":[],"mapType":0,"adjType":0,"difficulty":2.0})",
    R"({"puzzleBytes":"","colorMap":[],"mapType":0,"adjType":0,"difficulty":0,"schemaVersion":"2"})",
};

TEST(PuzzleQueueEntryJson, RefusesMissingKeysAndWrongTypes) {
  for (const char* json : kRefused)
    EXPECT_THROW(PuzzleQueueEntry::fromJson(Json::parse(json)), std::invalid_argument) << json;
}

// Forty combinations are 2 maps × 2 rules × 10 levels, with index = map×20 + rule×10 + level. For
// example, 1_0_9 is 20 + 0 + 9 = 29.
TEST(QueueCombinations, FortyInMapRuleLevelOrder) {
  const auto& list = queueCombinations();
  ASSERT_EQ(list.size(), 40u);
  for (int i = 0; i < kQueueCombinationCount; ++i)
    EXPECT_EQ(queueCombinationIndex(list[i].mapType, list[i].adjType, list[i].difficulty), i);
  EXPECT_EQ(queueKey(list[0]), "0_0_0");
  EXPECT_EQ(queueKey(list[10]), "0_1_0");
  EXPECT_EQ(queueKey(list[29]), "1_0_9");
  EXPECT_EQ(queueKey(list[39]), "1_1_9");
}

}  // namespace
