// Draws an album game's board from its puzzle bytes: 512 x 512 pixels, the
// regions in their colours, the region borders thick, the givens upright and
// the player's digits in italics, and on X games the two diagonals as
// translucent bands. Candidates are not drawn. Plain QImage and QPainter, so
// it runs on any thread and on the offscreen platform.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>

#include <array>
#include <vector>

#include "app/puzzle/puzzle_types.h"

class SavedGame;

constexpr int kThumbnailSize = 512;

// On a square map the boxes alternate the first two colours whatever the
// colour map says; on an irregular map region g takes colorMap[g], clamped
// to 0-3. Throws PuzzleBytesError or std::out_of_range for bytes the bridge
// refuses.
QImage renderThumbnailFromBytes(const QByteArray& puzzleBytes, SudokuMapType mapType, SudokuAdjType adjType,
                                const std::vector<int>& colorMap);
QImage renderThumbnailFromBytes(const SavedGame& game);

