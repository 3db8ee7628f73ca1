// Writes the shipped irregular group maps: group_maps/<name>.z for the
// fifteen resource names the engine picks from.
//
// Every file is a zlib stream holding an 80-byte "SGM0.001" header and then
// its maps, one fixed-size record each (see GroupMap::binaryToIntegerMap):
//   mir01-mir10   maps symmetric about the middle row, 22-byte records
//                 (cells 1-44; rows 5-8 mirror rows 3-0);
//   rot_2grp01    half-turn maps whose centre group touches the groups of
//                 exactly two partner pairs along a side;
//   rot_3grp01-04 half-turn maps whose centre group touches the groups of
//                 exactly three partner pairs; both rot families have
//                 20-byte records (cells 1-40).
// No file holds a map twice, also not turned or flipped.
//
// Maps come from a random walk over symmetric maps: starting from the boxes,
// the rows or the columns, each step trades two cells between neighbouring
// groups together with their symmetric images, and is kept only when every
// group still has nine connected cells and the map keeps its symmetry. A
// map is shipped when no group touches its own symmetry partner along a
// side (the board colours partners alike), a backtracking search finds a
// solution both with normal houses and with the two diagonals as houses, and
// the engine's own solution builder fills both boards quickly; the boxes
// themselves are never shipped.
//
// The output depends on the fixed seed (and, at the margin, on the engine's
// build time limit): the walk is split into jobs, each with its own seeds,
// and their results are merged in job order.
//
// Usage: make_group_maps <output folder> [maps per file] [mir|rot]
// (the last argument makes only the mirror or only the half-turn files), then
//        make_group_maps --keep-fast <folder of made files> <output folder>
// which keeps, of every file, only the maps that the engine fills within the
// build limit in every one of several runs, normal and X, exactly as the
// reader will hand them to it.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/group_map.h"
#include "engine/puzzle.h"
#include "engine/solution.h"
#include "engine/util/clock.h"
#include "engine/util/compressed_file.h"
#include "engine/util/random.h"

namespace {

constexpr std::uint64_t kSeed = 0x4B495641524147ull;  // fixed: the files are reproducible
constexpr int kBurnInSteps = 1500;
constexpr int kStepsBetweenSamples = 60;
constexpr int kSamplesPerJob = 200;
constexpr long kSolverNodeLimit = 400;
constexpr int kSolverAttempts = 6;
// The engine builds each grid of a shipped map within this many milliseconds
// (its queue workers allow 2500, and a good map needs a few).
constexpr int kEngineBuildMs = 300;
// The final pass keeps a map only when this many builds per board each finish
// within this many milliseconds.
constexpr int kKeepFastRuns = 3;
constexpr int kKeepFastBuildMs = 500;
// A walk that keeps being refused this many times per wanted step is stuck.
constexpr int kAttemptsPerStep = 400;

using Map = std::array<int, 81>;

enum Symmetry { kMirror, kHalfTurn };

// Cell paired with `cell` in the stored orientation: mirror about row 4, or
// the half-turn about the centre.
int partner_cell(Symmetry s, int cell) {
  const int r = cell / 9, c = cell % 9;
  return s == kMirror ? (8 - r) * 9 + c : 80 - cell;
}

struct Random {
  std::mt19937_64 engine;
  explicit Random(std::uint64_t seed) : engine(seed) {}
  int below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
};

// --- Map checks. ---------------------------------------------------------

bool groups_connected_of_nine(const Map& m) {
  int counts[9] = {};
  for (int g : m) {
    if (g < 0 || g > 8) return false;
    ++counts[g];
  }
  for (int n : counts)
    if (n != 9) return false;
  bool seen_group[9] = {};
  bool visited[81] = {};
  for (int start = 0; start < 81; ++start) {
    const int g = m[start];
    if (seen_group[g]) continue;
    seen_group[g] = true;
    int stack[81], top = 0, reached = 0;
    stack[top++] = start;
    visited[start] = true;
    while (top > 0) {
      const int cell = stack[--top];
      ++reached;
      const int r = cell / 9, c = cell % 9;
      const int next[4] = {r > 0 ? cell - 9 : -1, r < 8 ? cell + 9 : -1, c > 0 ? cell - 1 : -1, c < 8 ? cell + 1 : -1};
      for (int n : next) {
        if (n >= 0 && !visited[n] && m[n] == g) {
          visited[n] = true;
          stack[top++] = n;
        }
      }
    }
    if (reached != 9) return false;
  }
  return true;
}

// The partner group of each group, or false when the map is not symmetric.
bool partner_groups(const Map& m, Symmetry s, int partner[9]) {
  std::fill(partner, partner + 9, -1);
  for (int cell = 0; cell < 81; ++cell) {
    const int g = m[cell], p = m[partner_cell(s, cell)];
    if (partner[g] == -1) partner[g] = p;
    if (partner[g] != p) return false;
  }
  return true;
}

bool partners_touch(const Map& m, const int partner[9]) {
  for (int cell = 0; cell < 81; ++cell) {
    const int r = cell / 9, c = cell % 9;
    if (c < 8 && m[cell] != m[cell + 1] && partner[m[cell]] == m[cell + 1]) return true;
    if (r < 8 && m[cell] != m[cell + 9] && partner[m[cell]] == m[cell + 9]) return true;
  }
  return false;
}

// Pairs of partner groups that touch the half-turn map's centre group.
int pairs_touching_centre(const Map& m) {
  const int centre = m[40];
  bool touches[9] = {};
  for (int cell = 0; cell < 81; ++cell) {
    const int r = cell / 9, c = cell % 9;
    if (c < 8 && m[cell] != m[cell + 1] && (m[cell] == centre || m[cell + 1] == centre))
      touches[m[cell] == centre ? m[cell + 1] : m[cell]] = true;
    if (r < 8 && m[cell] != m[cell + 9] && (m[cell] == centre || m[cell + 9] == centre))
      touches[m[cell] == centre ? m[cell + 9] : m[cell]] = true;
  }
  int groups = 0;
  for (bool t : touches) groups += t;
  return groups / 2;  // partners touch the centre together
}

// --- Backtracking solver. ------------------------------------------------
// Branches on the smallest choice: the candidates of a cell, or the places
// left for a digit in a house. Each attempt tries the digits in its own
// random order and gives up after a node limit; a map without a solution
// found is simply not shipped.

struct Solver {
  int houses[29][9];
  int house_count;
  int houses_of[81][5];
  int house_count_of[81];
  unsigned house_used[29] = {};
  int digit[81] = {};
  int order[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  long nodes = 0;

  Solver(const Map& groups, bool x_board, Random& random) {
    house_count = x_board ? 29 : 27;
    int filled[29] = {};
    std::fill(house_count_of, house_count_of + 81, 0);
    auto add = [&](int h, int cell) {
      houses[h][filled[h]++] = cell;
      houses_of[cell][house_count_of[cell]++] = h;
    };
    for (int cell = 0; cell < 81; ++cell) {
      const int r = cell / 9, c = cell % 9;
      add(r, cell);
      add(9 + c, cell);
      add(18 + groups[cell], cell);
      if (x_board && r == c) add(27, cell);
      if (x_board && r + c == 8) add(28, cell);
    }
    for (int i = 8; i > 0; --i) std::swap(order[i], order[random.below(i + 1)]);
  }

  unsigned free_digits(int cell) const {
    unsigned used = 0;
    for (int k = 0; k < house_count_of[cell]; ++k) used |= house_used[houses_of[cell][k]];
    return ~used & 0x1FF;
  }
  void toggle(int cell, unsigned b) {
    for (int k = 0; k < house_count_of[cell]; ++k) house_used[houses_of[cell][k]] ^= b;
  }
  bool try_place(int cell, int k) {
    const unsigned b = 1u << k;
    toggle(cell, b);
    digit[cell] = k + 1;
    if (search()) return true;
    digit[cell] = 0;
    toggle(cell, b);
    return false;
  }
  bool search() {
    if (++nodes > kSolverNodeLimit) return false;
    unsigned free[81];
    int best_cell = -1, best_count = 10;
    for (int cell = 0; cell < 81; ++cell) {
      if (digit[cell] != 0) continue;
      free[cell] = free_digits(cell);
      const int count = __builtin_popcount(free[cell]);
      if (count == 0) return false;
      if (count < best_count) best_cell = cell, best_count = count;
    }
    if (best_cell < 0) return true;
    int best_house = -1, best_digit = 0;
    if (best_count > 1) {
      for (int h = 0; h < house_count; ++h) {
        for (int k = 0; k < 9; ++k) {
          if (house_used[h] & (1u << k)) continue;
          int places = 0;
          for (int cell : houses[h]) places += digit[cell] == 0 && (free[cell] >> k & 1);
          if (places == 0) return false;
          if (places < best_count) best_house = h, best_digit = k, best_count = places;
        }
      }
    }
    if (best_house >= 0) {
      for (int cell : houses[best_house])
        if (digit[cell] == 0 && (free[cell] >> best_digit & 1) && try_place(cell, best_digit)) return true;
      return false;
    }
    for (int k : order)
      if ((free[best_cell] >> k & 1) && try_place(best_cell, k)) return true;
    return false;
  }
};

// Whether the digits fill every house of the board exactly once.
bool valid_grid(const Solver& s) {
  unsigned seen[29] = {};
  for (int cell = 0; cell < 81; ++cell) {
    if (s.digit[cell] < 1 || s.digit[cell] > 9) return false;
    for (int k = 0; k < s.house_count_of[cell]; ++k) {
      unsigned& house = seen[s.houses_of[cell][k]];
      if (house >> s.digit[cell] & 1) return false;
      house |= 1u << s.digit[cell];
    }
  }
  return true;
}

bool found_solution(const Map& m, bool x_board, Random& random) {
  for (int attempt = 0; attempt < kSolverAttempts; ++attempt) {
    Solver s(m, x_board, random);
    if (s.search()) return valid_grid(s);
  }
  return false;
}

// A board counts as solvable when two independent searches each find a grid
// within the small budget: boards whose solutions are hard to reach would
// make the engine's solution builder miss its deadline.
bool has_solution(const Map& m, bool x_board, Random& random) {
  return found_solution(m, x_board, random) && found_solution(m, x_board, random);
}

// Whether the engine's own solution builder, whose fill order is fixed by the
// map, fills it within `ms` milliseconds in each of `runs` builds per board
// (normal and X). A map whose fill order leads the builder into long dead
// ends would make generation miss its deadline again and again.
bool engine_fills(const Matrix<int, 9>& groups, int runs, int ms) {
  for (int run = 0; run < 2 * runs; ++run) {
    auto puzzle = std::make_unique<Puzzle>();
    puzzle->mapType = MAP_IRREGULAR;
    puzzle->adjacency_type = run % 2;
    puzzle->setup(groups);
    puzzle->define_are_neighbors_array();
    puzzle->deadline_ms = kivara::steady_ms() + ms;
    const bool built = construct_solution(*puzzle) == 1;
    if (!built) return false;
  }
  return true;
}

bool engine_builds_quickly(const Map& m) {
  Matrix<int, 9> groups;
  for (int cell = 0; cell < 81; ++cell) groups.at(cell) = m[cell];
  return engine_fills(groups, 2, kEngineBuildMs);
}

// The boxes themselves (in any orientation) are no irregular map.
bool is_boxes(const Map& m) {
  for (int cell = 0; cell < 81; ++cell) {
    const int box = (cell / 27) * 3 + (cell % 9) / 3;
    for (int other = 0; other < 81; ++other) {
      const int other_box = (other / 27) * 3 + (other % 9) / 3;
      if ((m[cell] == m[other]) != (box == other_box)) return false;
    }
  }
  return true;
}

// --- Canonical form, so that turned or flipped copies count once. ---------

std::string canonical(const Map& m) {
  std::string best;
  for (int t = 0; t < 8; ++t) {
    std::string text(81, ' ');
    int number[9];
    std::fill(number, number + 9, -1);
    int next = 0;
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < 9; ++c) {
        int rr = r, cc = c;
        if (t & 1) std::swap(rr, cc);
        if (t & 2) rr = 8 - rr;
        if (t & 4) cc = 8 - cc;
        const int g = m[rr * 9 + cc];
        if (number[g] < 0) number[g] = next++;
        text[r * 9 + c] = static_cast<char>('0' + number[g]);
      }
    }
    if (best.empty() || text < best) best = text;
  }
  return best;
}

// --- The walk. ------------------------------------------------------------

Map start_map(int kind) {
  Map m;
  for (int cell = 0; cell < 81; ++cell) {
    const int r = cell / 9, c = cell % 9;
    m[cell] = kind == 0 ? (r / 3) * 3 + c / 3 : kind == 1 ? r : c;
  }
  return m;
}

// One trade: cell a joins the group of its neighbour b, and a cell of that
// group next to a's old group goes the other way; the images of both cells
// change alike. Returns false when the result breaks a rule.
bool step(Map& m, Symmetry s, Random& random) {
  int partner[9];
  partner_groups(m, s, partner);
  const int a = random.below(81);
  const int r = a / 9, c = a % 9;
  const int dir = random.below(4);
  const int b = dir == 0 ? (r > 0 ? a - 9 : -1) : dir == 1 ? (r < 8 ? a + 9 : -1) : dir == 2 ? (c > 0 ? a - 1 : -1) : (c < 8 ? a + 1 : -1);
  if (b < 0 || m[a] == m[b]) return false;
  const int ga = m[a], gb = m[b];
  int options[81], n = 0;
  for (int cell = 0; cell < 81; ++cell) {
    if (m[cell] != gb || cell == b) continue;
    const int rr = cell / 9, cc = cell % 9;
    if ((rr > 0 && m[cell - 9] == ga) || (rr < 8 && m[cell + 9] == ga) || (cc > 0 && m[cell - 1] == ga) ||
        (cc < 8 && m[cell + 1] == ga))
      options[n++] = cell;
  }
  if (n == 0) return false;
  const int d = options[random.below(n)];
  Map next = m;
  next[a] = gb;
  next[d] = ga;
  next[partner_cell(s, a)] = partner[gb];
  next[partner_cell(s, d)] = partner[ga];
  int next_partner[9];
  if (!partner_groups(next, s, next_partner) || !std::equal(partner, partner + 9, next_partner)) return false;
  if (!groups_connected_of_nine(next)) return false;
  m = next;
  return true;
}

struct Sample {
  Map map;
  int family;  // half-turn maps: pairs touching the centre group
};

std::vector<Sample> run_job(Symmetry s, int job) {
  Random random(kSeed ^ (static_cast<std::uint64_t>(s) << 40) ^ (static_cast<std::uint64_t>(job) * 0x9E3779B97F4A7C15ull));
  kivara::seed_random_for_tests(kSeed + static_cast<std::uint64_t>(s) * 1000003 + job);
  // Mostly the boxes; the rows (and, for half-turn maps, the columns) give
  // other families. Under the mirror the columns cannot move at all.
  const int pick = job % 8;
  Map m = start_map(pick < 6 ? 0 : s == kHalfTurn && pick == 7 ? 2 : 1);
  std::vector<Sample> out;
  auto walk = [&](int steps) {
    for (int done = 0, tries = 0; done < steps; ++tries) {
      if (tries > steps * kAttemptsPerStep) return false;
      done += step(m, s, random);
    }
    return true;
  };
  if (!walk(kBurnInSteps)) return out;
  for (int k = 0; k < kSamplesPerJob; ++k) {
    if (!walk(kStepsBetweenSamples)) break;
    int partner[9];
    partner_groups(m, s, partner);
    if (partners_touch(m, partner)) continue;
    if (!has_solution(m, true, random) || !has_solution(m, false, random)) continue;
    if (is_boxes(m) || !engine_builds_quickly(m)) continue;
    out.push_back({m, s == kHalfTurn ? pairs_touching_centre(m) : 0});
  }
  return out;
}

std::vector<std::vector<Sample>> run_jobs(Symmetry s, int first_job, int count, int threads) {
  std::vector<std::vector<Sample>> results(count);
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i = next++; i < count; i = next++) results[i] = run_job(s, first_job + i);
    });
  }
  for (auto& t : pool) t.join();
  return results;
}

// --- Encoding. --------------------------------------------------------------

// Numbers the groups as the reader completes them and packs two cells a
// byte, high nibble first, from cell 1.
std::vector<std::uint8_t> encode(const Map& m, Symmetry s) {
  int partner[9];
  partner_groups(m, s, partner);
  int number[9];
  std::fill(number, number + 9, 0);
  int next = 1;
  const int stored_cells = s == kMirror ? 45 : 41;
  for (int cell = 0; cell < stored_cells; ++cell) {
    const int g = m[cell];
    if (number[g] != 0) continue;
    if (s == kHalfTurn && g == m[40]) {
      number[g] = 9;
    } else if (partner[g] == g) {
      number[g] = next++;
    } else {
      number[g] = next;
      number[partner[g]] = next + 1;
      next += 2;
    }
  }
  std::vector<std::uint8_t> record((stored_cells - 1) / 2);
  for (size_t i = 0; i < record.size(); ++i)
    record[i] = static_cast<std::uint8_t>(number[m[2 * i + 1]] << 4 | number[m[2 * i + 2]]);
  return record;
}

// The engine's own reader must give back the same map, up to its random turn.
bool decodes_to(const std::vector<std::uint8_t>& record, Symmetry s, const Map& m) {
  GroupMap reader{};
  reader.symmetry = s == kMirror ? SYMMETRY_MIR : SYMMETRY_ROT;
  reader.compressed_size = static_cast<int>(record.size());
  std::memcpy(reader.compressed_map, record.data(), record.size());
  if (!reader.binaryToIntegerMap()) return false;
  Map back;
  for (int cell = 0; cell < 81; ++cell) back[cell] = reader.groups.at(cell);
  return canonical(back) == canonical(m);
}

bool write_file(const std::string& path, Symmetry s, const std::vector<Map>& maps, const char* description) {
  const int size = s == kMirror ? 22 : 20;
  std::string header = "SGM0.001";
  header += s == kMirror ? "MIR" : "ROT";
  char numbers[16];
  std::snprintf(numbers, sizeof numbers, "%2d%10d", size, static_cast<int>(maps.size()));
  header += numbers;
  header += description;
  header.resize(kGroupMapHeaderSize - 1, ' ');
  header += '\n';
  std::vector<std::uint8_t> raw(header.begin(), header.end());
  for (const Map& m : maps) {
    const auto record = encode(m, s);
    if (!decodes_to(record, s, m)) {
      std::fprintf(stderr, "make_group_maps: a map does not read back\n");
      return false;
    }
    raw.insert(raw.end(), record.begin(), record.end());
  }
  uLongf packed_size = compressBound(raw.size());
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), raw.size(), 9) != Z_OK) return false;
  if (raw.size() > static_cast<size_t>(kGroupMapFileBufferSize) || packed_size > 131072) {
    std::fprintf(stderr, "make_group_maps: %s exceeds the reader's limits\n", path.c_str());
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(packed.data(), 1, packed_size, f) == packed_size;
  ok = std::fclose(f) == 0 && ok;
  std::printf("%s: %zu maps, %zu bytes inflated, %lu compressed\n", path.c_str(), maps.size(), raw.size(),
              static_cast<unsigned long>(packed_size));
  return ok;
}

// Collects unique maps into the bins of `family_bins` (family -> wanted
// count) until all are full.
std::vector<std::vector<Map>> collect(Symmetry s, const std::vector<std::pair<int, int>>& family_bins, int threads) {
  std::vector<std::vector<Map>> bins(family_bins.size());
  std::set<std::string> seen;
  int job = 0;
  auto full = [&] {
    for (size_t i = 0; i < bins.size(); ++i)
      if (static_cast<int>(bins[i].size()) < family_bins[i].second) return false;
    return true;
  };
  while (!full()) {
    const int batch = 64;
    for (const auto& samples : run_jobs(s, job, batch, threads)) {
      for (const Sample& sample : samples) {
        for (size_t i = 0; i < bins.size(); ++i) {
          if (family_bins[i].first != sample.family || static_cast<int>(bins[i].size()) >= family_bins[i].second)
            continue;
          if (seen.insert(canonical(sample.map)).second) bins[i].push_back(sample.map);
          break;
        }
      }
    }
    job += batch;
    std::fprintf(stderr, "  %s: %d jobs,", s == kMirror ? "mirror" : "half-turn", job);
    for (size_t i = 0; i < bins.size(); ++i) std::fprintf(stderr, " %zu", bins[i].size());
    std::fprintf(stderr, "\n");
  }
  return bins;
}

// Rewrites every file of `in` into `out` with only the maps the engine fills
// reliably; the header keeps its text with the new count.
int keep_fast(const std::string& in, const std::string& out) {
  for (int f = 0; f < kGroupMapFileCount; ++f) {
    const std::string name = jigsawGroupMapFilenames[f];
    std::int64_t length = 0;
    const auto data = get_zipped_file_contents((in + "/" + name + ".z").c_str(), &length, kGroupMapFileBufferSize);
    GroupMap reader{};
    if (!data || !reader.parseHeader(data.get(), length)) {
      std::fprintf(stderr, "make_group_maps: cannot read %s\n", name.c_str());
      return 1;
    }
    const int size = reader.compressed_size;
    std::vector<char> keep(reader.map_count, 0);
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 8; ++t) {
      pool.emplace_back([&, t] {
        kivara::seed_random_for_tests(kSeed + f * 131 + t);
        for (int k = next++; k < reader.map_count; k = next++) {
          GroupMap map = reader;
          std::memcpy(map.compressed_map, data.get() + kGroupMapHeaderSize + k * size, size);
          keep[k] = map.binaryToIntegerMap() && engine_fills(map.groups, kKeepFastRuns, kKeepFastBuildMs);
        }
      });
    }
    for (auto& t : pool) t.join();
    std::vector<std::uint8_t> raw(data.get(), data.get() + kGroupMapHeaderSize);
    int kept = 0;
    for (int k = 0; k < reader.map_count; ++k) {
      if (!keep[k]) continue;
      ++kept;
      const std::uint8_t* record = data.get() + kGroupMapHeaderSize + k * size;
      raw.insert(raw.end(), record, record + size);
    }
    char count[11];
    std::snprintf(count, sizeof count, "%10d", kept);
    std::memcpy(raw.data() + 13, count, 10);
    uLongf packed_size = compressBound(raw.size());
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), raw.size(), 9) != Z_OK) return 1;
    FILE* file = std::fopen((out + "/" + name + ".z").c_str(), "wb");
    if (file == nullptr) return 1;
    const bool written = std::fwrite(packed.data(), 1, packed_size, file) == packed_size;
    if (std::fclose(file) != 0 || !written) return 1;
    std::printf("%s: kept %d of %d maps\n", name.c_str(), kept, reader.map_count);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_group_maps <output folder> [maps per file] [mir|rot]\n");
    return 2;
  }
  if (std::string(argv[1]) == "--keep-fast") return argc == 4 ? keep_fast(argv[2], argv[3]) : 2;
  const std::string folder = argv[1];
  const int per_file = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));

  const std::string only = argc > 3 ? argv[3] : "";
  if (only != "rot") {
    const auto mirror = collect(kMirror, {{0, 10 * per_file}}, threads);
    for (int f = 0; f < 10; ++f) {
      std::vector<Map> part(mirror[0].begin() + f * per_file, mirror[0].begin() + (f + 1) * per_file);
      if (!write_file(folder + "/" + jigsawGroupMapFilenames[f] + ".z", kMirror, part, " Kivara mirror maps"))
        return 1;
    }
  }
  if (only == "mir") return 0;
  const auto turned = collect(kHalfTurn, {{2, per_file}, {3, 4 * per_file}}, threads);
  if (!write_file(folder + "/" + jigsawGroupMapFilenames[10] + ".z", kHalfTurn, turned[0],
                  " Kivara half-turn maps, centre touching two pairs"))
    return 1;
  for (int f = 0; f < 4; ++f) {
    std::vector<Map> part(turned[1].begin() + f * per_file, turned[1].begin() + (f + 1) * per_file);
    if (!write_file(folder + "/" + jigsawGroupMapFilenames[11 + f] + ".z", kHalfTurn, part,
                    " Kivara half-turn maps, centre touching three pairs"))
      return 1;
  }
  return 0;
}
