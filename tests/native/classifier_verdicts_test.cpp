// The recorded verdicts of the classifier (tests/native/fixtures): grids of
// the corpus are graded again, without a node limit as the boundary grades
// them (brute force fewest candidates first) and under the harvest's limit
// (in cell order), and must get exactly the result recorded with cell order.
// The brute force's wall-clock limit is lifted while they are graded, so a
// slow or loaded machine gets the same verdicts as a fast one. The regular
// test grades every third grid, which keeps every board kind and the grids
// with several or no solutions and runs in a few seconds under the
// sanitizers; the whole corpus (a few of its grids take seconds each without
// a node limit) and the recording are disabled tests (run them with
// --gtest_also_run_disabled_tests on an optimised build; the recorder
// rewrites the file).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <limits>

#include "engine/brute_force.h"
#include "engine/puzzle.h"
#include "native/classifier.h"
#include "tests/support/verdict_corpus.h"

namespace kivara::test {
namespace {

const std::string kCorpusPath = std::string(KIVARA_SOURCE_DIR) + "/tests/native/fixtures/classifier_verdicts.txt";

ClassificationResult grade(const RecordedGrid& g, std::int64_t node_limit,
                           BruteForceOrder order = BruteForceOrder::kCellOrder) {
  return classify_puzzle(g.map_type, g.adjacency, to_matrix(g.clues), to_matrix(g.groups), node_limit, order);
}

// Lifts the brute force's wall-clock limit for the life of the guard.
class NoWallLimit {
 public:
  NoWallLimit() : saved_(brute_force_time_limit()) { set_brute_force_time_limit(std::numeric_limits<int>::max()); }
  ~NoWallLimit() { set_brute_force_time_limit(saved_); }
  NoWallLimit(const NoWallLimit&) = delete;
  NoWallLimit& operator=(const NoWallLimit&) = delete;

 private:
  int saved_;
};

// Grades every `stride`-th grid of the corpus from the first and compares
// both gradings with the record; each board kind must have at least
// `per_kind` of them, and at least `unsolved_wanted` must be grids the
// classifier leaves unsolved (among them those with several or no solutions).
void expect_recorded_verdicts(int stride, int per_kind, int unsolved_wanted) {
  const std::vector<RecordedGrid> grids = read_verdict_corpus(kCorpusPath);
  ASSERT_GE(grids.size(), 300u);
  const NoWallLimit no_wall_limit;
  int kinds[2][2] = {}, unsolved = 0;
  for (std::size_t i = 0; i < grids.size(); i += static_cast<std::size_t>(stride)) {
    const RecordedGrid& g = grids[i];
    ++kinds[g.map_type][g.adjacency];
    unsolved += g.boundary_verdict.find(" f=1") == std::string::npos;
    const std::string where = "grid " + std::to_string(i) + ": " + verdict_corpus_line(g).substr(0, 168);
    // The boundary's order of brute force: the same verdicts as the order
    // they were recorded with.
    EXPECT_EQ(verdict_text(grade(g, 0, BruteForceOrder::kFewestCandidatesFirst)), g.boundary_verdict) << where;
    EXPECT_EQ(verdict_text(grade(g, kHarvestNodeLimit)), g.harvest_verdict) << where;
  }
  for (auto& map : kinds)
    for (int count : map) EXPECT_GE(count, per_kind);
  EXPECT_GE(unsolved, unsolved_wanted);
}

TEST(ClassifierVerdicts, EveryThirdGridGradesAsRecorded) { expect_recorded_verdicts(3, 20, 30); }

TEST(ClassifierVerdicts, DISABLED_EveryGridGradesAsRecorded) { expect_recorded_verdicts(1, 40, 100); }

// Writes the corpus with the verdicts of the classifier as it stands. Grids
// whose grading without a node limit reaches the brute force's time limit
// are left out: only grids the search answers within it have a verdict to keep.
TEST(ClassifierVerdicts, DISABLED_RecordCorpus) {
  std::ofstream out(kCorpusPath);
  out << "# <map> <adj> <clues> <groups> | <grading, no node limit> | <grading, node limit 200000>\n";
  for (RecordedGrid g : make_verdict_grids()) {
    const auto start = std::chrono::steady_clock::now();
    const ClassificationResult boundary = grade(g, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (boundary.bf_limit_hit || seconds > 5) continue;
    g.boundary_verdict = verdict_text(boundary);
    g.harvest_verdict = verdict_text(grade(g, kHarvestNodeLimit));
    out << verdict_corpus_line(g) << "\n";
  }
}

}  // namespace
}  // namespace kivara::test
