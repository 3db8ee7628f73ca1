// Queue harvests for tests and benchmarks of the root: each waits until
// released, then returns nothing, so the queues hold exactly what was put
// there and the workers cost nothing; or, as on a first start, each
// worker's first harvest gives a puzzle at once, so queue files are being
// written while the later harvests wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "app/models/queue_worker.h"

namespace kivara::test {

// Harvests that wait until released (30 s at most), then return nothing.
// With `firstGivesAPuzzle`, each worker's first harvest gives a puzzle of
// its own at once. Release them before the queue store goes: stopping a
// worker waits for its harvest.
class IdleHarvests {
 public:
  explicit IdleHarvests(bool firstGivesAPuzzle = false) : firstGivesAPuzzle_(firstGivesAPuzzle) {}
  ~IdleHarvests() { release(); }

  QueueHarvesterFactory factory() {
    return [gate = gate_, give = firstGivesAPuzzle_](int) { return std::make_unique<Harvester>(gate, give); };
  }
  // How many harvests wait now.
  int held() const { return gate_->held; }
  void release() {
    std::lock_guard lock(gate_->mutex);
    gate_->released = true;
    gate_->wake.notify_all();
  }

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<int> held{0};
    std::atomic<int> given{0};
  };
  class Harvester : public QueueHarvester {
   public:
    Harvester(std::shared_ptr<Gate> gate, bool give) : gate_(std::move(gate)), give_(give) {}
    std::vector<HarvestedPuzzle> harvest(SudokuMapType, SudokuAdjType, std::uint32_t) override {
      if (std::exchange(give_, false))
        return {{0, "harvested#" + QByteArray::number(++gate_->given), {0, 1, 0, 1, 0, 1, 0, 1, 0}}};
      ++gate_->held;
      std::unique_lock lock(gate_->mutex);
      gate_->wake.wait_for(lock, std::chrono::seconds(30), [this] { return gate_->released; });
      --gate_->held;
      return {};
    }

   private:
    std::shared_ptr<Gate> gate_;
    bool give_;
  };
  const bool firstGivesAPuzzle_;
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace kivara::test
