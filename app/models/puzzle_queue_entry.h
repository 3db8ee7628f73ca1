// One ready puzzle of the queues, and the 40 combinations of map type,
// diagonal rule and level that the queues are kept for.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <vector>

#include "app/puzzle/puzzle_types.h"

struct PuzzleQueueEntry {
  QByteArray puzzleBytes;     // the engine's puzzle byte image
  std::vector<int> colorMap;  // 9 region colours
  SudokuMapType mapType = SudokuMapType::square;
  SudokuAdjType adjType = SudokuAdjType::normal;
  SudokuDifficulty difficulty = SudokuDifficulty::quickie;

  // puzzleBytes (Base64), colorMap, mapType, adjType, difficulty, schemaVersion 2.
  nlohmann::ordered_json toJson() const;
  // Throws std::invalid_argument for a value that is not an object, a
  // missing required key or a value of the wrong type. Codes of 0 or less
  // read as square and normal, higher ones as irregular and X; the level is
  // read with the schema version (1 when absent or null).
  static PuzzleQueueEntry fromJson(const nlohmann::ordered_json& value);

  bool operator==(const PuzzleQueueEntry&) const = default;
};

struct QueueCombination {
  SudokuMapType mapType;
  SudokuAdjType adjType;
  SudokuDifficulty difficulty;
};

constexpr int kQueueCombinationCount = 40;

// Square before irregular, normal before X, then the levels 0 to 9 (the
// level varies fastest).
const std::array<QueueCombination, kQueueCombinationCount>& queueCombinations();

// The combination's position in that list.
int queueCombinationIndex(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d);

// "<map code>_<rule code>_<level code>", as in "1_0_9"; the album's
// exemplar key has the same form.
QString queueKey(SudokuMapType m, SudokuAdjType a, SudokuDifficulty d);
QString queueKey(const QueueCombination& c);
