/*
 * Resolves each engine function by name through dlsym over the whole process's symbols and caches
 * the pointer in a per-binding static. One X-macro list yields the bound accessors, their
 * declarations and the name table that the start-up check walks.
 */
#include "app/puzzle/engine_binding.h"

#include <dlfcn.h>

namespace {

// The set of symbols of the running process: the program and everything it
// loaded.
void* _lib() {
  static void* const lib = RTLD_DEFAULT;
  return lib;
}

template <typename F>
F _lookUp(const char* name) {
  return reinterpret_cast<F>(engine::lookUpSymbol(name));
}

#define KIVARA_NAME(name) #name,
// Each name expands to a string literal and a comma, so the table keeps the list's order.
const char* const kBoundNames[] = {KIVARA_BOUND_ENGINE_FUNCTIONS(KIVARA_NAME)};
#undef KIVARA_NAME

}  // namespace

namespace engine {

#define KIVARA_DEFINE_BINDING(name)                                                     \
  decltype(&::name) name() {                                                            \
    static const auto bound = _lookUp<decltype(&::name)>(#name);                        \
    return bound;                                                                       \
  }
KIVARA_BOUND_ENGINE_FUNCTIONS(KIVARA_DEFINE_BINDING)
#undef KIVARA_DEFINE_BINDING

void* lookUpSymbol(const char* name) {
  // Any name the process does not export becomes an EngineLookupError carrying that name.
  void* symbol = dlsym(_lib(), name);
  if (symbol == nullptr) throw EngineLookupError(name);
  return symbol;
}

const char* const* boundFunctionNames(int* count) {
  *count = static_cast<int>(std::size(kBoundNames));
  return kBoundNames;
}

std::string missingFunctions() {
  std::string missing;
  for (const char* name : kBoundNames)
    if (dlsym(_lib(), name) == nullptr) missing += std::string(missing.empty() ? "" : " ") + name;
  return missing;
}

}  // namespace engine
