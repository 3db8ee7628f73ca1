// Wings: XY-, XYZ- and W-wings, one step each.
#pragma once

#include "engine/puzzle.h"

// XY-wing and XYZ-wing (code 12).
bool simplify_XY_XYZ_wing(Puzzle& puzzle);
// W-wing (code 51).
bool simplify_w_wing(Puzzle& puzzle);
