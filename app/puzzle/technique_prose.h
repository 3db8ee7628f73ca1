// One English paragraph describing a technique hint in terms of its own
// houses, cells and digit; the hint card shows it under the technique's name
// when the hint has no step-by-step explanation. Each code has a specific
// text and a general one for hints that lack the pieces the specific text
// names; codes without a text of their own get one fixed sentence.
#pragma once

#include <QString>

#include "app/puzzle/hint_model.h"
#include "app/puzzle/puzzle_types.h"

// A single reached through premises reads first what they rule out: the
// premises sentence, then the placement's own sentence, each true of the
// board the player sees (digits placed, candidates crossed out) with what
// the premises add named as theirs.
QString techniqueProse(const HintTechnique& technique, SudokuMapType mapType);

// "This placement comes after ..." (how many candidates the premises rule
// out, by which techniques); empty without premises.
QString premisesProse(const HintTechnique& technique);
// The placement's own sentence, without the premises sentence.
QString placementProse(const HintTechnique& technique, SudokuMapType mapType);
