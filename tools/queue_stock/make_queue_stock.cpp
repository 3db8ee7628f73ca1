// Makes the stock of pre-generated puzzles that ships with the application:
// the queue image "SQD0.002" (sections 1 and 2 empty, section 3 the puzzles),
// zlib-compressed. Puzzles come from the engine's own harvests with the
// settings the application's queue workers use (node limit 200000, 2500 ms
// for the solution grid), so the stock is what the workers would have queued.
//
// A harvest makes up to one puzzle per level from one solution grid, and
// those puzzles are one grid with clues added or removed. The stock keeps at
// most one puzzle of each harvest, so every puzzle of a board kind has a
// solution grid of its own: the album's starters (the first two of every
// level) and the new games after them never repeat one another. The kept
// puzzle is that of the level most in need: of the levels the harvest hit
// and still short of their desired depth, the one whose shortfall would take
// the most harvests to fill at the level's hit rate so far. So a rare level
// takes every hit it gets, and the common ones, hit by nearly every harvest,
// fill from the rest.
//
// The threads take the board kinds in turn, each thread with a fixed seed
// for the engine's random source and every kind with a fixed sequence of dig
// seeds, so a run is reproducible as far as the threads' order and the
// engine's time limits allow. A kind is done when each of its ten levels
// holds its desired queue depth; after the time cap it settles for two
// puzzles a level, and at twice the cap it stops with what it has (the tool
// then reports the short levels). The rarest levels bound the run (on a
// square board level 5 is hit by one harvest in a few hundred);
// each thread makes one harvest at a time, a fraction of a second each.
//
// Usage: make_queue_stock <out.z> [minutes cap, default 20] [threads, default 3]
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/puzzle.h"
#include "engine/util/random.h"
#include "native/queue_image.h"
#include "native/sudoku.h"

namespace {

constexpr int kNodeLimit = 200000;
constexpr int kSolutionMs = 2500;
constexpr int kMinimumPerLevel = 2;

struct Kind {
  int map, adj;
};
constexpr Kind kKinds[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

using Record = std::array<std::uint8_t, kQueueRecordSize>;
using SolutionGrid = std::array<std::int32_t, 81>;

struct KindStock {
  std::mutex lock;
  std::vector<Record> levels[10];  // in the order they were kept
  std::set<SolutionGrid> grids;    // the solution grids harvested for the kind
  int hits[10] = {};               // harvests that hit each level
  std::uint32_t harvests = 0;      // harvests started for the kind
  int repeated = 0;                // harvests dropped for a grid already harvested
  bool done = false;
};

// The record a queue worker would store: the built puzzle's first 5232 bytes.
Record make_record(const Kind& kind, int level, const SolutionGrid& solution) {
  int32_t clues[81], groups[81], colors[9];
  sudoku_harvest_clues(level, clues);
  sudoku_harvest_groupmap(groups);
  sudoku_harvest_colormap(colors);
  SudokuHandle h = sudoku_new();
  sudoku_build_from_clues(h, kind.map, kind.adj, level, clues, solution.data(), groups, colors);
  Record record;
  std::memcpy(record.data(), h, kQueueRecordSize);
  sudoku_free(h);
  return record;
}

// Of the levels in `mask` still short of their desired depth, the one whose
// shortfall takes the most harvests to fill at its hit rate (ties go to the
// harder level); -1 when none is short. The caller holds the kind's lock and
// has counted the harvest's hits.
int level_most_in_need(const KindStock& stock, const Kind& kind, int mask) {
  int best = -1;
  long best_short = 0, best_hits = 1;
  for (int level = 9; level >= 0; --level) {
    if (!(mask & (1 << level))) continue;
    const long shortfall = sudoku_desired_queue_depth(kind.map, kind.adj, level) -
                           static_cast<long>(stock.levels[level].size());
    // shortfall / hits > best_short / best_hits, the hit rates sharing the
    // kind's harvest count.
    if (shortfall > 0 && shortfall * best_hits > best_short * stock.hits[level]) {
      best = level;
      best_short = shortfall;
      best_hits = stock.hits[level];
    }
  }
  return best;
}

// Whether the kind has what it needs; the caller holds the kind's lock.
bool kind_full(const KindStock& stock, const Kind& kind, bool settle) {
  for (int level = 0; level < 10; ++level) {
    const int want = settle ? kMinimumPerLevel : sudoku_desired_queue_depth(kind.map, kind.adj, level);
    if (static_cast<int>(stock.levels[level].size()) < want) return false;
  }
  return true;
}

void harvest_kinds(int thread_index, KindStock (&stocks)[4], std::chrono::steady_clock::time_point cap,
                   std::chrono::steady_clock::time_point hard_cap, std::atomic<int>& harvests) {
  kivara::seed_random_for_tests(0x5eed0000u + thread_index * 97);
  for (int turn = thread_index;; ++turn) {
    if (std::chrono::steady_clock::now() > hard_cap) return;
    // The next kind in turn that is not done yet.
    int kind_index = -1;
    std::uint32_t n = 0;
    for (int step = 0; step < 4 && kind_index < 0; ++step) {
      const int k = (turn + step) % 4;
      std::lock_guard<std::mutex> guard(stocks[k].lock);
      if (stocks[k].done) continue;
      kind_index = k;
      n = stocks[k].harvests++;
    }
    if (kind_index < 0) return;
    const Kind& kind = kKinds[kind_index];
    KindStock& stock = stocks[kind_index];
    const int mask = sudoku_generate_harvest(nullptr, kind.map, kind.adj, kNodeLimit, kSolutionMs, 1 + n);
    harvests.fetch_add(1);
    if (mask == 0) continue;
    SolutionGrid solution;
    sudoku_harvest_solution(solution.data());

    int level;
    {
      std::lock_guard<std::mutex> guard(stock.lock);
      if (!stock.grids.insert(solution).second) {
        ++stock.repeated;
        continue;
      }
      for (int l = 0; l < 10; ++l) stock.hits[l] += (mask >> l) & 1;
      level = level_most_in_need(stock, kind, mask);
      if (level < 0) {
        stock.done = kind_full(stock, kind, std::chrono::steady_clock::now() > cap);
        continue;
      }
    }
    // Built outside the lock; the harvest's result is this thread's own.
    const Record record = make_record(kind, level, solution);
    std::lock_guard<std::mutex> guard(stock.lock);
    if (static_cast<int>(stock.levels[level].size()) < sudoku_desired_queue_depth(kind.map, kind.adj, level))
      stock.levels[level].push_back(record);
    stock.done = kind_full(stock, kind, std::chrono::steady_clock::now() > cap);
  }
}

bool write_compressed(const char* path, const std::vector<std::uint8_t>& image) {
  uLongf size = compressBound(image.size());
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, image.data(), image.size(), 9) != Z_OK) return false;
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(packed.data(), 1, size, out) == size;
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out.z> [minutes cap] [threads]\n", argv[0]);
    return 2;
  }
  const int minutes = argc > 2 ? std::atoi(argv[2]) : 20;
  const int threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const auto start = std::chrono::steady_clock::now();
  const auto cap = start + std::chrono::minutes(minutes);
  const auto hard_cap = cap + std::chrono::minutes(minutes);

  KindStock stocks[4];
  std::atomic<int> harvests{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(harvest_kinds, t, std::ref(stocks), cap, hard_cap, std::ref(harvests));
  for (auto& w : workers) w.join();

  int exit_code = 0;
  std::uint32_t total = 0;
  for (const KindStock& stock : stocks)
    for (const auto& level : stock.levels) total += static_cast<std::uint32_t>(level.size());
  queue_data image(0, 0, total);
  std::uint8_t* at = image.image + kQueueHeaderSize;
  // Records in combination order: map type, then diagonal rule, then level.
  for (int k = 0; k < 4; ++k) {
    std::printf("%d_%d: %u harvests, %d with a grid harvested before\n", kKinds[k].map, kKinds[k].adj,
                stocks[k].harvests, stocks[k].repeated);
    for (int level = 0; level < 10; ++level) {
      const std::vector<Record>& records = stocks[k].levels[level];
      std::printf("%d_%d_%d: %zu, hit by %d harvests%s\n", kKinds[k].map, kKinds[k].adj, level, records.size(),
                  stocks[k].hits[level], records.size() < kMinimumPerLevel ? "  (short)" : "");
      if (records.size() < kMinimumPerLevel) exit_code = 3;
      for (const Record& r : records) {
        std::memcpy(at, r.data(), kQueueRecordSize);
        at += kQueueRecordSize;
      }
    }
  }
  std::vector<std::uint8_t> bytes(image.image, image.image + kQueueHeaderSize + std::uint64_t{total} * kQueueRecordSize);
  if (!write_compressed(argv[1], bytes)) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  std::printf("%u puzzles from %d harvests written to %s in %lld s with %d threads\n", total, harvests.load(),
              argv[1], static_cast<long long>(seconds.count()), threads);
  return exit_code;
}
