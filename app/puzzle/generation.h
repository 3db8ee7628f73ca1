// On-demand generation away from the UI thread. The engine's own puzzle
// making runs on the caller's handle while harvests of the same board kind
// run beside it on handles of their own; the first puzzle classified at the
// requested level wins and ends up built on the caller's handle, and the
// other runs are stopped. The engine's making is quick and right at the
// easiest levels; a harvest finds the harder ones within seconds, where the
// making alone would take minutes or miss the level.
#pragma once

#include <QByteArray>
#include <QFuture>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/puzzle/puzzle_types.h"

// Which of the racing runs made the puzzle.
enum class GenerationPath { making, harvest };

struct GenerationResult {
  QByteArray bytes;           // the puzzle byte image, as built on the handle
  std::vector<int> colorMap;  // 9 colours
  GenerationPath path = GenerationPath::making;
};

namespace detail { struct GenerationRace; }

// One generation run. The future completes on the worker with the result, or
// none when generation failed, was cancelled or raised an error.
class GenerationRun {
 public:
  explicit GenerationRun(std::shared_ptr<detail::GenerationRace> race, QFuture<std::optional<GenerationResult>> future)
      : race_(std::move(race)), future_(std::move(future)) {}

  const QFuture<std::optional<GenerationResult>>& future() const { return future_; }
  // Ends every run of the race soon; safe from the UI thread at any moment,
  // also before the worker reached the engine. A cancelled run gives none.
  void cancel();

 private:
  std::shared_ptr<detail::GenerationRace> race_;
  QFuture<std::optional<GenerationResult>> future_;
};

// Starts generating a puzzle of the given kind and level into the handle at
// `handleAddress`. The caller's PuzzleFFI owns the handle, keeps it alive
// until the future has completed and touches it meanwhile only through the
// run's cancel.
std::shared_ptr<GenerationRun> runGeneration(std::uintptr_t handleAddress, SudokuMapType map, SudokuAdjType adj,
                                             SudokuDifficulty difficulty);

// Whether a puzzle that a run found at the level asked for is taken: by
// default every one is; a test that needs a run to go on for as long as it
// likes refuses them (and sees each one found, and by which path). Called on
// the run's threads; null restores the default.
using GenerationAcceptor = std::function<bool(GenerationPath)>;
void setGenerationAcceptorForTests(GenerationAcceptor accept);
