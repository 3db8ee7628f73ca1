// The C boundary of the classifier: grading a clue grid or a handle's givens
// into the 1076-byte _SudokuClassifyResultNative record, and the candidate
// state a handle's givens reach just below a technique. The level code in the
// record comes from the level name, with the older names the application may
// still use as aliases.
#include <cstring>

#include "engine/puzzle.h"
#include "native/classifier.h"
#include "native/sudoku.h"

namespace {

struct LevelCode {
  const char* name;
  int code;
};
const LevelCode kLevelCodes[] = {
    {"quickie", 0},
    {"easy", 1},
    {"moderately_easy", 2},
    {"moderate", 3},        {"medium", 3},
    {"moderately_hard", 4},
    {"hard", 5},
    {"vicious", 6},
    {"fiendish", 7},        {"expert", 7},
    {"hell", 8},            {"ultimate", 8},
    {"beyond_hell", 9},     {"bruteforce", 9},
};

// Copies at most size - 1 bytes of `text` and a NUL; null is the empty text.
void copy_text(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  if (text == nullptr) return;
  std::size_t n = std::strlen(text);
  if (n > size - 1) n = size - 1;
  std::memcpy(field, text, n);
}

// A handle's clues (the digit of every cell whose given flag is exactly 1)
// and groups; the player's answers play no part.
void read_handle(SudokuHandle h, Matrix<int, 9>& clues, Matrix<int, 9>& groups) {
  for (int i = 0; i < 81; ++i) {
    const PUZZLE_CELL& c = h->cells[i];
    clues.at(i) = c.given == 1 ? c.answer : 0;
    groups.at(i) = c.group;
  }
}

// A handle's cancel stops the grading of its givens; the record is then
// left alone and the call declines.
int32_t classify_into(const Matrix<int, 9>& clues, const Matrix<int, 9>& groups, int32_t map_type,
                      int32_t adjacency, _SudokuClassifyResultNative* out, const Puzzle* cancel_from = nullptr) {
  const ClassificationResult r = classify_puzzle(map_type == 1 ? 1 : 0, adjacency == 1 ? 1 : 0, clues, groups, 0,
                                                   BruteForceOrder::kFewestCandidatesFirst, cancel_from);
  if (r.cancelled) return 0;
  out->level_code = classify_level_code(r.level_name);
  out->hardest_level = r.hardest_index;
  out->has_solution = r.has_solution ? 1 : 0;
  out->unique = r.unique ? 1 : 0;
  out->solved = r.solved ? 1 : 0;
  out->clue_count = r.clue_count;
  for (int i = 0; i < 81; ++i) {
    out->technique_codes[i] = r.codes[i];
    out->digits[i] = r.digits[i];
    out->given_flags[i] = r.given[i] ? 1 : 0;
  }
  copy_text(out->level_name, sizeof(out->level_name), r.level_name);
  copy_text(out->description, sizeof(out->description), r.description);
  return 1;
}

}  // namespace

int classify_level_code(const char* name) {
  if (name == nullptr) return -1;
  for (const LevelCode& entry : kLevelCodes)
    if (std::strcmp(name, entry.name) == 0) return entry.code;
  return -1;
}

extern "C" {

int32_t sudoku_classify_clues(const int32_t clues[81], const int32_t groups[81], int32_t map_type, int32_t adjacency,
                              _SudokuClassifyResultNative* out) {
  if (clues == nullptr || groups == nullptr || out == nullptr) return 0;
  Matrix<int, 9> clue_grid;
  Matrix<int, 9> group_grid;
  for (int i = 0; i < 81; ++i) {
    clue_grid.at(i) = clues[i];
    group_grid.at(i) = groups[i];
  }
  return classify_into(clue_grid, group_grid, map_type, adjacency, out);
}

int32_t sudoku_classify_handle(SudokuHandle h, int32_t map_type, int32_t adjacency, _SudokuClassifyResultNative* out) {
  if (h == nullptr || out == nullptr) return 0;
  Matrix<int, 9> clues;
  Matrix<int, 9> groups;
  read_handle(h, clues, groups);
  return classify_into(clues, groups, map_type, adjacency, out, h);
}

int32_t sudoku_candidate_state_handle(SudokuHandle h, int32_t map_type, int32_t adjacency, int32_t technique,
                                      int32_t out[81]) {
  if (h == nullptr || out == nullptr) return 0;
  Matrix<int, 9> clues;
  Matrix<int, 9> groups;
  read_handle(h, clues, groups);
  return candidate_state_at_level(map_type == 1 ? 1 : 0, adjacency == 1 ? 1 : 0, clues, groups, technique, out);
}

}  // extern "C"
