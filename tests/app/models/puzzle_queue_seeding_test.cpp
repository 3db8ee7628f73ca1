// Seeding the album from the queues: two games for every combination that
// has none, made from the queue's front entries, and no two seeded games of
// one board kind from one solution grid (in the shipped stock too).
#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <set>

#include "app/background_pool.h"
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

// A batch writer held at a gate until the test opens it; the files at the
// positions in `failing` are not written but fail. `onEntry` runs on the
// writer thread as the batch arrives.
class HeldBatchWriter {
 public:
  explicit HeldBatchWriter(std::set<int> failing, std::function<void()> onEntry = [] {})
      : failing_(std::move(failing)), onEntry_(std::move(onEntry)) {}
  GameFiles::FilesWriter writer() {
    return [this](const std::vector<StoredFileWrite>& files) {
      onEntry_();
      batchSizes_.push_back(static_cast<int>(files.size()));  // read once the gate is open
      entered_.release();
      gate_.acquire();
      std::vector<StoredFileWrite> written;
      for (int i = 0; i < static_cast<int>(files.size()); ++i)
        if (!failing_.contains(i)) written.push_back(files[i]);
      std::vector<std::optional<QString>> landed = writeStoredFiles(written), outcome;
      for (int i = 0, k = 0; i < static_cast<int>(files.size()); ++i)
        outcome.push_back(failing_.contains(i) ? std::optional(failureOf(files[i])) : landed[k++]);
      return outcome;
    };
  }
  static QString failureOf(const StoredFileWrite& file) {
    return "Could not write " + QFileInfo(file.path).fileName() + ": No space left on device";
  }
  bool entered() { return entered_.available() > 0; }
  void open() {
    if (!std::exchange(opened_, true)) gate_.release(1000);
  }
  const std::vector<int>& batchSizes() const { return batchSizes_; }

 private:
  std::set<int> failing_;
  std::function<void()> onEntry_;
  QSemaphore entered_, gate_;
  bool opened_ = false;
  std::vector<int> batchSizes_;
};

int gamesOnDisk(const QString& folder) { return QDir(folder).entryList({"*.kvrjson"}, QDir::Files).size(); }

// The seeding takes every entry at once and hands their games to the store
// as one batch: the store counts them at once, long before a file is
// written, while the UI thread goes on; the files come in one call of the
// batch writer, and each game joins the album once its file is written. A game whose write fails
// drops out of the counts, the seeding fails with the first reason, and its
// entry goes back to the front of its queue.
TEST(AlbumSeedingBatch, TheCountsShowBeforeAnyFileAndDropWhereAWriteFails) {
  // The batch in order: two Square games of level 0, one Square X, two
  // Irregular X (of three entries queued).
  struct BatchCase {
    const char* name;
    std::set<int> failing;  // positions in the batch
    std::array<int, 4> counts;  // per kind once written
    std::array<int, 3> depths;  // of 0_0_0, 0_1_3, 1_1_9 once written
  };
  const BatchCase cases[] = {
      {"every write lands", {}, {2, 1, 0, 2}, {0, 0, 1}},
      {"the second write fails", {1}, {1, 1, 0, 2}, {1, 0, 1}},
      {"the last two writes fail", {3, 4}, {2, 1, 0, 0}, {0, 0, 3}},
      {"every write fails", {0, 1, 2, 3, 4}, {0, 0, 0, 0}, {2, 1, 3}},
  };
  const std::array<int, 4> announced = {2, 1, 0, 2};
  const QueueCombination first = combinationOf("0_0_0"), single = combinationOf("0_1_3"),
                         third = combinationOf("1_1_9");
  const auto kindCounts = [](const SavedGameStore& album) {
    std::array<int, 4> counts{};
    for (int kind = 0; kind < 4; ++kind)
      counts[kind] = album.kindCount(kind / 2 ? SudokuMapType::irregular : SudokuMapType::square,
                                     kind % 2 ? SudokuAdjType::xSudoku : SudokuAdjType::normal);
    return counts;
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    DebugLines lines;
    GamesFolder folder;
    const std::vector<PuzzleQueueEntry> firstQueue{boardEntry(first), boardEntry(first, 1)};
    const std::vector<PuzzleQueueEntry> thirdQueue{boardEntry(third), boardEntry(third, 1), boardEntry(third, 2)};
    folder.writeQueueFile("0_0_0", firstQueue);
    folder.writeQueueFile("0_1_3", std::vector{boardEntry(single)});
    folder.writeQueueFile("1_1_9", thirdQueue);
    PuzzleQueueStoreSetup setup;
    setup.assetPath = folder.path() + "/no-stock.z";
    PuzzleQueueStore queues(setup);
    ASSERT_TRUE(waitFor(queues.load()));
    HeldBatchWriter held(c.failing);
    SavedGameStore album;
    // Open before the store waits for its writes, however the case ends.
    struct Opened {
      HeldBatchWriter& held;
      ~Opened() { held.open(); }
    } opened{held};
    ASSERT_TRUE(waitFor(album.load()));
    album.setFilesWriter(held.writer());
    QSignalSpy changed(&album, &SavedGameStore::changed);
    QSignalSpy queuesChanged(&queues, &PuzzleQueueStore::changed);

    QFuture<void> seeding = queues.seedAlbum(album);
    // Before the event loop has run once: counted, taken, nothing written.
    EXPECT_EQ(kindCounts(album), announced);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(queuesChanged.count(), 1) << "the queues tell of all the entries taken at once";
    EXPECT_TRUE(album.games().empty()) << "no game is in the album before its file";
    EXPECT_EQ(gamesOnDisk(folder.path()), 0);
    for (const QueueCombination& q : {first, single})
      EXPECT_EQ(queues.depth(q.mapType, q.adjType, q.difficulty), 0) << queueKey(q).toStdString();
    EXPECT_EQ(queues.depth(third.mapType, third.adjType, third.difficulty), 1);
    // The UI thread goes on while no write can end.
    bool ticked = false;
    QTimer::singleShot(0, [&ticked] { ticked = true; });
    ASSERT_EVENTUALLY(ticked && held.entered(), 10000);
    EXPECT_FALSE(seeding.isFinished());
    EXPECT_EQ(kindCounts(album), announced);
    EXPECT_TRUE(album.games().empty());

    held.open();
    const std::optional<QString> outcome = seeded(seeding);
    EXPECT_EQ(held.batchSizes(), std::vector{5}) << "the whole batch in one call";
    EXPECT_EQ(kindCounts(album), c.counts);
    EXPECT_EQ(changed.count(), 2) << "once when counted, once when written";
    EXPECT_EQ(queuesChanged.count(), c.failing.empty() ? 1 : 2) << "and once more when entries come back";
    const int landed = 5 - static_cast<int>(c.failing.size());
    EXPECT_EQ(static_cast<int>(album.games().size()), landed);
    EXPECT_EQ(gamesOnDisk(folder.path()), landed);
    const QStringList failures = lines.startingWith("GameFiles: a new game could not be written:");
    EXPECT_EQ(failures.size(), static_cast<int>(c.failing.size()));
    if (c.failing.empty())
      EXPECT_EQ(outcome, std::nullopt);
    else
      EXPECT_EQ(("GameFiles: a new game could not be written: " + outcome.value_or("")).toStdString(),
                failures.value(0).toStdString());
    const QueueCombination combinations[] = {first, single, third};
    for (int q = 0; q < 3; ++q)
      EXPECT_EQ(queues.depth(combinations[q].mapType, combinations[q].adjType, combinations[q].difficulty),
                c.depths[q])
          << queueKey(combinations[q]).toStdString();
    // The entries given back stand where they stood.
    if (c.failing == std::set{0, 1, 2, 3, 4}) {
      const auto bytesOf = [](const std::vector<PuzzleQueueEntry>& queue) {
        std::vector<QByteArray> bytes;
        for (const PuzzleQueueEntry& e : queue) bytes.push_back(e.puzzleBytes);
        return bytes;
      };
      EXPECT_EQ(bytesOf(queues.entries(first.mapType, first.adjType, first.difficulty)), bytesOf(firstQueue));
      EXPECT_EQ(bytesOf(queues.entries(third.mapType, third.adjType, third.difficulty)), bytesOf(thirdQueue));
    }
    queues.waitForPendingWrites();
    SavedGameStore reloaded;
    ASSERT_TRUE(waitFor(reloaded.load()));
    EXPECT_EQ(kindCounts(reloaded), c.counts);
  }
}

// The games' files are written only once the queue files no longer hold
// their puzzles, so that a crash between the two never leaves a puzzle both
// in the album and in its queue. The queue writes are held back by keeping
// every thread of the pool they run on busy: meanwhile no game is written.
TEST(AlbumSeedingBatch, TheGamesAreWrittenAfterTheQueueFilesThatGaveThem) {
  GamesFolder folder;
  const QueueCombination c = combinationOf("0_0_0");
  folder.writeQueueFile("0_0_0", std::vector{boardEntry(c), boardEntry(c, 1), boardEntry(c, 2)});
  PuzzleQueueStoreSetup setup;
  setup.assetPath = folder.path() + "/no-stock.z";
  PuzzleQueueStore queues(setup);
  ASSERT_TRUE(waitFor(queues.load()));
  queues.waitForPendingWrites();
  std::atomic<bool> queueWritesHeld = true;
  std::vector<QByteArray> filedAtBatch;  // the queue file as the batch arrives
  HeldBatchWriter held({}, [&] {
    EXPECT_FALSE(queueWritesHeld) << "a game file is written while its queue file still holds its puzzle";
    for (const PuzzleQueueEntry& e : folder.queueFileEntries("0_0_0")) filedAtBatch.push_back(e.puzzleBytes);
  });
  held.open();
  SavedGameStore album;
  ASSERT_TRUE(waitFor(album.load()));
  album.setFilesWriter(held.writer());
  const int threads = backgroundPool().maxThreadCount();
  QSemaphore holding, release;
  // Let go before the store waits for its writes, however the test ends.
  struct Released {
    QSemaphore& release;
    int threads;
    ~Released() { release.release(threads); }
  } released{release, threads};
  for (int i = 0; i < threads; ++i)
    backgroundPool().start([&] {
      holding.release();
      release.acquire();
    });
  ASSERT_EVENTUALLY(holding.available() == threads, 10000);

  QFuture<void> seeding = queues.seedAlbum(album);
  EXPECT_EQ(album.kindCount(c.mapType, c.adjType), 2);
  EXPECT_FALSE(QTest::qWaitFor([&] { return held.entered(); }, 1000)) << "no game is written meanwhile";
  queueWritesHeld = false;
  release.release(threads);
  EXPECT_EQ(seeded(seeding), std::nullopt);
  EXPECT_TRUE(held.entered());
  ASSERT_EQ(filedAtBatch.size(), 1u) << "the queue file holds the one puzzle left";
  EXPECT_TRUE(filedAtBatch[0] == queues.entries(c.mapType, c.adjType, c.difficulty)[0].puzzleBytes);
  EXPECT_EQ(album.games().size(), 2u);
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

// A games folder that cannot be made fails every write: the seeding fails,
// no count is left over and no puzzle is lost.
TEST_F(AlbumSeeding, AFolderThatCannotBeWrittenFailsTheSeedingAndKeepsEveryPuzzle) {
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

  EXPECT_EQ(seeded(queues->seedAlbum(album_)).value_or("seeded").toStdString(),
            ("Could not create the games folder " + blocked).toStdString());
  queues->waitForPendingWrites();
  folder_.pointAt(folder_.path());
  EXPECT_TRUE(album_.games().empty());
  for (SudokuMapType m : {SudokuMapType::square, SudokuMapType::irregular})
    for (SudokuAdjType a : {SudokuAdjType::normal, SudokuAdjType::xSudoku}) EXPECT_EQ(album_.kindCount(m, a), 0);
  int taken = 0;
  for (const QueueCombination& c : queueCombinations())
    taken += desiredDepth(c) - queues->depth(c.mapType, c.adjType, c.difficulty);
  EXPECT_EQ(taken, 0);
}

}  // namespace
