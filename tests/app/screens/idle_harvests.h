// Queue harvests for tests and benchmarks of the root: each waits until
// released, then returns nothing, so the queues hold exactly what was put
// there and the workers cost nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/models/queue_worker.h"

namespace kivara::test {

// Harvests that wait until released, then return nothing. Release them
// before the queue store goes: stopping a worker waits for its harvest.
class IdleHarvests {
 public:
  ~IdleHarvests() { release(); }

  QueueHarvesterFactory factory() {
    return [gate = gate_](int) { return std::make_unique<Harvester>(gate); };
  }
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
  };
  class Harvester : public QueueHarvester {
   public:
    explicit Harvester(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    std::vector<HarvestedPuzzle> harvest(SudokuMapType, SudokuAdjType, std::uint32_t) override {
      std::unique_lock lock(gate_->mutex);
      gate_->wake.wait_for(lock, std::chrono::seconds(30), [this] { return gate_->released; });
      return {};
    }

   private:
    std::shared_ptr<Gate> gate_;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace kivara::test
