/*
 * Decides what a hint request returns. A mistake found by the game wins first. Otherwise the
 * game's state is turned into a solver grid by buildHintGrid, and the arrow solver's answer is
 * rendered into a technique hint. In step mode that answer is looked up in, and stored into, the
 * game's cache, keyed by gridSignature. After a fresh answer is stored, the solver keeps stepping
 * forward on a clone of the grid to pre-fill the cache.
 */
#include "app/puzzle/hint_engine.h"

#include <QElapsedTimer>

#include <algorithm>

#include "app/puzzle/arrow_engine.h"
#include "app/puzzle/hint_rendering.h"
#include "app/puzzle/puzzle_engine.h"

namespace {

// A cell value of 0 marks an empty cell.
bool _hasEmptyCell(const CandidateGrid& grid) {
  const auto& values = grid.values();
  return std::find(values.begin(), values.end(), 0) != values.end();
}

// Fills the cache ahead of the player on a copy of the grid: one solver step
// at a time (a placement, or every elimination of the first productive
// technique), storing the hint of each new position reached, until the
// bounds are met, the copy is full, the solver is stuck or a position is
// already cached.
void _populateForward(const ArrowEngine& solver, const CandidateGrid& grid, QHash<QString, HintTechniqueRef>& cache,
                      const HintLookAhead& bounds) {
  // The steps change `copy`. The `grid` passed in is const and stays in the position the player
  // sees.
  CandidateGrid copy = grid.clone();
  QElapsedTimer clock;
  clock.start();
  // `stored` grows only when an entry is inserted, so `entries` limits new cache entries, not
  // solver steps. Every exit inside the loop ends the whole look-ahead.
  for (int stored = 0; stored < bounds.entries;) {
    if (!_hasEmptyCell(copy)) return;
    // The budget is checked only before a step starts, so one step can run past it. With the
    // default 250 ms, a step that starts at 249 ms still runs to the end.
    if (clock.elapsed() > bounds.budget.count()) return;
    // A false result means the solver made no progress, so there is no further position to reach.
    if (!solver.step(copy)) return;
    // Checked again after the step: a step that fills the last cell leaves nothing to hint, so no
    // entry is stored.
    if (!_hasEmptyCell(copy)) return;
    const QString signature = gridSignature(copy);
    // An existing entry is never overwritten; reaching a known position ends the look-ahead.
    if (cache.contains(signature)) return;
    const auto next = solver.hintStep(copy);
    if (!next) return;
    cache.insert(signature, renderArrowHint(copy, *next));
    ++stored;
  }
}

HintTechniqueRef _arrowHint(PuzzleEngine& game, bool placementMode, const std::vector<int>& solution,
                            const HintLookAhead& lookAhead) {
  CandidateGrid grid = buildHintGrid(game, solution);
  grid.setSolution(solution);
  const ArrowEngine solver;

  if (placementMode) {
    // Placement mode asks for the next placement first and falls back to an ordinary step. Neither
    // path touches the cache.
    auto result = solver.hintPlacement(grid);
    if (!result) result = solver.hintStep(grid);
    return result ? renderArrowHint(grid, *result) : nullptr;
  }

  // The cache belongs to the game and is taken by reference, so the entries added here and by the
  // look-ahead stay for later requests.
  QHash<QString, HintTechniqueRef>& cache = game.arrowHintCache();
  const QString signature = gridSignature(grid);
  // On a hit, the earlier rendered hint is returned without running the solver or the look-ahead
  // again.
  if (const auto cached = cache.constFind(signature); cached != cache.constEnd()) return *cached;
  const auto result = solver.hintStep(grid);
  if (!result) return nullptr;
  HintTechniqueRef technique = renderArrowHint(grid, *result);
  cache.insert(signature, technique);
  // The look-ahead runs only after the current position is stored, so that entry exists even if
  // the look-ahead stops at once.
  _populateForward(solver, grid, cache, lookAhead);
  return technique;
}

}  // namespace

CandidateGrid buildHintGrid(const PuzzleEngine& game, const std::vector<int>& solution) {
  const auto& cells = game.cells();
  std::vector<int> values(81, 0), regions(81, 0);
  for (int i = 0; i < 81; ++i) {
    if (!cells[i]) continue;
    // A given cell takes its solution digit; any other cell takes the player's answer, which is 0
    // when the cell is empty. Regions are clamped into 0-8 so that the grid always receives a
    // valid region index.
    values[i] = cells[i]->given != 0 ? cells[i]->solution : cells[i]->userAnswer;
    regions[i] = std::clamp(cells[i]->group, 0, 8);
  }
  CandidateGrid grid(values, regions, game.adjType() == SudokuAdjType::xSudoku);

  for (int code : game.committedEliminations()) {
    // Each code packs a cell times 16 plus a digit. For example, 37 gives cell 2 and digit 5.
    // Codes outside the board or the digits 1-9 are skipped, and so are codes for cells that
    // already hold a value.
    const int cell = code / 16, digit = code & 15;
    if (cell >= 0 && cell < 81 && digit >= 1 && digit <= 9 && grid.isEmpty(cell)) grid.eliminate(cell, digit);
  }
  if (!game.digitAssistant()) return grid;

  for (int i = 0; i < 81; ++i) {
    const auto& c = cells[i];
    // Only empty cells in small (pencil-mark) mode that have at least one mark are narrowed. A
    // cell with no marks keeps every candidate.
    if (!c || c->given != 0 || c->userAnswer != 0 || !c->smallMode || c->candidates == 0) continue;
    const int solutionDigit = i < static_cast<int>(solution.size()) ? solution[i] : 0;
    for (int d = 1; d <= 9; ++d)
      if (!((c->candidates >> d) & 1) && d != solutionDigit) grid.eliminate(i, d);
  }
  return grid;
}

QString gridSignature(const CandidateGrid& grid) {
  // The string starts uninitialised; the loop writes all 162 code units (two per cell), so none is
  // left unset.
  QString signature(162, Qt::Uninitialized);
  QChar* out = signature.data();
  for (int cell = 0; cell < 81; ++cell) {
    *out++ = QChar(static_cast<char16_t>(grid.value(cell)));
    *out++ = QChar(static_cast<char16_t>(grid.mask(cell)));
  }
  return signature;
}

HintRef computeHint(PuzzleEngine& game, const std::vector<int>& solution, bool placementMode,
                    const HintLookAhead& lookAhead) {
  // For a mistaken elimination the digit travels with the cell. For any other mistake the digit is
  // sent as 0.
  if (const auto mistake = game.firstError(solution))
    return Hint::ofMistake({mistake->cell, mistake->isElimination ? mistake->digit : 0});
  HintTechniqueRef technique = _arrowHint(game, placementMode, solution, lookAhead);
  // Gives null when the solver found no step.
  return technique ? Hint::ofTechnique(std::move(technique)) : nullptr;
}
