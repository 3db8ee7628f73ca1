// Placeholders for the techniques above the basic ladder while they are
// being written: each finds nothing, so the ladder stops there.
#include "engine/puzzle.h"

bool Puzzle::simplify_once_fish_methods(int) { return false; }
bool Puzzle::simplify_fins_rows_cols(int) { return false; }
bool Puzzle::simplify_x_chain_torvel(int) { return false; }
bool Puzzle::simplify_x_xy_chain() { return false; }
bool Puzzle::simplify_XY_XYZ_wing() { return false; }
bool Puzzle::simplify_w_wing() { return false; }
bool Puzzle::simplify_almost_locked_sets() { return false; }
bool Puzzle::simplify_cell_forcing_net() { return false; }
