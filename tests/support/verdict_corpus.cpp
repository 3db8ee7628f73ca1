#include "tests/support/verdict_corpus.h"

#include <fstream>
#include <sstream>

#include "engine/util/random.h"
#include "tests/support/soundness.h"

namespace kivara::test {

std::string verdict_text(const ClassificationResult& r) {
  std::ostringstream out;
  out << r.level_name << " h=" << r.hardest_index << " f=" << r.solved << r.has_solution << r.unique
      << r.bf_limit_hit << " n=" << r.clue_count << " c=";
  for (int i = 0; i < 81; ++i) out << (i ? "," : "") << r.codes[i];
  out << " d=";
  for (int i = 0; i < 81; ++i) out << r.digits[i];
  return out.str();
}

namespace {
std::string grid_text(const Grid& g) {
  std::string s;
  for (int v : g) s += static_cast<char>('0' + v);
  return s;
}

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
}  // namespace

std::string verdict_corpus_line(const RecordedGrid& g) {
  return std::to_string(g.map_type) + " " + std::to_string(g.adjacency) + " " + grid_text(g.clues) + " " +
         grid_text(g.groups) + " | " + g.boundary_verdict + " | " + g.harvest_verdict;
}

std::vector<RecordedGrid> read_verdict_corpus(const std::string& path) {
  std::vector<RecordedGrid> grids;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    RecordedGrid g;
    std::istringstream fields(line.substr(0, line.find('|')));
    std::string clues, groups;
    fields >> g.map_type >> g.adjacency >> clues >> groups;
    g.clues = parse_grid(clues);
    g.groups = parse_grid(groups);
    const size_t first = line.find('|');
    const size_t second = line.find('|', first + 1);
    g.boundary_verdict = trim(line.substr(first + 1, second - first - 1));
    g.harvest_verdict = trim(line.substr(second + 1));
    grids.push_back(g);
  }
  return grids;
}

namespace {

// The boards of the corpus: square and two irregular maps, normal and X.
struct Kind {
  Grid groups;
  int map_type, adjacency;
};

std::vector<Kind> kinds() {
  return {{square_groups(), 0, 0}, {square_groups(), 0, 1}, {kIrregularGroups, 1, 0},
          {kIrregularGroupsB, 1, 0}, {kIrregularGroups, 1, 1}, {kIrregularGroupsB, 1, 1}};
}

// Digs a random grid in random order the way the harvest does (a dig stays
// while the independent counter finds one completion) and keeps every third
// grid met on the way, unique or not.
void add_digs(const Kind& k, std::vector<RecordedGrid>& out) {
  Grid work = random_solution(k.groups, k.adjacency == 1);
  int order[81];
  for (int i = 0; i < 81; ++i) order[i] = i;
  kivara::shuffle(order, 81);
  int n = 0;
  for (int cell : order) {
    const int digit = work[cell];
    work[cell] = 0;
    if (n++ % 3 == 0) out.push_back({k.map_type, k.adjacency, work, k.groups, "", ""});
    if (!has_unique_solution(k.groups, k.adjacency == 1, work)) work[cell] = digit;
  }
}

// A sparse grid as a user types one: `count` cells of a random grid, or with
// `wrong` of them changed to another digit (often no solution at all).
void add_sparse(const Kind& k, int count, int wrong, std::vector<RecordedGrid>& out) {
  const Grid solution = random_solution(k.groups, k.adjacency == 1);
  int order[81];
  for (int i = 0; i < 81; ++i) order[i] = i;
  kivara::shuffle(order, 81);
  Grid clues{};
  for (int i = 0; i < count; ++i) clues[order[i]] = solution[order[i]];
  for (int i = 0; i < wrong; ++i) clues[order[i]] = 1 + (solution[order[i]] + kivara::random_below(8)) % 9;
  out.push_back({k.map_type, k.adjacency, clues, k.groups, "", ""});
}

}  // namespace

std::vector<RecordedGrid> make_verdict_grids() {
  kivara::seed_random_for_tests(15015);
  std::vector<RecordedGrid> grids;
  for (const Kind& k : kinds()) {
    for (int g = 0; g < 2; ++g) add_digs(k, grids);
    for (int count = 8; count <= 32; count += 3) add_sparse(k, count, 0, grids);
    for (int count = 14; count <= 30; count += 4) add_sparse(k, count, 1, grids);
    for (int count = 20; count <= 28; count += 4) add_sparse(k, count, 2, grids);
  }
  return grids;
}

}  // namespace kivara::test
