// Seeding the album from the queues: two games for every combination that
// has none, made from the queue's front entries.
#include <gtest/gtest.h>

#include "app/models/puzzle_queue_store.h"
#include "app/models/saved_game_store.h"
#include "tests/app/models/puzzle_queue_fixtures.h"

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

TEST_F(AlbumSeeding, StopsAtTheFirstSaveThatFails) {
  folder_.writeQueues();
  auto queues = loadQueues(false);
  ASSERT_TRUE(waitFor(album_.load()));
  queues->waitForPendingWrites();
  // A file in the place of the games folder: no game can be written.
  const QString blocked = folder_.path() + "/blocked";
  QFile file(blocked);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  folder_.pointAt(blocked);

  EXPECT_NE(queues->seedAlbum(album_), std::nullopt);
  queues->waitForPendingWrites();
  folder_.pointAt(folder_.path());
  EXPECT_TRUE(album_.games().empty());
  int taken = 0;
  for (const QueueCombination& c : queueCombinations())
    taken += desiredDepth(c) - queues->depth(c.mapType, c.adjType, c.difficulty);
  EXPECT_EQ(taken, 1);
}

}  // namespace
