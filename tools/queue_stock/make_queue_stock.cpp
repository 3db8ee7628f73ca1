// Makes the stock of pre-generated puzzles that ships with the application:
// the queue image "SQD0.002" (sections 1 and 2 empty, section 3 the puzzles),
// zlib-compressed. Puzzles come from the engine's own harvests with the
// settings the application's queue workers use (node limit 200000, 2500 ms
// for the solution grid), so the stock is exactly what the workers would
// have queued.
//
// Each board kind is harvested by its own threads, each thread with a fixed
// seed for the engine's random source and a fixed sequence of dig seeds, so
// a run is reproducible as far as the engine's time limits allow. A kind is
// done when each of its ten levels holds its desired queue depth; after the
// time cap a kind settles for two puzzles a level, and at twice the cap it
// stops with what it has (the tool then reports the short levels).
//
// Usage: make_queue_stock <out.z> [minutes cap, default 20] [threads per kind, default 2]
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

struct Record {
  std::uint8_t bytes[kQueueRecordSize];
};

struct KindStock {
  std::mutex lock;
  std::vector<Record> levels[10];
};

// The record a queue worker would store: the built puzzle's first 5232 bytes.
Record make_record(const Kind& kind, int level, const int32_t clues[81]) {
  int32_t solution[81], groups[81], colors[9];
  sudoku_harvest_solution(solution);
  sudoku_harvest_groupmap(groups);
  sudoku_harvest_colormap(colors);
  SudokuHandle h = sudoku_new();
  sudoku_build_from_clues(h, kind.map, kind.adj, level, clues, solution, groups, colors);
  Record record;
  std::memcpy(record.bytes, h, kQueueRecordSize);
  sudoku_free(h);
  return record;
}

bool kind_full(KindStock& stock, const Kind& kind, bool settle) {
  std::lock_guard<std::mutex> guard(stock.lock);
  for (int level = 0; level < 10; ++level) {
    const int want = settle ? kMinimumPerLevel : sudoku_desired_queue_depth(kind.map, kind.adj, level);
    if (static_cast<int>(stock.levels[level].size()) < want) return false;
  }
  return true;
}

void harvest_kind(int kind_index, int thread_index, KindStock& stock, std::chrono::steady_clock::time_point cap,
                  std::chrono::steady_clock::time_point hard_cap, std::atomic<int>& harvests) {
  const Kind& kind = kKinds[kind_index];
  kivara::seed_random_for_tests(0x5eed0000u + kind_index * 97 + thread_index);
  for (std::uint32_t n = 0;; ++n) {
    const auto now = std::chrono::steady_clock::now();
    if (now > hard_cap || kind_full(stock, kind, now > cap)) return;
    const std::uint32_t seed = 1 + n * 8 + thread_index;
    const int mask = sudoku_generate_harvest(nullptr, kind.map, kind.adj, kNodeLimit, kSolutionMs, seed);
    harvests.fetch_add(1);
    for (int level = 0; level < 10; ++level) {
      if (!(mask & (1 << level))) continue;
      int32_t clues[81];
      sudoku_harvest_clues(level, clues);
      const Record record = make_record(kind, level, clues);
      std::lock_guard<std::mutex> guard(stock.lock);
      if (static_cast<int>(stock.levels[level].size()) < sudoku_desired_queue_depth(kind.map, kind.adj, level))
        stock.levels[level].push_back(record);
    }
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
    std::fprintf(stderr, "usage: %s <out.z> [minutes cap] [threads per kind]\n", argv[0]);
    return 2;
  }
  const int minutes = argc > 2 ? std::atoi(argv[2]) : 20;
  const int threads_per_kind = argc > 3 ? std::atoi(argv[3]) : 2;
  const auto cap = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
  const auto hard_cap = cap + std::chrono::minutes(minutes);

  KindStock stocks[4];
  std::atomic<int> harvests{0};
  std::vector<std::thread> workers;
  for (int k = 0; k < 4; ++k)
    for (int t = 0; t < threads_per_kind; ++t)
      workers.emplace_back(harvest_kind, k, t, std::ref(stocks[k]), cap, hard_cap,
                           std::ref(harvests));
  for (auto& w : workers) w.join();

  int exit_code = 0;
  std::uint32_t total = 0;
  for (auto& stock : stocks)
    for (auto& level : stock.levels) total += static_cast<std::uint32_t>(level.size());
  queue_data image(0, 0, total);
  std::uint8_t* at = image.image + kQueueHeaderSize;
  // Records in combination order: map type, then diagonal rule, then level.
  for (int k = 0; k < 4; ++k) {
    for (int level = 0; level < 10; ++level) {
      const std::size_t count = stocks[k].levels[level].size();
      std::printf("%d_%d_%d: %zu%s\n", kKinds[k].map, kKinds[k].adj, level, count,
                  count < kMinimumPerLevel ? "  (short)" : "");
      if (count < kMinimumPerLevel) exit_code = 3;
      for (const Record& r : stocks[k].levels[level]) {
        std::memcpy(at, r.bytes, kQueueRecordSize);
        at += kQueueRecordSize;
      }
    }
  }
  std::vector<std::uint8_t> bytes(image.image, image.image + kQueueHeaderSize + std::uint64_t{total} * kQueueRecordSize);
  if (!write_compressed(argv[1], bytes)) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 1;
  }
  std::printf("%u puzzles from %d harvests written to %s\n", total, harvests.load(), argv[1]);
  return exit_code;
}
