// What the keys do, shared by both keypads: a digit key writes the digit or
// the candidate into the selected cell (or highlights the digit when no
// editable cell is selected); the hint key asks the current game for a hint
// and shows it, or says in a snack bar why there is none; a long press on
// undo or on the digit assistant asks before starting over or resetting the
// eliminations. `context` is any widget of the screen: the dialogs and the
// snack bar appear in its navigator.
#pragma once

class PuzzleEngine;
class QWidget;

namespace keypad_texts {

inline constexpr const char* kSolvedNoHint = "Puzzle solved \u2014 no further hints needed.";
inline constexpr const char* kNoSimpleHint =
    "No simple-technique hint here \u2014 this position needs chains, ALS, or wings, which the hint engine "
    "doesn't pattern-match yet. Try working from pencil marks.";
inline constexpr int kSolvedNoHintMs = 3000;
inline constexpr const char* kHintTooSlow =
    "This puzzle is taking too long to analyse \u2014 no hint this time. Try again in a moment.";
inline constexpr int kHintTooSlowMs = 4000;
inline constexpr int kNoSimpleHintMs = 6000;

}  // namespace keypad_texts

void keypadOnDigit(PuzzleEngine& engine, int digit, bool pencil);
void keypadShowHint(QWidget* context, PuzzleEngine& engine);
void keypadConfirmRestart(QWidget* context, PuzzleEngine& engine);
void keypadConfirmResetElimination(QWidget* context, PuzzleEngine& engine);
