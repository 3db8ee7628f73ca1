#include "app/import/imported_game.h"

#include <QUuid>

#include <algorithm>
#include <memory>

#include "app/import/color_map_from_group_map.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/puzzle/puzzle_ffi.h"

namespace {

constexpr qsizetype kMaxRawPayloadLength = 512;

// The first 512 code units of a longer text, one fewer when the cut would
// fall inside a surrogate pair.
QString _truncatedPayload(const QString& text) {
  if (text.size() <= kMaxRawPayloadLength) return text;
  qsizetype cut = kMaxRawPayloadLength;
  if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate()) --cut;
  return text.first(cut);
}

bool _isSolutionGrid(const std::vector<int>& digits) {
  return digits.size() == 81 && std::all_of(digits.begin(), digits.end(), [](int d) { return d >= 1 && d <= 9; });
}

bool _isColorMap(const std::vector<int>& colors) {
  return colors.size() == 9 && std::all_of(colors.begin(), colors.end(), [](int c) { return c >= 0 && c <= 3; });
}

QString _newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A game file's game as a new album game: a new UUID (the file's is never
// trusted), the given creation time and origin, the codes of its enumeration
// fields, and its play state and history as they were.
SavedGameRef _copyAsNewGame(const SavedGame& game, const QDateTime& created, PuzzleOriginInfo origin) {
  SavedGameFields copy = game.fields();
  copy.uuid = _newUuid();
  copy.created = created;
  copy.mapTypeCode = copy.adjTypeCode = copy.difficultyCode = std::nullopt;
  copy.origin = std::move(origin);
  return std::make_shared<const SavedGame>(std::move(copy));
}

}  // namespace

SavedGameRef buildImportedGame(const ImportResult& result, PuzzleEngine& engine, PuzzleOrigin origin,
                               const QString& rawText, std::optional<std::vector<int>> colorMap) {
  if (!result.accepted()) return nullptr;
  const ParsedPuzzle& parsed = result.parsed;
  const QDateTime now = QDateTime::currentDateTime();
  const PuzzleOriginInfo originInfo{origin, parsed.format, parsed.sourceUri, now, _truncatedPayload(rawText)};

  if (parsed.savedGame) return _copyAsNewGame(*parsed.savedGame, now, originInfo);

  // The engine builds whatever it is given, so what it cannot hold is
  // refused here; a colour map that is not nine colours 0-3 is chosen anew.
  if (!parsed.isWellFormed() || !result.classification || !_isSolutionGrid(result.classification->solution))
    return nullptr;
  const SudokuDifficulty level = *result.difficulty;
  auto ffi = std::make_unique<PuzzleFFI>();
  if (!ffi->buildFromClues(parsed.mapType, parsed.adjType, level, parsed.clues, result.classification->solution,
                           parsed.groupMap,
                           colorMap && _isColorMap(*colorMap) ? *colorMap : colorMapFromGroupMap(parsed.groupMap)))
    return nullptr;

  const std::vector<int> colors = ffi->getColorMap();
  engine.loadFromFFI(std::move(ffi), parsed.mapType, parsed.adjType, level, colors);

  const std::optional<QByteArray> bytes = engine.snapshotBytes();
  if (!bytes) return nullptr;
  return std::make_shared<const SavedGame>(SavedGameFields{.uuid = _newUuid(),
                                                           .created = now,
                                                           .difficulty = level,
                                                           .mapType = parsed.mapType,
                                                           .adjType = parsed.adjType,
                                                           .distance = engine.distance(),
                                                           .puzzleBytes = *bytes,
                                                           .colorMap = colors,
                                                           .origin = originInfo});
}
