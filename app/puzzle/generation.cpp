#include "app/puzzle/generation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>

#include "app/puzzle/engine_binding.h"
#include "app/puzzle/puzzle_ffi.h"

// A harvest that produced the requested level, as the engine gave it.
struct _HarvestWinner {
  std::vector<int> clues, solution, groups, colours;
};

namespace detail {

struct GenerationRace {
  std::uintptr_t address;
  SudokuMapType map;
  SudokuAdjType adj;
  SudokuDifficulty difficulty;

  // Set once: by the first run that found the level, or by a cancel. Every
  // run stops at its next check.
  std::atomic<bool> decided{false};
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<_HarvestWinner> harvestWinner;  // under mutex

  // The making holds the caller's handle inside the engine only between
  // these marks; a cancel reaches the handle only then. The engine clears its
  // flags when the making starts, so a cancel that lands just before is lost:
  // the racers re-issue it until the making has let go of the handle.
  std::mutex handleMutex;
  bool makingInEngine = false;  // under handleMutex
  bool handleReleased = false;  // under handleMutex

  void decide() {
    {
      std::lock_guard lock(mutex);
      decided = true;
    }
    wake.notify_all();
  }

  void cancelMaking() {
    std::lock_guard lock(handleMutex);
    if (makingInEngine) engine::sudoku_cancel()(reinterpret_cast<SudokuHandle>(address));
  }
};

}  // namespace detail

namespace {

using namespace std::chrono_literals;

// The queue workers' harvest settings.
constexpr int kHarvestNodeLimit = 200000;
constexpr int kHarvestSolutionMs = 2500;
// The making wins the three easiest levels within milliseconds; there the
// harvests wait this long before they join, so such runs cost them nothing.
// At the harder levels they join at once.
constexpr auto kEasyLevelHeadStart = 1000ms;

std::chrono::milliseconds _headStart(SudokuDifficulty difficulty) {
  return code(difficulty) <= code(SudokuDifficulty::moderatelyEasy) ? kEasyLevelHeadStart : 0ms;
}

QThreadPool& _generationPool() {
  // Runs of an earlier race may still finish their last harvest; a wide pool
  // keeps a new race from queueing behind them. The pool belongs to the
  // application object, whose end waits for the runs still inside the
  // engine, before the program's statics go.
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(QCoreApplication::instance());
    p->setMaxThreadCount(64);
    return p;
  }();
  return *pool;
}

std::mutex& _acceptorMutex() {
  static std::mutex mutex;
  return mutex;
}

GenerationAcceptor& _acceptor() {
  static GenerationAcceptor accept;
  return accept;
}

bool _accepted(GenerationPath path) {
  GenerationAcceptor accept;
  {
    std::lock_guard lock(_acceptorMutex());
    accept = _acceptor();
  }
  return !accept || accept(path);
}

int _racerCount() { return std::clamp(QThread::idealThreadCount() - 1, 1, 7); }

std::uint32_t _freshSeed() {
  static thread_local std::mt19937 random(std::random_device{}());
  std::uint32_t seed = random();
  return seed == 0 ? 1 : seed;  // 0 would select the engine's fixed default order
}

void _harvestUntilDecided(const std::shared_ptr<detail::GenerationRace>& race) {
  {
    std::unique_lock lock(race->mutex);
    race->wake.wait_for(lock, _headStart(race->difficulty), [&] { return race->decided.load(); });
  }
  const int bucket = code(race->difficulty);
  while (!race->decided) {
    const int mask = engine::sudoku_generate_harvest()(nullptr, code(race->map), code(race->adj), kHarvestNodeLimit,
                                                       kHarvestSolutionMs, _freshSeed());
    if ((mask & (1 << bucket)) == 0 || !_accepted(GenerationPath::harvest)) continue;
    _HarvestWinner winner{std::vector<int>(81), std::vector<int>(81), std::vector<int>(81), std::vector<int>(9)};
    engine::sudoku_harvest_solution()(winner.solution.data());
    engine::sudoku_harvest_groupmap()(winner.groups.data());
    engine::sudoku_harvest_colormap()(winner.colours.data());
    if (engine::sudoku_harvest_clues()(bucket, winner.clues.data()) < 0) continue;
    {
      std::lock_guard lock(race->mutex);
      if (race->decided) break;
      race->harvestWinner = std::move(winner);
      race->decided = true;
    }
    race->wake.notify_all();
  }
}

void _harvestRacer(const std::shared_ptr<detail::GenerationRace>& race) {
  try {
    _harvestUntilDecided(race);
  } catch (const std::exception&) {
    race->decide();  // the making's worker reports the error
  }
  // Keep the making from running on once the race is decided.
  while (true) {
    {
      std::lock_guard lock(race->handleMutex);
      if (race->handleReleased) return;
    }
    race->cancelMaking();
    std::this_thread::sleep_for(5ms);
  }
}

// The engine's making on the caller's handle, repeated until it makes the
// level asked for or another run decides the race.
std::optional<GenerationResult> _makeOnHandle(const std::shared_ptr<detail::GenerationRace>& race) {
  PuzzleFFI view = PuzzleFFI::view(race->address);
  while (true) {
    {
      std::lock_guard lock(race->handleMutex);
      if (race->decided) break;
      race->makingInEngine = true;
    }
    bool made = false;
    try {
      made = view.generate(race->map, race->adj, race->difficulty);
    } catch (...) {
      std::lock_guard lock(race->handleMutex);
      race->makingInEngine = false;
      throw;
    }
    {
      std::lock_guard lock(race->handleMutex);
      race->makingInEngine = false;
    }
    if (!made || race->decided) continue;
    const auto classification = view.classify(race->map, race->adj);
    if (!classification || classification->difficulty != race->difficulty) continue;
    if (!_accepted(GenerationPath::making)) continue;
    std::lock_guard lock(race->mutex);
    if (race->decided) break;
    race->decided = true;
    race->wake.notify_all();
    return GenerationResult{view.snapshotBytes(), view.getColorMap(), GenerationPath::making};
  }
  if (race->cancelled) return std::nullopt;
  std::optional<_HarvestWinner> winner;
  {
    std::lock_guard lock(race->mutex);
    winner = race->harvestWinner;
  }
  if (!winner) return std::nullopt;
  view.buildFromClues(race->map, race->adj, race->difficulty, winner->clues, winner->solution, winner->groups,
                      winner->colours);
  if (race->cancelled) return std::nullopt;
  return GenerationResult{view.snapshotBytes(), view.getColorMap(), GenerationPath::harvest};
}

}  // namespace

void GenerationRun::cancel() {
  race_->cancelled = true;
  race_->decide();
  race_->cancelMaking();
}

std::shared_ptr<GenerationRun> runGeneration(std::uintptr_t handleAddress, SudokuMapType map, SudokuAdjType adj,
                                             SudokuDifficulty difficulty) {
  auto race = std::make_shared<detail::GenerationRace>();
  race->address = handleAddress;
  race->map = map;
  race->adj = adj;
  race->difficulty = difficulty;
  QThreadPool& pool = _generationPool();
  for (int i = 0; i < _racerCount(); ++i) pool.start([race] { _harvestRacer(race); });
  auto future = QtConcurrent::run(&pool, [race]() -> std::optional<GenerationResult> {
    std::optional<GenerationResult> result;
    try {
      result = _makeOnHandle(race);
    } catch (const std::exception& error) {
      qDebug().noquote() << "Generation isolate error: " + QString::fromUtf8(error.what());
      result = std::nullopt;
    }
    race->decide();
    {
      std::lock_guard lock(race->handleMutex);
      race->handleReleased = true;
    }
    return race->cancelled ? std::nullopt : result;
  });
  return std::make_shared<GenerationRun>(race, future);
}

void setGenerationAcceptorForTests(GenerationAcceptor accept) {
  std::lock_guard lock(_acceptorMutex());
  _acceptor() = std::move(accept);
}
