// One English paragraph describing a technique hint in terms of its own
// houses, cells and digit; the hint card shows it under the technique's name
// when the hint has no step-by-step explanation. Each code has a specific
// text and a general one for hints that lack the pieces the specific text
// names; codes without a text of their own get one fixed sentence.
#pragma once

#include <QString>

#include "app/puzzle/hint_model.h"
#include "app/puzzle/puzzle_types.h"

QString techniqueProse(const HintTechnique& technique, SudokuMapType mapType);
