// The first hint after loading, as the player meets it: every puzzle of the
// stock queue image (harvested by the engine: every level on all four board
// kinds) is loaded into a fresh current game, then one hint request runs,
// which classifies the puzzle first, and the hint card's texts are built
// (explanation and technique paragraph, with hint arrows on or off). Both
// modes are timed: step mode (digit assistant on, with its look-ahead) and
// placement mode (assistant off). The classification is also timed alone on
// the same handle, so its share of the first hint shows apart. Counters give
// p50, p99 and max per level in milliseconds; tables per level and board
// kind are printed at the end. Goal: p99 at most 50 ms.
#include <benchmark/benchmark.h>

#include <zlib.h>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/puzzle/board_geometry.h"
#include "app/puzzle/hint_explanations.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/puzzle/technique_prose.h"

namespace {

constexpr int kRunsPerPuzzle = 2;

struct StockGame {
  int level = 0;
  int kind = 0;  // map type × 2 + diagonals
  SudokuMapType map = SudokuMapType::square;
  SudokuAdjType adj = SudokuAdjType::normal;
  QByteArray bytes;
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

const std::vector<StockGame>& stock() {
  static const std::vector<StockGame> games = [] {
    QFile file(QStringLiteral(KIVARA_SOURCE_DIR "/assets/queues/queues.z"));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no stock queue image");
    const SudokuQueueHandle queue = sudokuQueueLoad(inflateWhole(file.readAll()));
    if (!queue) throw std::runtime_error("stock queue image refused");
    std::vector<StockGame> all;
    for (int i = 0; i < sudokuQueueGameCount(queue); ++i) {
      const auto game = sudokuQueueGetGame(queue, i);
      if (!game) continue;
      all.push_back({game->difficulty, game->mapType * 2 + game->adjacency, mapTypeFromCode(game->mapType),
                     adjTypeFromCode(game->adjacency), game->puzzleBytes});
    }
    sudokuQueueFree(queue);
    return all;
  }();
  return games;
}

void load(PuzzleEngine& engine, const StockGame& game, bool digitAssistant) {
  auto ffi = std::make_unique<PuzzleFFI>();
  ffi->restoreBytes(game.bytes);
  ffi->setupLoaded(game.map, game.adj);
  engine.setMapType(game.map);
  engine.setAdjType(game.adj);
  engine.loadFromFFI(std::move(ffi), std::vector<int>(9, 0));
  if (digitAssistant) engine.toggleDigitAssistant();
}

// The card's texts for a technique hint.
void buildTexts(const PuzzleEngine& engine, const HintTechnique& technique, bool arrows) {
  std::vector<int> groups(81, 0), placed(81, 0);
  for (int i = 0; i < 81; ++i) {
    const auto& c = engine.cells()[i];
    groups[i] = c->group;
    placed[i] = c->given ? c->solution : c->userAnswer;
  }
  const BoardGeometry geometry(groups, engine.adjType() == SudokuAdjType::xSudoku);
  const auto natural = [&](int cell) {
    if (placed[cell]) return 0;
    int mask = 1022;
    for (int peer : geometry.peers()[cell]) mask &= ~(1 << placed[peer]);
    return mask;
  };
  const auto explanation = buildExplanation(
      technique, natural, [&](int cell) { return groups[cell]; }, engine.mapType(), arrows);
  const QString prose = techniqueProse(technique, engine.mapType());
  benchmark::DoNotOptimize(explanation);
  benchmark::DoNotOptimize(prose);
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t k = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(k, v.size() - 1)];
}

const char* const kKindNames[] = {"square", "square X", "irregular", "irregular X"};

struct Samples {
  std::vector<double> firstHint, classification;
};

// Per series ("step mode, arrows on", ...): the samples of each level and
// board kind.
std::map<std::string, std::map<std::pair<int, int>, Samples>> gTables;

void BM_FirstHint(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bool digitAssistant = state.range(1) != 0;
  const bool arrows = state.range(2) != 0;
  const std::string series =
      std::string(digitAssistant ? "step mode" : "placement mode") + (arrows ? ", arrows on" : ", arrows off");
  Samples all;
  for (auto _ : state) {
    for (const StockGame& game : stock()) {
      if (game.level != level) continue;
      for (int run = 0; run < kRunsPerPuzzle; ++run) {
        PuzzleEngine engine;
        load(engine, game, digitAssistant);
        auto start = std::chrono::steady_clock::now();
        const auto verdict = engine.ffi()->classify(game.map, game.adj);
        const double classification = msSince(start);
        benchmark::DoNotOptimize(verdict);

        start = std::chrono::steady_clock::now();
        const HintRef hint = engine.requestHint();
        if (hint && hint->technique()) buildTexts(engine, *hint->technique(), arrows);
        const double firstHint = msSince(start);

        Samples& cell = gTables[series][{level, game.kind}];
        for (Samples* s : {&all, &cell}) {
          s->firstHint.push_back(firstHint);
          s->classification.push_back(classification);
        }
      }
    }
  }
  double hintTotal = 0, classificationTotal = 0;
  for (double ms : all.firstHint) hintTotal += ms;
  for (double ms : all.classification) classificationTotal += ms;
  state.counters["puzzles"] = static_cast<double>(all.firstHint.size() / kRunsPerPuzzle);
  state.counters["p50_ms"] = percentile(all.firstHint, 0.50);
  state.counters["p99_ms"] = percentile(all.firstHint, 0.99);
  state.counters["max_ms"] = percentile(all.firstHint, 1.0);
  state.counters["classify_p50_ms"] = percentile(all.classification, 0.50);
  state.counters["classify_p99_ms"] = percentile(all.classification, 0.99);
  state.counters["classify_share"] = hintTotal > 0 ? classificationTotal / hintTotal : 0;
}

BENCHMARK(BM_FirstHint)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {1, 0}, {1, 0}})
    ->ArgNames({"level", "assistant", "arrows"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The tables per level and board kind, printed when the run ends: the first
// hint's p50/p99 with the classification's p50/p99 and its share of the
// first hint's time.
struct PrintTables {
  ~PrintTables() {
    for (const auto& [series, cells] : gTables) {
      std::printf("\nFirst hint, %s (ms): per board kind, hint p50/p99 | classification p50/p99 | share\n",
                  series.c_str());
      for (int level = 0; level < 10; ++level) {
        std::printf("  level %d:", level);
        for (int kind = 0; kind < 4; ++kind) {
          const auto it = cells.find({level, kind});
          if (it == cells.end()) continue;
          const Samples& s = it->second;
          double hint = 0, classification = 0;
          for (double ms : s.firstHint) hint += ms;
          for (double ms : s.classification) classification += ms;
          std::printf("  %s %.2f/%.2f | %.2f/%.2f | %.0f%%", kKindNames[kind], percentile(s.firstHint, 0.5),
                      percentile(s.firstHint, 0.99), percentile(s.classification, 0.5),
                      percentile(s.classification, 0.99), hint > 0 ? 100.0 * classification / hint : 0.0);
        }
        std::printf("\n");
      }
    }
  }
} gPrintTables;

}  // namespace
