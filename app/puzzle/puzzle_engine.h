// The one app-wide current game. It owns the PuzzleFFI of the puzzle being
// played, mirrors the engine's 81 cells, and carries what the screens need
// around them: the selection, the highlighted digit, the play flags, the
// clock, the region colours, the undo and redo stacks, the move log and the
// hint state. Every operation that changes what a screen shows ends with one
// changed(); the screens rebuild from the getters. Everything runs on the UI
// thread; only on-demand generation works on a worker, on a handle of its own
// that the play operations never see.
#pragma once

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/puzzle/hint_model.h"
#include "app/puzzle/puzzle_ffi.h"
#include "app/puzzle/puzzle_types.h"
#include "app/puzzle/undo_entry.h"

// The player's earliest mistake as the hint decision reports it: a wrong
// digit standing as the cell's answer (isElimination false), or the cell's
// correct digit erased as a candidate from the empty cell (true).
struct PlayerMistake {
  int cell = 0;
  int digit = 0;
  bool isElimination = false;
};

class PuzzleEngine : public QObject {
  Q_OBJECT

 public:
  // What a loader hands over beside the puzzle (a saved game's history,
  // clock and flags); the defaults are those of a fresh game.
  struct LoadOptions {
    std::vector<UndoEntryRef> undoStack;
    std::vector<UndoEntryRef> redoStack;
    int elapsedSeconds = 0;
    bool digitAssistant = false;
    bool checkAnswer = false;
    // A game won before it was saved stays won: an undo does not take the
    // win back, as it does not in the visit that won it.
    bool userHasWon = false;
    // The history is still being built: undo and redo wait for
    // adoptHistory, and the moves made until then go on top of it.
    bool historyPending = false;
  };

  // The clock's range: it shows at most 99:59:59 and stops there.
  static constexpr int kMaxElapsedSeconds = 100 * 3600 - 1;

  explicit PuzzleEngine(QObject* parent = nullptr);
  ~PuzzleEngine() override;

  // ---- State -------------------------------------------------------------
  // The current puzzle's handle owner; null when there is no puzzle.
  const PuzzleFFI* ffi() const { return ffi_.get(); }
  int selectedCell() const { return selectedCell_; }          // -1 for none
  int highlightedDigit() const { return highlightedDigit_; }  // 0 for none
  SudokuMarker marker() const { return marker_; }
  bool digitAssistant() const { return digitAssistant_; }
  bool checkAnswer() const { return checkAnswer_; }
  bool userHasWon() const { return userHasWon_; }
  // Whether the game is won: the won flag is set, or the grid stands
  // complete and correct (a solved game saved without its flag). The game
  // screen's clock and win, the hint key and the hint request all go by it.
  bool gameWon() const;
  bool hintUsed() const { return hintUsed_; }
  bool checkErrorNoted() const { return checkErrorNoted_; }
  bool generating() const { return generating_; }
  int elapsedSeconds() const { return elapsedSeconds_; }
  AutoAnswerMode autoAnswerMode() const { return autoAnswerMode_; }
  bool animateAutoAnswer() const { return animateAutoAnswer_; }
  // The handle owner of the generation in progress; null when none runs.
  const PuzzleFFI* generatingFfi() const;
  SudokuMapType mapType() const { return mapType_; }
  SudokuAdjType adjType() const { return adjType_; }
  SudokuDifficulty difficulty() const { return difficulty_; }
  // All none until the first puzzle is loaded, then 81 records.
  const std::array<std::optional<CellData>, 81>& cells() const { return cells_; }
  const std::vector<int>& colorMap() const { return colorMap_; }  // colour 0-3 of each region
  const std::optional<PuzzleClassification>& classification() const { return classification_; }
  const HintRef& hint() const { return hint_; }
  // Codes cell × 16 + digit of the candidates applied hints removed.
  const std::vector<int>& committedEliminations() const { return committedEliminations_; }
  // The hint decision's step hints, keyed by grid signature.
  const QHash<QString, HintTechniqueRef>& arrowHintCache() const { return arrowHintCache_; }
  QHash<QString, HintTechniqueRef>& arrowHintCache() { return arrowHintCache_; }
  // Placements cell × 16 + d and erased candidates -(cell × 16 + d), oldest first.
  const std::vector<int>& moveLog() const { return moveLog_; }
  const ExplanationStepRef& explainStep() const { return explainStep_; }

  // Written by loaders and the game screen, without a notification.
  void setMapType(SudokuMapType mapType) { mapType_ = mapType; }
  void setAdjType(SudokuAdjType adjType) { adjType_ = adjType; }
  void setDifficulty(SudokuDifficulty difficulty) { difficulty_ = difficulty; }
  void setAutoAnswerMode(AutoAnswerMode mode) { autoAnswerMode_ = mode; }
  void setAnimateAutoAnswer(bool animate) { animateAutoAnswer_ = animate; }

  // ---- Play --------------------------------------------------------------
  // Each selection is its own undo step; with `touchAutoAnswer` a newly
  // selected cell with a single candidate is answered.
  void selectCell(int cell, bool touchAutoAnswer = false);
  // Toggles the highlight of a digit and clears the selection.
  void setHighlightedDigit(int digit);
  // Places digit 1-9, or clears the answer with 0; givens are left alone.
  void setUserAnswer(int cell, int digit);
  void clearUserAnswer(int cell);
  // Flips candidate d of the cell; d = 0 clears every candidate.
  void toggleElimBit(int cell, int digit);
  // Switches a cell between its answer and its candidates; leaving candidate
  // display with one candidate left places it.
  void toggleSmallMode(int cell);
  void toggleDigitAssistant();
  // Fills every candidate afresh, with the assistant on.
  void resetElimination();
  void undo();
  void redo();
  // Clears every answer and mark; undoable.
  void restart();
  void setCheckAnswer(bool on);
  // One second more on the clock, up to kMaxElapsedSeconds.
  void tickSecond();
  // Region i gets (k + base[i]) & 3.
  void setColorMapRotation(const std::vector<int>& base, int k);
  void restoreColorMap(const std::vector<int>& colors);

  // Adopts a puzzle built or restored by the caller (and set up with its map
  // type and diagonal rule, which the caller has also written here). A square
  // map always shows the colours 0, 1, 0, 1, ... A generation still running
  // is cancelled: its puzzle never replaces the one loaded here.
  void loadFromFFI(std::unique_ptr<PuzzleFFI> ffi, const std::vector<int>& colors, LoadOptions options);
  void loadFromFFI(std::unique_ptr<PuzzleFFI> ffi, const std::vector<int>& colors) {
    loadFromFFI(std::move(ffi), colors, LoadOptions{});
  }
  // The same for a new puzzle of that map type, diagonal rule and level,
  // written here once the puzzle it replaces has been announced
  // (aboutToReplacePuzzle), so its listeners still read that puzzle's own.
  void loadFromFFI(std::unique_ptr<PuzzleFFI> ffi, SudokuMapType mapType, SudokuAdjType adjType,
                   SudokuDifficulty difficulty, const std::vector<int>& colors);
  // Loads a stored byte image (a saved game's, a queue entry's) as the
  // current game of its map type, diagonal rule and level, with its region
  // colours and what `options` hand over. The puzzle it replaces is
  // announced (aboutToReplacePuzzle) while every getter still shows it,
  // before anything here changes. An image the bridge refuses throws as
  // restoredBoard does and leaves the engine as it was.
  void loadSavedGame(const QByteArray& puzzleBytes, SudokuMapType mapType, SudokuAdjType adjType,
                     SudokuDifficulty difficulty, const std::vector<int>& colors, LoadOptions options);

  // Drops the current puzzle and generates a new one on a worker. Completes
  // on the UI thread with true when a puzzle was made and adopted. A new
  // request, or a puzzle loaded meanwhile, cancels the one still running,
  // which then completes with false; its puzzle is never adopted.
  QFuture<bool> generateNewPuzzle(SudokuAdjType adjType, SudokuDifficulty difficulty, SudokuMapType mapType);
  // Asks the generation in progress to stop; it completes with false soon.
  void cancelGeneration();
  // Cancels a running generation and a hint's classification and waits for
  // their workers, then frees the engine handles. The destructor calls it.
  void dispose();

  // ---- Auto-answer -------------------------------------------------------
  // The cell is not given, has no answer, shows its candidates and has
  // exactly one candidate bit.
  bool canAutoAnswer(int cell) const;
  // The cells the auto-answer cascade would fill, in the order it fills them
  // (pass by pass, cell order within a pass); a dry run that leaves the
  // engine, the cell records and the selection exactly as they were.
  std::vector<int> collectAutoAnswerOffsets();
  // Answers one cell of the animated cascade and notifies; only that cell's
  // record is read again, its neighbours wait for propagateCell.
  bool autoAnswerOneDeferred(int cell);
  // Ends a cascade step: neighbour refresh, win test, notification.
  void propagateCell(int cell);

  // ---- Hints -------------------------------------------------------------
  // The hint for the current position, or none. Classifies the puzzle at
  // the first request and marks the hint as used; no notification.
  HintRef requestHint();
  // The same hint without holding up the UI thread: a puzzle not classified
  // yet is classified on a worker (a damaged image can keep the brute force
  // busy for seconds), and `done` runs on the UI thread, unless `context` is
  // gone by then, with the hint (or none) and whether the classification
  // passed kHintDeadlineMs, which gives no hint. A classified puzzle answers
  // at once. While a classification runs, hintPending() is true (the screen
  // shows it) and further requests are ignored; its verdict, however late,
  // is kept for the next request on the same puzzle.
  using HintDone = std::function<void(HintRef hint, bool pastDeadline)>;
  void requestHintInBackground(QObject* context, HintDone done);
  bool hintPending() const { return hintPending_; }
  static constexpr int kHintDeadlineMs = 3000;
  // The classification the background request runs on its own handle
  // (a copy of the puzzle, which a load or dispose cancels), replaceable by
  // tests (a stand-in that takes long); null restores the engine's classifier.
  using Classifier = std::function<std::optional<PuzzleClassification>(const PuzzleFFI& work, SudokuMapType,
                                                                       SudokuAdjType)>;
  static void setClassifierForTests(Classifier classifier);
  // Puts a hint on screen (none clears it) and clears the explanation step;
  // notifies only when it is another object than the one shown.
  void showHint(HintRef hint);
  void dismissHint() { showHint(nullptr); }
  // The explanation line the board highlights; notifies when it changes.
  void setExplainStep(ExplanationStepRef step);
  // Remembers the codes cell × 16 + digit of candidates an applied hint
  // removed, each once; the hint decision keeps them out of its grid.
  void commitEliminations(const std::vector<int>& codes);

  // ---- Diagnostics -------------------------------------------------------
  // The mistake whose latest making stands earliest in the move log, judged
  // against 81 solution digits: a wrong answer, or a correct candidate whose
  // erasure is logged. Unlogged wrong answers rank first, in cell order.
  // Moves made before a restart count only while the board is back before it.
  std::optional<PlayerMistake> firstError(const std::vector<int>& solution) const;
  // The compact JSON reproduction record for bug reports (map type,
  // diagonal rule, digit assistant, the hint on screen as text, the puzzle
  // bytes in Base64); none without a puzzle.
  std::optional<QString> bugRepro() const;

  // ---- Getters -----------------------------------------------------------
  // Cells still to solve; 81 without a puzzle.
  int distance() const;
  std::optional<QByteArray> snapshotBytes() const;
  // The record of cell i; none before the first load or for i outside 0-80.
  std::optional<CellData> cell(int i) const;
  bool areNeighbors(int a, int b) const;
  // 10 entries: entry d is true when digit d stands nine times on the board
  // (answers in candidate display do not count).
  std::vector<bool> maxedDigits() const;
  // 10 entries from 9: each given and each answer takes one from its digit;
  // clamped to 0-9; entry 0 stays 9.
  std::vector<int> remainingDigits() const;
  int clueCount() const;
  int userFilledCount() const;
  // Lets the undo and redo entries go, the board staying as it is: the
  // album game left has been saved with them, and a long history is large.
  void releaseHistory();
  // Takes the history of a game loaded with historyPending: its undo steps
  // go below those made since the load; its redo steps stay only while no
  // move was made since (a move clears the redo steps). Undo and redo are
  // available from now on.
  void adoptHistory(std::vector<UndoEntryRef> undoStack, std::vector<UndoEntryRef> redoStack);
  bool historyPending() const { return historyPending_; }
  bool hasUndo() const { return !historyPending_ && !undoList_.empty(); }
  bool hasRedo() const { return !historyPending_ && !redoList_.empty(); }
  std::vector<UndoEntryRef> undoStack() const { return undoList_; }
  std::vector<UndoEntryRef> redoStack() const { return redoList_; }

 Q_SIGNALS:
  void changed();
  // The current puzzle is about to go (a load or a generation replaces it);
  // emitted while every getter still shows it, so a listener can save it.
  void aboutToReplacePuzzle();

 private:
  struct PendingGeneration;

  // The cell's record, null outside 0-80 or before the first load.
  const CellData* _record(int cell) const;
  UndoEntryRef _currentEntry() const;
  void _pushUndo();
  void _rebuildCache();
  void _rebuildNeighbors(int cell);
  void _checkWin();
  void _noteCheckError();
  void _deselectOnCompletedDigit(int digit);
  // Runs the silent fill when the auto-answer mode asks for it.
  void _silentFill();
  // Moves the top entry of `from` to the board, the current state onto `to`.
  // Each entry's move-log floor travels with it on the parallel list.
  void _stepHistory(std::vector<UndoEntryRef>& from, std::vector<int>& fromFloors, std::vector<UndoEntryRef>& to,
                    std::vector<int>& toFloors);
  void _applyEntry(const UndoEntry& entry);
  // Adopts a new puzzle (freeing the previous handle) with the state of a
  // fresh or loaded game; shared by load and generation.
  void _resetForNewPuzzle(std::unique_ptr<PuzzleFFI> ffi, LoadOptions options);
  // What both loads do once the puzzle going has been announced.
  void _adoptLoaded(std::unique_ptr<PuzzleFFI> ffi, const std::vector<int>& colors, LoadOptions options);
  void _generationFinished(PendingGeneration* generation);
  static std::optional<PuzzleClassification> _classifyWorkHandle(const PuzzleFFI& work, SudokuMapType mapType,
                                                                 SudokuAdjType adjType);
  void _cancelHintWorkers();
  // Forgets the hint workers that have ended.
  void _pruneHintWorkers();
  // Answers one cell that shows a single candidate (touch and silent forms);
  // no snapshot, log, win test or notification.
  bool _autoAnswerCell(int cell);
  // Answers every single-candidate cell, pass after pass, then the win test.
  void _autoAnswerAllSilent();

  std::unique_ptr<PuzzleFFI> ffi_;
  int selectedCell_ = -1;
  int highlightedDigit_ = 0;
  SudokuMarker marker_ = SudokuMarker::pen;
  bool digitAssistant_ = false;
  bool checkAnswer_ = false;
  bool userHasWon_ = false;
  bool hintUsed_ = false;
  bool checkErrorNoted_ = false;
  bool generating_ = false;
  int elapsedSeconds_ = 0;
  AutoAnswerMode autoAnswerMode_ = AutoAnswerMode::none;
  bool animateAutoAnswer_ = false;
  SudokuMapType mapType_ = SudokuMapType::square;
  SudokuAdjType adjType_ = SudokuAdjType::normal;
  SudokuDifficulty difficulty_ = SudokuDifficulty::moderate;
  std::array<std::optional<CellData>, 81> cells_;
  std::vector<int> colorMap_ = std::vector<int>(9, 0);
  std::optional<PuzzleClassification> classification_;
  // Counts the puzzles adopted, so that a late background verdict is only
  // kept for the puzzle it was made for.
  quint64 puzzleSerial_ = 0;
  bool hintPending_ = false;
  quint64 classifyingSerial_ = 0;  // the puzzle a worker is classifying, 0 for none
  // The hint classifications not known to have ended, each with its handle.
  struct HintWorker {
    std::shared_ptr<PuzzleFFI> work;
    QFuture<std::optional<PuzzleClassification>> future;
  };
  std::vector<HintWorker> hintWorkers_;
  HintRef hint_;
  std::vector<int> committedEliminations_;
  QHash<QString, HintTechniqueRef> arrowHintCache_;
  std::vector<int> moveLog_;
  std::vector<UndoEntryRef> undoList_;
  std::vector<UndoEntryRef> redoList_;
  ExplanationStepRef explainStep_;
  // The move-log index from which entries belong to the board's present
  // line of play: set by a restart, carried with every undo and redo entry
  // (undoFloors_ and redoFloors_ run parallel to the two stacks).
  int moveLogFloor_ = 0;
  std::vector<int> undoFloors_;
  std::vector<int> redoFloors_;
  bool historyPending_ = false;  // see LoadOptions::historyPending

  // Generations whose workers have not ended yet: the current one and any it
  // superseded, which are only waited for and thrown away.
  std::vector<std::unique_ptr<PendingGeneration>> generations_;
  PendingGeneration* currentGeneration_ = nullptr;
  bool disposed_ = false;
};
