/*
 * Serialises queue entries to JSON and reads them back strictly, throwing std::invalid_argument on
 * a missing key or wrong type. It also lists every combination of map type, adjacency type and
 * difficulty, with an index and a key for each. Puzzle bytes are stored as Base64, and enums are
 * stored as their codes. On reading, any code above 0 chooses the second kind.
 */
#include "app/models/puzzle_queue_entry.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Written with each entry; an entry without one reads as version 1.
constexpr int kSchemaVersion = 2;

const Json& _required(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw std::invalid_argument(std::string("missing key ") + key);
  return *it;
}

int _asInt(const Json& value, const char* key) {
  // Only integers are accepted; out-of-range values clamp to int, e.g. 5000000000 reads as
  // 2147483647.
  if (!value.is_number_integer()) throw std::invalid_argument(std::string(key) + " is not an int");
  if (value.is_number_unsigned())
    return static_cast<int>(std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<int>::max()));
  return static_cast<int>(std::clamp<std::int64_t>(value.get<std::int64_t>(), std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

nlohmann::ordered_json PuzzleQueueEntry::toJson() const {
  Json json = Json::object();
  json["puzzleBytes"] = puzzleBytes.toBase64().toStdString();
  json["colorMap"] = colorMap;
  json["mapType"] = code(mapType);
  json["adjType"] = code(adjType);
  json["difficulty"] = code(difficulty);
  json["schemaVersion"] = kSchemaVersion;
  return json;
}

PuzzleQueueEntry PuzzleQueueEntry::fromJson(const nlohmann::ordered_json& value) {
  if (!value.is_object()) throw std::invalid_argument("queue entry is not an object");

  const Json& bytesText = _required(value, "puzzleBytes");
  if (!bytesText.is_string()) throw std::invalid_argument("puzzleBytes is not a string");
  // This flag makes an invalid character a failure rather than skipping it.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(bytesText.get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw std::invalid_argument("puzzleBytes is not Base64");

  const Json& colours = _required(value, "colorMap");
  if (!colours.is_array()) throw std::invalid_argument("colorMap is not an array");
  std::vector<int> colorMap;
  colorMap.reserve(colours.size());
  for (const Json& colour : colours) colorMap.push_back(_asInt(colour, "colorMap item"));

  const int mapCode = _asInt(_required(value, "mapType"), "mapType");
  const int adjCode = _asInt(_required(value, "adjType"), "adjType");
  const int levelCode = _asInt(_required(value, "difficulty"), "difficulty");
  int schemaVersion = 1;
  // A null schemaVersion counts as absent, whereas null in any other key throws.
  if (const auto it = value.find("schemaVersion"); it != value.end() && !it->is_null())
    schemaVersion = _asInt(*it, "schemaVersion");

  // A negative map or adjacency code also reads as the first kind.
  return PuzzleQueueEntry{
      *decoded, std::move(colorMap), mapCode <= 0 ? SudokuMapType::square : SudokuMapType::irregular,
      adjCode <= 0 ? SudokuAdjType::normal : SudokuAdjType::xSudoku, difficultyFromJson(levelCode, schemaVersion)};
}

// Built once on first call; difficulty varies fastest, then adjacency, then map type.
const std::array<QueueCombination, kQueueCombinationCount>& queueCombinations() {
  static const auto list = [] {
    std::array<QueueCombination, kQueueCombinationCount> combinations{};
    int i = 0;
    for (SudokuMapType m : {SudokuMapType::square, SudokuMapType::irregular})
      for (SudokuAdjType a : {SudokuAdjType::normal, SudokuAdjType::xSudoku})
        for (int d = 0; d < kDifficultyCount; ++d) combinations[i++] = {m, a, static_cast<SudokuDifficulty>(d)};
    return combinations;
  }();
  return list;
}

int queueCombinationIndex(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
  // A mixed-radix index over the map, adjacency and difficulty codes, with difficulty varying
  // fastest.
  return (code(m) * 2 + code(a)) * kDifficultyCount + code(d);
}

QString queueKey(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d) {
  // The three codes joined by underscores, e.g. "1_0_3".
  return QString("%1_%2_%3").arg(code(m)).arg(code(a)).arg(code(d));
}

QString queueKey(const QueueCombination& c) { return queueKey(c.mapType, c.adjType, c.difficulty); }
