// Engine invariants. A broken invariant is a programming error: the text of
// the failed condition goes to the error stream and the process aborts, in
// optimised builds as well as in debug ones.
#pragma once

namespace kivara {
[[noreturn]] void engine_assert_failed(const char* text, const char* file, int line);
}

#define engine_assert(condition) \
  ((condition) ? static_cast<void>(0) : ::kivara::engine_assert_failed(#condition, __FILE__, __LINE__))

// The same with a fixed text in place of the condition's, for invariants
// whose failure text is part of the engine's diagnostics.
#define engine_assert_text(condition, text) \
  ((condition) ? static_cast<void>(0) : ::kivara::engine_assert_failed(text, __FILE__, __LINE__))
