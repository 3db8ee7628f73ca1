// The text of a share link: the outside coaching site's solver link for a
// square puzzle with the normal rule, the application's own import link for
// every other board. Both read back through the text formats. Regions other
// than the boxes are shared as an irregular board, whatever the map type says.
#pragma once

#include <QString>

#include <vector>

#include "app/puzzle/puzzle_types.h"

QString encodeSharePayload(SudokuAdjType adjType, const std::vector<int>& clues, const std::vector<int>& groupMap,
                           SudokuMapType mapType);

// Each clue in order, "." for 0, without separators.
QString cluesToString(const std::vector<int>& clues);
// Each region number in order, without separators.
QString groupMapToString(const std::vector<int>& groupMap);
