// The current game played through the real engine: each scenario starts from
// the square fixture puzzle, plays a few operations and checks the state they
// leave and how many notifications they sent. After every scenario the cell
// mirror must equal what the engine reports. Then loading, colour maps and
// on-demand generations that run to their end.
#include "app/puzzle/puzzle_engine.h"

#include <QTest>
#include <QThread>

#include <functional>
#include <stdexcept>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/app/support/app_fixtures.h"

using namespace kivara::test;

namespace {

// Facts of kSquarePuzzle: cell 2 (r1c3) is empty, solution 4, and the givens
// leave it the candidates 1, 2 and 4; cell 78 is the last empty cell.
constexpr int kCell = 2, kRight = 4, kWrong = 2, kOther = 3, kOtherRight = 6, kLastEmpty = 78;
// The empty cells whose solution is 4; with 4 at all but the last of them,
// placing that last one completes the digit.
const std::vector<int> kEmptyFours = {2, 16, 22, 33, 50, 62, 74};

// Collects, in ascending order, the indices whose fixture value is 0, meaning the cells the player
// must fill. The other tests count 51 of them, which is the 81 cells less the 30 clues that
// clueCount reports.
std::vector<int> emptyCells() {
  std::vector<int> cells;
  for (int i = 0; i < 81; ++i)
    if (kSquarePuzzle[i] == 0) cells.push_back(i);
  return cells;
}

// Answers every empty cell with its solution digit, except `except`.
void solveAllBut(PuzzleEngine& engine, int except) {
  // Every call to setUserAnswer is a separate play. Passing -1 matches no index, so every empty
  // cell gets answered and the board ends solved.
  for (int i : emptyCells())
    if (i != except) engine.setUserAnswer(i, kSquareSolution[i]);
}

// The map and adjacency types are set before the load because the load reads them. The ColourMaps
// test shows that a square map ignores the colours passed here and alternates its own, while an
// irregular map keeps them.
void loadSquare(PuzzleEngine& engine) {
  engine.setMapType(SudokuMapType::square);
  engine.setAdjType(SudokuAdjType::normal);
  engine.loadFromFFI(squareBoard(), {0, 1, 2, 3, 0, 1, 2, 3, 0});
}

// Compares the engine's cell view with the bridge's record one field at a time. Every test that
// checks the mirror relies on this, so a field left out here is never checked.
bool sameRecord(const CellData& a, const CellData& b) {
  return a.solution == b.solution && a.given == b.given && a.candidates == b.candidates &&
         a.userAnswer == b.userAnswer && a.smallMode == b.smallMode && a.group == b.group && a.row == b.row &&
         a.col == b.col;
}

// Dereferences the optional without checking it. It is only valid after a load and for cells 0 to
// 80, because cell() returns nullopt with no puzzle loaded or for an index such as 81.
int candidatesOf(const PuzzleEngine& engine, int cell) { return engine.cell(cell)->candidates; }

// Describes one play of the square fixture: an optional set-up, the operations under test, the
// exact number of `changed` signals those operations must send, and the checks on the state they
// leave.
struct Scenario {
  const char* name;
  std::function<void(PuzzleEngine&)> prepare;  // before the notifications are counted
  std::function<void(PuzzleEngine&)> play;
  // An exact count, not a minimum: an extra signal fails the scenario just as a missing one does.
  int notifications;
  std::function<void(const PuzzleEngine&)> check;
};

// The runner at the bottom plays each entry on a fresh engine, so no state carries over from one
// scenario to the next.
const Scenario kScenarios[] = {
    {"answer a cell", nullptr, [](PuzzleEngine& e) { e.setUserAnswer(kCell, kRight); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, kRight);
       // Each move is logged as cell * 16 + digit, so answering 4 in cell 2 logs 2 * 16 + 4 = 36.
       EXPECT_EQ(e.moveLog(), std::vector<int>{kCell * 16 + kRight});
       EXPECT_EQ(e.undoStack().size(), 1u);
       // The distance counts the open cells: 51 empty cells less this one answer gives 50.
       EXPECT_EQ(e.distance(), 50);
       EXPECT_EQ(e.userFilledCount(), 1);
     }},
    {"a given is left alone", nullptr, [](PuzzleEngine& e) { e.setUserAnswer(0, 9); }, 0,
     [](const PuzzleEngine& e) {
       // Cell 0 holds a clue, so the call sends no signal and pushes no undo entry.
       EXPECT_EQ(e.cell(0)->userAnswer, 0);
       EXPECT_FALSE(e.hasUndo());
     }},
    {"answering keeps the selection", nullptr,
     [](PuzzleEngine& e) {
       // Selecting is a step of its own: it sends one signal and pushes one undo entry, and the
       // answer then adds a second of each.
       e.selectCell(kCell);
       e.setUserAnswer(kCell, kRight);
     },
     2,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.selectedCell(), kCell);
       EXPECT_EQ(e.undoStack().size(), 2u);
     }},
    {"selecting the selected cell again does nothing", nullptr,
     [](PuzzleEngine& e) {
       // Selecting the cell that is already selected sends nothing, so only one signal and one
       // undo entry result.
       e.selectCell(kCell);
       e.selectCell(kCell);
     },
     1, [](const PuzzleEngine& e) { EXPECT_EQ(e.undoStack().size(), 1u); }},
    {"the ninth copy of a digit deselects",
     [](PuzzleEngine& e) {
       // This places 4 in the first six of the seven cells. With the two given 4s that makes
       // eight, so the play's answer is the ninth copy.
       for (std::size_t i = 0; i + 1 < kEmptyFours.size(); ++i) e.setUserAnswer(kEmptyFours[i], 4);
     },
     [](PuzzleEngine& e) {
       // The two signals come from the selection and the answer; dropping the selection once the
       // digit is complete adds no third signal.
       e.selectCell(kEmptyFours.back());
       e.setUserAnswer(kEmptyFours.back(), 4);
     },
     2,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.selectedCell(), -1);
       EXPECT_TRUE(e.maxedDigits()[4]);
       EXPECT_EQ(e.remainingDigits()[4], 0);
     }},
    {"clearing an answer is undoable but not logged",
     [](PuzzleEngine& e) { e.setUserAnswer(kCell, kRight); },
     [](PuzzleEngine& e) { e.clearUserAnswer(kCell); }, 1,
     [](const PuzzleEngine& e) {
       // The undo stack holds both the answer and its clearing, but the move log still has only
       // the answer.
       EXPECT_EQ(e.cell(kCell)->userAnswer, 0);
       EXPECT_EQ(e.moveLog().size(), 1u);
       EXPECT_EQ(e.undoStack().size(), 2u);
     }},
    {"erasing a candidate is logged, marking it is not",
     [](PuzzleEngine& e) { e.toggleElimBit(kCell, kRight); },
     [](PuzzleEngine& e) { e.toggleElimBit(kCell, kRight); }, 1,
     [](const PuzzleEngine& e) {
       // The first toggle in the set-up marks the candidate without logging it; this second toggle
       // erases it and logs -(2 * 16 + 4) = -36.
       EXPECT_EQ(e.moveLog(), std::vector<int>{-(kCell * 16 + kRight)});
       EXPECT_EQ(candidatesOf(e, kCell), 0);
     }},
    {"digit assistant on fills every candidate", nullptr, [](PuzzleEngine& e) { e.toggleDigitAssistant(); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_TRUE(e.digitAssistant());
       EXPECT_TRUE(e.cell(kCell)->smallMode);
       // Candidates are a bitmask indexed by digit, with bit 0 unused: digits 1, 2 and 4 give 2 +
       // 4 + 16 = 22.
       EXPECT_EQ(candidatesOf(e, kCell), (1 << 1) | (1 << 2) | (1 << 4));
     }},
    {"digit assistant on keeps marks already made",
     [](PuzzleEngine& e) {
       e.toggleElimBit(kCell, kRight);
       // Once marks exist on the board, turning the assistant on keeps them instead of filling
       // cells. It only removes digits already placed in a peer, so the 5 goes, the 4 (value 16)
       // stays, and unmarked cells switch to candidate display with an empty mask.
       e.toggleElimBit(kCell, 5);  // 5 is a given in the row
     },
     [](PuzzleEngine& e) { e.toggleDigitAssistant(); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(candidatesOf(e, kCell), 1 << kRight) << "existing marks stay, placed digits go";
       EXPECT_TRUE(e.cell(kOther)->smallMode);
       EXPECT_EQ(candidatesOf(e, kOther), 0) << "cells without marks get none";
     }},
    {"digit assistant off hides the candidates", [](PuzzleEngine& e) { e.toggleDigitAssistant(); },
     [](PuzzleEngine& e) { e.toggleDigitAssistant(); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_FALSE(e.digitAssistant());
       EXPECT_FALSE(e.cell(kCell)->smallMode);
     }},
    {"an answer with the assistant on updates its peers", [](PuzzleEngine& e) { e.toggleDigitAssistant(); },
     [](PuzzleEngine& e) { e.setUserAnswer(kCell, kRight); }, 1,
     [](const PuzzleEngine& e) {
       // Every peer of cell 2 loses bit 4 (value 16) once 4 is placed there while the assistant is
       // on.
       for (int p = 0; p < 81; ++p)
         if (p != kCell && e.areNeighbors(p, kCell)) EXPECT_EQ(candidatesOf(e, p) & (1 << kRight), 0) << p;
     }},
    {"reset elimination turns the assistant on afresh", [](PuzzleEngine& e) { e.toggleElimBit(kCell, kRight); },
     [](PuzzleEngine& e) { e.resetElimination(); }, 1,
     [](const PuzzleEngine& e) {
       // Unlike turning the assistant on, a reset ignores the lone mark of 4 and refills cell 2
       // with the full set 1, 2 and 4 (value 22).
       EXPECT_TRUE(e.digitAssistant());
       EXPECT_EQ(candidatesOf(e, kCell), (1 << 1) | (1 << 2) | (1 << 4));
     }},
    {"checking notes a wrong answer", nullptr,
     [](PuzzleEngine& e) {
       // The second call changes nothing and sends no signal; the two signals counted are the
       // first call and the answer.
       e.setCheckAnswer(true);
       e.setCheckAnswer(true);
       e.setUserAnswer(kCell, kWrong);
     },
     2, [](const PuzzleEngine& e) { EXPECT_TRUE(e.checkErrorNoted()); }},
    {"without checking a wrong answer is not noted", nullptr,
     [](PuzzleEngine& e) { e.setUserAnswer(kCell, kWrong); }, 1,
     [](const PuzzleEngine& e) { EXPECT_FALSE(e.checkErrorNoted()); }},
    {"turning checking on notes a standing wrong answer", [](PuzzleEngine& e) { e.setUserAnswer(kCell, kWrong); },
     [](PuzzleEngine& e) { e.setCheckAnswer(true); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_TRUE(e.checkAnswer());
       EXPECT_TRUE(e.checkErrorNoted());
       // The single undo entry is the answer made in the set-up, so turning checking on pushes no
       // entry of its own.
       EXPECT_EQ(e.undoStack().size(), 1u) << "no snapshot";
     }},
    {"restart clears the board and keeps the log",
     [](PuzzleEngine& e) {
       e.setCheckAnswer(true);
       e.setUserAnswer(kCell, kWrong);
       e.selectCell(kOther);
     },
     [](PuzzleEngine& e) { e.restart(); }, 1,
     [](const PuzzleEngine& e) {
       // The restart empties every answer and the selection, and it clears the noted error. The
       // checking switch stays on, and the move log keeps the one answer; the distance is back to
       // all 51 empty cells.
       EXPECT_EQ(e.userFilledCount(), 0);
       EXPECT_EQ(e.selectedCell(), -1);
       EXPECT_FALSE(e.checkErrorNoted());
       EXPECT_TRUE(e.checkAnswer());
       EXPECT_EQ(e.moveLog().size(), 1u);
       EXPECT_EQ(e.distance(), 51);
     }},
    {"restart then undo",
     [](PuzzleEngine& e) {
       e.setUserAnswer(kCell, kRight);
       e.setUserAnswer(kOther, kOtherRight);
     },
     [](PuzzleEngine& e) {
       // A single undo brings back both answers from before the restart, so the restart is one
       // undoable step; the two signals come from the restart and the undo.
       e.restart();
       e.undo();
     },
     2,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, kRight);
       EXPECT_EQ(e.cell(kOther)->userAnswer, kOtherRight);
       EXPECT_EQ(e.moveLog().size(), 2u);
       EXPECT_TRUE(e.hasRedo());
     }},
    {"undo returns the selection first", nullptr,
     [](PuzzleEngine& e) {
       e.selectCell(kCell);
       e.setUserAnswer(kCell, kRight);
       e.undo();
     },
     3,
     [](const PuzzleEngine& e) {
       // Three signals: the selection, the answer and the undo. The undo takes back only the
       // answer, so the earlier selection and its undo entry remain, and the answer moves to the
       // redo stack.
       EXPECT_EQ(e.cell(kCell)->userAnswer, 0);
       EXPECT_EQ(e.selectedCell(), kCell);
       EXPECT_EQ(e.undoStack().size(), 1u);
       EXPECT_EQ(e.redoStack().size(), 1u);
     }},
    {"undo then redo", nullptr,
     [](PuzzleEngine& e) {
       // The answer, the undo and the redo send one signal each.
       e.setUserAnswer(kCell, kRight);
       e.undo();
       e.redo();
     },
     3,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, kRight);
       EXPECT_TRUE(e.hasUndo());
       EXPECT_FALSE(e.hasRedo());
     }},
    {"a new action after undo empties the redo stack", nullptr,
     [](PuzzleEngine& e) {
       e.setUserAnswer(kCell, kRight);
       e.undo();
       // A new answer after an undo sends its own signal and throws away what could have been
       // redone.
       e.setUserAnswer(kOther, kOtherRight);
     },
     3, [](const PuzzleEngine& e) { EXPECT_FALSE(e.hasRedo()); }},
    {"undo and redo with empty stacks do nothing", nullptr,
     [](PuzzleEngine& e) {
       // With both stacks empty, neither call sends a signal or changes anything.
       e.undo();
       e.redo();
     },
     0, [](const PuzzleEngine& e) { EXPECT_FALSE(e.hasUndo()); }},
    {"the last right answer wins", [](PuzzleEngine& e) { solveAllBut(e, kLastEmpty); },
     [](PuzzleEngine& e) { e.setUserAnswer(kLastEmpty, kSquareSolution[kLastEmpty]); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_TRUE(e.userHasWon());
       // The distance reaches 0 only when every cell is right; the board being full is not enough.
       EXPECT_EQ(e.distance(), 0);
     }},
    {"a full board with a wrong answer is no win", [](PuzzleEngine& e) { solveAllBut(e, kLastEmpty); },
     [](PuzzleEngine& e) { e.setUserAnswer(kLastEmpty, 4); }, 1,
     [](const PuzzleEngine& e) { EXPECT_FALSE(e.userHasWon()); }},
    {"undo after the win keeps the game won", [](PuzzleEngine& e) { solveAllBut(e, kLastEmpty); },
     [](PuzzleEngine& e) {
       e.setUserAnswer(kLastEmpty, kSquareSolution[kLastEmpty]);
       e.undo();
     },
     2,
     [](const PuzzleEngine& e) {
       // After the undo one cell is open again, yet both the win flag and gameWon stay set.
       EXPECT_EQ(e.distance(), 1);
       EXPECT_TRUE(e.userHasWon());
       EXPECT_TRUE(e.gameWon());
     }},
    {"only a restart ends the win", [](PuzzleEngine& e) { solveAllBut(e, kLastEmpty); },
     [](PuzzleEngine& e) {
       // The five calls send five signals; only the final restart clears the win that the undo and
       // redo left standing.
       e.setUserAnswer(kLastEmpty, kSquareSolution[kLastEmpty]);
       e.undo();
       e.redo();
       e.undo();
       e.restart();
     },
     5,
     [](const PuzzleEngine& e) {
       EXPECT_FALSE(e.userHasWon());
       EXPECT_FALSE(e.gameWon());
     }},
    {"leaving candidate display with one candidate places it",
     [](PuzzleEngine& e) {
       // The set-up leaves cell 2 in candidate display with the single mark 4.
       e.toggleElimBit(kCell, kRight);
       e.toggleSmallMode(kCell);
     },
     [](PuzzleEngine& e) { e.toggleSmallMode(kCell); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, kRight);
       EXPECT_FALSE(e.cell(kCell)->smallMode);
       // Leaving candidate display places that single mark as the answer and sends one signal.
       EXPECT_TRUE(e.moveLog().empty()) << "that placement is not logged";
     }},
    {"leaving candidate display gives the kept answer back to the peers",
     [](PuzzleEngine& e) {
       // This builds a cell whose wrong answer 2 took digit 2 from its peers and whose marks leave
       // only 4.
       e.toggleDigitAssistant();
       e.setUserAnswer(kCell, kWrong);  // removes 2 from the peers; kept under the candidates
       e.toggleElimBit(kCell, kWrong);
       e.toggleElimBit(kCell, kRight);
     },
     [](PuzzleEngine& e) { e.toggleSmallMode(kCell); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, kRight);
       // The same peers as when 4 is placed there directly: 2 is back.
       PuzzleEngine direct;
       loadSquare(direct);
       direct.toggleDigitAssistant();
       direct.setUserAnswer(kCell, kRight);
       for (int p = 0; p < 81; ++p)
         if (p != kCell) EXPECT_EQ(candidatesOf(e, p), candidatesOf(direct, p)) << p;
     }},
    {"touch auto-answer fills a selected single",
     [](PuzzleEngine& e) {
       e.toggleElimBit(kCell, kRight);
       e.toggleSmallMode(kCell);
     },
     [](PuzzleEngine& e) { e.selectCell(kCell, true); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, kRight);
       EXPECT_FALSE(e.cell(kCell)->smallMode);
       // The next scenario shows that one undo reverts the selection together with its answer. The
       // three entries are therefore the mark, the display toggle and that combined step.
       EXPECT_EQ(e.undoStack().size(), 3u);
     }},
    {"one undo takes back a selection with its touch auto-answer",
     [](PuzzleEngine& e) {
       e.toggleElimBit(kCell, kRight);
       e.toggleSmallMode(kCell);
     },
     [](PuzzleEngine& e) {
       e.selectCell(kCell, true);
       // Two signals: one for the selection with its auto-answer, one for the undo, which goes
       // back to before the selection.
       e.undo();
     },
     2,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, 0);
       EXPECT_TRUE(e.cell(kCell)->smallMode);
       EXPECT_EQ(e.selectedCell(), -1);
     }},
    {"silent fill answers every single at once",
     [](PuzzleEngine& e) { e.setAutoAnswerMode(AutoAnswerMode::auto_); },
     [](PuzzleEngine& e) { e.toggleDigitAssistant(); }, 1,
     [](const PuzzleEngine& e) {
       // Every answer the fill makes must equal the solution, and an answered cell leaves
       // candidate display.
       EXPECT_GT(e.userFilledCount(), 0);
       for (int i = 0; i < 81; ++i) {
         const CellData c = *e.cell(i);
         if (c.given || c.userAnswer == 0) continue;
         EXPECT_EQ(c.userAnswer, c.solution) << i;
         EXPECT_FALSE(c.smallMode) << i;
       }
       for (int i = 0; i < 81; ++i) {
         const CellData c = *e.cell(i);
         // Any unanswered cell still in candidate display must not have exactly one candidate,
         // otherwise the fill stopped too early.
         if (c.smallMode && c.userAnswer == 0)
           EXPECT_NE(__builtin_popcount(c.candidates), 1) << i << ": the fill runs until nothing is left";
       }
       EXPECT_EQ(e.undoStack().size(), 1u) << "one undo takes back the action with its answers";
       EXPECT_TRUE(e.moveLog().empty());
     }},
    {"no silent fill while the cascade is animated",
     [](PuzzleEngine& e) {
       // With animation on, the cascade is left to the animation, so this action answers nothing.
       e.setAutoAnswerMode(AutoAnswerMode::auto_);
       e.setAnimateAutoAnswer(true);
     },
     [](PuzzleEngine& e) { e.toggleDigitAssistant(); }, 1,
     [](const PuzzleEngine& e) { EXPECT_EQ(e.userFilledCount(), 0); }},
    {"without the assistant the fill answers only marked singles",
     [](PuzzleEngine& e) {
       // Cell 2 is a single in candidate display, and the auto_ mode set afterwards does not
       // answer it yet.
       e.toggleElimBit(kCell, kRight);
       e.toggleSmallMode(kCell);
       e.setAutoAnswerMode(AutoAnswerMode::auto_);
     },
     [](PuzzleEngine& e) { e.toggleElimBit(kOther, kOtherRight); }, 1,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.cell(kCell)->userAnswer, kRight);
       EXPECT_EQ(e.cell(kOther)->userAnswer, 0) << "a single mark outside candidate display stays a mark";
       EXPECT_EQ(e.userFilledCount(), 1);
     }},
    {"a highlighted digit toggles and clears the selection", [](PuzzleEngine& e) { e.selectCell(kCell); },
     [](PuzzleEngine& e) {
       // Setting a digit already highlighted clears it to 0, and highlighting drops the selection.
       e.setHighlightedDigit(5);
       EXPECT_EQ(e.highlightedDigit(), 5);
       e.setHighlightedDigit(5);
     },
     2,
     [](const PuzzleEngine& e) {
       EXPECT_EQ(e.highlightedDigit(), 0);
       EXPECT_EQ(e.selectedCell(), -1);
       // The single undo entry is the selection from the set-up, so neither highlight call pushes
       // one.
       EXPECT_EQ(e.undoStack().size(), 1u);
     }},
    {"remaining digits never go below zero", nullptr,
     [](PuzzleEngine& e) {
       // Places 5 in all 51 empty cells, one signal each, which puts far more than nine 5s on the
       // board.
       for (int i : emptyCells()) e.setUserAnswer(i, 5);
     },
     51,  // one per empty cell
     [](const PuzzleEngine& e) {
       const std::vector<int> remaining = e.remainingDigits();
       // The count of remaining 5s stops at 0 instead of going negative.
       EXPECT_EQ(remaining[5], 0);
       // The vector has ten entries indexed by digit, and index 0 stays at 9 because no digit 0 is
       // ever counted.
       EXPECT_EQ(remaining[0], 9);
       EXPECT_EQ(remaining[kRight], 9 - 2) << "only the two given 4s";
       // A digit is maxed only at exactly nine copies, so an overfull 5 does not count as maxed.
       EXPECT_FALSE(e.maxedDigits()[5]) << "more than nine is not nine";
     }},
    {"the clock", nullptr,
     [](PuzzleEngine& e) {
       // Each tick sends its own signal.
       e.tickSecond();
       e.tickSecond();
     },
     2, [](const PuzzleEngine& e) { EXPECT_EQ(e.elapsedSeconds(), 2); }},
    // The board indexes its four region colours with the map's values.
    {"restored region colours are clamped into 0-3", nullptr,
     [](PuzzleEngine& e) { e.restoreColorMap({-1, 4, 1000, 2, -1000, 1, 2, 3, 0}); }, 1,
     [](const PuzzleEngine& e) { EXPECT_EQ(e.colorMap(), (std::vector<int>{0, 3, 3, 2, 0, 1, 2, 3, 0})); }},
    {"an irregular game's stored colours are clamped into 0-3",
     [](PuzzleEngine& e) {
       e.setMapType(SudokuMapType::irregular);
       e.setAdjType(SudokuAdjType::xSudoku);
     },
     [](PuzzleEngine& e) {
       // On an irregular map the colours passed in are kept and clamped: 7 becomes 3 and -1
       // becomes 0.
       e.loadFromFFI(buildBoard(cluesOf(kIrregularXSolution, 3), kIrregularXSolution, SudokuMapType::irregular,
                                SudokuAdjType::xSudoku),
                     {7, -1, 2, 3, 4, 0, 1, 2, 3});
     },
     1, [](const PuzzleEngine& e) { EXPECT_EQ(e.colorMap(), (std::vector<int>{3, 0, 2, 3, 3, 0, 1, 2, 3})); }},
};

// Each scenario runs on a new engine with the square fixture. Connecting after prepare means only
// the play's signals are counted, and SCOPED_TRACE names the scenario in any failure.
TEST(CurrentGame, Scenarios) {
  for (const Scenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    PuzzleEngine engine;
    loadSquare(engine);
    if (s.prepare) s.prepare(engine);
    int notifications = 0;
    QObject::connect(&engine, &PuzzleEngine::changed, [&] { ++notifications; });
    s.play(engine);
    EXPECT_EQ(notifications, s.notifications);
    s.check(engine);
    // After every scenario, each of the 81 cells the engine reports must match the bridge's own
    // record.
    for (int i = 0; i < 81; ++i)
      EXPECT_TRUE(sameRecord(*engine.cell(i), engine.ffi()->getCell(i))) << "cell " << i << " of the mirror";
  }
}

// With no puzzle loaded, every game operation does nothing and sends no signal. The getters give
// neutral values: 81 open cells, no snapshot, no neighbours, no cell and nine of every digit left.
TEST(CurrentGame, WithoutAPuzzleOnlyTheDisplayStateChanges) {
  PuzzleEngine engine;
  int notifications = 0;
  QObject::connect(&engine, &PuzzleEngine::changed, [&] { ++notifications; });
  engine.selectCell(kCell, true);
  engine.setUserAnswer(kCell, kRight);
  engine.toggleElimBit(kCell, kRight);
  engine.toggleSmallMode(kCell);
  engine.toggleDigitAssistant();
  engine.resetElimination();
  engine.undo();
  engine.redo();
  engine.restart();
  EXPECT_EQ(notifications, 0);
  EXPECT_EQ(engine.distance(), 81);
  EXPECT_EQ(engine.snapshotBytes(), std::nullopt);
  EXPECT_EQ(engine.maxedDigits(), std::vector<bool>(10, false));
  EXPECT_FALSE(engine.areNeighbors(0, 1));
  EXPECT_EQ(engine.cell(0), std::nullopt);
  EXPECT_EQ(engine.remainingDigits(), std::vector<int>(10, 9));
  // Display state still works without a puzzle, with one signal for each of these three calls.
  engine.setHighlightedDigit(3);
  engine.setCheckAnswer(true);
  engine.tickSecond();
  EXPECT_EQ(notifications, 3);
}

TEST(CurrentGame, LoadingAdoptsTheHistoryClockAndFlags) {
  PuzzleEngine engine;
  loadSquare(engine);
  engine.setUserAnswer(kCell, kRight);
  engine.setHighlightedDigit(7);
  // Keeps the history and the played board so that a fresh bridge can be built from them and
  // handed back in.
  const std::vector<UndoEntryRef> undo = engine.undoStack();
  const QByteArray played = *engine.snapshotBytes();

  auto board = std::make_unique<PuzzleFFI>();
  board->restoreBytes(played);
  board->setupLoaded(SudokuMapType::square, SudokuAdjType::normal);
  // The raw pointer is taken before the unique_ptr is moved into the engine, so the test can check
  // that the engine keeps this very handle.
  const PuzzleFFI* handle = board.get();
  int notifications = 0;
  QObject::connect(&engine, &PuzzleEngine::changed, [&] { ++notifications; });
  engine.loadFromFFI(std::move(board), {0, 1, 2, 3, 0, 1, 2, 3, 0},
                     {.undoStack = undo, .elapsedSeconds = 42, .digitAssistant = true, .checkAnswer = true});
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(engine.ffi(), handle);
  ASSERT_EQ(engine.undoStack().size(), 1u);
  // Pointer identity shows that the engine holds the same shared entries, not copies of them.
  EXPECT_EQ(engine.undoStack()[0].get(), undo[0].get()) << "entries are shared, not copied";
  // Loading empties the move log but keeps the highlighted digit.
  EXPECT_TRUE(engine.moveLog().empty());
  EXPECT_EQ(engine.elapsedSeconds(), 42);
  EXPECT_TRUE(engine.digitAssistant());
  EXPECT_TRUE(engine.checkAnswer());
  EXPECT_EQ(engine.highlightedDigit(), 7) << "the highlight is kept";
  EXPECT_EQ(engine.cell(kCell)->userAnswer, kRight);
  // Undoing the adopted entry works on the loaded board and empties cell 2 again.
  engine.undo();
  EXPECT_EQ(engine.cell(kCell)->userAnswer, 0);
}

// A stored image loads as a game of its map type, rule and level; the puzzle
// it replaces is announced while the engine still shows it, kind and all,
// and an image the bridge refuses leaves the engine as it was.
TEST(CurrentGame, ASavedGameLoadsWithItsKindAfterThePuzzleItReplacesIsAnnounced) {
  PuzzleEngine engine;
  loadSquare(engine);
  engine.setDifficulty(SudokuDifficulty::easy);
  const PuzzleFFI* square = engine.ffi();
  using Shown = std::tuple<SudokuMapType, SudokuAdjType, SudokuDifficulty, const PuzzleFFI*>;
  // Captures the kind and the handle the engine shows at this moment. The slot below calls it from
  // inside aboutToReplacePuzzle, so it records what the engine showed just before the swap.
  const auto shown = [&] { return Shown{engine.mapType(), engine.adjType(), engine.difficulty(), engine.ffi()}; };
  const Shown before = shown();
  std::vector<Shown> announced;
  QObject::connect(&engine, &PuzzleEngine::aboutToReplacePuzzle, [&] { announced.push_back(shown()); });

  const QByteArray irregularX = buildBoard(cluesOf(kIrregularXSolution, 3), kIrregularXSolution,
                                           SudokuMapType::irregular, SudokuAdjType::xSudoku)
                                    ->snapshotBytes();
  QByteArray damaged = irregularX;
  writeInt(damaged, 7 * 64 + 52, 12);  // an answer digit 12
  const std::vector<int> colours = {2, 0, 1, 3, 0, 2, 1, 0, 3};
  // A bad cell value makes the load throw PuzzleBytesError, and a truncated image throws
  // std::out_of_range; neither announces a replacement nor changes what is shown.
  EXPECT_THROW(engine.loadSavedGame(damaged, SudokuMapType::irregular, SudokuAdjType::xSudoku,
                                    SudokuDifficulty::hell, colours, {}),
               PuzzleBytesError);
  EXPECT_THROW(engine.loadSavedGame(irregularX.left(100), SudokuMapType::irregular, SudokuAdjType::xSudoku,
                                    SudokuDifficulty::hell, colours, {}),
               std::out_of_range);
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(shown(), before);

  // A valid image is announced once, with the old square state, and then replaces it.
  engine.loadSavedGame(irregularX, SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::hell, colours,
                       {.elapsedSeconds = 42});
  EXPECT_EQ(announced, std::vector<Shown>{before});
  EXPECT_NE(engine.ffi(), square);
  EXPECT_EQ(std::tuple(engine.mapType(), engine.adjType(), engine.difficulty()),
            std::tuple(SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::hell));
  EXPECT_EQ(engine.distance(), 27);
  // An irregular game keeps the colours it was stored with.
  EXPECT_EQ(engine.colorMap(), colours);
  EXPECT_EQ(engine.elapsedSeconds(), 42);
  // Cells 0 and 80 share only the main diagonal on a square layout. Here they are neighbours
  // because the handle was set up with the X rule.
  EXPECT_TRUE(engine.areNeighbors(0, 80)) << "the handle is set up with the diagonal rule";
}

TEST(CurrentGame, ASolvedGameLoadsUnwonUntilTheNextWinTest) {
  PuzzleEngine engine;
  loadSquare(engine);
  solveAllBut(engine, -1);
  ASSERT_TRUE(engine.userHasWon());
  auto board = std::make_unique<PuzzleFFI>();
  board->restoreBytes(*engine.snapshotBytes());
  board->setupLoaded(SudokuMapType::square, SudokuAdjType::normal);
  // The bridge is rebuilt from a fully solved board and loaded with no history.
  engine.loadFromFFI(std::move(board), {});
  // Loading leaves the win flag off even though the grid is complete and correct, and no hint is
  // offered.
  EXPECT_FALSE(engine.userHasWon());
  EXPECT_TRUE(engine.gameWon()) << "the grid stands complete and correct";
  EXPECT_EQ(engine.requestHint(), nullptr);
  // Cell 2 already holds 4; answering it again runs the win test, which now sets the flag.
  engine.setUserAnswer(kCell, kRight);
  EXPECT_TRUE(engine.userHasWon());
}

TEST(CurrentGame, AGameSavedAsWonLoadsWonAndAnUndoKeepsTheWin) {
  PuzzleEngine engine;
  loadSquare(engine);
  solveAllBut(engine, -1);
  const QByteArray solved = *engine.snapshotBytes();
  std::vector<UndoEntryRef> undo = engine.undoStack();
  // Passing userHasWon = true restores the win directly instead of waiting for the next win test.
  engine.loadSavedGame(solved, SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, {},
                       {.undoStack = std::move(undo), .userHasWon = true});
  EXPECT_TRUE(engine.userHasWon());
  engine.undo();
  // An undo reopens one cell but leaves the win standing; only the restart below takes it back.
  EXPECT_EQ(engine.distance(), 1);
  EXPECT_TRUE(engine.userHasWon());
  EXPECT_TRUE(engine.gameWon());
  engine.restart();
  EXPECT_FALSE(engine.userHasWon()) << "a restart still takes the win back";
}

TEST(CurrentGame, AnUndoSnapshotTheEngineMustNotLoadIsDropped) {
  PuzzleEngine engine;
  loadSquare(engine);
  const QByteArray before = *engine.snapshotBytes();
  QByteArray damaged = before;
  // Damages a copy of the bytes, which then goes onto the undo stack as its only entry.
  writeInt(damaged, 7 * 64 + 52, 12);  // an answer digit 12
  auto board = std::make_unique<PuzzleFFI>();
  board->restoreBytes(before);
  board->setupLoaded(SudokuMapType::square, SudokuAdjType::normal);
  engine.loadFromFFI(std::move(board), {},
                     {.undoStack = {std::make_shared<const UndoEntry>(UndoEntry{damaged, 7})}});
  int notifications = 0;
  QObject::connect(&engine, &PuzzleEngine::changed, [&] { ++notifications; });
  // The undo cannot load the damaged entry. It drops it, sends one signal, leaves both stacks
  // empty, the board unchanged and no cell selected.
  engine.undo();
  EXPECT_EQ(notifications, 1);
  EXPECT_FALSE(engine.hasUndo());
  EXPECT_FALSE(engine.hasRedo());
  EXPECT_EQ(*engine.snapshotBytes(), before);
  EXPECT_EQ(engine.selectedCell(), -1);
}

TEST(CurrentGame, ColourMaps) {
  const std::vector<int> given = {3, 2, 1, 0, 3, 2, 1, 0, 3};
  PuzzleEngine engine;
  engine.setMapType(SudokuMapType::square);
  // No adjacency type is set here, so the load runs with whatever default the engine has.
  engine.loadFromFFI(squareBoard(), given);
  EXPECT_EQ(engine.colorMap(), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0})) << "square maps alternate two colours";

  engine.setMapType(SudokuMapType::irregular);
  engine.loadFromFFI(buildBoard(cluesOf(kIrregularXSolution, 3), kIrregularXSolution, SudokuMapType::irregular,
                                SudokuAdjType::xSudoku),
                     given);
  EXPECT_EQ(engine.colorMap(), given) << "an irregular game keeps its colours";

  int notifications = 0;
  QObject::connect(&engine, &PuzzleEngine::changed, [&] { ++notifications; });
  // Rotation adds 2 to each value modulo 4: 3 gives 1, 2 gives 0, 1 gives 3 and 0 gives 2.
  engine.setColorMapRotation(given, 2);
  EXPECT_EQ(engine.colorMap(), (std::vector<int>{1, 0, 3, 2, 1, 0, 3, 2, 1}));
  // Restoring the original map undoes the rotation; each of the two calls sends one signal.
  engine.restoreColorMap(given);
  EXPECT_EQ(engine.colorMap(), given);
  EXPECT_EQ(notifications, 2);
}

TEST(CurrentGame, NeighbourRefreshCoversTheDiagonalsOfXBoards) {
  // On an X board an answer on the main diagonal takes its digit from the
  // whole diagonal; the mirror must follow.
  PuzzleEngine engine;
  engine.setMapType(SudokuMapType::irregular);
  engine.setAdjType(SudokuAdjType::xSudoku);
  std::vector<int> clues = cluesOf(kIrregularXSolution, 1);
  // Indices 0, 10, …, 80 run down the main diagonal when stepping by 10, so emptying them leaves
  // that diagonal open.
  for (int i = 0; i < 81; i += 10) clues[i] = 0;  // the main diagonal is open
  engine.loadFromFFI(buildBoard(clues, kIrregularXSolution, SudokuMapType::irregular, SudokuAdjType::xSudoku), {});
  engine.toggleDigitAssistant();
  // With the assistant on, answering cell 0 must remove its digit from every peer, diagonal peers
  // included. Cell 80 is checked because it lies on the same diagonal.
  engine.setUserAnswer(0, kIrregularXSolution[0]);
  for (int i = 0; i < 81; ++i)
    EXPECT_TRUE(sameRecord(*engine.cell(i), engine.ffi()->getCell(i))) << "cell " << i;
  EXPECT_EQ(candidatesOf(engine, 80) & (1 << kIrregularXSolution[0]), 0);
}

TEST(CurrentGame, GettersCountCluesAndAnswers) {
  PuzzleEngine engine;
  loadSquare(engine);
  EXPECT_EQ(engine.clueCount(), 30);
  EXPECT_EQ(engine.userFilledCount(), 0);
  engine.setUserAnswer(kCell, kWrong);
  // The answer in cell 2 still counts as filled, and as one of its digit, while the cell shows
  // candidates.
  engine.toggleSmallMode(kCell);  // the answer stays under the candidates and still counts
  EXPECT_EQ(engine.userFilledCount(), 1);
  // Two given 2s plus the hidden answer leave 9 - 2 - 1 = 6.
  EXPECT_EQ(engine.remainingDigits()[kWrong], 9 - 2 - 1) << "two given 2s and the answer";
  EXPECT_EQ(engine.snapshotBytes()->size(), 5184);
  EXPECT_FALSE(engine.areNeighbors(0, 80));
  EXPECT_EQ(engine.cell(81), std::nullopt);
}

// Generations that run to their end (the ones stopped early are tested
// under ThreadSanitizer in their own file).
class CurrentGameGeneration : public testing::Test {
 protected:
  // An upper bound for a whole generation. The waits below process events while polling, so queued
  // continuations can still run on this thread.
  static constexpr int kWaitMs = 30000;

  // Counts every `changed` signal for the whole test; individual tests set the counter back to 0
  // where they need to.
  void SetUp() override {
    QObject::connect(&engine_, &PuzzleEngine::changed, [this] { ++notifications_; });
  }
  // Returns false if the future has not finished within kWaitMs.
  static bool finishes(const QFuture<bool>& future) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, kWaitMs);
  }

  PuzzleEngine engine_;
  int notifications_ = 0;
};

TEST_F(CurrentGameGeneration, AdoptsTheMadePuzzleWithTheEnginesColours) {
  engine_.setMapType(SudokuMapType::square);
  engine_.loadFromFFI(squareBoard(), {});
  engine_.setUserAnswer(2, 4);
  engine_.tickSecond();
  // The answer and the tick give the generation some state to discard, and the counter is reset so
  // that only the generation's own signals are counted.
  notifications_ = 0;

  QFuture<bool> made =
      engine_.generateNewPuzzle(SudokuAdjType::xSudoku, SudokuDifficulty::quickie, SudokuMapType::square);
  // Starting sends one signal at once: the old handle is already gone, the new one is being built,
  // and the new rule is already shown.
  EXPECT_EQ(notifications_, 1) << "generation announces its start";
  EXPECT_TRUE(engine_.generating());
  EXPECT_EQ(engine_.ffi(), nullptr) << "the old puzzle is gone at once";
  EXPECT_NE(engine_.generatingFfi(), nullptr);
  EXPECT_EQ(engine_.adjType(), SudokuAdjType::xSudoku);

  bool continuedOnUiThread = false;
  // Giving &engine_ as the context makes the continuation run on the engine's thread. The flag
  // records whether it did.
  made.then(&engine_, [&](bool) { continuedOnUiThread = QThread::currentThread() == engine_.thread(); });
  ASSERT_TRUE(finishes(made));
  EXPECT_TRUE(made.result());
  EXPECT_TRUE(QTest::qWaitFor([&] { return continuedOnUiThread; }, kWaitMs));
  EXPECT_EQ(notifications_, 2) << "and its end";
  // Adopting the result sends the second signal and resets the game: no history, an empty log, the
  // clock at 0 and the colour map taken from the new handle.
  EXPECT_FALSE(engine_.generating());
  EXPECT_EQ(engine_.generatingFfi(), nullptr);
  ASSERT_NE(engine_.ffi(), nullptr);
  EXPECT_EQ(engine_.colorMap(), engine_.ffi()->getColorMap());
  EXPECT_GT(engine_.distance(), 0);
  EXPECT_FALSE(engine_.hasUndo());
  EXPECT_TRUE(engine_.moveLog().empty());
  EXPECT_EQ(engine_.elapsedSeconds(), 0);
  EXPECT_EQ(engine_.cell(0)->row, 0) << "the cells are read";
  // The set-up ran on the handle: the X board's diagonals are houses.
  EXPECT_TRUE(engine_.areNeighbors(0, 80));
}

TEST_F(CurrentGameGeneration, AStaleResultIsThrownAwayAndTheNewerOneAdopted) {
  // Starts a first X generation whose result will become stale.
  QFuture<bool> first =
      engine_.generateNewPuzzle(SudokuAdjType::xSudoku, SudokuDifficulty::quickie, SudokuMapType::square);
  // The worker has made its puzzle by now; the UI thread has not taken it in.
  QThread::msleep(500);
  QFuture<bool> second =
      engine_.generateNewPuzzle(SudokuAdjType::normal, SudokuDifficulty::quickie, SudokuMapType::square);
  ASSERT_TRUE(finishes(first));
  ASSERT_TRUE(finishes(second));
  // The first future reports false because its result was thrown away; only the second request,
  // with the normal rule, is adopted and sends the one end signal.
  EXPECT_FALSE(first.result());
  EXPECT_TRUE(second.result());
  EXPECT_EQ(notifications_, 3) << "two starts, one end";
  ASSERT_NE(engine_.ffi(), nullptr);
  EXPECT_FALSE(engine_.areNeighbors(0, 80)) << "the normal puzzle of the second request";
  EXPECT_EQ(engine_.adjType(), SudokuAdjType::normal);
}

}  // namespace
