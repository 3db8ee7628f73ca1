// The difficulty classifier: grades a clue grid by the easiest ladder level
// that solves each of its cells, falls back to brute force when logic is not
// enough, and names the puzzle with one of ten difficulty levels (or
// "unsolvable"). Equivalent puzzles (mirrored, rotated, transposed, digits
// relabelled) get the same grading because the work is done on a canonical
// orientation and labelling, and the per-cell results are mapped back.
//
// Reentrant: every call works on its own Puzzle; only read-only tables are
// shared, so several threads may classify at once.
#pragma once

#include <cstdint>

#include "engine/ladder.h"
#include "engine/matrix.h"
#include "engine/puzzle.h"

// The difficulty buckets; the position is the bucket and the UI_QUALITY code.
inline constexpr const char* kPoolBucketNames[10] = {
    "quickie", "easy", "moderately_easy", "moderate", "moderately_hard",
    "hard",    "vicious", "fiendish",     "hell",     "beyond_hell",
};
inline constexpr const char* kUnsolvableName = "unsolvable";

struct ClassificationResult {
  // Static texts: a bucket name or "unsolvable", and a UTF-8 description.
  const char* level_name;
  const char* description;
  // Ladder index of the last level that solved a new cell; 16 when brute
  // force completed the grid; -1 when no level solved any cell.
  std::int32_t hardest_index;
  bool solved;        // every cell ended with a digit
  bool has_solution;  // at least one solution
  bool unique;        // exactly one solution
  bool bf_limit_hit;  // the brute-force node or time limit stopped the count
  bool cancelled;     // a cancel stopped the grading before it was done
  // Per cell: the ladder code (0-26, 51) or fine atom (30-52) that first
  // solved it, 27 when brute force filled it, -2 for clues and unsolved cells.
  std::int32_t codes[81];
  std::int32_t digits[81];  // the clue's digit, the solved digit, or 0
  bool given[81];
  std::int32_t clue_count;
};

// The order in which the brute-force fallback tries cells. The harvest counts
// under a node limit, where the order decides which digs stand, so it keeps
// plain cell order; the boundary (no node limit) takes the cell with the
// fewest candidates first, which answers every grid plain order answers
// within the time limit the same way, and many more besides.
enum class BruteForceOrder { kCellOrder, kFewestCandidatesFirst };

// Grades `clues` (0 empty, 1-9) on the board given by the map type, adjacency
// and group map. A node limit of 0 or less means none; the brute force's own
// wall-clock limit still applies. The node limit applies to the cell-order
// search only. A cancel of `cancel_from` (from any thread) stops the grading
// soon; its result is then not to be used (`cancelled` says so).
ClassificationResult classify_puzzle(int map_type, int adjacency, const Matrix<int, 9>& clues,
                                     const Matrix<int, 9>& groups, std::int64_t node_limit,
                                     BruteForceOrder order = BruteForceOrder::kCellOrder,
                                     const Puzzle* cancel_from = nullptr);

// The one-line description for a hardest ladder index (-1 to 16); index 0
// reads "Quickie" or "Easy" by the name the puzzle got.
const char* classification_description(int hardest_index, bool quickie);

// The level code of the C boundary's record for a level name: the bucket,
// with the older names "medium", "expert", "ultimate" and "bruteforce" as
// aliases; -1 for any other name and for null.
int classify_level_code(const char* name);

// The bucket 0-9 whose name equals `name` exactly; -1 otherwise and for null.
int gen_bucket_index(const char* name);

// Prepares `puzzle` for a fresh solve of the clue grid: every field is reset,
// the board set up, clues marked (answer = the clue's bit), the mask applied,
// the neighbour table and overlap maps built (a table the puzzle already owns
// is refilled).
void setup_for_classify(Puzzle& puzzle, int map_type, int adjacency, const Matrix<int, 9>& clues,
                        const Matrix<int, 9>& groups);

// Writes every cell's candidate mask after solving with the ladder level just
// below `technique` (level 0 for a technique of 0 or less, level 26 for a
// technique not on the ladder). Returns 0 when `out` is null, else 1.
int candidate_state_at_level(int map_type, int adjacency, const Matrix<int, 9>& clues, const Matrix<int, 9>& groups,
                             int technique, std::int32_t* out);
