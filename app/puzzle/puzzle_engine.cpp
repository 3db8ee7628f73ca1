#include "app/puzzle/puzzle_engine.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>
#include <QPromise>
#include <QStringList>

#include <algorithm>
#include <bit>

#include <nlohmann/json.hpp>

#include "app/background_pool.h"
#include "app/puzzle/generation.h"
#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/hint_engine.h"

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

// Nine region colours 0-3; a shorter list is padded with colour 0.
std::vector<int> _nineColours(const std::vector<int>& colours) {
  std::vector<int> nine(colours.begin(), colours.begin() + std::min<std::size_t>(colours.size(), 9));
  nine.resize(9, 0);
  // The board indexes its four region colours with these; a stored map may
  // hold any int.
  for (int& colour : nine) colour = std::clamp(colour, 0, 3);
  return nine;
}

bool _validCell(int cell) { return cell >= 0 && cell <= 80; }

// The hint on screen as the reproduction record names it.
QString _reproHintText(const HintRef& hint) {
  if (!hint) return QStringLiteral("none");
  if (hint->mistake()) return QStringLiteral("mistake at ") + cellLabel(hint->mistake()->cell);
  const HintTechnique& technique = *hint->technique();
  QString text = techniqueDisplayName(technique.atom) + QStringLiteral(" (atom %1): ").arg(technique.atom);
  if (technique.placement)
    return text + QStringLiteral("place %1 at ").arg(technique.placement->digit) + cellLabel(technique.placement->cell);
  QStringList items;
  for (const HintStep& step : technique.steps)
    items << QString::number(step.target.digit) + QLatin1Char('@') + cellLabel(step.target.cell);
  return text + QStringLiteral("erase ") + items.join(QStringLiteral(", "));
}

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
  undoFloors_.push_back(moveLogFloor_);
  redoList_.clear();
  redoFloors_.clear();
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

bool PuzzleEngine::gameWon() const {
  return userHasWon_ || (ffi_ && ffi_->getState() == SudokuPuzzleState::correct);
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

bool PuzzleEngine::canAutoAnswer(int cell) const {
  const CellData* record = _record(cell);
  return record && record->given == 0 && record->userAnswer == 0 && record->smallMode &&
         std::popcount(static_cast<unsigned>(record->candidates)) == 1;
}

std::vector<int> PuzzleEngine::collectAutoAnswerOffsets() {
  std::vector<int> order;
  if (!ffi_) return order;
  const QByteArray savedBytes = ffi_->snapshotBytes();
  const auto savedCells = cells_;
  const int savedSelection = selectedCell_;
  bool answered = true;
  while (answered) {
    answered = false;
    for (int cell = 0; cell < 81; ++cell)
      if (_autoAnswerCell(cell)) {
        order.push_back(cell);
        answered = true;
      }
  }
  ffi_->restoreBytes(savedBytes);
  cells_ = savedCells;
  selectedCell_ = savedSelection;
  return order;
}

bool PuzzleEngine::autoAnswerOneDeferred(int cell) {
  if (!ffi_ || !canAutoAnswer(cell)) return false;
  const int digit = _singleDigit(cells_[cell]->candidates);
  if (digit == 0) return false;
  ffi_->toggleSmallMode(cell);
  ffi_->setUserAnswer(cell, digit, 0, digitAssistant_);
  cells_[cell] = ffi_->getCell(cell);
  _deselectOnCompletedDigit(digit);
  Q_EMIT changed();
  return true;
}

void PuzzleEngine::propagateCell(int cell) {
  if (!ffi_) return;
  if (digitAssistant_) _rebuildNeighbors(cell);
  _checkWin();
  Q_EMIT changed();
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

void PuzzleEngine::releaseHistory() {
  if (undoList_.empty() && redoList_.empty()) return;
  undoList_ = {};
  redoList_ = {};
  undoFloors_ = {};
  redoFloors_ = {};
  Q_EMIT changed();
}

void PuzzleEngine::adoptHistory(std::vector<UndoEntryRef> undoStack, std::vector<UndoEntryRef> redoStack) {
  if (!historyPending_) return;
  historyPending_ = false;
  if (undoList_.empty()) {
    redoList_ = std::move(redoStack);
    redoFloors_.assign(redoList_.size(), 0);
  }
  undoFloors_.insert(undoFloors_.begin(), undoStack.size(), 0);
  undoList_.insert(undoList_.begin(), std::make_move_iterator(undoStack.begin()),
                   std::make_move_iterator(undoStack.end()));
  Q_EMIT changed();
}

void PuzzleEngine::undo() {
  if (!historyPending_) _stepHistory(undoList_, undoFloors_, redoList_, redoFloors_);
}

void PuzzleEngine::redo() {
  if (!historyPending_) _stepHistory(redoList_, redoFloors_, undoList_, undoFloors_);
}

void PuzzleEngine::_stepHistory(std::vector<UndoEntryRef>& from, std::vector<int>& fromFloors,
                                std::vector<UndoEntryRef>& to, std::vector<int>& toFloors) {
  if (from.empty() || !ffi_) return;
  const UndoEntryRef entry = from.back();
  const int floor = fromFloors.back();
  from.pop_back();
  fromFloors.pop_back();
  to.push_back(_currentEntry());
  toFloors.push_back(moveLogFloor_);
  try {
    ffi_->restoreBytes(entry->bytes);
  } catch (const std::exception&) {
    // A snapshot from a damaged saved game that the engine must not load:
    // it is dropped and the board stays as it is.
    to.pop_back();
    toFloors.pop_back();
    Q_EMIT changed();
    return;
  }
  moveLogFloor_ = floor;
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
  Q_EMIT changed();
}

void PuzzleEngine::restart() {
  if (!ffi_) return;
  _pushUndo();
  committedEliminations_.clear();
  // The moves made so far no longer stand on the board (an erased candidate
  // the restart gave back must not be named as a mistake); undoing the
  // restart brings them back.
  moveLogFloor_ = static_cast<int>(moveLog_.size());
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
  if (elapsedSeconds_ >= kMaxElapsedSeconds) return;  // the clock stops at its last reading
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

// ---- Hints -----------------------------------------------------------------

HintRef PuzzleEngine::requestHint() {
  if (!ffi_) return nullptr;
  // A won game needs no hint; the request still counts as one.
  if (gameWon()) {
    hintUsed_ = true;
    return nullptr;
  }
  // Classified once per puzzle; a classification that could not be made is
  // tried again at the next request.
  if (!classification_) classification_ = ffi_->classify(mapType_, adjType_);
  if (!classification_) return nullptr;
  hintUsed_ = true;
  // Only a complete verdict on a puzzle with one solution gives all 81
  // digits; otherwise the engine's own solution digits stand in.
  std::vector<int> solution;
  if (classification_->solverCompleted && classification_->unique && classification_->solution.size() == 81) {
    solution = classification_->solution;
  } else {
    solution.assign(81, 0);
    for (int i = 0; i < 81; ++i)
      if (cells_[i]) solution[i] = cells_[i]->solution;
  }
  return computeHint(*this, solution, !digitAssistant_);
}

namespace {
PuzzleEngine::Classifier& _testClassifier() {
  static PuzzleEngine::Classifier classifier;
  return classifier;
}
}  // namespace

void PuzzleEngine::setClassifierForTests(Classifier classifier) { _testClassifier() = std::move(classifier); }

void PuzzleEngine::requestHintInBackground(QObject* context, HintDone done) {
  if (hintPending_) return;
  // A solved game needs no classification: requestHint answers it at once.
  if (!ffi_ || classification_ || gameWon()) {
    done(requestHint(), false);
    return;
  }
  // A verdict already past its deadline is still being worked out: no
  // second worker, and no hint yet.
  if (classifyingSerial_ == puzzleSerial_) {
    done(nullptr, true);
    return;
  }
  // The worker classifies a handle of its own holding a copy of the puzzle,
  // never the play handle, which play keeps changing meanwhile; its givens
  // and regions are what the play handle's classification reads. Through
  // that handle the classification can be cancelled.
  auto work = std::make_shared<PuzzleFFI>();
  try {
    work->restoreBytes(ffi_->snapshotBytes());
  } catch (const std::exception&) {
    done(nullptr, false);
    return;
  }
  _pruneHintWorkers();
  const Classifier classifier = _testClassifier() ? _testClassifier() : Classifier(&_classifyWorkHandle);
  const SudokuMapType mapType = mapType_;
  const SudokuAdjType adjType = adjType_;
  const quint64 serial = puzzleSerial_;
  classifyingSerial_ = serial;
  hintPending_ = true;
  Q_EMIT changed();

  // Whichever comes first, the verdict or the deadline, answers `done`.
  auto answered = std::make_shared<bool>(false);
  QPointer<QObject> caller(context);
  auto finish = [this, answered, caller, done](HintRef hint, bool pastDeadline) {
    if (*answered) return;
    *answered = true;
    hintPending_ = false;
    Q_EMIT changed();
    if (caller) done(std::move(hint), pastDeadline);
  };
  QTimer::singleShot(kHintDeadlineMs, this, [this, serial, finish] {
    if (serial == puzzleSerial_) finish(nullptr, true);
  });
  QFuture<std::optional<PuzzleClassification>> verdict =
      QtConcurrent::run(&backgroundPool(), [classifier, work, mapType, adjType] {
        try {
          return classifier(*work, mapType, adjType);
        } catch (const std::exception&) {
          return std::optional<PuzzleClassification>();
        }
      });
  hintWorkers_.push_back(HintWorker{work, verdict});
  // Continued on the application object: the worker's last step may come
  // after dispose() has seen its future finish and the engine has gone.
  finishedOnUiThread(verdict).then(
      qApp, [this, self = QPointer(this), serial, finish](std::optional<PuzzleClassification> verdict) {
        if (!self) return;
        if (classifyingSerial_ == serial) classifyingSerial_ = 0;
        if (serial != puzzleSerial_) return;  // another puzzle came meanwhile
        if (!classification_) classification_ = std::move(verdict);
        // Without a verdict the next request tries again; this one has no hint.
        finish(classification_ ? requestHint() : nullptr, false);
      });
}

std::optional<PuzzleClassification> PuzzleEngine::_classifyWorkHandle(const PuzzleFFI& work, SudokuMapType mapType,
                                                                      SudokuAdjType adjType) {
  return work.classify(mapType, adjType);
}

void PuzzleEngine::_cancelHintWorkers() {
  for (HintWorker& worker : hintWorkers_) worker.work->cancel();
}

void PuzzleEngine::_pruneHintWorkers() {
  std::erase_if(hintWorkers_, [](const HintWorker& worker) { return worker.future.isFinished(); });
}

void PuzzleEngine::showHint(HintRef hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  explainStep_.reset();
  Q_EMIT changed();
}

void PuzzleEngine::setExplainStep(ExplanationStepRef step) {
  if (step == explainStep_) return;
  explainStep_ = std::move(step);
  Q_EMIT changed();
}

void PuzzleEngine::commitEliminations(const std::vector<int>& codes) {
  for (int code : codes)
    if (std::find(committedEliminations_.begin(), committedEliminations_.end(), code) == committedEliminations_.end())
      committedEliminations_.push_back(code);
}

// ---- Diagnostics -----------------------------------------------------------

std::optional<PlayerMistake> PuzzleEngine::firstError(const std::vector<int>& solution) const {
  if (solution.size() < 81) return std::nullopt;
  // The index of the latest log entry equal to `entry` among the moves of
  // the present line of play, -1 for none.
  const auto latest = [this](int entry) {
    for (int k = static_cast<int>(moveLog_.size()) - 1; k >= moveLogFloor_; --k)
      if (moveLog_[k] == entry) return k;
    return -1;
  };
  int best = 1 << 30;
  std::optional<PlayerMistake> result;
  for (int i = 0; i < 81; ++i) {
    const CellData* record = _record(i);
    if (!record || record->given != 0) continue;
    const int s = solution[i], a = record->userAnswer;
    if (a == 0) {
      if (s < 1 || s > 9 || ((record->candidates >> s) & 1) != 0) continue;
      const int position = latest(-(i * 16 + s));
      if (position < 0) continue;
      if (position < best) {
        best = position;
        result = PlayerMistake{i, s, true};
      }
    } else if (a != s) {
      int position = latest(i * 16 + a);
      if (position < 0) position = i - 81;  // unlogged answers rank first, in cell order
      if (position < best) {
        best = position;
        result = PlayerMistake{i, a, false};
      }
    }
  }
  return result;
}

std::optional<QString> PuzzleEngine::bugRepro() const {
  if (!ffi_) return std::nullopt;
  nlohmann::ordered_json record;
  record["mapType"] = code(mapType_);
  record["adjType"] = code(adjType_);
  record["digitAssistant"] = digitAssistant_;
  record["hint"] = _reproHintText(hint_).toStdString();
  record["puzzleBytes_b64"] = ffi_->snapshotBytes().toBase64().toStdString();
  return QString::fromStdString(record.dump());
}

// ---- Loading and generation ------------------------------------------------

void PuzzleEngine::_resetForNewPuzzle(std::unique_ptr<PuzzleFFI> ffi, LoadOptions options) {
  ffi_ = std::move(ffi);  // the previous handle is freed here
  classification_.reset();
  // A classification still running was for the puzzle that goes.
  _cancelHintWorkers();
  ++puzzleSerial_;
  hintPending_ = false;
  classifyingSerial_ = 0;
  committedEliminations_.clear();
  moveLog_.clear();
  arrowHintCache_.clear();
  hint_.reset();
  explainStep_.reset();
  undoList_ = std::move(options.undoStack);  // the entries are shared, not copied
  redoList_ = std::move(options.redoStack);
  moveLogFloor_ = 0;  // the move log starts empty
  undoFloors_.assign(undoList_.size(), 0);
  redoFloors_.assign(redoList_.size(), 0);
  historyPending_ = options.historyPending;
  selectedCell_ = -1;
  marker_ = SudokuMarker::pen;
  digitAssistant_ = options.digitAssistant;
  checkAnswer_ = options.checkAnswer;
  userHasWon_ = options.userHasWon;
  hintUsed_ = checkErrorNoted_ = false;
  // A stored clock may hold any int; it is read into the clock's range
  // before the clock counts on from it.
  elapsedSeconds_ = std::clamp(options.elapsedSeconds, 0, kMaxElapsedSeconds);
  _rebuildCache();
}

void PuzzleEngine::loadFromFFI(std::unique_ptr<PuzzleFFI> ffi, const std::vector<int>& colors, LoadOptions options) {
  if (ffi_) Q_EMIT aboutToReplacePuzzle();
  _adoptLoaded(std::move(ffi), colors, std::move(options));
}

void PuzzleEngine::loadFromFFI(std::unique_ptr<PuzzleFFI> ffi, SudokuMapType mapType, SudokuAdjType adjType,
                               SudokuDifficulty difficulty, const std::vector<int>& colors) {
  if (ffi_) Q_EMIT aboutToReplacePuzzle();
  mapType_ = mapType;
  adjType_ = adjType;
  difficulty_ = difficulty;
  _adoptLoaded(std::move(ffi), colors, LoadOptions{});
}

void PuzzleEngine::loadSavedGame(const QByteArray& puzzleBytes, SudokuMapType mapType, SudokuAdjType adjType,
                                 SudokuDifficulty difficulty, const std::vector<int>& colors, LoadOptions options) {
  std::unique_ptr<PuzzleFFI> board = restoredBoard(puzzleBytes, mapType, adjType);
  if (ffi_) Q_EMIT aboutToReplacePuzzle();
  mapType_ = mapType;
  adjType_ = adjType;
  difficulty_ = difficulty;
  _adoptLoaded(std::move(board), colors, std::move(options));
}

void PuzzleEngine::_adoptLoaded(std::unique_ptr<PuzzleFFI> ffi, const std::vector<int>& colors, LoadOptions options) {
  // A generation that ends after this load must not replace the puzzle.
  if (currentGeneration_) {
    currentGeneration_->cancelled = true;
    currentGeneration_->run->cancel();
    currentGeneration_ = nullptr;
    generating_ = false;
  }
  _resetForNewPuzzle(std::move(ffi), std::move(options));
  colorMap_ = _nineColours(colors);
  if (mapType_ == SudokuMapType::square)
    for (int i = 0; i < 9; ++i) colorMap_[i] = i & 1;
  Q_EMIT changed();
}

QFuture<bool> PuzzleEngine::generateNewPuzzle(SudokuAdjType adjType, SudokuDifficulty difficulty,
                                              SudokuMapType mapType) {
  if (disposed_) return QtFuture::makeReadyFuture(false);
  if (ffi_) Q_EMIT aboutToReplacePuzzle();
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
  // A hint's classification on a damaged image could run for many seconds:
  // it is cancelled, and ends soon.
  _cancelHintWorkers();
  for (HintWorker& worker : hintWorkers_) worker.future.waitForFinished();
  hintWorkers_.clear();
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
