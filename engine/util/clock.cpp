/*
 * steady_ms counts from an unspecified epoch, so only differences between readings mean anything;
 * wall_seconds follows the system clock and can jump.
 */
#include "engine/util/clock.h"

#include <chrono>
#include <ctime>

namespace kivara {
std::int64_t steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t wall_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }
}  // namespace kivara
