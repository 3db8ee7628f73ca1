// The engine's two clocks: steady milliseconds for short deadlines that must
// not jump (solution building, harvest budget), and wall-clock seconds for
// the long limits of brute force and puzzle making.
#pragma once

#include <cstdint>

namespace kivara {
std::int64_t steady_ms();
std::int64_t wall_seconds();
}  // namespace kivara
