// One background worker of the puzzle queues: a long-lived thread with its
// own command port and its own engine handle that harvests puzzles for one
// combination when the store asks. It talks to the store only through
// messages (maps of ints, texts, byte arrays, lists and ports, copied):
//
//   worker -> store  {type "handshake", workerId, sendPort, mapType, adjType, difficulty}
//   store -> worker  {cmd "generate"} | {cmd "stop"}
//   worker -> store  {type "harvest_result", workerId, mapType, adjType, difficulty,
//                     puzzles: [{bucket, puzzleBytes, colorMap}]}
//
// Every generate command is answered with exactly one harvest result; a
// harvest that fails or throws answers with no puzzles, so the store's count
// of outstanding commands always comes back down.
#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/models/queue_worker_port.h"
#include "app/puzzle/puzzle_ffi.h"

// Makes the puzzles of one generation run. Created on the worker's own
// thread; each harvest runs on a thread of its own, one at a time.
class QueueHarvester {
 public:
  virtual ~QueueHarvester() = default;
  virtual std::vector<HarvestedPuzzle> harvest(SudokuMapType mapType, SudokuAdjType adjType, std::uint32_t seed) = 0;
};

// Called on the worker's thread when it starts, with the worker's id.
using QueueHarvesterFactory = std::function<std::unique_ptr<QueueHarvester>(int workerId)>;

// The engine's harvest on a puzzle handle of the worker's own.
QueueHarvesterFactory engineQueueHarvester();

struct QueueWorkerConfig {
  QueueMessagePort mainPort;  // where the worker's messages go
  int mapType = 0;
  int adjType = 0;
  int difficulty = 0;
  int workerId = 0;
};

// The store's handle on one worker thread.
class QueueWorker {
 public:
  QueueWorker(QueueWorkerConfig config, QueueHarvesterFactory harvester);
  ~QueueWorker();  // terminates the worker and waits for it, unless let go
  QueueWorker(const QueueWorker&) = delete;
  QueueWorker& operator=(const QueueWorker&) = delete;

  void start();
  // From now on the worker handles no further message and sends nothing,
  // and its thread ends at once; a harvest in hand runs to its end on its
  // own thread (the engine cannot be interrupted), its answer dropped, then
  // the engine handle is released.
  void terminate();
  // Blocks until the thread has ended and no harvest of the worker is in the
  // engine (at once when it never started).
  void wait();
  // terminate, then waits for the worker's thread only: a harvest in hand is
  // left to end by itself, for a program that ends without waiting for the
  // engine. The harvest's thread touches only the engine, the harvester and
  // the heap; the program ends through exitProgram.
  void letGo();

  // Harvest threads of this process still at work (a let-go harvest goes on
  // until it ends by itself).
  static int harvestsRunning();

  // The first seed a worker starts from, and the step to the next one:
  // every worker id gives its own sequence of 31-bit seeds.
  static std::uint32_t initialSeed(int workerId);
  static std::uint32_t nextSeed(std::uint32_t seed);

 private:
  class Thread;
  std::unique_ptr<Thread> thread_;
  bool letGo_ = false;
};

// How the program ends once its queue stores are gone (no harvest starts
// any more) and its files are written: with `status`, standard output and
// error flushed; and while a harvest that was let go still runs in the
// engine, without running the destructors of static data (the engine's,
// Qt's, the application's), which that harvest may still read. A harvest
// cannot be stopped, and the close does not wait for one.
[[noreturn]] void exitProgram(int status);
