#include "app/widgets/keypad_actions.h"

#include <QPointer>

#include <optional>

#include "app/puzzle/puzzle_engine.h"
#include "app/widgets/overlay_dialog.h"
#include "app/widgets/snack_bar.h"

namespace {

// The cell a hint is about: the mistake's, the placement's, or the first
// eliminated candidate's; none for a technique without steps.
std::optional<int> _focusCell(const Hint& hint) {
  if (hint.mistake()) return hint.mistake()->cell;
  const HintTechniqueRef& technique = hint.technique();
  if (!technique) return std::nullopt;
  if (technique->placement) return technique->placement->cell;
  if (!technique->steps.empty()) return technique->steps.front().target.cell;
  return std::nullopt;
}

}  // namespace

// Pressing the selected cell's own digit clears it; a clue cannot be
// written, so a digit pressed on a clue (or with nothing selected) is
// highlighted instead.
void keypadOnDigit(PuzzleEngine& engine, int digit, bool pencil) {
  const int selected = engine.selectedCell();
  const std::optional<CellData> cell = engine.cell(selected);
  if (selected >= 0 && cell && cell->given == 0) {
    if (pencil)
      engine.toggleElimBit(selected, digit);
    else
      engine.setUserAnswer(selected, digit == cell->userAnswer ? 0 : digit);
    return;
  }
  engine.setHighlightedDigit(digit);
}

// The hint arrives when the puzzle's classification is known, which may be
// later than the tap (it runs off the UI thread); by then the screen may be
// gone, and then nothing is shown.
void keypadShowHint(QWidget* context, PuzzleEngine& engine) {
  QPointer<QWidget> where(context);
  QPointer<PuzzleEngine> game(&engine);
  engine.requestHintInBackground(context, [where, game](HintRef hint, bool pastDeadline) {
    if (!where || !game) return;
    if (!hint) {
      game->dismissHint();
      if (SnackBar* bar = SnackBar::of(where)) {
        bar->hideCurrent();
        if (pastDeadline)
          bar->showMessage(keypad_texts::kHintTooSlow, keypad_texts::kHintTooSlowMs);
        else if (game->gameWon())
          bar->showMessage(keypad_texts::kSolvedNoHint, keypad_texts::kSolvedNoHintMs);
        else
          bar->showMessage(keypad_texts::kNoSimpleHint, keypad_texts::kNoSimpleHintMs);
      }
      return;
    }
    if (const std::optional<int> focus = _focusCell(*hint)) game->selectCell(*focus);
    game->showHint(hint);
  });
}

void keypadConfirmRestart(QWidget* context, PuzzleEngine& engine) {
  showConfirmDialog(context, "Start over",
                    "Clear all your entries and pencil marks, back to just the clues? Undo can bring them back.",
                    "Cancel", "Start Over", [game = QPointer<PuzzleEngine>(&engine)](bool confirmed) {
                      if (confirmed && game) game->restart();
                    });
}

void keypadConfirmResetElimination(QWidget* context, PuzzleEngine& engine) {
  showConfirmDialog(context, "Reset elimination",
                    "Flip all unsolved cells to pencil marks and redo row/column/group elimination from scratch?",
                    "Cancel", "Reset", [game = QPointer<PuzzleEngine>(&engine)](bool confirmed) {
                      if (confirmed && game) game->resetElimination();
                    });
}
