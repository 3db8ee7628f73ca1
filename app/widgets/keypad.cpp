/*
 * Builds the portrait and landscape keypads on a shared base. The base creates the nine digit keys
 * and the action keys, connects their taps and long presses to the engine or to the keypad_actions
 * functions, and calls refresh whenever the engine or the settings signal a change. On a resize it
 * asks the subclass for its scale, passes that scale to every key, and then lets the subclass lay
 * the keys out. Each layout splits horizontal bands into equal keys with _placeRow. refresh also
 * lays the keys out again when the hint key's visibility has to catch up with the settings.
 */
#include "app/widgets/keypad.h"

#include <QResizeEvent>

#include <cmath>

#include "app/models/app_settings.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/services/sound_service.h"
#include "app/widgets/keypad_actions.h"
#include "app/widgets/keypad_keys.h"

namespace {

// Whole pixels, each edge rounded, so that neighbouring keys keep their gaps.
void _place(QWidget* key, double left, double top, double width, double height) {
  // Example: left 10.4 and width 20.3 give l = 10 and a width of lround(30.7) - 10 = 21, so the
  // right edge lands where the next key's rounded left edge is measured from.
  const int l = static_cast<int>(std::lround(left)), t = static_cast<int>(std::lround(top));
  key->setGeometry(l, t, static_cast<int>(std::lround(left + width)) - l,
                   static_cast<int>(std::lround(top + height)) - t);
}

// Keys side by side at equal widths with `gap` between them.
void _placeRow(const std::vector<QWidget*>& keys, double left, double top, double width, double height, double gap) {
  // n is a double, so n - 1 cannot wrap for an empty vector; with no keys the loop below never
  // runs.
  const double n = static_cast<double>(keys.size());
  // Example: width 532, nine keys, gap 3 gives (532 - 24) / 9 ≈ 56.4 per key.
  const double keyWidth = (width - (n - 1) * gap) / n;
  for (std::size_t i = 0; i < keys.size(); ++i) _place(keys[i], left + i * (keyWidth + gap), top, keyWidth, height);
}

}  // namespace

KeypadBase::KeypadBase(PuzzleEngine& engine, AppSettings& settings, SoundService* sounds, QWidget* parent)
    : QWidget(parent),
      engine_(engine),
      settings_(settings),
      undo_(new ActionKey(KeyIcon::undo, this)),
      redo_(new ActionKey(KeyIcon::redo, this)),
      assistant_(new ActionKey(KeyIcon::digitAssistant, this)),
      check_(new CheckKey(engine, sounds ? *sounds : SoundService::instance(), this)),
      hint_(new ActionKey(KeyIcon::hint, this)) {
  for (int d = 1; d <= 9; ++d) {
    digits_[d - 1] = new DigitKey(d, this);
    // The pencil flag is the key's own, set in refresh from the selected cell, so a tap writes a
    // candidate when that cell shows candidates.
    digits_[d - 1]->onTap = [this](int digit, bool pencil) { keypadOnDigit(engine_, digit, pencil); };
  }
  undo_->onTap = [this] { engine_.undo(); };
  undo_->onLongPress = [this] { keypadConfirmRestart(this, engine_); };
  redo_->onTap = [this] { engine_.redo(); };
  assistant_->onTap = [this] { engine_.toggleDigitAssistant(); };
  assistant_->onLongPress = [this] { keypadConfirmResetElimination(this, engine_); };
  hint_->onTap = [this] { keypadShowHint(this, engine_); };

  // Setting visibility before the first refresh lets refresh find it already matching, so it does
  // not reach placeKeys, which is pure virtual and has no subclass override in effect while the
  // base is being constructed.
  hint_->setVisible(settings_.enableHints());
  connect(&engine_, &PuzzleEngine::changed, this, &KeypadBase::refresh);
  connect(&settings_, &AppSettings::changed, this, &KeypadBase::refresh);
  refresh();
}

std::vector<QWidget*> KeypadBase::actionKeys() const {
  std::vector<QWidget*> keys{undo_, redo_, assistant_, check_};
  // The row therefore splits into four or five equal keys.
  if (settings_.enableHints()) keys.push_back(hint_);
  return keys;
}

void KeypadBase::resizeEvent(QResizeEvent* event) {
  scale_ = scaleForSize();
  for (DigitKey* key : digits_) key->setScale(scale_);
  // The hidden hint key is scaled as well, so it is already the right size when it is shown.
  for (KeypadKey* key : std::initializer_list<KeypadKey*>{undo_, redo_, assistant_, check_, hint_})
    key->setScale(scale_);
  // Both layouts read scale(), so the keys are placed only after the new scale is set.
  placeKeys();
  QWidget::resizeEvent(event);
}

void KeypadBase::refresh() {
  // Indexed by digit below, so the vector must hold at least ten entries.
  const std::vector<int> remaining = engine_.remainingDigits();
  const std::optional<CellData> selected = engine_.cell(engine_.selectedCell());
  // With no selected cell the optional is empty and the digits show as answers.
  const bool pencil = selected && selected->smallMode;
  for (int d = 1; d <= 9; ++d) digits_[d - 1]->setState(remaining[d], pencil);
  undo_->setState(engine_.hasUndo(), false);
  redo_->setState(engine_.hasRedo(), false);
  assistant_->setState(true, engine_.digitAssistant());
  check_->update();
  // While the puzzle is classified for a hint the key is busy and takes no
  // taps: the screen's busy state.
  hint_->setState(engine_.ffi() != nullptr && !engine_.gameWon() && !engine_.hintPending(), false);
  hint_->setBusy(engine_.hintPending());
  // isVisibleTo(this) ignores whether the keypad itself is shown, so only the hint key's own flag
  // is compared.
  if (hint_->isVisibleTo(this) != settings_.enableHints()) {
    hint_->setVisible(settings_.enableHints());
    placeKeys();
  }
}

Keypad::Keypad(PuzzleEngine& engine, AppSettings& settings, QWidget* parent, SoundService* sounds)
    : KeypadBase(engine, settings, sounds, parent) {}

void Keypad::placeKeys() {
  const double x = scale();
  const double left = 6, top = 4 * x;
  const double width = this->width() - 12, height = this->height() - 12 * x;
  // Example: height 180 gives x = 1.8, top 7.2 and usable height 158.4; the 151.2 left after the
  // 4x gap splits into 79.2 for the digit row and 72 for the action row, leaving 8x (14.4) at the
  // bottom.
  const double digitRow = (height - 4 * x) * 11 / 21, actionRow = (height - 4 * x) * 10 / 21;
  std::vector<QWidget*> digits;
  for (int d = 1; d <= 9; ++d) digits.push_back(digitKey(d));
  _placeRow(digits, left, top, width, digitRow, 3 * x);
  _placeRow(actionKeys(), left, top + digitRow + 4 * x, width, actionRow, 4 * x);
}

LandscapeKeypad::LandscapeKeypad(PuzzleEngine& engine, AppSettings& settings, QWidget* parent, SoundService* sounds)
    : KeypadBase(engine, settings, sounds, parent) {}

void LandscapeKeypad::placeKeys() {
  const double x = scale();
  const double inner = width() - 12 * x;
  // Example: width 280 gives x = 2, inner 256, keys (256 - 16) / 3 = 80 wide and 60 tall.
  const double keyWidth = (inner - 8 * x) / 3, keyHeight = keyWidth * 3 / 4;
  // Three key rows, two 4x row gaps (8x), the 6x gap, the 32x action row and the two 6x margins;
  // with x = 2 that is 296.
  const double column = 6 * x + 3 * keyHeight + 8 * x + 6 * x + 32 * x + 6 * x;
  // Example: height 300 and column 296 give top = 2 + 12 = 14.
  const double top = (height() - column) / 2 + 6 * x;
  for (int row = 0; row < 3; ++row) {
    std::vector<QWidget*> keys;
    for (int col = 0; col < 3; ++col) keys.push_back(digitKey(row * 3 + col + 1));
    _placeRow(keys, 6 * x, top + row * (keyHeight + 4 * x), inner, keyHeight, 4 * x);
  }
  // The action row starts below the three rows, their two 4x gaps and the 6x gap.
  _placeRow(actionKeys(), 6 * x, top + 3 * keyHeight + 8 * x + 6 * x, inner, 32 * x, 4 * x);
}
