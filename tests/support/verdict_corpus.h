// The recorded classifier verdicts: grids on all four board kinds (harvest
// digs at every depth, and sparse grids with several or no solutions, as a
// user types them) with the full grading the classifier gave them, both
// without a node limit (the boundary's call) and under the harvest's limit.
// The file is written once by the recorder below and compared by the tests;
// a change of the classifier's speed must leave every line as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/classifier.h"
#include "tests/support/test_support.h"

namespace kivara::test {

constexpr std::int64_t kHarvestNodeLimit = 200000;

struct RecordedGrid {
  int map_type = 0, adjacency = 0;
  Grid clues{}, groups{};
  std::string boundary_verdict;  // node limit 0
  std::string harvest_verdict;   // node limit kHarvestNodeLimit
};

// The grading as one line of text: level name, hardest index, the four
// flags, then the code and digit of every cell.
std::string verdict_text(const ClassificationResult& r);

// Line format: "<map> <adj> <clues> <groups> | <boundary verdict> | <harvest verdict>".
std::vector<RecordedGrid> read_verdict_corpus(const std::string& path);
std::string verdict_corpus_line(const RecordedGrid& g);

// The grids of the corpus, made from fixed seeds (no verdicts yet).
std::vector<RecordedGrid> make_verdict_grids();

}  // namespace kivara::test
