// The recorded verdicts of the classifier (tests/native/fixtures): every grid
// of the corpus is graded again, without a node limit as the boundary grades
// it (brute force fewest candidates first) and under the harvest's limit (in
// cell order), and must get exactly the result recorded with cell order.
// The recording itself is the disabled test at the end (run it with
// --gtest_also_run_disabled_tests on an optimised build to rewrite the file).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "native/classifier.h"
#include "tests/support/verdict_corpus.h"

namespace kivara::test {
namespace {

const std::string kCorpusPath = std::string(KIVARA_SOURCE_DIR) + "/tests/native/fixtures/classifier_verdicts.txt";

ClassificationResult grade(const RecordedGrid& g, std::int64_t node_limit,
                           BruteForceOrder order = BruteForceOrder::kCellOrder) {
  return classify_puzzle(g.map_type, g.adjacency, to_matrix(g.clues), to_matrix(g.groups), node_limit, order);
}

TEST(ClassifierVerdicts, EveryGridGradesAsRecorded) {
  const std::vector<RecordedGrid> grids = read_verdict_corpus(kCorpusPath);
  ASSERT_GE(grids.size(), 300u);
  int kinds[2][2] = {}, non_unique = 0;
  for (const RecordedGrid& g : grids) {
    ++kinds[g.map_type][g.adjacency];
    non_unique += g.boundary_verdict.find(" f=1") == std::string::npos;
    const std::string where = verdict_corpus_line(g).substr(0, 168);
    // The boundary's order of brute force: the same verdicts as the order
    // they were recorded with.
    EXPECT_EQ(verdict_text(grade(g, 0, BruteForceOrder::kFewestCandidatesFirst)), g.boundary_verdict) << where;
    EXPECT_EQ(verdict_text(grade(g, kHarvestNodeLimit)), g.harvest_verdict) << where;
  }
  for (auto& map : kinds)
    for (int count : map) EXPECT_GE(count, 40);
  EXPECT_GE(non_unique, 100);
}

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
