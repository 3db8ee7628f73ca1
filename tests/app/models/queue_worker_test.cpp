// ctest-labels: tsan
// The queue workers' harvests at the ends of a run: stopping waits until a
// harvest has let go of its engine handle; a start ended by the quit while
// its workers are inside the engine, a second start beside those harvests,
// and the program's end with them still running.
#include "app/models/queue_worker.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/models/puzzle_queue_store.h"
#include "tests/app/models/puzzle_queue_fixtures.h"

namespace {

using namespace kivara::test;
using namespace std::chrono_literals;

// Harvests that wait until released, by harvesters that take a while to go
// once they have harvested (as the engine's, which frees its handle), and
// say when one has gone.
class SlowToGoHarvests {
 public:
  QueueHarvesterFactory factory() {
    return [state = state_](int) { return std::make_unique<Harvester>(state); };
  }
  int inside() const { return state_->inside; }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->wake.notify_all();
  }
  bool gone() const { return state_->gone; }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<int> inside{0};
    std::atomic<bool> gone{false};
  };
  class Harvester : public QueueHarvester {
   public:
    explicit Harvester(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~Harvester() override {
      if (!harvested_) return;
      std::this_thread::sleep_for(200ms);
      state_->gone = true;
    }
    std::vector<HarvestedPuzzle> harvest(SudokuMapType, SudokuAdjType, std::uint32_t) override {
      harvested_ = true;
      ++state_->inside;
      std::unique_lock lock(state_->mutex);
      state_->wake.wait(lock, [this] { return state_->released; });
      return {};
    }

   private:
    std::shared_ptr<State> state_;
    bool harvested_ = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Stopping a worker whose harvest is in hand: the harvest ends (released
// here from another thread while the store waits), and the store goes on
// only once the harvester, with what it holds of the engine, is gone too,
// and the harvest's thread no longer counts as running.
TEST(QueueWorkerEnds, StoppingWaitsUntilTheHarvestHasLetGoOfItsHarvester) {
  GamesFolder folder;
  folder.writeQueues({{queueKey(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::quickie), 0}});
  SlowToGoHarvests harvests;
  PuzzleQueueStoreSetup setup;
  setup.harvester = harvests.factory();
  setup.assetPath = folder.path() + "/no-stock.z";
  PuzzleQueueStore store(std::move(setup));
  struct Released {
    SlowToGoHarvests& harvests;
    ~Released() { harvests.release(); }
  } released{harvests};  // before the store waits for the harvest, however the test ends
  ASSERT_TRUE(waitFor(store.load()));
  const int running = QueueWorker::harvestsRunning();
  store.startWorkers();
  ASSERT_EVENTUALLY(harvests.inside() == 1, 10000);
  EXPECT_EQ(QueueWorker::harvestsRunning(), running + 1);
  std::thread releaser([&] {
    std::this_thread::sleep_for(100ms);
    harvests.release();
  });
  store.stopWorkers();
  EXPECT_TRUE(harvests.gone()) << "the store went on while the harvest still held its harvester";
  EXPECT_EQ(QueueWorker::harvestsRunning(), running);
  releaser.join();
}

// How long each harvest below goes on: far longer than a start and its end.
constexpr auto kLongHarvest = 120s;

// The engine's own harvest on the worker's handle, again and again for
// kLongHarvest, so that the worker is inside the engine whenever the test
// ends a start or the program.
QueueHarvesterFactory longEngineHarvests() {
  class Harvester : public QueueHarvester {
   public:
    explicit Harvester(std::unique_ptr<QueueHarvester> engine) : engine_(std::move(engine)) {}
    std::vector<HarvestedPuzzle> harvest(SudokuMapType m, SudokuAdjType a, std::uint32_t seed) override {
      std::vector<HarvestedPuzzle> puzzles;
      for (const auto end = std::chrono::steady_clock::now() + kLongHarvest; std::chrono::steady_clock::now() < end;)
        puzzles = engine_->harvest(m, a, seed++);
      return puzzles;
    }

   private:
    std::unique_ptr<QueueHarvester> engine_;
  };
  return [](int workerId) { return std::make_unique<Harvester>(engineQueueHarvester()(workerId)); };
}

[[noreturn]] void runFails(const char* why) {
  std::fprintf(stderr, "the run failed: %s\n", why);
  std::_Exit(1);
}

// Static data of the program, made last: the first to be destroyed, should
// the end destroy static data while harvests run.
struct StaticDataWatch {
  ~StaticDataWatch() {
    if (QueueWorker::harvestsRunning() == 0) return;
    std::fprintf(stderr, "static data destroyed under %d running harvests\n", QueueWorker::harvestsRunning());
    std::_Exit(2);
  }
};

// Two starts of the queues on one games folder, each ended as the quit ends
// it while its workers harvest in the engine, the second begun beside the
// first one's harvests; then the program's end with all of them running.
// Only the irregular queues are below their depth, so the harvests read
// the engine's group maps through its resource folder, static data that
// the end of a program destroys.
[[noreturn]] void runTwoStartsAndEndTheProgram() {
  {
    GamesFolder folder;
    std::map<QString, int> depths;
    for (const QueueCombination& c : queueCombinations())
      if (c.mapType == SudokuMapType::irregular) depths[queueKey(c)] = 0;
    folder.writeQueues(depths);
    for (int start = 1; start <= 2; ++start) {
      PuzzleQueueStoreSetup setup;
      setup.harvester = longEngineHarvests();
      setup.assetPath = folder.path() + "/no-stock.z";
      auto store = std::make_unique<PuzzleQueueStore>(std::move(setup));
      if (!waitFor(store->load(), 60000)) runFails("the queues did not load");
      const int before = QueueWorker::harvestsRunning();
      store->startWorkers();
      if (!waitUntil([&] { return QueueWorker::harvestsRunning() == before + PuzzleQueueStore::kMaxActive; }, 60000))
        runFails("the workers did not start their harvests");
      QElapsedTimer ending;
      ending.start();
      store->letWorkersGo();
      store.reset();
      std::fprintf(stderr, "start %d ended in %lld ms with %d harvests running\n", start,
                   static_cast<long long>(ending.elapsed()), QueueWorker::harvestsRunning());
      if (ending.elapsed() > 30000) runFails("the end of a start waited for its harvests");
    }
  }
  static const StaticDataWatch watch;
  std::fprintf(stderr, "the program ends with %d harvests running\n", QueueWorker::harvestsRunning());
  exitProgram(0);
}

TEST(QueueWorkerEnds, TheProgramEndsCleanlyWhileTheHarvestsOfTwoStartsRunInTheEngine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QElapsedTimer run;
  run.start();
  EXPECT_EXIT(runTwoStartsAndEndTheProgram(), testing::ExitedWithCode(0), "the program ends with 8 harvests running");
  EXPECT_LT(run.elapsed(), std::chrono::milliseconds(kLongHarvest).count() / 2) << "the program's end waited";
}

}  // namespace
