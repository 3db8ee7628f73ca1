// Structural checks of group maps and colour maps shared by the group-map
// tests and benchmarks.
#pragma once

#include "engine/matrix.h"
#include "tests/support/test_support.h"

namespace kivara::test {

Grid to_grid(const Matrix<int, 9>& m);
// Nine groups 0-8, each of nine cells joined along sides.
bool nine_connected_groups_of_nine(const Matrix<int, 9>& m);
// Whether groups are numbered 0, 1, 2, ... in order of their first cell.
bool numbered_by_first_cell(const Matrix<int, 9>& m);
// The partner group of each group under the symmetry (0: cell (r, c) pairs
// with (r, 8 - c); otherwise with (8 - r, 8 - c)); false when cells of one
// group have images in different groups.
bool partner_groups(const Matrix<int, 9>& m, int symmetry, int partner[9]);
// Whether some group touches its partner along a side.
bool partners_touch(const Matrix<int, 9>& m, const int partner[9]);
// Whether all groups touching along a side have different colours 0-3.
bool touching_groups_differ(const Matrix<int, 9>& m, const int colors[9]);
// Partner pairs whose groups touch the centre group of a half-turn map.
int pairs_touching_centre(const Matrix<int, 9>& m);

}  // namespace kivara::test
