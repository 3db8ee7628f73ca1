// The first hint's latency: `hintStep` and `hintPlacement` from the start
// position of every puzzle of the stock queue image (harvested by the
// engine: every level on all four board kinds), with the known solution set
// as the hint decision sets it. Each puzzle is timed several times; the
// counters give p50, p99 and max per level in milliseconds, and a table per
// level and board kind is printed at the end. Goal: p99 at most 50 ms.
// A second pair of benchmarks times both entry points at every position on
// the way through each puzzle (stepped to the end), where the hard
// techniques are needed.
#include <benchmark/benchmark.h>

#include <zlib.h>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/puzzle/arrow_engine.h"
#include "app/puzzle/puzzle_ffi.h"

namespace {

constexpr int kRunsPerPuzzle = 5;

struct StartPosition {
  int level = 0;
  int kind = 0;  // map type × 2 + diagonals
  std::vector<int> givens, groups, solution;
};

QByteArray inflateWhole(const QByteArray& compressed) {
  for (uLongf capacity = 4u << 20;; capacity *= 2) {
    QByteArray out(static_cast<qsizetype>(capacity), '\0');
    uLongf length = capacity;
    const int rc =
        uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(compressed.constData()), static_cast<uLong>(compressed.size()));
    if (rc == Z_OK) return out.left(static_cast<qsizetype>(length));
    if (rc != Z_BUF_ERROR || capacity > (256u << 20)) throw std::runtime_error("cannot inflate the stock queue image");
  }
}

// The stock's puzzles, read through the bridge: each record's image loaded
// into a handle, then its cells read back.
const std::vector<StartPosition>& stock() {
  static const std::vector<StartPosition> positions = [] {
    QFile file(QStringLiteral(KIVARA_SOURCE_DIR "/assets/queues/queues.z"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no stock queue image");
    const SudokuQueueHandle queue = sudokuQueueLoad(inflateWhole(file.readAll()));
    if (!queue) throw std::runtime_error("stock queue image refused");
    std::vector<StartPosition> all;
    for (int i = 0; i < sudokuQueueGameCount(queue); ++i) {
      const auto game = sudokuQueueGetGame(queue, i);
      if (!game) continue;
      PuzzleFFI handle;
      handle.restoreBytes(game->puzzleBytes);
      StartPosition p;
      p.level = game->difficulty;
      p.kind = game->mapType * 2 + game->adjacency;
      for (int cell = 0; cell < 81; ++cell) {
        const CellData data = handle.getCell(cell);
        p.givens.push_back(data.given ? data.solution : 0);
        p.groups.push_back(data.group);
        p.solution.push_back(data.solution);
      }
      all.push_back(std::move(p));
    }
    sudokuQueueFree(queue);
    return all;
  }();
  return positions;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t k = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(k, v.size() - 1)];
}

const char* const kKindNames[] = {"square", "square X", "irregular", "irregular X"};

// Per entry point: the samples of each level, and of each level and kind.
std::map<std::string, std::map<int, std::vector<double>>> gByLevel;
std::map<std::string, std::map<std::pair<int, int>, std::vector<double>>> gByLevelAndKind;

template <class Call>
void timeFirstHints(benchmark::State& state, const char* entry, Call call) {
  const int level = static_cast<int>(state.range(0));
  const ArrowEngine engine;
  std::vector<double> samples;
  for (auto _ : state) {
    for (const StartPosition& p : stock()) {
      if (p.level != level) continue;
      CandidateGrid grid(p.givens, p.groups, p.kind % 2 == 1);
      grid.setSolution(p.solution);
      for (int run = 0; run < kRunsPerPuzzle; ++run) {
        const auto start = std::chrono::steady_clock::now();
        auto hint = call(engine, grid);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(hint);
        samples.push_back(ms);
        gByLevelAndKind[entry][{level, p.kind}].push_back(ms);
      }
    }
  }
  gByLevel[entry][level] = samples;
  state.counters["puzzles"] = static_cast<double>(samples.size() / kRunsPerPuzzle);
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  state.counters["max_ms"] = percentile(samples, 1.0);
}

// Both entry points at every position while `step` walks the puzzle to its end.
void BM_HintsAlongTheWay(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const ArrowEngine engine;
  std::vector<double> steps, placements;
  for (auto _ : state) {
    for (const StartPosition& p : stock()) {
      if (p.level != level) continue;
      CandidateGrid grid(p.givens, p.groups, p.kind % 2 == 1);
      grid.setSolution(p.solution);
      for (;;) {
        auto start = std::chrono::steady_clock::now();
        auto hint = engine.hintStep(grid);
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        auto placement = engine.hintPlacement(grid);
        placements.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(placement);
        if (!hint || !engine.step(grid)) break;
      }
    }
  }
  state.counters["positions"] = static_cast<double>(steps.size());
  state.counters["step_p50_ms"] = percentile(steps, 0.50);
  state.counters["step_p99_ms"] = percentile(steps, 0.99);
  state.counters["step_max_ms"] = percentile(steps, 1.0);
  state.counters["placement_p99_ms"] = percentile(placements, 0.99);
  state.counters["placement_max_ms"] = percentile(placements, 1.0);
}

void BM_HintStep(benchmark::State& state) {
  timeFirstHints(state, "hintStep", [](const ArrowEngine& e, const CandidateGrid& g) { return e.hintStep(g); });
}
void BM_HintPlacement(benchmark::State& state) {
  timeFirstHints(state, "hintPlacement",
                 [](const ArrowEngine& e, const CandidateGrid& g) { return e.hintPlacement(g); });
}

BENCHMARK(BM_HintStep)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintPlacement)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HintsAlongTheWay)->DenseRange(0, 9)->Iterations(1)->Unit(benchmark::kMillisecond);

// The table per level and board kind, printed when the run ends.
struct PrintTables {
  ~PrintTables() {
    for (const auto& [entry, cells] : gByLevelAndKind) {
      std::printf("\n%s (ms): level, then p50/p99/max per board kind\n", entry.c_str());
      for (int level = 0; level < 10; ++level) {
        std::printf("  level %d:", level);
        for (int kind = 0; kind < 4; ++kind) {
          const auto it = cells.find({level, kind});
          if (it == cells.end()) continue;
          std::printf("  %s %.3f/%.3f/%.3f", kKindNames[kind], percentile(it->second, 0.5),
                      percentile(it->second, 0.99), percentile(it->second, 1.0));
        }
        std::printf("\n");
      }
    }
  }
} gPrintTables;

}  // namespace
