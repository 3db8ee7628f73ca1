// ctest-labels: tsan
// The queue store's worker protocol, as sequences of steps with the debug
// lines each step must produce: real worker threads with a harvest the test
// answers by hand and a clock it advances by hand. Every queue starts at its
// desired depth (from files) unless a case says otherwise; worker n is the
// first worker of the n-th combination, and siblings and restarted workers
// take the ids from 40 on.
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

#include "app/models/puzzle_queue_store.h"
#include "tests/app/models/puzzle_queue_fixtures.h"

namespace {

using namespace kivara::test;

// The kinds of step a protocol case is made of; run() gives each its effect on the store, the fake
// harvests or the manual clock.
enum class Do { start, dequeue, prioritize, answer, repeat, fail, advance, stopMidHarvest };

using Lines = std::vector<const char*>;

// One step of a case; each builder below fills only the fields its action reads and leaves the
// rest empty or zero.
struct Step {
  Do action;
  const char* key;           // dequeue, prioritize
  int worker;                // answer, repeat, fail, stopMidHarvest
  std::vector<int> buckets;  // answer: levels of fresh puzzles
  qint64 milliseconds;       // advance
  // Compared exactly with the new "queue " lines after the step, so an empty list means the step
  // must produce no protocol line at all.
  Lines lines;               // the debug lines of the protocol the step produces
};

// Starting with no lines, the default, asserts that starting alone makes no queue generate, since
// every queue is at its desired depth.
Step start(Lines lines = {}) { return {Do::start, "", 0, {}, 0, std::move(lines)}; }
Step dequeue(const char* key, Lines lines = {}) { return {Do::dequeue, key, 0, {}, 0, std::move(lines)}; }
Step prioritize(const char* key, Lines lines = {}) { return {Do::prioritize, key, 0, {}, 0, std::move(lines)}; }
// The bucket list becomes fresh puzzles of those levels, and run() remembers them so a later
// repeat can send the same puzzles again.
Step answer(int worker, std::vector<int> buckets, Lines lines = {}) {
  return {Do::answer, "", worker, std::move(buckets), 0, std::move(lines)};
}
// Answers with the very puzzles of the worker's previous answer.
Step repeat(int worker, Lines lines) { return {Do::repeat, "", worker, {}, 0, std::move(lines)}; }
// A failed harvest gives the worker nothing, as the case that uses it shows: it logs as harvested
// 0 buckets, kept 0.
Step fail(int worker, Lines lines) { return {Do::fail, "", worker, {}, 0, std::move(lines)}; }
Step advance(qint64 milliseconds, Lines lines = {}) { return {Do::advance, "", 0, {}, milliseconds, std::move(lines)}; }
// Takes no lines; run() checks its own expectations about the stop instead.
Step stopMidHarvest(int worker) { return {Do::stopMidHarvest, "", worker, {}, 0, {}}; }

// One parameter of the Protocol suite: files to write, steps to run, then depths and worker counts
// to check.
struct ProtocolCase {
  const char* name;
  std::map<QString, int> depthsAtLoad;  // the others: their desired depth
  std::vector<Step> steps;
  // Left empty, no depth is checked at the end; the same holds for workersAtEnd.
  std::map<QString, int> depthsAtEnd = {};
  std::map<QString, int> workersAtEnd = {};
};

// Each entry runs in its own fixture with a fresh games folder, store and clock, so no state
// carries between cases.
const ProtocolCase kProtocol[] = {
    {"an empty queue is kicked by its worker's handshake and refilled to its desired depth",
     {{"0_0_0", 0}},
     {
         start({"queue 0_0_0: generating (depth 0/3, workers 1, active 1)"}),
         answer(0, {0},
                {"queue 0_0_0: harvested 1 buckets, kept 1 (target bin depth 1)",
                 "queue 0_0_0: generating (depth 1/3, workers 1, active 1)"}),
         answer(0, {0, 4},
                {"queue 0_0_0: harvested 2 buckets, kept 2 (target bin depth 2)",
                 "queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         answer(0, {0}, {"queue 0_0_0: harvested 1 buckets, kept 1 (target bin depth 3)"}),
     },
     {{"0_0_0", 3}, {"0_0_4", 5}}},

    {"never more than four generate commands; a freed slot serves the next combination in turn",
     {},
     {
         start(),
         dequeue("0_0_0", {"queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         dequeue("0_0_1", {"queue 0_0_1: generating (depth 2/3, workers 1, active 2)"}),
         dequeue("1_1_9", {"queue 1_1_9: generating (depth 11/12, workers 1, active 3)"}),
         dequeue("0_0_3", {"queue 0_0_3: generating (depth 2/3, workers 1, active 4)"}),
         dequeue("0_0_4"),
         answer(1, {},
                {"queue 0_0_1: harvested 0 buckets, kept 0 (target bin depth 2)",
                 "queue 0_0_1: generating (depth 2/3, workers 1, active 4)"}),
         answer(1, {1},
                {"queue 0_0_1: harvested 1 buckets, kept 1 (target bin depth 3)",
                 "queue 0_0_4: generating (depth 3/4, workers 1, active 4)"}),
     }},

    {"prioritize makes the waiting combination the first served when a slot frees",
     {},
     {
         start(),
         dequeue("0_0_0", {"queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         dequeue("0_0_1", {"queue 0_0_1: generating (depth 2/3, workers 1, active 2)"}),
         dequeue("0_0_2", {"queue 0_0_2: generating (depth 2/3, workers 1, active 3)"}),
         dequeue("0_0_3", {"queue 0_0_3: generating (depth 2/3, workers 1, active 4)"}),
         dequeue("0_0_5"),
         dequeue("0_0_9"),
         prioritize("0_0_9"),
         answer(0, {0},
                {"queue 0_0_0: harvested 1 buckets, kept 1 (target bin depth 3)",
                 "queue 0_0_9: generating (depth 10/11, workers 1, active 4)"}),
     }},

    {"a harvest running past 120 s adds a sibling, up to three workers; idle siblings are pruned",
     {},
     {
         start(),
         dequeue("0_0_0", {"queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         advance(119999),
         advance(1,
                 {"queue 0_0_0: spawning sibling (2/3)", "queue 0_0_0: generating (depth 2/3, workers 2, active 2)"}),
         advance(120000,
                 {"queue 0_0_0: spawning sibling (3/3)", "queue 0_0_0: generating (depth 2/3, workers 3, active 3)"}),
         advance(120000),
         answer(41, {0}, {"queue 0_0_0: harvested 1 buckets, kept 1 (target bin depth 3)"}),
         answer(40, {},
                {"queue 0_0_0: harvested 0 buckets, kept 0 (target bin depth 3)",
                 "queue 0_0_0: pruned to 1 idle worker (had 2)"}),
         answer(0, {},
                {"queue 0_0_0: harvested 0 buckets, kept 0 (target bin depth 3)",
                 "queue 0_0_0: pruned to 1 idle worker (had 2)"}),
     },
     {},
     {{"0_0_0", 1}}},

    {"a harvest result cancels the growth timer",
     {},
     {
         start(),
         dequeue("0_0_0", {"queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         answer(0, {0}, {"queue 0_0_0: harvested 1 buckets, kept 1 (target bin depth 3)"}),
         advance(240000),
     },
     {},
     {{"0_0_0", 1}}},

    {"a failing harvest answers with nothing and gives its slot back",
     {},
     {
         start(),
         dequeue("1_0_4", {"queue 1_0_4: generating (depth 3/4, workers 1, active 1)"}),
         fail(24, {"queue 1_0_4: harvested 0 buckets, kept 0 (target bin depth 3)",
                   "queue 1_0_4: generating (depth 3/4, workers 1, active 1)"}),
         answer(24, {4}, {"queue 1_0_4: harvested 1 buckets, kept 1 (target bin depth 4)"}),
     },
     {{"1_0_4", 4}}},

    {"misfiled puzzles join their own level's queue; full queues, duplicates and bad levels keep nothing",
     {{"0_0_9", 60}},
     {
         start(),
         dequeue("0_0_0", {"queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         answer(0, {0, 3, 9}, {"queue 0_0_0: harvested 3 buckets, kept 2 (target bin depth 3)"}),
         dequeue("0_0_0", {"queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         repeat(0, {"queue 0_0_0: harvested 3 buckets, kept 0 (target bin depth 2)",
                    "queue 0_0_0: generating (depth 2/3, workers 1, active 1)"}),
         answer(0, {-1, 10, 0}, {"queue 0_0_0: harvested 3 buckets, kept 1 (target bin depth 3)"}),
     },
     {{"0_0_0", 3}, {"0_0_3", 4}, {"0_0_9", 60}}},

    {"stopping mid-harvest waits for the worker to leave the harvest; a restart serves the queue again",
     {},
     {
         start(),
         dequeue("0_1_2", {"queue 0_1_2: generating (depth 2/3, workers 1, active 1)"}),
         stopMidHarvest(12),
         start({"queue 0_1_2: generating (depth 2/3, workers 1, active 1)"}),
         answer(52, {2}, {"queue 0_1_2: harvested 1 buckets, kept 1 (target bin depth 3)"}),
     },
     {{"0_1_2", 3}}},
};

// Gives gtest the case's name to print, so a failing parameter reads as its sentence.
void PrintTo(const ProtocolCase& c, std::ostream* os) { *os << c.name; }

// Plain std::string vectors let EXPECT_EQ print both sides readably when the protocol lines
// differ.
std::vector<std::string> toStd(const QStringList& lines) {
  std::vector<std::string> list;
  for (const QString& line : lines) list.push_back(line.toStdString());
  return list;
}

// Builds a loaded store per case over real worker threads, with the fake harvests and the manual
// clock injected through the setup.
class Protocol : public testing::TestWithParam<ProtocolCase> {
 protected:
  void SetUp() override {
    // Only the depths a case names are written here; every other queue starts at its desired
    // depth.
    folder_.writeQueues(GetParam().depthsAtLoad);
    PuzzleQueueStoreSetup setup;
    setup.harvester = harvests_.factory();
    setup.clock = clock_;
    setup.assetPath = folder_.path() + "/no-stock.z";
    store_ = std::make_unique<PuzzleQueueStore>(std::move(setup));
    // Loading must finish before any step runs, since start and dequeue act on the loaded queues.
    ASSERT_TRUE(waitFor(store_->load()));
  }
  void TearDown() override {
    // Harvests are released before the store is destroyed, so no worker stays blocked in a harvest
    // the test never answered.
    harvests_.releaseAll();
    store_.reset();
  }

  // Other debug output is ignored; only lines starting with "queue " make up the protocol.
  QStringList protocolLines() const { return lines_.startingWith("queue "); }

  void run(const Step& step) {
    // The count before the step marks where its own lines begin, so earlier lines are never
    // compared again.
    const int before = static_cast<int>(protocolLines().size());
    switch (step.action) {
      case Do::start:
        store_->startWorkers();
        // Start counts as done only once every combination's worker is ready, so later steps never
        // race the handshakes.
        ASSERT_TRUE(waitUntil([&] { return store_->readyWorkerCount() == kQueueCombinationCount; }));
        break;
      case Do::dequeue: {
        const QueueCombination c = combinationOf(step.key);
        ASSERT_TRUE(store_->dequeue(c.mapType, c.adjType, c.difficulty).has_value());
        break;
      }
      case Do::prioritize: {
        const QueueCombination c = combinationOf(step.key);
        store_->prioritize(c.mapType, c.adjType, c.difficulty);
        break;
      }
      case Do::answer:
        // Stored per worker id, so repeat sends the very same puzzles, which the store must then
        // see as duplicates.
        lastAnswer_[step.worker] = harvests_.fresh(step.buckets);
        harvests_.answer(step.worker, lastAnswer_[step.worker]);
        break;
      // A worker never answered before has no stored puzzles, so operator[] makes an empty list
      // and the repeat sends nothing.
      case Do::repeat: harvests_.answer(step.worker, lastAnswer_[step.worker]); break;
      case Do::fail: harvests_.fail(step.worker); break;
      case Do::advance: clock_->advance(step.milliseconds); break;
      case Do::stopMidHarvest: {
        // Exactly one harvest must be in progress before stopping, so the stop really lands
        // mid-harvest.
        ASSERT_TRUE(waitUntil([&] { return harvests_.inside() == 1; }));
        // Answers the harvest only 200 ms later, from another thread, while stopWorkers below
        // blocks.
        std::thread release([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          harvests_.answer(step.worker, harvests_.fresh({0, 1, 2}));
        });
        QElapsedTimer timer;
        timer.start();
        store_->stopWorkers();
        const qint64 stopping = timer.elapsed();
        release.join();
        // At least 150 ms means stopWorkers waited for that late answer instead of returning at
        // once.
        EXPECT_GE(stopping, 150) << "stopWorkers returned before the harvest ended";
        EXPECT_EQ(harvests_.inside(), 0);
        EXPECT_EQ(store_->readyWorkerCount(), 0);
        EXPECT_EQ(store_->activeCount(), 0);
        break;
      }
    }
    // Wait for the lines the step must produce, then a little longer for
    // any it must not.
    waitUntil([&] { return protocolLines().size() >= before + static_cast<int>(step.lines.size()); });
    // The extra 30 ms catches lines the step must not produce, which the wait above alone would
    // miss.
    QTest::qWait(30);
    EXPECT_EQ(toStd(protocolLines().mid(before)), std::vector<std::string>(step.lines.begin(), step.lines.end()));
  }

  DebugLines lines_;
  GamesFolder folder_;
  FakeHarvests harvests_;
  // Shared with the store, so advance moves the time its growth timer reads, and no real time
  // passes.
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::unique_ptr<PuzzleQueueStore> store_;
  // The last fresh puzzles sent to each worker, keyed by worker id, for repeat steps.
  std::map<int, std::vector<HarvestedPuzzle>> lastAnswer_;
};

TEST_P(Protocol, MessageSequence) {
  const ProtocolCase& c = GetParam();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    run(c.steps[i]);
    // An ASSERT in run() only leaves run(), so the case stops here instead of running later steps
    // on a broken state.
    if (HasFatalFailure()) return;
  }
  for (const auto& [key, depth] : c.depthsAtEnd) {
    const QueueCombination q = combinationOf(key);
    EXPECT_EQ(store_->depth(q.mapType, q.adjType, q.difficulty), depth) << key.toStdString();
  }
  for (const auto& [key, count] : c.workersAtEnd) {
    const QueueCombination q = combinationOf(key);
    EXPECT_EQ(store_->workerCount(q.mapType, q.adjType, q.difficulty), count) << key.toStdString();
  }
  // Every worker harvests its own board kind with its own seed sequence.
  std::map<int, std::uint32_t> lastSeed;
  for (const FakeHarvests::Call& call : harvests_.calls()) {
    // Only ids below the combination count are first workers with a known board kind; sibling and
    // restarted ids, from 40 on, get -1 and skip that check.
    const int combination = call.workerId < kQueueCombinationCount ? call.workerId : -1;
    if (combination >= 0) {
      EXPECT_EQ(call.mapType, queueCombinations()[combination].mapType);
      EXPECT_EQ(call.adjType, queueCombinations()[combination].adjType);
    }
    const auto it = lastSeed.find(call.workerId);
    // A worker's first seed follows from its id: worker 0 starts from 0 * 100003 + 1 = 1, worker 7
    // from 700022.
    const std::uint64_t previous = it == lastSeed.end() ? call.workerId * 100003ull + 1 : it->second;
    // Each call adds 0x9E3779B9 and keeps the low 31 bits: from 1, 1 + 2654435769 = 2654435770,
    // less 2^31 is 506952122, which is 0x1E3779BA.
    EXPECT_EQ(call.seed, (previous + 0x9E3779B9ull) % (1ull << 31)) << "worker " << call.workerId;
    lastSeed[call.workerId] = call.seed;
  }
}

// One test per protocol case, each named in output by PrintTo.
INSTANTIATE_TEST_SUITE_P(Cases, Protocol, testing::ValuesIn(kProtocol));

TEST(QueueWorkerSeeds, WorkerZeroStartsAt0x1E3779BA) {
  // The same arithmetic the protocol test checks, pinned to numbers: worker 0's first seed after
  // 1, and worker 7's starting value 7 * 100003 + 1.
  EXPECT_EQ(QueueWorker::nextSeed(QueueWorker::initialSeed(0)), 0x1E3779BAu);
  EXPECT_EQ(QueueWorker::initialSeed(7), 700022u);
}

// Delivery is queued until events are processed, so closing between send and processing is what
// drops the second message.
TEST(QueueMessagePorts, ClosedReceiverDropsQueuedMessages) {
  int handled = 0;
  QueueMessageReceiver receiver([&](const QVariantMap&) { ++handled; });
  const QueueMessagePort port = receiver.sendPort();
  EXPECT_TRUE(port.send({{"type", "one"}}));
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(port.send({{"type", "queued"}}));
  receiver.close();
  QCoreApplication::processEvents();
  EXPECT_EQ(handled, 1) << "a message queued before the close is dropped";
  // Once closed, send reports false, as does a default-constructed port with no receiver.
  EXPECT_FALSE(port.send({{"type", "late"}}));
  EXPECT_FALSE(QueueMessagePort().send({{"type", "nowhere"}}));
}

}  // namespace
