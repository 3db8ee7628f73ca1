// Seeding the album from the queues: two games for every combination that
// has none, made from the queue's front entries, and no two seeded games of
// one board kind from one solution grid (in the shipped stock too).
#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/support/app_fixtures.h"
#include "tests/app/support/wait_for.h"

namespace {

using namespace kivara::test;

// An entry of the combination holding a real board the bridge accepts: the
// square fixture puzzle, 51 cells open, with `answered` of them answered.
// Each call names the digits anew, so no two entries share a solution grid
// (seeding takes at most one game per grid and board kind).
PuzzleQueueEntry boardEntry(const QueueCombination& c, int answered = 0) {
  static std::array<int, 9> names{1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::next_permutation(names.begin(), names.end());
  Grid solution = kSquareSolution;
  std::vector<int> clues = toVector(kSquarePuzzle);
  for (int& d : solution) d = names[d - 1];
  for (int& d : clues)
    if (d != 0) d = names[d - 1];
  std::unique_ptr<PuzzleFFI> board = buildBoard(clues, solution, SudokuMapType::square, SudokuAdjType::normal);
  for (int cell = 0, done = 0; cell < 81 && done < answered; ++cell)
    if (board->getCell(cell).given == 0) {
      board->setUserAnswer(cell, board->getCell(cell).solution, 0, false);
      ++done;
    }
  return PuzzleQueueEntry{board->snapshotBytes(), {0, 1, 0, 1, 0, 1, 0, 1, 0}, c.mapType, c.adjType, c.difficulty};
}

// kSquareSolution with its digits renamed (d becomes d + shift, wrapping
// round): another solution grid of the same board.
Grid renamed(int shift) {
  Grid grid = kSquareSolution;
  for (int& d : grid) d = (d - 1 + shift) % 9 + 1;
  return grid;
}

// A square normal queue entry of level `c`: the renamed grid with every
// `stride`-th cell empty, so entries of one grid differ by their clues.
PuzzleQueueEntry gridEntry(const QueueCombination& c, int shift, int stride) {
  const Grid grid = renamed(shift);
  return PuzzleQueueEntry{buildBoard(cluesOf(grid, stride), grid, SudokuMapType::square, SudokuAdjType::normal)
                              ->snapshotBytes(),
                          {0, 1, 0, 1, 0, 1, 0, 1, 0},
                          c.mapType,
                          c.adjType,
                          c.difficulty};
}

// The solution grid of a game's or a queue entry's puzzle bytes, read back
// through the bridge.
std::vector<int> solutionOf(const QByteArray& puzzleBytes) {
  PuzzleFFI board;
  board.restoreBytes(puzzleBytes);
  std::vector<int> grid;
  for (int cell = 0; cell < 81; ++cell) grid.push_back(board.getCell(cell).solution);
  return grid;
}

class AlbumSeeding : public testing::Test {
 protected:
  std::unique_ptr<PuzzleQueueStore> loadQueues(bool stock) {
    PuzzleQueueStoreSetup setup;
    if (!stock) setup.assetPath = folder_.path() + "/no-stock.z";
    auto store = std::make_unique<PuzzleQueueStore>(std::move(setup));
    EXPECT_TRUE(waitFor(store->load()));
    return store;
  }
  std::vector<SavedGameRef> gamesOf(const QueueCombination& c) const {
    std::vector<SavedGameRef> games;
    for (const SavedGameRef& g : album_.games())
      if (g->mapType() == c.mapType && g->adjType() == c.adjType && g->difficulty() == c.difficulty) games.push_back(g);
    return games;
  }

  DebugLines lines_;
  GamesFolder folder_;
  SavedGameStore album_;
};

TEST_F(AlbumSeeding, FirstStartGivesEveryCombinationTheStocksFirstTwoPuzzles) {
  const auto& stock = stockEntries();
  auto queues = loadQueues(true);
  ASSERT_TRUE(waitFor(album_.load()));
  EXPECT_EQ(seeded(queues->seedAlbum(album_)), std::nullopt);
  EXPECT_TRUE(lines_.all().contains("PuzzleQueueStore.seedAlbum: seeding album from queues"));

  EXPECT_EQ(album_.games().size(), 80u);
  for (const QueueCombination& c : queueCombinations()) {
    const QString key = queueKey(c);
    SCOPED_TRACE(key.toStdString());
    const std::vector<SavedGameRef> games = gamesOf(c);
    ASSERT_EQ(games.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const SavedGame& g = *games[i];
      const PuzzleQueueEntry& source = stock.at(key)[i];
      EXPECT_EQ(g.puzzleBytes(), source.puzzleBytes);
      EXPECT_EQ(g.colorMap(), source.colorMap);
      EXPECT_EQ(std::tuple(g.mapTypeCode(), g.adjTypeCode(), g.difficultyCode()),
                std::tuple(code(c.mapType), code(c.adjType), code(c.difficulty)));
      PuzzleFFI board;
      board.restoreBytes(g.puzzleBytes());
      int empty = 0;
      for (int cell = 0; cell < 81; ++cell) empty += board.getCell(cell).given == 0 ? 1 : 0;
      EXPECT_EQ(g.distance(), empty);
      EXPECT_TRUE(isCanonicalUuid(g.uuid()));
      EXPECT_LE(g.created().secsTo(QDateTime::currentDateTime()), 60);
      EXPECT_FALSE(g.userHasWon() || g.digitAssistant() || g.checkAnswer() || g.origin().has_value());
      EXPECT_EQ(g.elapsedSeconds(), 0);
      EXPECT_TRUE(g.undoStack().empty() && g.redoStack().empty());
    }
    EXPECT_EQ(queues->depth(c.mapType, c.adjType, c.difficulty), static_cast<int>(stock.at(key).size()) - 2);
  }
  EXPECT_TRUE(album_.exemplars().empty()) << "seeded games are not made exemplars";

  // No two starters of one board kind share a solution grid.
  std::map<std::pair<SudokuMapType, SudokuAdjType>, std::set<std::vector<int>>> grids;
  for (const SavedGameRef& g : album_.games()) {
    const bool fresh = grids[{g->mapType(), g->adjType()}].insert(solutionOf(g->puzzleBytes())).second;
    EXPECT_TRUE(fresh) << queueKey(g->mapType(), g->adjType(), g->difficulty()).toStdString();
  }
  for (const auto& [kind, seen] : grids) EXPECT_EQ(seen.size(), 20u);
  // Nor does the first new game of any level repeat a starter's grid.
  for (const QueueCombination& c : queueCombinations()) {
    const auto& queue = queues->entries(c.mapType, c.adjType, c.difficulty);
    ASSERT_FALSE(queue.empty()) << queueKey(c).toStdString();
    const std::set<std::vector<int>>& starters = grids[{c.mapType, c.adjType}];
    EXPECT_FALSE(starters.contains(solutionOf(queue.front().puzzleBytes))) << queueKey(c).toStdString();
  }

  SavedGameStore reloaded;
  ASSERT_TRUE(waitFor(reloaded.load()));
  EXPECT_EQ(reloaded.games().size(), 80u);
}

TEST_F(AlbumSeeding, OnlyCombinationsWithoutAlbumGamesAreSeeded) {
  const QueueCombination single = combinationOf("0_0_0"), none = combinationOf("0_0_1"), three = combinationOf("1_1_9");
  folder_.writeQueueFile("0_0_0", std::vector{boardEntry(single)});
  folder_.writeQueueFile("1_1_9", std::vector{boardEntry(three), boardEntry(three, 2), boardEntry(three, 3)});
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));

  EXPECT_EQ(seeded(queues->seedAlbum(album_)), std::nullopt);
  ASSERT_EQ(gamesOf(single).size(), 1u);
  EXPECT_EQ(gamesOf(single)[0]->distance(), 51);
  EXPECT_TRUE(gamesOf(none).empty());
  ASSERT_EQ(gamesOf(three).size(), 2u);
  EXPECT_EQ(gamesOf(three)[0]->distance(), 51);
  EXPECT_EQ(gamesOf(three)[1]->distance(), 49) << "answered cells are not open";
  EXPECT_EQ(queues->depth(three.mapType, three.adjType, three.difficulty), 1);

  // Every combination that had puzzles now has games: nothing more is taken.
  queues.reset();
  folder_.writeQueueFile("0_0_0", std::vector{boardEntry(single)});
  auto reloaded = loadQueues(false);
  EXPECT_EQ(seeded(reloaded->seedAlbum(album_)), std::nullopt);
  EXPECT_EQ(album_.games().size(), 3u);
  EXPECT_EQ(reloaded->depth(single.mapType, single.adjType, single.difficulty), 1);
  EXPECT_EQ(reloaded->depth(three.mapType, three.adjType, three.difficulty), 1);
}

// The seeding leaves the files to the writer thread: while no write can end,
// the UI thread goes on; each game joins the album once it is written, and
// the next entry leaves its queue only then.
TEST_F(AlbumSeeding, TheGamesAreWrittenOffTheUiThread) {
  const QueueCombination first = combinationOf("0_0_0"), second = combinationOf("1_1_9");
  folder_.writeQueueFile("0_0_0", std::vector{boardEntry(first), boardEntry(first, 1)});
  folder_.writeQueueFile("1_1_9", std::vector{boardEntry(second), boardEntry(second, 1), boardEntry(second, 2)});
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));
  QSemaphore gate;
  album_.setFileWriter([&gate](const QString& path, const QByteArray& content) {
    gate.tryAcquire(1, 10000);
    return writeStoredFile(path, content);
  });

  QFuture<void> seeding = queues->seedAlbum(album_);
  bool ticked = false;
  QTimer::singleShot(0, [&ticked] { ticked = true; });
  ASSERT_EVENTUALLY(ticked, 10000);
  EXPECT_FALSE(seeding.isFinished());
  EXPECT_TRUE(album_.games().empty()) << "no game is in the album before its file";
  EXPECT_EQ(queues->depth(first.mapType, first.adjType, first.difficulty), 1) << "one entry taken at a time";

  gate.release(1000);
  EXPECT_EQ(seeded(seeding), std::nullopt);
  EXPECT_EQ(gamesOf(first).size(), 2u);
  EXPECT_EQ(gamesOf(second).size(), 2u);
  EXPECT_EQ(queues->depth(second.mapType, second.adjType, second.difficulty), 1);
  SavedGameStore reloaded;
  ASSERT_TRUE(waitFor(reloaded.load()));
  EXPECT_EQ(reloaded.games().size(), 4u);
}

// Entries the bridge refuses, or whose colours are not nine values 0-3, are
// passed over (and leave the queue); the next sound entries are seeded.
TEST_F(AlbumSeeding, DamagedEntriesAreSkipped) {
  const QueueCombination c = combinationOf("0_1_3");
  PuzzleQueueEntry shortImage = boardEntry(c), badGroup = boardEntry(c), wrongColours = boardEntry(c),
                   tooFewColours = boardEntry(c);
  shortImage.puzzleBytes.chop(64);
  writeInt(badGroup.puzzleBytes, 5 * 64, 9);  // the group field of cell 5
  wrongColours.colorMap[4] = 7;
  tooFewColours.colorMap.pop_back();
  folder_.writeQueueFile("0_1_3", std::vector{shortImage, badGroup, wrongColours, tooFewColours, boardEntry(c),
                                              boardEntry(c, 1), boardEntry(c, 2)});
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));

  EXPECT_EQ(seeded(queues->seedAlbum(album_)), std::nullopt);
  const std::vector<SavedGameRef> games = gamesOf(c);
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0]->distance(), 51);
  EXPECT_EQ(games[1]->distance(), 50);
  for (const SavedGameRef& game : games) EXPECT_EQ(puzzleBytesProblem(game->puzzleBytes()), std::nullopt);
  EXPECT_EQ(queues->depth(c.mapType, c.adjType, c.difficulty), 1);
  EXPECT_EQ(lines_.startingWith("PuzzleQueueStore.seedAlbum: skipped a damaged queue entry").size(), 4);

  // Every seeded game opens again from its file.
  SavedGameStore reloaded;
  ASSERT_TRUE(waitFor(reloaded.load()));
  EXPECT_EQ(reloaded.games().size(), 2u);
}

TEST_F(AlbumSeeding, EachSeededGameOfABoardKindHasAGridOfItsOwn) {
  const QueueCombination quickie = combinationOf("0_0_0"), easy = combinationOf("0_0_1"),
                         moderate = combinationOf("0_0_3");
  // Grids 0 to 3; one harvest's grid shows up at several levels.
  folder_.writeQueueFile("0_0_0", std::vector{gridEntry(quickie, 0, 9), gridEntry(quickie, 1, 9)});
  folder_.writeQueueFile("0_0_1", std::vector{gridEntry(easy, 0, 4), gridEntry(easy, 1, 4), gridEntry(easy, 2, 4)});
  folder_.writeQueueFile("0_0_3", std::vector{gridEntry(moderate, 2, 3), gridEntry(moderate, 0, 3),
                                              gridEntry(moderate, 3, 3), gridEntry(moderate, 1, 3)});
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));

  EXPECT_EQ(seeded(queues->seedAlbum(album_)), std::nullopt);
  const auto firstDigits = [&](const QueueCombination& c) {
    std::vector<int> digits;
    for (const SavedGameRef& g : gamesOf(c)) digits.push_back(solutionOf(g->puzzleBytes())[0]);
    return digits;
  };
  const int d0 = kSquareSolution[0];
  const auto digitOf = [&](int shift) { return (d0 - 1 + shift) % 9 + 1; };
  EXPECT_EQ(firstDigits(quickie), (std::vector{digitOf(0), digitOf(1)}));
  EXPECT_EQ(firstDigits(easy), std::vector{digitOf(2)}) << "grids 0 and 1 are taken";
  EXPECT_EQ(firstDigits(moderate), std::vector{digitOf(3)}) << "the first entry of a grid not yet taken";
  // What was passed over stays queued, in order.
  EXPECT_EQ(queues->entries(easy.mapType, easy.adjType, easy.difficulty).size(), 2u);
  const auto& left = queues->entries(moderate.mapType, moderate.adjType, moderate.difficulty);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].puzzleBytes, gridEntry(moderate, 2, 3).puzzleBytes);
  EXPECT_EQ(left[2].puzzleBytes, gridEntry(moderate, 1, 3).puzzleBytes);
}

TEST_F(AlbumSeeding, StopsAtTheFirstSaveThatFails) {
  for (const QueueCombination& c : queueCombinations())
    folder_.writeQueueFile(queueKey(c), std::vector(desiredDepth(c), boardEntry(c)));
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));
  queues->waitForPendingWrites();
  // A file in the place of the games folder: no game can be written.
  const QString blocked = folder_.path() + "/blocked";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  folder_.pointAt(blocked);

  EXPECT_NE(seeded(queues->seedAlbum(album_)), std::nullopt);
  queues->waitForPendingWrites();
  folder_.pointAt(folder_.path());
  EXPECT_TRUE(album_.games().empty());
  int taken = 0;
  for (const QueueCombination& c : queueCombinations())
    taken += desiredDepth(c) - queues->depth(c.mapType, c.adjType, c.difficulty);
  EXPECT_EQ(taken, 1);
}

}  // namespace
