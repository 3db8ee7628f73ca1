// The hint decision: the player's earliest mistake first, otherwise the step
// solver's next logical step in the position the player sees. With the digit
// assistant on (step mode) the answers are kept in the current game's cache,
// keyed by the exact solver grid, and the first request in a position also
// steps ahead on a copy so that the next requests along the solver's path
// are instant. In placement mode (assistant off) every request computes
// afresh: the solver looks ahead to the next placement instead.
// Everything runs synchronously on the UI thread and changes nothing but the
// cache.
#pragma once

#include <QString>

#include <chrono>
#include <vector>

#include "app/puzzle/candidate_grid.h"
#include "app/puzzle/hint_model.h"

class PuzzleEngine;

// How far the look-ahead of a step-mode request may go: at most `entries`
// new cache entries, and no new step once `budget` has passed.
struct HintLookAhead {
  int entries = 24;
  std::chrono::milliseconds budget{250};
};

// The hint for the game's position, or none when the solver finds nothing.
// `solution`: the puzzle's 81 solution digits; `placementMode`: on exactly
// when the game's digit assistant is off.
HintRef computeHint(PuzzleEngine& game, const std::vector<int>& solution, bool placementMode,
                    const HintLookAhead& lookAhead = {});

// The solver grid of the position the player sees: givens and answers as
// values, minus the candidates applied hints removed and, with the digit
// assistant on, the candidates the player's marks exclude. A mark never adds
// a candidate and never removes the cell's solution digit.
CandidateGrid buildHintGrid(const PuzzleEngine& game, const std::vector<int>& solution);

// The cache key of a grid: for each cell its value, then its candidate mask,
// one UTF-16 code unit each (162 in all).
QString gridSignature(const CandidateGrid& grid);
