#include "app/puzzle/puzzle_engine.h"

#include <QFutureWatcher>
#include <QPromise>

#include <algorithm>

#include "app/puzzle/generation.h"

// One on-demand generation: the handle it generates into, the worker's run,
// the watcher that brings the worker's end back to the UI thread, and the
// promise the caller awaits. The handle is freed only after the worker ended.
struct PuzzleEngine::PendingGeneration {
  std::unique_ptr<PuzzleFFI> ffi;
  SudokuMapType mapType = SudokuMapType::square;
  SudokuAdjType adjType = SudokuAdjType::normal;
  std::shared_ptr<GenerationRun> run;
  QFutureWatcher<std::optional<GenerationResult>>* watcher = nullptr;  // a child of the engine
  QPromise<bool> promise;
  bool cancelled = false;

  void complete(bool made) {
    promise.addResult(made);
    promise.finish();
  }
};

namespace {

// The digit d when the mask is exactly 1 << d for a digit 1-9, else 0.
int _singleDigit(int mask) {
  for (int d = 1; d <= 9; ++d)
    if (mask == 1 << d) return d;
  return 0;
}

// Nine region colours; a shorter list is padded with colour 0.
std::vector<int> _nineColours(const std::vector<int>& colours) {
  std::vector<int> nine(colours.begin(), colours.begin() + std::min<std::size_t>(colours.size(), 9));
  nine.resize(9, 0);
  return nine;
}

bool _validCell(int cell) { return cell >= 0 && cell <= 80; }

}  // namespace

PuzzleEngine::PuzzleEngine(QObject* parent) : QObject(parent) {}

PuzzleEngine::~PuzzleEngine() { dispose(); }

const PuzzleFFI* PuzzleEngine::generatingFfi() const {
  return currentGeneration_ ? currentGeneration_->ffi.get() : nullptr;
}

// ---- Shared steps ----------------------------------------------------------

const CellData* PuzzleEngine::_record(int cell) const {
  return _validCell(cell) && cells_[cell] ? &*cells_[cell] : nullptr;
}

UndoEntryRef PuzzleEngine::_currentEntry() const {
  return std::make_shared<const UndoEntry>(
      UndoEntry{ffi_->snapshotBytes(), selectedCell_, marker_, digitAssistant_, checkAnswer_});
}

void PuzzleEngine::_pushUndo() {
  undoList_.push_back(_currentEntry());
  redoList_.clear();
}

void PuzzleEngine::_rebuildCache() {
  if (!ffi_) return;
  for (int i = 0; i < 81; ++i) cells_[i] = ffi_->getCell(i);
}

// Re-reads every cell that shares a house with the cell, the cell included:
// what the engine's automatic candidates may have changed.
void PuzzleEngine::_rebuildNeighbors(int cell) {
  const CellData* record = _record(cell);
  if (!ffi_ || !record) return;
  const int row = record->row, col = record->col, group = record->group;
  const bool x = adjType_ == SudokuAdjType::xSudoku;
  for (int j = 0; j < 81; ++j) {
    const int r = j / 9, c = j % 9;
    const bool sameGroup = cells_[j] && cells_[j]->group == group;
    const bool sameDiagonal = x && ((row == col && r == c) || (row + col == 8 && r + c == 8));
    if (r == row || c == col || sameGroup || sameDiagonal) cells_[j] = ffi_->getCell(j);
  }
}

void PuzzleEngine::_checkWin() {
  if (!userHasWon_ && ffi_ && ffi_->getState() == SudokuPuzzleState::correct) userHasWon_ = true;
}

void PuzzleEngine::_noteCheckError() {
  if (checkErrorNoted_) return;
  checkErrorNoted_ = std::any_of(cells_.begin(), cells_.end(), [](const std::optional<CellData>& c) {
    return c && c->given == 0 && c->userAnswer != 0 && c->userAnswer != c->solution;
  });
}

void PuzzleEngine::_deselectOnCompletedDigit(int digit) {
  if (digit >= 1 && digit <= 9 && ffi_->maxedDigits()[digit]) selectedCell_ = -1;
}

void PuzzleEngine::_silentFill() {
  if (autoAnswerMode_ == AutoAnswerMode::auto_ && !animateAutoAnswer_) _autoAnswerAllSilent();
}

// ---- Auto-answer -----------------------------------------------------------

bool PuzzleEngine::_autoAnswerCell(int cell) {
  const CellData* record = _record(cell);
  if (!ffi_ || !record || record->given != 0 || record->userAnswer != 0 || !record->smallMode) return false;
  const int digit = _singleDigit(record->candidates);
  if (digit == 0) return false;
  ffi_->toggleSmallMode(cell);
  ffi_->setUserAnswer(cell, digit, 0, digitAssistant_);
  cells_[cell] = ffi_->getCell(cell);
  if (digitAssistant_) _rebuildNeighbors(cell);
  _deselectOnCompletedDigit(digit);
  return true;
}

// With the digit assistant on, each answer removes its digit from the peers
// at once, so a later cell of the same pass may already be down to one.
void PuzzleEngine::_autoAnswerAllSilent() {
  if (!ffi_) return;
  bool answered = true;
  while (answered) {
    answered = false;
    for (int cell = 0; cell < 81; ++cell) answered = _autoAnswerCell(cell) || answered;
  }
  _checkWin();
}

// ---- Play ------------------------------------------------------------------

void PuzzleEngine::selectCell(int cell, bool touchAutoAnswer) {
  if (!ffi_ || cell == selectedCell_ || (cell != -1 && !_validCell(cell))) return;
  _pushUndo();
  selectedCell_ = cell;
  highlightedDigit_ = 0;
  if (touchAutoAnswer && _autoAnswerCell(cell)) _checkWin();
  Q_EMIT changed();
}

void PuzzleEngine::setHighlightedDigit(int digit) {
  highlightedDigit_ = highlightedDigit_ == digit ? 0 : digit;
  selectedCell_ = -1;
  Q_EMIT changed();
}

void PuzzleEngine::setUserAnswer(int cell, int digit) {
  const CellData* record = _record(cell);
  if (!ffi_ || !record || record->given != 0 || digit < 0 || digit > 9) return;
  const int previous = record->userAnswer;
  _pushUndo();
  ffi_->setUserAnswer(cell, digit, previous, digitAssistant_);
  cells_[cell] = ffi_->getCell(cell);
  if (digit > 0) moveLog_.push_back(cell * 16 + digit);
  if (digitAssistant_) _rebuildNeighbors(cell);
  if (digit > 0) _deselectOnCompletedDigit(digit);
  _checkWin();
  if (checkAnswer_) _noteCheckError();
  _silentFill();
  Q_EMIT changed();
}

void PuzzleEngine::clearUserAnswer(int cell) { setUserAnswer(cell, 0); }

void PuzzleEngine::toggleElimBit(int cell, int digit) {
  if (!ffi_ || !_validCell(cell) || digit < 0 || digit > 9) return;
  _pushUndo();
  const CellData* before = _record(cell);
  const bool wasSet = before && ((before->candidates >> digit) & 1) != 0;
  ffi_->toggleElimBit(cell, digit);
  cells_[cell] = ffi_->getCell(cell);
  if (wasSet && ((cells_[cell]->candidates >> digit) & 1) == 0) moveLog_.push_back(-(cell * 16 + digit));
  _silentFill();
  Q_EMIT changed();
}

void PuzzleEngine::toggleSmallMode(int cell) {
  if (!ffi_ || !_validCell(cell)) return;
  _pushUndo();
  const bool wasSmall = cells_[cell] && cells_[cell]->smallMode;
  ffi_->toggleSmallMode(cell);
  cells_[cell] = ffi_->getCell(cell);
  const int digit = _singleDigit(cells_[cell]->candidates);
  if (wasSmall && digit > 0) {
    // The cell may have kept an answer under its candidates; the engine gives
    // that digit back to the peers before it places the new one.
    ffi_->setUserAnswer(cell, digit, cells_[cell]->userAnswer, digitAssistant_);
    cells_[cell] = ffi_->getCell(cell);
    if (digitAssistant_) _rebuildNeighbors(cell);
    _deselectOnCompletedDigit(digit);
    _checkWin();
  }
  _silentFill();
  Q_EMIT changed();
}

void PuzzleEngine::toggleDigitAssistant() {
  if (!ffi_) return;
  _pushUndo();
  if (digitAssistant_) {
    digitAssistant_ = false;
    ffi_->digitAssistantHide();
    _rebuildCache();
  } else {
    const bool holdsCandidates = std::any_of(cells_.begin(), cells_.end(), [](const std::optional<CellData>& c) {
      return c && c->given == 0 && c->userAnswer == 0 && c->candidates != 0;
    });
    digitAssistant_ = true;
    if (holdsCandidates) {
      ffi_->digitAssistantUpdate();
    } else {
      ffi_->digitAssistantAll();
    }
    _rebuildCache();
    _silentFill();
  }
  Q_EMIT changed();
}

void PuzzleEngine::resetElimination() {
  if (!ffi_) return;
  _pushUndo();
  digitAssistant_ = true;
  ffi_->digitAssistantAll();
  _rebuildCache();
  _silentFill();
  Q_EMIT changed();
}

void PuzzleEngine::undo() { _stepHistory(undoList_, redoList_); }

void PuzzleEngine::redo() { _stepHistory(redoList_, undoList_); }

void PuzzleEngine::_stepHistory(std::vector<UndoEntryRef>& from, std::vector<UndoEntryRef>& to) {
  if (from.empty() || !ffi_) return;
  const UndoEntryRef entry = from.back();
  from.pop_back();
  to.push_back(_currentEntry());
  try {
    ffi_->restoreBytes(entry->bytes);
  } catch (const std::exception&) {
    // A snapshot from a damaged saved game that the engine must not load:
    // it is dropped and the board stays as it is.
    to.pop_back();
    Q_EMIT changed();
    return;
  }
  _applyEntry(*entry);
}

// The entry's bytes are already in the engine.
void PuzzleEngine::_applyEntry(const UndoEntry& entry) {
  committedEliminations_.clear();
  selectedCell_ = entry.selectedCell;
  marker_ = entry.marker;
  digitAssistant_ = entry.digitAssistant;
  checkAnswer_ = entry.checkAnswer;
  _rebuildCache();
  // The won flag follows the board, so that undoing the winning move and
  // redoing it plays the win again.
  userHasWon_ = ffi_->getState() == SudokuPuzzleState::correct;
  Q_EMIT changed();
}

void PuzzleEngine::restart() {
  if (!ffi_) return;
  _pushUndo();
  committedEliminations_.clear();
  ffi_->restart();
  selectedCell_ = -1;
  userHasWon_ = hintUsed_ = checkErrorNoted_ = false;
  _rebuildCache();
  Q_EMIT changed();
}

void PuzzleEngine::setCheckAnswer(bool on) {
  if (on == checkAnswer_) return;
  checkAnswer_ = on;
  if (on) _noteCheckError();
  Q_EMIT changed();
}

void PuzzleEngine::tickSecond() {
  ++elapsedSeconds_;
  Q_EMIT changed();
}

void PuzzleEngine::setColorMapRotation(const std::vector<int>& base, int k) {
  for (std::size_t i = 0; i < std::min<std::size_t>(base.size(), 9); ++i) colorMap_[i] = (k + base[i]) & 3;
  Q_EMIT changed();
}

void PuzzleEngine::restoreColorMap(const std::vector<int>& colors) {
  colorMap_ = _nineColours(colors);
  Q_EMIT changed();
}

// ---- Loading and generation ------------------------------------------------

void PuzzleEngine::_resetForNewPuzzle(std::unique_ptr<PuzzleFFI> ffi, LoadOptions options) {
  ffi_ = std::move(ffi);  // the previous handle is freed here
  classification_.reset();
  committedEliminations_.clear();
  moveLog_.clear();
  arrowHintCache_.clear();
  hint_.reset();
  explainStep_.reset();
  undoList_ = std::move(options.undoStack);  // the entries are shared, not copied
  redoList_ = std::move(options.redoStack);
  selectedCell_ = -1;
  marker_ = SudokuMarker::pen;
  digitAssistant_ = options.digitAssistant;
  checkAnswer_ = options.checkAnswer;
  userHasWon_ = hintUsed_ = checkErrorNoted_ = false;
  elapsedSeconds_ = options.elapsedSeconds;
  _rebuildCache();
}

void PuzzleEngine::loadFromFFI(std::unique_ptr<PuzzleFFI> ffi, const std::vector<int>& colors, LoadOptions options) {
  _resetForNewPuzzle(std::move(ffi), std::move(options));
  colorMap_ = _nineColours(colors);
  if (mapType_ == SudokuMapType::square)
    for (int i = 0; i < 9; ++i) colorMap_[i] = i & 1;
  Q_EMIT changed();
}

QFuture<bool> PuzzleEngine::generateNewPuzzle(SudokuAdjType adjType, SudokuDifficulty difficulty,
                                              SudokuMapType mapType) {
  if (disposed_) return QtFuture::makeReadyFuture(false);
  // One generation at a time: the one still running is cancelled and, when
  // its worker ends, thrown away with its handle.
  if (currentGeneration_) {
    currentGeneration_->cancelled = true;
    currentGeneration_->run->cancel();
    currentGeneration_ = nullptr;
  }
  generating_ = true;
  Q_EMIT changed();
  mapType_ = mapType;
  adjType_ = adjType;
  difficulty_ = difficulty;
  ffi_.reset();

  auto generation = std::make_unique<PendingGeneration>();
  PendingGeneration* started = generation.get();
  generation->ffi = std::make_unique<PuzzleFFI>();
  generation->mapType = mapType;
  generation->adjType = adjType;
  generation->promise.start();
  QFuture<bool> made = generation->promise.future();
  generation->run = runGeneration(generation->ffi->address(), mapType, adjType, difficulty);
  generation->watcher = new QFutureWatcher<std::optional<GenerationResult>>(this);
  connect(generation->watcher, &QFutureWatcherBase::finished, this, [this, started] { _generationFinished(started); });
  generation->watcher->setFuture(generation->run->future());
  currentGeneration_ = started;
  generations_.push_back(std::move(generation));
  return made;
}

void PuzzleEngine::_generationFinished(PendingGeneration* finished) {
  const auto it = std::find_if(generations_.begin(), generations_.end(),
                               [finished](const std::unique_ptr<PendingGeneration>& g) { return g.get() == finished; });
  if (it == generations_.end()) return;
  std::unique_ptr<PendingGeneration> generation = std::move(*it);
  generations_.erase(it);
  generation->watcher->deleteLater();
  const QFuture<std::optional<GenerationResult>> future = generation->run->future();
  std::optional<GenerationResult> result;
  if (!future.isCanceled() && future.resultCount() > 0) result = future.result();

  if (generation.get() != currentGeneration_) {
    // Superseded by a newer request: its puzzle is never adopted.
    generation->ffi.reset();
    generation->complete(false);
    return;
  }
  currentGeneration_ = nullptr;
  const bool made = result.has_value() && !generation->cancelled;
  if (made) {
    // The worker generated into this very handle; only the set-up is missing.
    generation->ffi->setupLoaded(generation->mapType, generation->adjType);
    _resetForNewPuzzle(std::move(generation->ffi), LoadOptions{});
    colorMap_ = _nineColours(result->colorMap);  // as the engine made it
  } else {
    generation->ffi.reset();
  }
  generating_ = false;
  Q_EMIT changed();
  generation->complete(made);
}

void PuzzleEngine::cancelGeneration() {
  if (!currentGeneration_) return;
  currentGeneration_->cancelled = true;
  currentGeneration_->run->cancel();
}

void PuzzleEngine::dispose() {
  if (disposed_) return;
  disposed_ = true;
  for (const auto& generation : generations_) generation->run->cancel();
  // A worker may still be inside the engine on its handle: wait for it
  // before the handle is freed.
  for (const auto& generation : generations_) {
    QFuture<std::optional<GenerationResult>> worker = generation->run->future();
    worker.waitForFinished();
    delete generation->watcher;
    generation->ffi.reset();
    generation->complete(false);
  }
  generations_.clear();
  currentGeneration_ = nullptr;
  generating_ = false;
  ffi_.reset();
}

// ---- Getters ---------------------------------------------------------------

int PuzzleEngine::distance() const { return ffi_ ? ffi_->distance() : 81; }

std::optional<QByteArray> PuzzleEngine::snapshotBytes() const {
  if (!ffi_) return std::nullopt;
  return ffi_->snapshotBytes();
}

std::optional<CellData> PuzzleEngine::cell(int i) const {
  if (!_validCell(i)) return std::nullopt;
  return cells_[i];
}

bool PuzzleEngine::areNeighbors(int a, int b) const {
  return ffi_ && _validCell(a) && _validCell(b) && ffi_->areNeighbors(a, b);
}

std::vector<bool> PuzzleEngine::maxedDigits() const {
  return ffi_ ? ffi_->maxedDigits() : std::vector<bool>(10, false);
}

std::vector<int> PuzzleEngine::remainingDigits() const {
  std::vector<int> remaining(10, 9);
  for (const auto& c : cells_) {
    if (!c) continue;
    const int digit = c->given != 0 ? c->solution : c->userAnswer;
    if (digit >= 1 && digit <= 9) --remaining[digit];
  }
  for (int& count : remaining) count = std::clamp(count, 0, 9);
  return remaining;
}

int PuzzleEngine::clueCount() const {
  return static_cast<int>(
      std::count_if(cells_.begin(), cells_.end(), [](const std::optional<CellData>& c) { return c && c->given != 0; }));
}

int PuzzleEngine::userFilledCount() const {
  return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](const std::optional<CellData>& c) {
    return c && c->given == 0 && c->userAnswer > 0;
  }));
}
