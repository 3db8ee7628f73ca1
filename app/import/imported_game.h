// Turning an accepted import into a new album game. A game file becomes a
// copy of its game under a new UUID; clues are built into a new engine handle
// that the current game adopts, so the imported puzzle is then the one being
// played. Nothing is saved here: the caller saves the game and makes it the
// exemplar of its album slot.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "app/import/import_classification.h"
#include "app/models/puzzle_origin.h"
#include "app/models/saved_game.h"

class PuzzleEngine;

// The new game, or none for a result that is not accepted, when the engine
// refuses the clues, or when it yields no puzzle bytes. `colorMap` (nine
// colours) defaults to colours chosen from the parsed regions.
SavedGameRef buildImportedGame(const ImportResult& result, PuzzleEngine& engine, PuzzleOrigin origin,
                               const QString& rawText, std::optional<std::vector<int>> colorMap = std::nullopt);
