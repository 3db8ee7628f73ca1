// Makes the stock of pre-generated puzzles that ships with the application:
// the queue image "SQD0.002" (sections 1 and 2 empty, section 3 the puzzles),
// zlib-compressed. Puzzles come from the engine's own harvests with the
// settings the application's queue workers use (node limit 200000, 2500 ms
// for the solution grid), so the stock is what the workers would have queued.
//
// A harvest makes up to one puzzle per level from one solution grid, so the
// puzzles of different levels from one harvest are one grid with clues added
// or removed. The album's starter games are the first two puzzles of every
// level, and those twenty of a board kind must come from twenty different
// grids: every level keeps all it harvests (up to a cap) until such a choice
// exists, and the chosen two go first in the level's list.
//
// The threads take the board kinds in turn, each thread with a fixed seed
// for the engine's random source and every kind with a fixed sequence of dig
// seeds, so a run is reproducible as far as the threads' order and the
// engine's time limits allow. A kind is done when each of its ten levels
// holds its desired queue depth and its starters can be chosen; after the
// time cap it settles for two puzzles a level, and at twice the cap it stops
// with what it has (the tool then reports the short levels).
//
// Usage: make_queue_stock <out.z> [minutes cap, default 20] [threads, default 3]
#include <zlib.h>

#include <algorithm>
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
constexpr int kStartersPerLevel = 2;  // the album's seeding takes the first two
constexpr int kKeptPerLevel = 60;     // harvested puzzles beyond it are dropped

struct Kind {
  int map, adj;
};
constexpr Kind kKinds[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};

struct Record {
  int grid;  // the harvest it came from, numbered per kind
  std::uint8_t bytes[kQueueRecordSize];
};

struct KindStock {
  std::mutex lock;
  std::vector<Record> levels[10];
  std::uint32_t harvests = 0;  // harvests started for the kind
  bool done = false;
};

// The record a queue worker would store: the built puzzle's first 5232 bytes.
Record make_record(const Kind& kind, int level, int grid, const int32_t clues[81]) {
  int32_t solution[81], groups[81], colors[9];
  sudoku_harvest_solution(solution);
  sudoku_harvest_groupmap(groups);
  sudoku_harvest_colormap(colors);
  SudokuHandle h = sudoku_new();
  sudoku_build_from_clues(h, kind.map, kind.adj, level, clues, solution, groups, colors);
  Record record;
  record.grid = grid;
  std::memcpy(record.bytes, h, kQueueRecordSize);
  sudoku_free(h);
  return record;
}

// Chooses the starters: two puzzles of every level (fewer where a level has
// fewer), no two from one grid. A bipartite matching of the level's slots to
// grids, grown by augmenting paths; the result is, per level, the indices of
// its chosen records, or empty when some slot stays unfilled.
class StarterChoice {
 public:
  explicit StarterChoice(const std::vector<Record> (&levels)[10]) : levels_(levels) {
    for (int level = 0; level < 10; ++level)
      for (int k = 0; k < std::min<int>(kStartersPerLevel, levels[level].size()); ++k) slots_.push_back(level);
  }

  std::vector<std::vector<int>> choose() {
    chosen_.assign(slots_.size(), -1);
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      seen_.clear();
      if (!place(static_cast<int>(slot))) return {};
    }
    std::vector<std::vector<int>> picks(10);
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) picks[slots_[slot]].push_back(chosen_[slot]);
    for (auto& level : picks) std::sort(level.begin(), level.end());
    return picks;
  }

 private:
  int gridOf(int slot) const { return levels_[slots_[slot]][chosen_[slot]].grid; }

  // Gives `slot` a record whose grid no other slot holds, moving the holder
  // of a wanted grid to another record of its own level where it can.
  bool place(int slot) {
    const std::vector<Record>& records = levels_[slots_[slot]];
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
      const int grid = records[i].grid;
      if (std::find(seen_.begin(), seen_.end(), grid) != seen_.end()) continue;
      seen_.push_back(grid);
      const int holder = holderOf(grid, slot);
      if (holder < 0 || place(holder)) {
        chosen_[slot] = i;
        return true;
      }
    }
    return false;
  }

  int holderOf(int grid, int except) const {
    for (int s = 0; s < static_cast<int>(slots_.size()); ++s)
      if (s != except && chosen_[s] >= 0 && gridOf(s) == grid) return s;
    return -1;
  }

  const std::vector<Record> (&levels_)[10];
  std::vector<int> slots_;
  std::vector<int> chosen_;
  std::vector<int> seen_;
};

// Whether the kind has what it needs; the caller holds the kind's lock.
bool kind_full(const KindStock& stock, const Kind& kind, bool settle) {
  for (int level = 0; level < 10; ++level) {
    const int want = settle ? kMinimumPerLevel : sudoku_desired_queue_depth(kind.map, kind.adj, level);
    if (static_cast<int>(stock.levels[level].size()) < want) return false;
  }
  return !StarterChoice(stock.levels).choose().empty();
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
    std::vector<Record> made;
    for (int level = 0; level < 10; ++level) {
      if (!(mask & (1 << level))) continue;
      int32_t clues[81];
      sudoku_harvest_clues(level, clues);
      made.push_back(make_record(kind, level, static_cast<int>(n), clues));
    }
    std::lock_guard<std::mutex> guard(stock.lock);
    int level_of = 0;
    for (int level = 0; level < 10; ++level) {
      if (!(mask & (1 << level))) continue;
      Record& record = made[level_of++];
      if (static_cast<int>(stock.levels[level].size()) < kKeptPerLevel) stock.levels[level].push_back(record);
    }
    stock.done = kind_full(stock, kind, std::chrono::steady_clock::now() > cap);
  }
}

// The level's puzzles as they go into the image: the starters first, then
// the others in harvest order, up to the desired depth.
std::vector<const Record*> stock_order(const std::vector<Record>& records, const std::vector<int>& starters,
                                       int depth) {
  std::vector<const Record*> order;
  for (int i : starters) order.push_back(&records[i]);
  for (int i = 0; i < static_cast<int>(records.size()); ++i)
    if (std::find(starters.begin(), starters.end(), i) == starters.end()) order.push_back(&records[i]);
  if (static_cast<int>(order.size()) > depth) order.resize(depth);
  return order;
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
  const auto cap = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
  const auto hard_cap = cap + std::chrono::minutes(minutes);

  KindStock stocks[4];
  std::atomic<int> harvests{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back(harvest_kinds, t, std::ref(stocks), cap, hard_cap, std::ref(harvests));
  for (auto& w : workers) w.join();

  int exit_code = 0;
  std::vector<std::vector<const Record*>> order[4];
  std::uint32_t total = 0;
  for (int k = 0; k < 4; ++k) {
    std::vector<std::vector<int>> starters = StarterChoice(stocks[k].levels).choose();
    if (starters.empty()) {
      std::printf("%d_%d: no starters from distinct grids\n", kKinds[k].map, kKinds[k].adj);
      exit_code = 3;
      starters.assign(10, {});
    }
    for (int level = 0; level < 10; ++level) {
      const int depth = sudoku_desired_queue_depth(kKinds[k].map, kKinds[k].adj, level);
      order[k].push_back(stock_order(stocks[k].levels[level], starters[level], depth));
      total += static_cast<std::uint32_t>(order[k].back().size());
    }
  }
  queue_data image(0, 0, total);
  std::uint8_t* at = image.image + kQueueHeaderSize;
  // Records in combination order: map type, then diagonal rule, then level.
  for (int k = 0; k < 4; ++k) {
    for (int level = 0; level < 10; ++level) {
      const std::size_t count = order[k][level].size();
      std::printf("%d_%d_%d: %zu%s\n", kKinds[k].map, kKinds[k].adj, level, count,
                  count < kMinimumPerLevel ? "  (short)" : "");
      if (count < kMinimumPerLevel) exit_code = 3;
      for (const Record* r : order[k][level]) {
        std::memcpy(at, r->bytes, kQueueRecordSize);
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
