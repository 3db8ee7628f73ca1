// Turns the step solver's description of a step (ArrowHint) into the hint
// the board draws: its technique code, houses, pattern, chain and one step
// per eliminated candidate, or the placement with the filled peers of its
// cell as the pattern.
#pragma once

#include <QString>

#include "app/puzzle/candidate_grid.h"
#include "app/puzzle/hint_model.h"
#include "app/puzzle/solve_step.h"

// The code of a solver technique name; 26 for a name the table lacks.
int arrowAtomId(const QString& name);

// The hint of a solver result found on `grid`. A naked single without
// premises that completes a house is a Full House, named by the house it
// completes; hidden singles tell a box from a line; locked candidates tell
// pointing from claiming; a four-cell X-chain is a Skyscraper, a 2-String
// Kite or a Turbot Fish.
HintTechniqueRef renderArrowHint(const CandidateGrid& grid, const ArrowHint& result);
