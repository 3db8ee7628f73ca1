// Step-by-step English explanations of technique hints, which the hint card
// plays one sentence at a time while the board rings the candidates each
// sentence speaks of. Four families are explained: empty rectangles, naked
// and hidden subsets, cell forcing nets, and chains; and a placement reached
// through premises, premise by premise. Every other hint gets the empty
// explanation (the card then shows the technique prose).
#pragma once

#include <functional>

#include "app/puzzle/hint_model.h"
#include "app/puzzle/puzzle_types.h"

// Cell → candidate mask of the digits 1-9 that no placed digit among the
// cell's peers excludes (0 for a given or answered cell).
using NaturalCandidates = std::function<int(int cell)>;
// Cell → its region 0-8, or -1 for a cell without a record.
using RegionOf = std::function<int(int cell)>;

// With `hintArrows` on, a sentence led by a colour word reads "blue — ..."
// or "red — ..." (the card paints the word in its colour); with it off the
// word is dropped and the sentence starts with a capital, unless it starts
// with a cell name. Never null; the empty explanation has no steps.
HintExplanationRef buildExplanation(const HintTechnique& technique, const NaturalCandidates& naturalCandidates,
                                    const RegionOf& regionOf, SudokuMapType mapType, bool hintArrows);
