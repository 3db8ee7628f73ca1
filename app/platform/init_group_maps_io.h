// Passes the folder named by SUDOKU_GROUP_MAPS_DIR, when set and not empty,
// to the engine. The engine ignores it (group maps always come from the
// program's own folder); the call is kept for the engine's interface.
#pragma once

#include <QString>

#include <functional>

#include "app/puzzle/puzzle_ffi.h"

void initGroupMaps(const std::function<void(const QString&)>& setDir = setGroupMapsDir);
