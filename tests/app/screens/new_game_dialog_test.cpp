// New games on the game list: from a queue that holds puzzles, from an empty
// queue that a worker fills while the screen waits, and from the new-game
// dialog with manual generation (cancelled, completed, of another kind).
#include "app/screens/new_game_dialog.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include "app/screens/game_list_screen.h"
#include "tests/app/screens/album_fixtures.h"

using namespace kivara::test;

namespace {

// The kind the tests use unless they name another. Its three parts go one by one to the queue and
// album calls, as in depth(kQuickie.mapType, kQuickie.adjType, kQuickie.difficulty).
constexpr QueueCombination kQuickie{SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie};

// Each test gets a fresh AlbumWorld, so its queues, album, engine and navigator start from
// nothing.
class NewGames : public testing::Test {
 protected:
  // After the list is pushed, qWait(0) runs the event loop once, so events posted while opening
  // are handled before the test reads the screen.
  GameListScreen* openList(const QueueCombination& c = kQuickie) {
    auto* screen = world_.openGameList(c.mapType, c.adjType, c.difficulty);
    QTest::qWait(0);
    return screen;
  }
  // Null whenever the top route is not a NewGameDialog; the tests wait for this to know the dialog
  // has closed.
  NewGameDialog* dialogOnTop() const { return dynamic_cast<NewGameDialog*>(world_.navigator->topRoute()); }

  AlbumWorld world_;
};

// Two entries go in so that one remains: the add takes one from the queue, so depth goes from 2 to
// 1, and it never enters the waiting state.
TEST_F(NewGames, AQueuedPuzzleIsAddedAtOnce) {
  world_.fillQueue(kQuickie, {boardEntry(), boardEntry()});
  GameListScreen* list = openList();
  ASSERT_TRUE(list->isEmptyShown());
  int waitingChanges = 0;
  QObject::connect(&list->adder(), &AlbumAdder::waitingChanged, [&] { ++waitingChanges; });

  list->newGameButton()->click();
  // busy() stays true until the new game's file is written, so every check below comes after the
  // whole add.
  ASSERT_EVENTUALLY(!list->adder().busy(), 10000);  // once the file is written

  ASSERT_EQ(list->games().size(), 1u);
  const SavedGameRef game = list->games()[0];
  EXPECT_EQ(waitingChanges, 0) << "the waiting indicator never shows";
  EXPECT_FALSE(list->adder().busy());
  EXPECT_EQ(world_.queues->depth(kQuickie.mapType, kQuickie.adjType, kQuickie.difficulty), 1);
  EXPECT_EQ(world_.album.exemplarFor(kQuickie.mapType, kQuickie.adjType, kQuickie.difficulty), game);
  EXPECT_EQ(game->puzzleBytes(), world_.engine.snapshotBytes()) << "the new game is the engine's game";
  // A game fresh from the queue has 51 empty cells, no origin and no time played.
  EXPECT_EQ(game->distance(), 51);
  EXPECT_FALSE(game->origin().has_value());
  EXPECT_EQ(game->elapsedSeconds(), 0);
  world_.album.waitForBackgroundWrites();  // written on the album's writer thread
  EXPECT_TRUE(world_.hasFile(game->uuid() + ".kvrjson"));
  EXPECT_EQ(list->cards().size(), 1u);
}

// Four entries and three clicks leave a depth of 1. The button must be enabled again after each
// add ends, or the next click would be lost.
TEST_F(NewGames, EveryClickOnPlusAddsAGame) {
  world_.fillQueue(kQuickie, {boardEntry(), boardEntry(), boardEntry(), boardEntry()});
  GameListScreen* list = openList();
  for (std::size_t added = 1; added <= 3; ++added) {
    QToolButton* plus = list->newGameButton();
    ASSERT_TRUE(plus->isEnabled()) << "before click " << added;
    QTest::mouseClick(plus, Qt::LeftButton, {}, plus->rect().center());
    ASSERT_EVENTUALLY(!list->adder().busy(), 10000);  // once the file is written
    EXPECT_EQ(list->games().size(), added);
  }
  EXPECT_EQ(world_.queues->depth(kQuickie.mapType, kQuickie.adjType, kQuickie.difficulty), 1);
}

TEST_F(NewGames, AnEmptyQueueIsWaitedForUntilAWorkerDeliversAndASecondPressDoesNothing) {
  // The kind's queue file holds no entries, so the add has nothing to take and must wait.
  world_.folder.writeQueues({{queueKey(kQuickie), 0}});
  ASSERT_TRUE(waitFor(world_.queues->load()));
  world_.queues->startWorkers();
  // Every combination's worker is ready before the screen opens, so the harvest awaited below is
  // sure to come.
  ASSERT_TRUE(waitUntil([&] { return world_.queues->readyWorkerCount() == kQueueCombinationCount; }));
  GameListScreen* list = openList();

  list->newGameButton()->click();
  EXPECT_TRUE(list->adder().busy());
  EXPECT_TRUE(list->adder().waiting());
  EXPECT_TRUE(list->isWaitingShown()) << "the empty grid shows the generating card";
  EXPECT_FALSE(list->isEmptyShown());
  EXPECT_TRUE(list->newGameButton()->isHidden()) << "only the progress indicator in the bar";
  // Called directly because the button is now hidden. The add already running must make this press
  // do nothing; the final count of one game checks that.
  list->_onAdd();  // a second press while the add runs

  // The queue's worker is inside a harvest of the screen's kind; it delivers one puzzle.
  ASSERT_TRUE(waitUntil([&] { return world_.harvests.inside() >= 1; }));
  int worker = -1;
  // The last recorded call for the screen's map and adjacency type names the worker to answer.
  // When there is none, worker stays -1 and the assertion stops the test.
  for (const FakeHarvests::Call& call : world_.harvests.calls())
    if (call.mapType == kQuickie.mapType && call.adjType == kQuickie.adjType) worker = call.workerId;
  ASSERT_GE(worker, 0);
  world_.harvests.answer(worker, {{0, boardEntry().puzzleBytes, {0, 1, 0, 1, 0, 1, 0, 1, 0}}});

  ASSERT_TRUE(waitUntil([&] { return !list->adder().busy(); }, 5000));
  EXPECT_FALSE(list->adder().waiting());
  EXPECT_FALSE(list->isWaitingShown());
  EXPECT_FALSE(list->newGameButton()->isHidden());

  // The worker delivers a second puzzle. An add still waiting would take it
  // at its next look at the queue (every 500 ms); after several of those the
  // puzzle still lies in the queue and the list holds one game.
  world_.harvests.answer(worker, {{0, boardEntry().puzzleBytes, {0, 1, 0, 1, 0, 1, 0, 1, 0}}});
  auto queued = [&] { return world_.queues->depth(kQuickie.mapType, kQuickie.adjType, kQuickie.difficulty); };
  // This first waits until the second puzzle is in the queue, or has been taken. The 2000 ms that
  // follow span about four of the 500 ms looks that an add still waiting would make.
  ASSERT_TRUE(waitUntil([&] { return queued() >= 1 || list->games().size() > 1; }, 5000));
  QTest::qWait(2000);
  EXPECT_EQ(list->games().size(), 1u) << "one add, not two";
  EXPECT_EQ(queued(), 1) << "the second puzzle stays in the queue";
}

TEST_F(NewGames, LeavingTheScreenStopsTheWaitAndLeavesTheQueueAlone) {
  world_.folder.writeQueues({{queueKey(kQuickie), 0}});
  ASSERT_TRUE(waitFor(world_.queues->load()));
  QPointer<GameListScreen> list = openList();
  list->newGameButton()->click();
  ASSERT_TRUE(list->adder().waiting());
  // Popping destroys the screen in the middle of its wait. The wait must end without taking a
  // puzzle.
  world_.navigator->pop();
  ASSERT_TRUE(waitUntil([&] { return list.isNull(); }));

  std::vector<bool> waitingSeen;
  bool ended = false;
  bool mounted = true;
  // The same waiting helper is driven by hand. Its first callback is read at each check, and
  // setting mounted to false after 50 ms must end the wait with no entry. Waiting is reported once
  // as true and once as false.
  dequeueWithWait(
      *world_.queues, kQuickie.mapType, kQuickie.adjType, kQuickie.difficulty, [&] { return mounted; },
      [&](bool waiting) { waitingSeen.push_back(waiting); },
      [&](std::optional<PuzzleQueueEntry> entry) {
        EXPECT_FALSE(entry.has_value());
        ended = true;
      });
  QTest::qWait(50);
  mounted = false;
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(waitUntil([&] { return ended; }, 10000));
  // The check comes every 500 ms; the margin is for a loaded machine.
  EXPECT_LE(timer.elapsed(), 2500) << "the wait ends at the next check";
  EXPECT_EQ(waitingSeen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(world_.album.games().empty());
}

// For bytes the engine refuses, here plain text and a run of one repeated byte, savedGameFromEntry
// returns null. The engine's ffi pointer stays the same, so the loaded board is not replaced.
TEST_F(NewGames, AQueueEntryWithRefusedBytesAddsNothingAndLeavesTheEngineAlone) {
  world_.engine.loadFromFFI(squareBoard(), {});
  const PuzzleFFI* before = world_.engine.ffi();
  for (const QByteArray& bytes : {QByteArray("not a puzzle"), QByteArray(5184, '\x7f')}) {
    PuzzleQueueEntry entry = boardEntry();
    entry.puzzleBytes = bytes;
    EXPECT_EQ(savedGameFromEntry(entry, world_.engine, newUuid()), nullptr);
    EXPECT_EQ(world_.engine.ffi(), before);
  }
}

// The dialog's chips and parts start from the engine's difficulty, map type and adjacency type.
// Unchecking the X rule box turns xSudoku into normal.
TEST_F(NewGames, TheDialogStartsFromTheEnginesKindAndCancelAddsNothing) {
  world_.settings->setManualGeneration(true);
  world_.engine.setDifficulty(SudokuDifficulty::hard);
  world_.engine.setMapType(SudokuMapType::irregular);
  world_.engine.setAdjType(SudokuAdjType::xSudoku);
  GameListScreen* list = openList();
  list->newGameButton()->click();
  NewGameDialog* dialog = dialogOnTop();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "New Game");
  EXPECT_TRUE(dialog->chip(SudokuDifficulty::hard)->isChecked());
  EXPECT_FALSE(dialog->chip(SudokuDifficulty::easy)->isChecked());
  EXPECT_TRUE(dialog->mapTypePart(SudokuMapType::irregular)->isChecked());
  EXPECT_TRUE(dialog->xRuleBox()->isChecked());
  dialog->chip(SudokuDifficulty::easy)->click();
  dialog->mapTypePart(SudokuMapType::square)->click();
  dialog->xRuleBox()->click();
  EXPECT_EQ(dialog->difficulty(), SudokuDifficulty::easy);
  EXPECT_EQ(dialog->mapType(), SudokuMapType::square);
  EXPECT_EQ(dialog->adjType(), SudokuAdjType::normal);
  EXPECT_TRUE(dialog->chip(SudokuDifficulty::easy)->isChecked());
  EXPECT_FALSE(dialog->chip(SudokuDifficulty::hard)->isChecked());

  saveScreenPng(world_.window.grab().toImage(), "new_game_dialog");
  dialog->cancelButton()->click();
  ASSERT_TRUE(waitUntil([&] { return dialogOnTop() == nullptr; }));
  EXPECT_FALSE(list->adder().busy());
  EXPECT_TRUE(world_.album.games().empty());
}

// A hell puzzle is generated so that Cancel arrives while the generation still runs. DebugLines
// collects the debug output, and the checks at the end read the order of events from it.
TEST_F(NewGames, CancelDuringGenerationKeepsTheDialogUntilTheGenerationStops) {
  world_.settings->setManualGeneration(true);
  GameListScreen* list = openList();
  list->newGameButton()->click();
  NewGameDialog* dialog = dialogOnTop();
  ASSERT_NE(dialog, nullptr);
  dialog->chip(SudokuDifficulty::hell)->click();
  DebugLines lines;
  dialog->generateButton()->click();
  EXPECT_TRUE(dialog->isGenerating());
  EXPECT_FALSE(dialog->generateButton()->isEnabled());
  // The short sleep lets the generation begin before Cancel is pressed.
  QThread::msleep(10);
  dialog->cancelButton()->click();
  // Cancel only asks the generation to stop. The dialog stays on top until generateNewPuzzle
  // returns with ok=false, and then it pops itself while still mounted.
  EXPECT_EQ(dialogOnTop(), dialog) << "open until the generation returns";
  ASSERT_TRUE(waitUntil([&] { return dialogOnTop() == nullptr; }, 30000));
  EXPECT_TRUE(waitUntil([&] { return !list->adder().busy(); }));
  EXPECT_TRUE(world_.album.games().empty());
  EXPECT_EQ(lines.startingWith("generateNewPuzzle returned"), QStringList{"generateNewPuzzle returned ok=false"});
  EXPECT_EQ(lines.startingWith("mounted="), QStringList{"mounted=true, calling pop(false)"});
}

// The engine is on moderate and the dialog is switched to easy. The game is saved as easy's
// exemplar, not into the list that shows Quickie, so that list stays empty.
TEST_F(NewGames, AGeneratedGameOfAnotherKindIsSavedAsItsOwnSlotsExemplar) {
  world_.settings->setManualGeneration(true);
  world_.engine.setDifficulty(SudokuDifficulty::moderate);
  GameListScreen* list = openList();
  list->newGameButton()->click();
  NewGameDialog* dialog = dialogOnTop();
  ASSERT_NE(dialog, nullptr);
  dialog->chip(SudokuDifficulty::easy)->click();  // the list shows Quickie
  dialog->generateButton()->click();
  // Generation runs in real time, so the wait allows up to a minute.
  ASSERT_TRUE(waitUntil([&] { return !list->adder().busy(); }, 60000));

  ASSERT_EQ(world_.album.games().size(), 1u);
  const SavedGameRef game = world_.album.games()[0];
  EXPECT_EQ(game->difficulty(), SudokuDifficulty::easy);
  EXPECT_EQ(game->puzzleBytes(), world_.engine.snapshotBytes());
  EXPECT_EQ(world_.album.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy), game);
  EXPECT_TRUE(list->games().empty()) << "not in this screen's list";
}

}  // namespace
