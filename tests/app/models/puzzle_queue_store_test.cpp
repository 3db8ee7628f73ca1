// The queue store's files: the file form, loading with misfiled and damaged
// files, the top-up from the stock image, failed writes and the writes
// still pending when the store goes.
#include "app/models/puzzle_queue_store.h"

#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "tests/app/models/puzzle_queue_fixtures.h"

namespace {

using namespace kivara::test;

const QueueCombination kIrregularXHellQueue{SudokuMapType::irregular, SudokuAdjType::xSudoku, SudokuDifficulty::hell};
const QueueCombination kSquareQuickie{SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie};
const QueueCombination kSquareHard{SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard};

// Two entries of the irregular X Hell queue, byte for byte as the store
// writes them.
const PuzzleQueueEntry kFirstHell{QByteArray("\x00\x01\x02kivara", 9),
                                  {0, 1, 2, 3, 0, 1, 2, 3, 0},
                                  SudokuMapType::irregular,
                                  SudokuAdjType::xSudoku,
                                  SudokuDifficulty::hell};
const PuzzleQueueEntry kSecondHell{QByteArray("hell"),
                                   {3, 2, 1, 0, 3, 2, 1, 0, 3},
                                   SudokuMapType::irregular,
                                   SudokuAdjType::xSudoku,
                                   SudokuDifficulty::hell};
// The exact text the Hell queue file must hold once kFirstHell has been dequeued: a JSON array
// holding only the remaining entry, with its puzzle bytes in text form and the map type, adjacency
// and difficulty as numeric codes.
constexpr const char* kSecondHellFile =
    R"([{"puzzleBytes":"aGVsbA==","colorMap":[3,2,1,0,3,2,1,0,3],"mapType":1,"adjType":1,"difficulty":8,"schemaVersion":2}])";

// Each test gets its own captured log and temporary games folder, so log lines and queue files
// never carry over from one test to the next.
class QueueFiles : public testing::Test {
 protected:
  // A store on the temporary folder; without `stock`, the stock image is
  // missing.
  std::unique_ptr<PuzzleQueueStore> loadStore(bool stock, QString assetPath = {}) {
    // Without the stock, the asset path names a file that is never created, or the path a case
    // supplies, so only the queue files on disk feed the store.
    PuzzleQueueStoreSetup setup;
    if (!stock) setup.assetPath = assetPath.isEmpty() ? folder_.path() + "/no-stock.z" : assetPath;
    auto store = std::make_unique<PuzzleQueueStore>(std::move(setup));
    EXPECT_TRUE(waitFor(store->load()));
    // Loading can rewrite queue files (misfiled entries, the top-up from the stock), and those
    // writes run in the background; waiting here lets each test read the folder straight after
    // loading.
    store->waitForPendingWrites();
    return store;
  }
  // The number of entries across every stock queue, which the store's log lines report after a
  // pre-fill.
  static std::size_t total(const std::map<QString, std::vector<PuzzleQueueEntry>>& stock) {
    std::size_t n = 0;
    for (const auto& [key, entries] : stock) n += entries.size();
    return n;
  }
  // Only the store's own lines are kept, so that output from other parts does not upset the
  // whole-list comparisons below.
  QStringList storeLines() const { return lines_.startingWith("PuzzleQueueStore: "); }
  // Files, folders and hidden entries all count, so a temporary of any kind left behind by a
  // write, including a failed one, shows up here.
  QStringList leftoverTemporaries() const {
    return QDir(folder_.queuesPath())
        .entryList({"*.tmp"}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  DebugLines lines_;
  GamesFolder folder_;
};

// A dequeue rewrites the whole file with what is left, and the test compares that file byte for
// byte with the golden text.
TEST_F(QueueFiles, GoldenFileRewrittenWholeOnDequeue) {
  const QString key = queueKey(kIrregularXHellQueue);
  folder_.writeQueueFile(key, std::vector<PuzzleQueueEntry>{kFirstHell, kSecondHell});
  auto store = loadStore(false);
  const auto& [m, a, d] = kIrregularXHellQueue;
  EXPECT_EQ(store->depth(m, a, d), 2);

  QSignalSpy changed(store.get(), &PuzzleQueueStore::changed);
  // The front entry comes out, and `changed` fires exactly once.
  EXPECT_EQ(store->dequeue(m, a, d), kFirstHell);
  EXPECT_EQ(changed.count(), 1);
  // The write runs in the background, so the file is read only after it has finished.
  store->waitForPendingWrites();
  EXPECT_EQ(folder_.readQueueFile(key), kSecondHellFile);
  EXPECT_EQ(leftoverTemporaries(), QStringList());

  // An empty queue hands out nothing, notifies nobody and writes nothing.
  EXPECT_EQ(store->dequeue(kSquareQuickie.mapType, kSquareQuickie.adjType, kSquareQuickie.difficulty), std::nullopt);
  // The count stays at 1, and no quickie file appears: an empty dequeue neither signals nor
  // writes.
  EXPECT_EQ(changed.count(), 1);
  store->waitForPendingWrites();
  EXPECT_FALSE(QFile::exists(folder_.queueFile(queueKey(kSquareQuickie))));
}

// The hard entry filed among the quickies moves to the hard queue, ahead of the hard file's own
// entry. Both files are then rewritten so that each holds only its own combination.
TEST_F(QueueFiles, MisfiledEntriesJoinTheirOwnQueueAndBothFilesAreRewritten) {
  const PuzzleQueueEntry quickieA = fakeEntry(kSquareQuickie, 1), quickieB = fakeEntry(kSquareQuickie, 2);
  const PuzzleQueueEntry hardInQuickieFile = fakeEntry(kSquareHard, 3), hard = fakeEntry(kSquareHard, 4);
  folder_.writeQueueFile(queueKey(kSquareQuickie), std::vector{quickieA, hardInQuickieFile, quickieB});
  folder_.writeQueueFile(queueKey(kSquareHard), std::vector{hard});
  auto store = loadStore(false);

  const std::vector quickies{quickieA, quickieB}, hards{hardInQuickieFile, hard};
  EXPECT_EQ(store->entries(kSquareQuickie.mapType, kSquareQuickie.adjType, kSquareQuickie.difficulty), quickies);
  EXPECT_EQ(store->entries(kSquareHard.mapType, kSquareHard.adjType, kSquareHard.difficulty), hards);
  EXPECT_EQ(folder_.queueFileEntries(queueKey(kSquareQuickie)), quickies);
  EXPECT_EQ(folder_.queueFileEntries(queueKey(kSquareHard)), hards);
  // Two queues were non-empty on disk, holding 2 quickies and 2 hards, which makes 4 entries.
  EXPECT_TRUE(storeLines().contains("PuzzleQueueStore: 2 non-empty queues from disk, 4 total entries"));
}

// On an empty folder every combination is filled from the stock and written out. Each stock queue
// needs at least two entries, since seeding takes two games per combination.
TEST_F(QueueFiles, EmptyGamesFolderLoadsEveryQueueFromTheStock) {
  const auto& stock = stockEntries();
  auto store = loadStore(true);
  for (const QueueCombination& c : queueCombinations()) {
    const QString key = queueKey(c);
    const auto it = stock.find(key);
    ASSERT_NE(it, stock.end()) << "the stock covers " << key.toStdString();
    EXPECT_GE(it->second.size(), 2u) << key.toStdString();
    EXPECT_EQ(store->entries(c.mapType, c.adjType, c.difficulty), it->second) << key.toStdString();
    EXPECT_EQ(folder_.queueFileEntries(key), it->second) << key.toStdString();
  }
  // The pre-fill count equals the whole stock, while the disk line reports 0 non-empty queues yet
  // the full total after the fill.
  EXPECT_EQ(
      storeLines(),
      (QStringList{QString("PuzzleQueueStore: pre-filled %1 entries from asset").arg(total(stock)),
                   QString("PuzzleQueueStore: 0 non-empty queues from disk, %1 total entries").arg(total(stock))}));
}

TEST_F(QueueFiles, DamagedFilesKeepWhatWasReadAndAreRefilledFromTheStock) {
  const auto& stock = stockEntries();
  const PuzzleQueueEntry kept = fakeEntry(kSquareQuickie, 1);
  const QByteArray keptJson = QByteArray::fromStdString(kept.toJson().dump());
  // This array holds a good entry, a malformed one and the good entry again, and only one copy of
  // `kept` is expected to remain.
  folder_.writeQueueFile("0_0_0", "[" + keptJson + R"(,{"puzzleBytes":5},)" + keptJson + "]");
  // The other four files yield nothing: one is not JSON, one is a truncated array, one is an
  // object rather than an array, and one is an array whose element is not an entry.
  folder_.writeQueueFile("0_0_1", QByteArray("not json"));
  folder_.writeQueueFile("0_0_2", "[" + keptJson);
  folder_.writeQueueFile("0_0_3", QByteArray(R"({"not":"an array"})"));
  folder_.writeQueueFile("0_0_4", QByteArray("[\"\xff\xfe\"]"));
  auto store = loadStore(true);

  // The quickie queue keeps the one entry it read, and the top-up appends the stock's quickies
  // from index 1 onward. The pre-fill therefore adds total(stock) - 1 entries, and 1 + total - 1
  // gives the total logged.
  std::vector<PuzzleQueueEntry> quickies{kept};
  quickies.insert(quickies.end(), stock.at("0_0_0").begin() + 1, stock.at("0_0_0").end());
  EXPECT_EQ(store->entries(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie), quickies);
  EXPECT_EQ(folder_.queueFileEntries("0_0_0"), quickies);
  for (const char* key : {"0_0_1", "0_0_2", "0_0_3", "0_0_4"}) {
    const QueueCombination c = combinationOf(key);
    EXPECT_EQ(store->entries(c.mapType, c.adjType, c.difficulty), stock.at(key)) << key;
    EXPECT_EQ(folder_.queueFileEntries(key), stock.at(key)) << key;
  }
  EXPECT_EQ(
      storeLines(),
      (QStringList{QString("PuzzleQueueStore: pre-filled %1 entries from asset").arg(total(stock) - 1),
                   QString("PuzzleQueueStore: 1 non-empty queues from disk, %1 total entries").arg(total(stock))}));
}

// The top-up appends only the stock entries beyond the queue's current length. For example, with
// two own entries and a five-entry stock, the queue becomes own1, own2, stock[2], stock[3],
// stock[4].
TEST_F(QueueFiles, TopUpAppendsTheStocksLaterEntriesButNeverAPuzzleAlreadyQueued) {
  const auto& stock = stockEntries();
  const std::vector<PuzzleQueueEntry>& hellStock = stock.at(queueKey(kIrregularXHellQueue));
  ASSERT_GE(hellStock.size(), 3u);
  const auto& [m, a, d] = kIrregularXHellQueue;
  const std::vector<PuzzleQueueEntry> own{fakeEntry(kIrregularXHellQueue, 1), fakeEntry(kIrregularXHellQueue, 2)};
  folder_.writeQueueFile(queueKey(kIrregularXHellQueue), own);
  {
    auto store = loadStore(true);
    std::vector<PuzzleQueueEntry> expected = own;
    expected.insert(expected.end(), hellStock.begin() + 2, hellStock.end());
    EXPECT_EQ(store->entries(m, a, d), expected);
    // The user takes the stock's first quickie.
    EXPECT_EQ(store->dequeue(kSquareQuickie.mapType, kSquareQuickie.adjType, kSquareQuickie.difficulty),
              stock.at("0_0_0").front());
  }
  // At the next start the quickie queue is one short of the stock, but the
  // stock's last quickie is still queued: nothing is added twice.
  const int before = static_cast<int>(storeLines().size());
  // All 40 queues are now non-empty on disk, so no pre-fill line appears. The quickie queue is one
  // short of the stock, but its last stock entry is already there, so nothing is added and the
  // total stays one below the stock.
  auto store = loadStore(true);
  const std::vector<PuzzleQueueEntry> rest(stock.at("0_0_0").begin() + 1, stock.at("0_0_0").end());
  EXPECT_EQ(store->entries(kSquareQuickie.mapType, kSquareQuickie.adjType, kSquareQuickie.difficulty), rest);
  EXPECT_EQ(
      storeLines().mid(before),
      QStringList{QString("PuzzleQueueStore: 40 non-empty queues from disk, %1 total entries").arg(total(stock) - 1)});
}

struct StockCase {
  const char* name;
  // With none, no stock file is written at all.
  std::optional<QByteArray> content;  // none: no file
  // When set, the content is zlib-compressed before it is written.
  bool compress;
  const char* line;  // the start of the line logged
};

TEST_F(QueueFiles, UnreadableStockIsLoggedAndTheQueuesFromDiskStand) {
  // The three cases are a missing file, raw bytes that zlib cannot inflate, and a compressed image
  // that inflates but is refused by sudokuQueueLoad.
  const StockCase cases[] = {
      {"missing", std::nullopt, false, "PuzzleQueueStore: could not load queue asset: cannot open "},
      {"not zlib", QByteArray("SQD0.002   0   0   1"), false,
       "PuzzleQueueStore: could not load queue asset: inflating failed: "},
      {"refused image", QByteArray("SQD0.002   0   0   1") + QByteArray(60, '\0'), true,
       "PuzzleQueueStore: sudokuQueueLoad returned null"},
  };
  // This single queue file is written once, and in every case it must still load alongside the
  // failure.
  folder_.writeQueueFile("0_0_0", std::vector{fakeEntry(kSquareQuickie, 1)});
  for (const StockCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder_.path() + "/stock-" + c.name + ".z";
    if (c.content) {
      QByteArray bytes = *c.content;
      if (c.compress) {
        // The 1024-byte buffer is ample for the 80-byte input. `compress` shrinks `length` to the
        // compressed size, and `out` is cut to that size.
        QByteArray out(1024, '\0');
        uLongf length = out.size();
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &length,
                           reinterpret_cast<const Bytef*>(bytes.constData()), bytes.size()),
                  Z_OK);
        bytes = out.left(static_cast<qsizetype>(length));
      }
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    const int before = static_cast<int>(storeLines().size());
    auto store = loadStore(false, path);
    const QStringList logged = storeLines().mid(before);
    // Exactly two lines are expected: the failure, then the disk summary. No pre-fill line
    // appears.
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[0].startsWith(c.line)) << logged[0].toStdString();
    EXPECT_EQ(logged[1], "PuzzleQueueStore: 1 non-empty queues from disk, 1 total entries");
  }
}

TEST_F(QueueFiles, FailedWriteIsLoggedAndLaterWritesStillRun) {
  folder_.writeQueues();
  const QString key = queueKey(kSquareQuickie);
  auto store = loadStore(false);
  // A folder in the place of the queue file: no rename can replace it.
  ASSERT_TRUE(QFile::remove(folder_.queueFile(key)));
  // With a folder standing where the queue file goes, the rename that replaces the file fails with
  // "Is a directory".
  ASSERT_TRUE(QDir().mkpath(folder_.queueFile(key) + "/kept"));
  const auto& [m, a, d] = kSquareQuickie;
  ASSERT_TRUE(store->dequeue(m, a, d));
  store->waitForPendingWrites();
  ASSERT_FALSE(storeLines().isEmpty());
  EXPECT_EQ(storeLines().last(),
            "PuzzleQueueStore: persisting queue 0_0_0 failed: Could not write queue_0_0_0.json: Is a directory");
  // The dequeue stands in memory even though it was not persisted: the depth drops from 3 to 2. No
  // temporary file is left behind.
  EXPECT_EQ(store->depth(m, a, d), 2);
  EXPECT_EQ(leftoverTemporaries(), QStringList());

  // Once the folder is gone, the next dequeue rewrites the whole file, so the file matches memory
  // again and holds the queue at depth 1.
  ASSERT_TRUE(QDir(folder_.queueFile(key)).removeRecursively());
  ASSERT_TRUE(store->dequeue(m, a, d));
  store->waitForPendingWrites();
  EXPECT_EQ(folder_.queueFileEntries(key), store->entries(m, a, d));
  EXPECT_EQ(store->depth(m, a, d), 1);
}

TEST_F(QueueFiles, WritesStillPendingAreFinishedBeforeTheStoreGoes) {
  folder_.writeQueues();
  auto store = loadStore(false);
  // There is one dequeue per queue and no wait, so writes are still pending when the store is
  // reset.
  for (const QueueCombination& c : queueCombinations()) store->dequeue(c.mapType, c.adjType, c.difficulty);
  std::map<QString, std::vector<PuzzleQueueEntry>> left;
  for (const QueueCombination& c : queueCombinations())
    left[queueKey(c)] = store->entries(c.mapType, c.adjType, c.difficulty);
  // The store's destruction must finish every pending write: each file then matches the entries
  // read just before, and no temporary is left.
  store.reset();
  for (const auto& [key, entries] : left) EXPECT_EQ(folder_.queueFileEntries(key), entries) << key.toStdString();
  EXPECT_EQ(leftoverTemporaries(), QStringList());
}

}  // namespace
