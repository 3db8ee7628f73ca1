/*
 * Writes a failed engine invariant's text and location to standard error, then aborts the process.
 */
#include "engine/util/engine_assert.h"

#include <cstdio>
#include <cstdlib>

namespace kivara {
void engine_assert_failed(const char* text, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s (%s:%d)\n", text, file, line);
  // Flushed first, since abort is not required to flush open streams.
  std::fflush(stderr);
  std::abort();
}
}  // namespace kivara
