// The engine's C functions, found by name in the running process. The
// Kivara program exports them; App never links the engine. Each function is
// looked up once, at its first use, and kept for the rest of the process; its
// type is the boundary header's declaration, so signatures cannot drift.
#pragma once

#include <stdexcept>
#include <string>

#include "native/sudoku.h"

// The 38 functions the application calls (every export but
// sudoku_candidate_state_handle).
#define KIVARA_BOUND_ENGINE_FUNCTIONS(X)                                                          \
  X(sudoku_new) X(sudoku_free) X(sudoku_get_cell) X(sudoku_set_user_answer)                      \
  X(sudoku_toggle_elim_bit) X(sudoku_toggle_small_mode) X(sudoku_digit_assistant_all)             \
  X(sudoku_digit_assistant_update) X(sudoku_digit_assistant_hide) X(sudoku_get_state)             \
  X(sudoku_distance) X(sudoku_maxed_digits) X(sudoku_puzzle_byte_size) X(sudoku_get_puzzle_bytes) \
  X(sudoku_set_puzzle_bytes) X(sudoku_setup_loaded) X(sudoku_restart) X(sudoku_build_from_clues)  \
  X(sudoku_get_color_map) X(sudoku_same_group_right) X(sudoku_same_group_below)                   \
  X(sudoku_are_neighbors) X(sudoku_set_group_maps_dir) X(sudoku_generate) X(sudoku_cancel)        \
  X(sudoku_generate_harvest) X(sudoku_harvest_solution) X(sudoku_harvest_groupmap)                \
  X(sudoku_harvest_colormap) X(sudoku_harvest_clues) X(sudoku_classify_clues)                     \
  X(sudoku_classify_handle) X(sudoku_desired_queue_depth) X(sudoku_queue_load)                    \
  X(sudoku_queue_game_count) X(sudoku_queue_get_game) X(sudoku_queue_free) X(sudoku_ocr_recognize)

// Raised at the first use of a function the running process does not export.
class EngineLookupError : public std::runtime_error {
 public:
  explicit EngineLookupError(const std::string& name)
      : std::runtime_error("engine function not found in the running program: " + name), name_(name) {}
  const std::string& functionName() const { return name_; }

 private:
  std::string name_;
};

// engine::sudoku_x() is the bound sudoku_x; the first call looks it up and
// throws EngineLookupError when the name is missing (and looks again at the
// next call).
namespace engine {
#define KIVARA_DECLARE_BINDING(name) decltype(&::name) name();
KIVARA_BOUND_ENGINE_FUNCTIONS(KIVARA_DECLARE_BINDING)
#undef KIVARA_DECLARE_BINDING

// The symbol of that name in the running process; throws EngineLookupError
// when there is none.
void* lookUpSymbol(const char* name);

// The names of the bound functions, in the order above.
const char* const* boundFunctionNames(int* count);
// Looks every binding up at once (a start-up self-check); the names missing.
std::string missingFunctions();
}  // namespace engine
