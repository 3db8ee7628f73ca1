// Seeding the album from the queues: two games for every combination that
// has none, made from the queue's front entries, and no two seeded games of
// one board kind from one solution grid (in the shipped stock too).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "tests/app/models/puzzle_queue_fixtures.h"
#include "tests/app/support/app_fixtures.h"

namespace {

using namespace kivara::test;

// A zero image of 81 cell records of 64 bytes in which one cell has only the
// top byte of its given set and another an answer: 79 cells count as empty.
QByteArray twoFilledCells() {
  QByteArray bytes(81 * 64, '\0');
  bytes[3 * 64 + 44 + 3] = 1;
  bytes[7 * 64 + 52] = 5;
  return bytes;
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

// The solution grid of a game, read back through the bridge.
std::vector<int> solutionOf(const SavedGame& game) {
  PuzzleFFI board;
  board.restoreBytes(game.puzzleBytes());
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
  EXPECT_EQ(queues->seedAlbum(album_), std::nullopt);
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
    const bool fresh = grids[{g->mapType(), g->adjType()}].insert(solutionOf(*g)).second;
    EXPECT_TRUE(fresh) << queueKey(g->mapType(), g->adjType(), g->difficulty()).toStdString();
  }
  for (const auto& [kind, seen] : grids) EXPECT_EQ(seen.size(), 20u);

  SavedGameStore reloaded;
  ASSERT_TRUE(waitFor(reloaded.load()));
  EXPECT_EQ(reloaded.games().size(), 80u);
}

TEST_F(AlbumSeeding, OnlyCombinationsWithoutAlbumGamesAreSeeded) {
  const QueueCombination single = combinationOf("0_0_0"), none = combinationOf("0_0_1"), three = combinationOf("1_1_9");
  const PuzzleQueueEntry shortImage = fakeEntry(single, 1);
  PuzzleQueueEntry emptyImage = fakeEntry(three, 2), twoFilled = fakeEntry(three, 3);
  emptyImage.puzzleBytes.clear();
  twoFilled.puzzleBytes = twoFilledCells();
  folder_.writeQueueFile("0_0_0", std::vector{shortImage});
  folder_.writeQueueFile("1_1_9", std::vector{emptyImage, twoFilled, fakeEntry(three, 4)});
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));

  EXPECT_EQ(queues->seedAlbum(album_), std::nullopt);
  ASSERT_EQ(gamesOf(single).size(), 1u);
  EXPECT_EQ(gamesOf(single)[0]->distance(), 81) << "an image shorter than 81 records of 56 bytes";
  EXPECT_TRUE(gamesOf(none).empty());
  ASSERT_EQ(gamesOf(three).size(), 2u);
  EXPECT_EQ(gamesOf(three)[0]->distance(), 81) << "an empty image";
  EXPECT_EQ(gamesOf(three)[1]->distance(), 79);
  EXPECT_EQ(queues->depth(three.mapType, three.adjType, three.difficulty), 1);

  // Every combination that had puzzles now has games: nothing more is taken.
  queues.reset();
  folder_.writeQueueFile("0_0_0", std::vector{fakeEntry(single, 5)});
  auto reloaded = loadQueues(false);
  EXPECT_EQ(reloaded->seedAlbum(album_), std::nullopt);
  EXPECT_EQ(album_.games().size(), 3u);
  EXPECT_EQ(reloaded->depth(single.mapType, single.adjType, single.difficulty), 1);
  EXPECT_EQ(reloaded->depth(three.mapType, three.adjType, three.difficulty), 1);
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

  EXPECT_EQ(queues->seedAlbum(album_), std::nullopt);
  const auto firstDigits = [&](const QueueCombination& c) {
    std::vector<int> digits;
    for (const SavedGameRef& g : gamesOf(c)) digits.push_back(solutionOf(*g)[0]);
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
  folder_.writeQueues();
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));
  queues->waitForPendingWrites();
  // A file in the place of the games folder: no game can be written.
  const QString blocked = folder_.path() + "/blocked";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  setGamesFolderForTests(blocked);

  EXPECT_NE(queues->seedAlbum(album_), std::nullopt);
  queues->waitForPendingWrites();
  setGamesFolderForTests(folder_.path());
  EXPECT_TRUE(album_.games().empty());
  int taken = 0;
  for (const QueueCombination& c : queueCombinations())
    taken += desiredDepth(c) - queues->depth(c.mapType, c.adjType, c.difficulty);
  EXPECT_EQ(taken, 1);
}

}  // namespace
