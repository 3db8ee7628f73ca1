// The current game's auto-answer forms, hint state and diagnostics, played
// through the real engine on the square fixture puzzle: the earliest
// mistake, the animated cascade with its dry run, touch answers, hint
// requests and what they mark, the hint on screen, and the bug report's
// reproduction record.
#include "app/puzzle/puzzle_engine.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "app/puzzle/hint_atoms.h"
#include "tests/app/support/app_fixtures.h"

using namespace kivara::test;

namespace {
// Names of this file's own: the files of its folder compile together as one unit.
namespace engine_hints_test {

// Facts of kSquarePuzzle: r1c3 (cell 2) is empty with solution 4 and the
// candidates 1, 2, 4; r1c4 (cell 3) has solution 6 and candidates 2, 4, 6;
// r5c5 (cell 40) can only be 5, and its row mate r5c2 (cell 37) has the
// candidates 2 and 5. Singles alone, naked ones, solve the puzzle from there.
constexpr int kCell = 2, kRight = 4, kWrong = 2, kOther = 3, kOtherRight = 6, kOtherWrong = 2, kSingle = 40,
              kSinglePeer = 37;

// Sets the board kind and neighbour rule before the load, then loads the square fixture; every
// test below starts from this state, with 51 cells still open.
void loadSquare(PuzzleEngine& engine) {
  engine.setMapType(SudokuMapType::square);
  engine.setAdjType(SudokuAdjType::normal);
  engine.loadFromFFI(squareBoard(), {0, 1, 0, 1, 0, 1, 0, 1, 0});
}

// The solution as a plain vector of 81 digits, the form firstError takes.
std::vector<int> solution() { return toVector(kSquareSolution); }

// Writes a wrong digit that the move log never sees: a single mark, placed
// by leaving candidate display.
void unloggedAnswer(PuzzleEngine& e, int cell, int digit) {
  // Entering candidate display, marking the digit and leaving again turns the lone mark into the
  // cell's answer without a move-log entry.
  e.toggleSmallMode(cell);
  e.toggleElimBit(cell, digit);
  e.toggleSmallMode(cell);
}

// One row of the firstError table: a label for the trace, the play run on a freshly loaded board,
// and the verdict expected, or none when no mistake should be found.
struct MistakeCase {
  const char* name;
  std::function<void(PuzzleEngine&)> play;
  std::optional<PlayerMistake> want;
};

// Cases share kCell (r1c3, solution 4) and kOther (r1c4, solution 6); a wrong answer reports
// isElimination false, an erased solution candidate reports true.
const MistakeCase kMistakes[] = {
    {"no mistake", [](PuzzleEngine& e) { e.setUserAnswer(kCell, kRight); }, std::nullopt},
    {"a wrong answer", [](PuzzleEngine& e) { e.setUserAnswer(kCell, kWrong); }, PlayerMistake{kCell, kWrong, false}},
    {"a correct candidate erased",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, kRight);
     },
     PlayerMistake{kCell, kRight, true}},
    {"erasing a wrong candidate is no mistake",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, kWrong);
     },
     std::nullopt},
    {"a candidate missing without a logged erasure is passed over",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, 0);  // clears them all, unlogged
     },
     std::nullopt},
    {"a mistake made before a restart",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, kRight);
       e.setUserAnswer(kOther, kOtherWrong);
       // The restart discards the log, so neither the erased 4 nor the wrong 2 at r1c4 counts
       // afterwards.
       e.restart();
     },
     std::nullopt},
    {"undoing the restart brings the mistake back",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, kRight);
       e.restart();
       // Undo returns to the board before the restart, and with it the logged erasure of the right
       // digit.
       e.undo();
     },
     PlayerMistake{kCell, kRight, true}},
    {"a mistake made after a restart",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, kRight);
       e.restart();
       e.toggleDigitAssistant();  // off
       e.toggleDigitAssistant();  // on again: every candidate back
       e.toggleElimBit(kCell, kRight);
     },
     PlayerMistake{kCell, kRight, true}},
    {"a mistake undone",
     [](PuzzleEngine& e) {
       e.setUserAnswer(kCell, kWrong);
       e.undo();
     },
     std::nullopt},
    {"an erased candidate given back",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, kRight);
       e.toggleElimBit(kCell, kRight);
     },
     std::nullopt},
    {"the earlier of two logged mistakes wins",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.setUserAnswer(kOther, kOtherWrong);
       e.toggleElimBit(kCell, kRight);
     },
     PlayerMistake{kOther, kOtherWrong, false}},
    {"the latest erasure of a candidate counts",
     [](PuzzleEngine& e) {
       e.toggleDigitAssistant();
       e.toggleElimBit(kCell, kRight);
       e.setUserAnswer(kOther, kOtherWrong);
       e.toggleElimBit(kCell, kRight);
       // Trace: the 4 is erased, given back, then erased again after the wrong 2 at r1c4, so only
       // that later erasure is logged and the wrong answer comes first.
       e.toggleElimBit(kCell, kRight);
     },
     PlayerMistake{kOther, kOtherWrong, false}},
    {"an unlogged wrong digit ranks before every logged one",
     [](PuzzleEngine& e) {
       e.setUserAnswer(kCell, kWrong);
       // The wrong 2 at r1c3 is logged first, yet the wrong 2 written without a log entry at r1c4
       // is the one reported.
       unloggedAnswer(e, kOther, kOtherWrong);
     },
     PlayerMistake{kOther, kOtherWrong, false}},
};

// Each case gets its own engine, so no play leaks into the next one.
TEST(CurrentGameDiagnostics, FirstError) {
  for (const MistakeCase& c : kMistakes) {
    SCOPED_TRACE(c.name);
    PuzzleEngine engine;
    loadSquare(engine);
    c.play(engine);
    const auto got = engine.firstError(solution());
    // Presence must agree before the fields are compared; a case expecting no mistake stops here.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->cell, c.want->cell);
    EXPECT_EQ(got->digit, c.want->digit);
    EXPECT_EQ(got->isElimination, c.want->isElimination);
  }
}

TEST(CurrentGameDiagnostics, FirstErrorWithoutAPuzzleOrAFullSolution) {
  PuzzleEngine engine;
  // Without a loaded puzzle there is nothing to judge, whatever solution is passed.
  EXPECT_FALSE(engine.firstError(solution()));
  loadSquare(engine);
  engine.setUserAnswer(kCell, kWrong);
  // A solution of 80 digits is not a full board, so even a real wrong answer yields no verdict.
  EXPECT_FALSE(engine.firstError(std::vector<int>(80, 1)));
}

// ---- Auto-answer -----------------------------------------------------------

std::vector<CellData> records(const PuzzleEngine& e) {
  std::vector<CellData> all;
  for (int i = 0; i < 81; ++i) all.push_back(*e.cell(i));
  return all;
}

// Only candidates, answers and candidate display are compared; both vectors must hold all 81
// cells.
bool sameRecords(const std::vector<CellData>& a, const std::vector<CellData>& b) {
  for (int i = 0; i < 81; ++i)
    if (a[i].candidates != b[i].candidates || a[i].userAnswer != b[i].userAnswer || a[i].smallMode != b[i].smallMode)
      return false;
  return true;
}

// Givens are skipped, so the list holds only the player's or the fill's answers, in cell order.
std::vector<int> answeredCells(const PuzzleEngine& e) {
  std::vector<int> cells;
  for (int i = 0; i < 81; ++i)
    if (!e.cell(i)->given && e.cell(i)->userAnswer) cells.push_back(i);
  return cells;
}

TEST(CurrentGameAutoAnswer, TheDryRunChangesNothing) {
  PuzzleEngine engine;
  loadSquare(engine);
  // Before the assistant is on no cell shows candidates, so the dry run finds no single.
  EXPECT_TRUE(engine.collectAutoAnswerOffsets().empty()) << "no candidates shown, nothing to fill";

  engine.toggleDigitAssistant();
  engine.selectCell(kCell);
  // The snapshot, records, selection and undo depth are captured so the dry run can be shown to
  // leave every one of them as it was.
  const QByteArray bytes = *engine.snapshotBytes();
  const auto before = records(engine);
  const auto undoDepth = engine.undoStack().size();
  QSignalSpy notified(&engine, &PuzzleEngine::changed);

  const std::vector<int> order = engine.collectAutoAnswerOffsets();
  // All 51 open cells come back, which means the dry run follows its own answers through to the
  // end.
  EXPECT_EQ(order.size(), 51u) << "the fixture fills itself by singles from the first candidates";
  EXPECT_EQ(order.front(), kSingle) << "r5c5 is the first single in cell order";
  EXPECT_EQ(*engine.snapshotBytes(), bytes);
  EXPECT_TRUE(sameRecords(records(engine), before));
  EXPECT_EQ(engine.selectedCell(), kCell);
  EXPECT_EQ(engine.undoStack().size(), undoDepth);
  EXPECT_EQ(notified.count(), 0);
  EXPECT_FALSE(engine.userHasWon());
}

// The animated cascade answers the dry run's cells one at a time, each with
// two notifications, and ends where the silent fill ends.
TEST(CurrentGameAutoAnswer, TheAnimatedCascadeMatchesTheSilentFill) {
  // With auto-answer on and no animation, switching the assistant on fills every single at once;
  // this engine is the reference for the cascade.
  PuzzleEngine silent;
  loadSquare(silent);
  silent.setAutoAnswerMode(AutoAnswerMode::auto_);
  silent.toggleDigitAssistant();

  // Animation on: switching the assistant on leaves the singles for the caller to answer one at a
  // time, in the dry run's order.
  PuzzleEngine animated;
  loadSquare(animated);
  animated.setAutoAnswerMode(AutoAnswerMode::auto_);
  animated.setAnimateAutoAnswer(true);
  animated.toggleDigitAssistant();
  const std::vector<int> order = animated.collectAutoAnswerOffsets();
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  // The dry run lists cells in cascade order, so it is sorted before being compared with the
  // cell-ordered answers.
  EXPECT_EQ(sorted, answeredCells(silent)) << "exactly the cells the silent fill answers";

  QSignalSpy notified(&animated, &PuzzleEngine::changed);
  const int peer = kSinglePeer;
  // Bit 5 of the candidate mask stands for digit 5, the only candidate of r5c5.
  ASSERT_TRUE((animated.cell(peer)->candidates >> 5) & 1);
  // The deferred answer writes the digit and notifies once but leaves the peers' candidates alone
  // until propagateCell runs.
  ASSERT_TRUE(animated.autoAnswerOneDeferred(kSingle));
  EXPECT_EQ(animated.cell(kSingle)->userAnswer, 5);
  EXPECT_TRUE((animated.cell(peer)->candidates >> 5) & 1) << "neighbours wait for the propagation";
  animated.propagateCell(kSingle);
  EXPECT_FALSE((animated.cell(peer)->candidates >> 5) & 1);
  EXPECT_EQ(notified.count(), 2);

  for (size_t i = 1; i < order.size(); ++i) {
    ASSERT_TRUE(animated.autoAnswerOneDeferred(order[i])) << order[i];
    animated.propagateCell(order[i]);
  }
  // Two notifications per answered cell, one for the answer and one for its propagation, as
  // counted for the first cell.
  EXPECT_EQ(notified.count(), 2 * static_cast<int>(order.size()));
  EXPECT_TRUE(sameRecords(records(animated), records(silent)));
  EXPECT_TRUE(animated.userHasWon());
  EXPECT_TRUE(silent.userHasWon());
  EXPECT_TRUE(animated.moveLog().empty());
  EXPECT_EQ(animated.undoStack().size(), 1u) << "the cascade takes no snapshots";
}

TEST(CurrentGameAutoAnswer, OnlyCellsShowingOneCandidateAreAnswered) {
  PuzzleEngine engine;
  loadSquare(engine);
  QSignalSpy notified(&engine, &PuzzleEngine::changed);
  // Without the assistant this writes a single mark in r1c3, not a candidate shown, so nothing
  // there can be auto-answered.
  engine.toggleElimBit(kCell, kRight);  // a single mark, not shown as candidates
  EXPECT_FALSE(engine.canAutoAnswer(kCell));
  EXPECT_FALSE(engine.autoAnswerOneDeferred(kCell));
  EXPECT_FALSE(engine.canAutoAnswer(0)) << "a given";
  EXPECT_EQ(notified.count(), 1);

  // Switching r1c3 into candidate display makes its lone mark a single; r1c4 gets two marks and so
  // stays unanswerable.
  engine.toggleSmallMode(kCell);
  engine.toggleSmallMode(kOther);
  engine.toggleElimBit(kOther, kOtherRight);
  engine.toggleElimBit(kOther, kOtherWrong);
  EXPECT_TRUE(engine.canAutoAnswer(kCell));
  EXPECT_FALSE(engine.canAutoAnswer(kOther)) << "two marks";
  EXPECT_EQ(engine.collectAutoAnswerOffsets(), std::vector<int>{kCell})
      << "without the assistant an answer removes nothing from its peers: one answering pass";

  // An engine with no puzzle answers nothing and ignores propagation.
  PuzzleEngine none;
  EXPECT_FALSE(none.canAutoAnswer(kCell));
  EXPECT_FALSE(none.autoAnswerOneDeferred(kCell));
  EXPECT_TRUE(none.collectAutoAnswerOffsets().empty());
  none.propagateCell(kCell);  // no puzzle, nothing happens
}

TEST(CurrentGameAutoAnswer, TouchAnswersTheSelectedSingle) {
  PuzzleEngine engine;
  loadSquare(engine);
  engine.toggleDigitAssistant();
  QSignalSpy notified(&engine, &PuzzleEngine::changed);
  // A touch on a cell with three candidates selects it but answers nothing.
  engine.selectCell(kCell, true);
  EXPECT_EQ(engine.cell(kCell)->userAnswer, 0) << "three candidates";
  engine.selectCell(kSingle, true);
  EXPECT_EQ(engine.cell(kSingle)->userAnswer, 5);
  // Unlike the deferred answer, the touch answer with the assistant on clears the 5 from r5c2 at
  // once.
  EXPECT_FALSE((engine.cell(kSinglePeer)->candidates >> 5) & 1) << "the assistant clears the peers at once";
  EXPECT_EQ(notified.count(), 2);
  EXPECT_EQ(answeredCells(engine), std::vector<int>{kSingle});
}

// ---- Hints -----------------------------------------------------------------

TEST(CurrentGameHints, RequestsClassifyOnceAndMarkTheHintUsed) {
  PuzzleEngine engine;
  // With no puzzle a request gives no hint and does not count as hint use.
  EXPECT_EQ(engine.requestHint(), nullptr);
  EXPECT_FALSE(engine.hintUsed());

  loadSquare(engine);
  QSignalSpy notified(&engine, &PuzzleEngine::changed);
  const HintRef first = engine.requestHint();
  ASSERT_TRUE(first && first->technique());
  ASSERT_TRUE(engine.classification());
  EXPECT_TRUE(engine.hintUsed());
  // A request classifies the puzzle and marks hint use without notifying; the hint stays off
  // screen until showHint.
  EXPECT_EQ(notified.count(), 0);
  EXPECT_EQ(engine.hint(), nullptr) << "the caller shows it";

  engine.setUserAnswer(kCell, kWrong);
  const HintRef mistake = engine.requestHint();
  ASSERT_TRUE(mistake && mistake->mistake());
  EXPECT_EQ(mistake->mistake()->cell, kCell);
  // A mistake hint for a wrong answer carries digit 0.
  EXPECT_EQ(mistake->mistake()->digit, 0) << "a wrong answer";

  engine.restart();
  EXPECT_FALSE(engine.hintUsed());
  // Restart clears hint use but keeps the classification, which belongs to the puzzle rather than
  // the play.
  EXPECT_TRUE(engine.classification()) << "kept for the puzzle";
}

// The longest time the UI thread went without running its timers, sampled
// every 5 ms while `wait` runs the event loop.
struct UiGapMeter {
  // Fires every 5 ms while an event loop runs; each firing records the gap since the previous one
  // and keeps the longest.
  QTimer tick;
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  UiGapMeter() {
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [this] {
      const qint64 now = clock.elapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    // The clock starts before the timer so the first gap is measured from zero.
    clock.start();
    tick.start();
  }
};

// A classification that takes longer than the deadline: the request comes
// back at once, the UI thread keeps running, the deadline gives no hint
// (and says so), and the late verdict serves the next request at once.
TEST(CurrentGameHints, ASlowClassificationNeverHoldsTheWindow) {
  constexpr int kSlowMs = PuzzleEngine::kHintDeadlineMs + 1500;
  std::atomic<int> runs{0};
  PuzzleEngine::setClassifierForTests([&runs](const PuzzleFFI& work, SudokuMapType map, SudokuAdjType adj) {
    ++runs;
    QThread::msleep(kSlowMs);
    return work.classify(map, adj);
  });
  PuzzleEngine engine;
  loadSquare(engine);
  UiGapMeter meter;
  std::optional<bool> pastDeadline;
  HintRef hint;
  QElapsedTimer call;
  call.start();
  // The callback receives the hint, or null, and whether the deadline passed before a verdict
  // came.
  engine.requestHintInBackground(&engine, [&](HintRef h, bool late) {
    hint = std::move(h);
    pastDeadline = late;
  });
  // On the UI thread the classification would take all of its kSlowMs; a
  // loaded machine's own pauses stay far below a second.
  EXPECT_LT(call.elapsed(), 1000);
  EXPECT_TRUE(engine.hintPending());
  // Asked again while busy: ignored.
  bool second = false;
  // A second request while the first is pending is ignored: its callback never runs.
  engine.requestHintInBackground(&engine, [&](HintRef, bool) { second = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return pastDeadline.has_value(); }, kSlowMs * 3));
  EXPECT_TRUE(*pastDeadline);
  EXPECT_EQ(hint, nullptr);
  EXPECT_FALSE(engine.hintPending());
  EXPECT_FALSE(second);
  // At the deadline the worker is still sleeping, so no classification is stored yet.
  EXPECT_FALSE(engine.classification().has_value());

  // The late verdict is stored once the worker finishes, while the meter keeps sampling the UI
  // thread.
  ASSERT_TRUE(QTest::qWaitFor([&] { return engine.classification().has_value(); }, kSlowMs * 3));
  EXPECT_LT(meter.longest, 1000) << "the UI thread stood still";
  std::optional<bool> again;
  engine.requestHintInBackground(&engine, [&](HintRef h, bool late) {
    hint = std::move(h);
    again = late;
  });
  ASSERT_TRUE(again.has_value()) << "a classified puzzle answers at once";
  EXPECT_FALSE(*again);
  EXPECT_NE(hint, nullptr);
  // Only one classification ran: the third request was served from the stored verdict.
  EXPECT_EQ(runs.load(), 1);
  // The hook is process-wide, so it is reset before other tests use the engine's own classifier.
  PuzzleEngine::setClassifierForTests(nullptr);
}

// A verdict that comes after another puzzle was loaded is not kept for it.
TEST(CurrentGameHints, ALateVerdictIsDroppedForANewPuzzle) {
  PuzzleEngine::setClassifierForTests([](const PuzzleFFI& work, SudokuMapType map, SudokuAdjType adj) {
    QThread::msleep(300);
    return work.classify(map, adj);
  });
  PuzzleEngine engine;
  loadSquare(engine);
  bool answered = false;
  engine.requestHintInBackground(&engine, [&](HintRef, bool) { answered = true; });
  // Reloading drops the pending request; its callback never runs and its late verdict is not
  // stored.
  loadSquare(engine);
  EXPECT_FALSE(engine.hintPending());
  // Waits past both the deadline and the 300 ms worker, so a wrongly kept verdict would show up
  // here.
  QTest::qWait(PuzzleEngine::kHintDeadlineMs + 300);
  EXPECT_FALSE(answered);
  EXPECT_FALSE(engine.classification().has_value());
  PuzzleEngine::setClassifierForTests(nullptr);
}

// Quitting, or loading another puzzle, while a hint's classification runs
// cancels it: the engine's own classification of the worker's handle
// declines at once. The stand-in keeps classifying, as a damaged image can
// keep the brute force busy for its whole time limit, until it is declined.
TEST(CurrentGameHints, QuittingOrANewPuzzleCancelsTheClassification) {
  enum class Action { dispose, loadAnother };
  for (const Action action : {Action::dispose, Action::loadAnother}) {
    const char* what = action == Action::dispose ? "dispose" : "another puzzle";
    std::atomic<bool> started{false}, declined{false};
    PuzzleEngine::setClassifierForTests([&](const PuzzleFFI& work, SudokuMapType map, SudokuAdjType adj) {
      started = true;
      QElapsedTimer running;
      running.start();
      while (running.elapsed() < 30000) {
        std::optional<PuzzleClassification> verdict = work.classify(map, adj);
        if (!verdict) {
          declined = true;
          return verdict;
        }
        QThread::msleep(5);
      }
      return std::optional<PuzzleClassification>();
    });
    PuzzleEngine engine;
    loadSquare(engine);
    engine.requestHintInBackground(&engine, [](HintRef, bool) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000)) << what;
    QElapsedTimer quitting;
    quitting.start();
    if (action == Action::dispose) {
      engine.dispose();
      // Dispose waits for the worker, so the decline is already recorded when it returns, well
      // within 2 s.
      EXPECT_TRUE(declined) << "dispose waits for the cancelled worker";
      EXPECT_LT(quitting.elapsed(), 2000) << what;
    } else {
      loadSquare(engine);
      // A reload does not wait for the worker, so the decline is awaited on the event loop.
      ASSERT_TRUE(QTest::qWaitFor([&] { return declined.load(); }, 5000)) << what;
      EXPECT_FALSE(engine.hintPending());
    }
    // Ends each round with the engine disposed; in the dispose round this is its second call.
    engine.dispose();
    PuzzleEngine::setClassifierForTests(nullptr);
  }
}

TEST(CurrentGameHints, ASolvedBoardGetsNoHintButCountsTheRequest) {
  PuzzleEngine engine;
  loadSquare(engine);
  // Writing the solution into every open cell wins the game, leaving nothing to hint.
  for (int i = 0; i < 81; ++i)
    if (kSquarePuzzle[i] == 0) engine.setUserAnswer(i, kSquareSolution[i]);
  EXPECT_EQ(engine.requestHint(), nullptr);
  EXPECT_TRUE(engine.hintUsed());
}

// Every 1 and 2 of the solution left open: swapping them all gives a second
// solution, so the classifier's verdict is incomplete and the engine's own
// solution digits judge the answers.
TEST(CurrentGameHints, APuzzleWithTwoSolutionsIsJudgedByTheEnginesSolution) {
  // Clearing every 1 and 2 of the solution lets the two digits swap everywhere, giving a second
  // solution.
  std::vector<int> clues = toVector(kSquareSolution);
  for (int& digit : clues)
    if (digit == 1 || digit == 2) digit = 0;
  // The first cell whose solution digit is 1, now open.
  const int oneCell =
      static_cast<int>(std::find(kSquareSolution.begin(), kSquareSolution.end(), 1) - kSquareSolution.begin());

  PuzzleEngine engine;
  engine.setMapType(SudokuMapType::square);
  engine.setAdjType(SudokuAdjType::normal);
  engine.loadFromFFI(buildBoard(clues, kSquareSolution, SudokuMapType::square, SudokuAdjType::normal),
                     {0, 1, 0, 1, 0, 1, 0, 1, 0});
  // The engine's own solution digit 1 is judged correct even though 2 would also fit an alternate
  // solution.
  engine.setUserAnswer(oneCell, 1);
  const HintRef hint = engine.requestHint();
  ASSERT_TRUE(engine.classification());
  EXPECT_FALSE(engine.classification()->unique);
  ASSERT_TRUE(hint);
  ASSERT_TRUE(hint->technique()) << "the engine's solution digit is no mistake";
  const HintTechnique& t = *hint->technique();
  if (t.placement) EXPECT_EQ(t.placement->digit, kSquareSolution[t.placement->cell]);
  for (const HintStep& step : t.steps) EXPECT_NE(step.target.digit, kSquareSolution[step.target.cell]);

  // Now the 2, valid in the swapped solution, is reported as a mistake at that cell.
  engine.setUserAnswer(oneCell, 2);
  const HintRef mistake = engine.requestHint();
  ASSERT_TRUE(mistake && mistake->mistake());
  EXPECT_EQ(mistake->mistake()->cell, oneCell);
}

TEST(CurrentGameHints, TheHintOnScreenAndItsExplanationStep) {
  PuzzleEngine engine;
  loadSquare(engine);
  QSignalSpy notified(&engine, &PuzzleEngine::changed);
  const HintRef hint = Hint::ofMistake({kCell, 0});
  const auto step = std::make_shared<const ExplanationStep>();

  // Counts: the first show notifies (1), the same object again does not; the step notifies once
  // (2); a new hint (3) clears it; the step again (4); dismissing (5).
  engine.showHint(hint);
  engine.showHint(hint);
  EXPECT_EQ(engine.hint(), hint);
  EXPECT_EQ(notified.count(), 1) << "the same object again changes nothing";
  engine.setExplainStep(step);
  engine.setExplainStep(step);
  EXPECT_EQ(notified.count(), 2);
  engine.showHint(Hint::ofMistake({kCell, 0}));
  EXPECT_EQ(notified.count(), 3) << "a new object always shows";
  EXPECT_EQ(engine.explainStep(), nullptr) << "showing a hint clears the step";
  engine.setExplainStep(step);
  engine.dismissHint();
  EXPECT_EQ(engine.hint(), nullptr);
  EXPECT_EQ(engine.explainStep(), nullptr);
  EXPECT_EQ(notified.count(), 5);
}

TEST(CurrentGameHints, CommittedEliminationsAreKeptOnceUntilTheBoardMovesBack) {
  PuzzleEngine engine;
  loadSquare(engine);
  QSignalSpy notified(&engine, &PuzzleEngine::changed);
  // Entries read as cell * 16 + digit, so kCell with digit 1 is 33; a repeat is dropped and the
  // first order kept, all without a notification.
  engine.commitEliminations({kCell * 16 + 1, kOther * 16 + 2});
  engine.commitEliminations({kOther * 16 + 2, kCell * 16 + 2});
  EXPECT_EQ(engine.committedEliminations(), (std::vector<int>{kCell * 16 + 1, kOther * 16 + 2, kCell * 16 + 2}));
  EXPECT_EQ(notified.count(), 0);

  engine.setUserAnswer(kSingle, 5);
  EXPECT_EQ(engine.committedEliminations().size(), 3u) << "play keeps them";
  // Undoing the answer moves the board back and clears every committed elimination; restart and
  // reload clear them too.
  engine.undo();
  EXPECT_TRUE(engine.committedEliminations().empty());
  engine.commitEliminations({kCell * 16 + 1});
  engine.restart();
  EXPECT_TRUE(engine.committedEliminations().empty());
  engine.commitEliminations({kCell * 16 + 1});
  loadSquare(engine);
  EXPECT_TRUE(engine.committedEliminations().empty());
}

// ---- Bug report ------------------------------------------------------------

QString reproWith(PuzzleEngine& engine, HintRef hint) {
  // Showing the hint first is required, since the record names the hint on screen; it stays shown
  // afterwards.
  engine.showHint(std::move(hint));
  return *engine.bugRepro();
}

// Each target becomes a step with a default first member; an empty list leaves the technique with
// no steps.
HintRef techniqueHint(int atom, std::optional<HintCandidate> placement, std::vector<HintCandidate> targets) {
  HintTechnique t;
  t.atom = atom;
  t.placement = placement;
  for (const HintCandidate& target : targets) t.steps.push_back({{}, target});
  return Hint::ofTechnique(std::make_shared<const HintTechnique>(std::move(t)));
}

TEST(CurrentGameDiagnostics, BugRepro) {
  PuzzleEngine engine;
  // No puzzle, no record.
  EXPECT_FALSE(engine.bugRepro());
  loadSquare(engine);
  engine.toggleDigitAssistant();
  // The record embeds the snapshot as Base64, taken after the assistant was switched on.
  const QString bytes = QString::fromLatin1(engine.snapshotBytes()->toBase64());
  const auto record = [&](const char* hint) {
    return QStringLiteral(
               "{\"mapType\":0,\"adjType\":0,\"digitAssistant\":true,\"hint\":\"%1\",\"puzzleBytes_b64\":\"%2\"}")
        .arg(QString::fromLatin1(hint), bytes);
  };
  EXPECT_EQ(*engine.bugRepro(), record("none"));
  EXPECT_EQ(reproWith(engine, Hint::ofMistake({kCell, 0})), record("mistake at r1c3"));
  // Cell 2 * 9 + 3 = 21 is row index 2, column index 3, written one-based as r3c4.
  EXPECT_EQ(reproWith(engine, techniqueHint(atoms::kNakedSingle, HintCandidate{2 * 9 + 3, 5}, {})),
            record("Naked Single (atom 31): place 5 at r3c4"));
  // Cells 4, 6 and 80 read as r1c5, r1c7 and r9c9, each paired with the digit to erase.
  EXPECT_EQ(reproWith(engine, techniqueHint(atoms::kPointing, std::nullopt, {{4, 3}, {6, 3}, {80, 9}})),
            record("Locked Candidates (Pointing) (atom 34): erase 3@r1c5, 3@r1c7, 9@r9c9"));
  // With no targets the text ends right after "erase ".
  EXPECT_EQ(reproWith(engine, techniqueHint(atoms::kXWing, std::nullopt, {})), record("X-Wing (atom 7): erase "));

  PuzzleEngine irregular;
  irregular.setMapType(SudokuMapType::irregular);
  irregular.setAdjType(SudokuAdjType::xSudoku);
  irregular.loadFromFFI(buildBoard(cluesOf(kIrregularXSolution, 3), kIrregularXSolution, SudokuMapType::irregular,
                                   SudokuAdjType::xSudoku),
                        {0, 1, 2, 3, 0, 1, 2, 3, 0});
  // Only the leading fields are checked: the irregular X board reports 1 for both kinds and the
  // assistant off.
  EXPECT_TRUE(irregular.bugRepro()->startsWith(
      QStringLiteral("{\"mapType\":1,\"adjType\":1,\"digitAssistant\":false,\"hint\":\"none\"")));
}

}  // namespace engine_hints_test
}  // namespace
