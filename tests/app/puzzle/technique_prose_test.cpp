// The technique paragraphs in exact English: for every code with a text of
// its own, a hint that has the pieces the specific text names and one that
// lacks them, then the fallbacks and the fixed sentences.
#include "app/puzzle/technique_prose.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/puzzle/hint_atoms.h"

namespace {

using T = HintHouseType;

// Maps a 1-based row and column to the 0-based row-major cell index the hint types use, so r3c5
// becomes (3 - 1) * 9 + (5 - 1) = 22; no range check is made.
int rc(int row, int col) { return (row - 1) * 9 + (col - 1); }
// Pairs that cell with a digit in the {cell, digit} order of HintCandidate, so at(5, 2, 7) is
// digit 7 at cell 37, which the golden texts print as r5c2.
HintCandidate at(int row, int col, int digit) { return {rc(row, col), digit}; }

// A hint of code `atom` built from its pieces.
struct Hint_ {
  // The technique code that selects the paragraph; the tests expect codes without a text of their
  // own to give kNoText, whatever other pieces the hint carries.
  int atom;
  // Every member after `atom` defaults to empty, so the brace lists in kProse may stop early; they
  // fill the members in declaration order: atom, houses, secondary, pattern, targets, placement,
  // chain.
  std::vector<HintHouse> houses = {};
  std::vector<HintHouse> secondary = {};
  std::vector<HintCandidate> pattern = {};
  std::vector<HintCandidate> targets = {};  // one step each
  std::optional<HintCandidate> placement = std::nullopt;
  std::vector<HintCandidate> chain = {};
  std::vector<HintPremise> premises = {};  // their candidates become the chain
  std::vector<HintExclusion> exclusions = {};

  // Copies the pieces into a HintTechnique. Targets are wrapped as steps, and the chain is rebuilt
  // as the explicit chain followed by every premise's eliminated candidates in premise order. For
  // example, premises {34, {r3c5=7}} and {36, {r3c5=8, r1c1=2}} add three chain candidates, and
  // the matching golden text reads "3 eliminations".
  HintTechnique technique() const {
    HintTechnique t;
    t.atom = atom;
    t.houses = houses;
    t.secondaryHouses = secondary;
    t.pattern = pattern;
    // Each target becomes the second member of a step whose first member is left empty, so every
    // target is a step of its own.
    for (const HintCandidate& target : targets) t.steps.push_back({{}, target});
    t.placement = placement;
    t.chain = chain;
    // Appending after any explicit `chain` keeps those candidates first; the premises themselves
    // are also kept below so the prose can name each premise's technique.
    for (const HintPremise& premise : premises)
      t.chain.insert(t.chain.end(), premise.eliminated.begin(), premise.eliminated.end());
    t.premises = premises;
    t.exclusions = exclusions;
    return t;
  }
};

using Source = HintExclusion::Source;

// A single at `placement` with its premises and exclusions.
Hint_ single(int atom, std::vector<HintHouse> houses, HintCandidate placement, std::vector<HintPremise> premises,
             std::vector<HintExclusion> exclusions) {
  // Aggregate-initialises only the code and houses, leaving the secondary houses, pattern, targets
  // and chain empty, as a single uses none of them.
  Hint_ hint{atom, std::move(houses)};
  hint.placement = placement;
  hint.premises = std::move(premises);
  hint.exclusions = std::move(exclusions);
  return hint;
}

// The exclusions of a naked single at `cell`: the digits placed in its
// houses, those crossed out on the board, those the premises rule out.
std::vector<HintExclusion> nakedExclusions(int cell, std::vector<int> placed, std::vector<int> crossed,
                                           std::vector<int> premised) {
  // Builds the exclusions in a fixed order, all at the one cell: placed digits, then crossed-out
  // ones, then premised ones. For example, placed {1, 2, 3, 5, 6, 9} and premised {7, 8} give
  // eight exclusions covering every digit but 4.
  std::vector<HintExclusion> exclusions;
  for (int d : placed) exclusions.push_back({{cell, d}, Source::placed});
  for (int d : crossed) exclusions.push_back({{cell, d}, Source::crossedOut});
  for (int d : premised) exclusions.push_back({{cell, d}, Source::premise});
  return exclusions;
}

// The exclusions of a hidden single of `digit` in column 2 at r5c2: the
// rows listed for each source, every other row seeing the digit placed
// along its row.
std::vector<HintExclusion> columnTwoExclusions(int digit, std::vector<int> filledRows, std::vector<int> crossedRows,
                                               std::vector<int> premisedRows, T through = T::row) {
  // One exclusion for each of the eight other cells of column 2, from r1c2 down to r9c2.
  std::vector<HintExclusion> exclusions;
  // Linear membership test, which is enough for lists of at most nine rows.
  auto in = [](const std::vector<int>& rows, int row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  };
  for (int row = 1; row <= 9; ++row) {
    // Row 5 is skipped because r5c2 holds the placement itself and is not excluded.
    if (row == 5) continue;
    const HintCandidate c = at(row, 2, digit);
    // The lists are checked in order filled, crossed out, then premise, so a row named in more
    // than one list takes the first matching source.
    if (in(filledRows, row))
      exclusions.push_back({c, Source::filled});
    else if (in(crossedRows, row))
      exclusions.push_back({c, Source::crossedOut});
    else if (in(premisedRows, row))
      exclusions.push_back({c, Source::premise});
    else
      exclusions.push_back({c, Source::placed, row == 1 ? through : T::row});
  }
  return exclusions;
}

// House indexes are 0-based, so kRow3 is row index 2 and kBox4 is box index 3. The golden texts
// render a box as "this box" on a square map and "this group" on an irregular one, and diagonal
// index 0 as "the main diagonal".
const HintHouse kRow3{T::row, 2}, kRow7{T::row, 6}, kRow8{T::row, 7}, kCol2{T::col, 1}, kCol5{T::col, 4},
    kCol9{T::col, 8}, kBox4{T::box, 3}, kMainDiagonal{T::diagonal, 0};

// One golden case: `name` labels failures through SCOPED_TRACE, `map` selects box-or-group
// wording, and `text` is the exact expected paragraph.
struct ProseCase {
  const char* name;
  Hint_ hint;
  SudokuMapType map;
  const char* text;
};

// Only these two map kinds are exercised; the irregular cases check that "box" becomes "group" in
// the wording.
const SudokuMapType kSquare = SudokuMapType::square, kIrregular = SudokuMapType::irregular;
// Digit 2 in columns 1 and 2 of rows 1, 5 and 9, as three pairs. The XY-wing case (code 13) reads
// pivot r1c1 and wings r5c1 and r9c1 from it. The XYZ-wing case (code 14) names no cells from it,
// giving only the generic sentence.
const std::vector<HintCandidate> kSixPattern = {at(1, 1, 2), at(1, 2, 2), at(5, 1, 2),
                                                at(5, 2, 2), at(9, 1, 2), at(9, 2, 2)};
// The six-candidate pattern plus r9c3. With these seven, the XYZ-wing text names pivot r1c1 and
// wings r5c2 and r9c2.
const std::vector<HintCandidate> kSevenPattern = {at(1, 1, 2), at(1, 2, 2), at(5, 1, 2), at(5, 2, 2),
                                                  at(9, 1, 2), at(9, 2, 2), at(9, 3, 2)};

// Most codes appear in pairs: a hint with the pieces its specific text names, and one without them
// that falls back to a generic sentence. Brace entries fill Hint_ positionally; for example, {31,
// {kRow3, kCol5, kBox4}, {}, {}, {}, at(3, 5, 4)} is code 31 in three houses, with no secondary
// houses, pattern or targets, placing 4 at r3c5.
const ProseCase kProse[] = {
    {"naked single in three houses",
     {31, {kRow3, kCol5, kBox4}, {}, {}, {}, at(3, 5, 4)},
     kSquare,
     "Every other digit is already placed somewhere in row 3, column 5, or this box containing r3c5, so 4 is the "
     "only candidate left."},
    {"naked single in two houses",
     {31, {kRow3, kCol5}, {}, {}, {}, at(3, 5, 4)},
     kSquare,
     "Every other digit is already placed somewhere in row 3 or column 5 containing r3c5, so 4 is the only candidate "
     "left."},
    {"elimination code named like a naked single",
     {0, {kRow3}, {}, {}, {}, at(3, 5, 4)},
     kSquare,
     "Every other digit is already placed somewhere in row 3 containing r3c5, so 4 is the only candidate left."},
    {"naked single without houses", {31, {}, {}, {}, {}, at(3, 5, 4)}, kSquare, "The technique forces 4 into r3c5."},
    {"naked single without a placement", {31, {kRow3}}, kSquare, "A solving atom applies here."},
    {"hidden single in a box",
     {32, {kBox4}, {}, {}, {}, at(5, 2, 7)},
     kSquare,
     "Within this box, the digit 7 can only go in r5c2 \u2014 every other cell in this box already excludes 7 by row, "
     "column, or box constraints."},
    {"hidden single in a line on an irregular map",
     {33, {kCol2}, {}, {}, {}, at(5, 2, 7)},
     kIrregular,
     "Within column 2, the digit 7 can only go in r5c2 \u2014 every other cell in column 2 already excludes 7 by row, "
     "column, or group constraints."},
    {"hidden single without houses", {1, {}, {}, {}, {}, at(5, 2, 7)}, kSquare, "The technique forces 7 into r5c2."},
    {"naked single through premises of two techniques",
     single(31, {kRow3, kCol5, kBox4}, at(3, 5, 4), {{34, {at(3, 5, 7)}}, {36, {at(3, 5, 8), at(1, 1, 2)}}},
            nakedExclusions(rc(3, 5), {1, 2, 3, 5, 6, 9}, {}, {7, 8})),
     kSquare,
     "This placement comes after 3 eliminations, slashed on the board: 1 by Locked Candidates (Pointing) and 2 by "
     "Naked Pair. Every other digit but 7 and 8 is already placed somewhere in row 3, column 5, or this box "
     "containing r3c5; those eliminations rule out 7 and 8 at r3c5, so 4 is the only candidate left."},
    {"naked single whose board has candidates crossed out",
     single(31, {kRow3, kCol5, kBox4}, at(3, 5, 4), {}, nakedExclusions(rc(3, 5), {1, 2, 3, 5, 6, 7}, {8, 9}, {})),
     kSquare,
     "Every other digit but 8 and 9 is already placed somewhere in row 3, column 5, or this box containing r3c5; 8 "
     "and 9 are already crossed out of r3c5's candidates, so 4 is the only candidate left."},
    {"naked single by placed, crossed-out and premised digits",
     single(31, {kRow3, kCol5, kBox4}, at(3, 5, 4), {{39, {at(3, 5, 9)}}},
            nakedExclusions(rc(3, 5), {1, 2, 3, 5, 6, 7}, {8}, {9})),
     kSquare,
     "This placement comes after one elimination by Hidden Pair, slashed on the board. Every other digit but 8 and 9 "
     "is already placed somewhere in row 3, column 5, or this box containing r3c5; 8 is already crossed out of "
     "r3c5's candidates; those eliminations rule out 9 at r3c5, so 4 is the only candidate left."},
    {"naked single by its crossed-out candidates alone",
     single(31, {kRow3, kCol5, kBox4}, at(3, 5, 4), {}, nakedExclusions(rc(3, 5), {}, {1, 2, 3, 5, 6, 7, 8, 9}, {})),
     kSquare,
     "1, 2, 3, 5, 6, 7, 8 and 9 are already crossed out of r3c5's candidates, so 4 is the only candidate left."},
    {"naked single whose other digits are all placed keeps its text",
     single(31, {kRow3, kCol5, kBox4}, at(3, 5, 4), {}, nakedExclusions(rc(3, 5), {1, 2, 3, 5, 6, 7, 8, 9}, {}, {})),
     kSquare,
     "Every other digit is already placed somewhere in row 3, column 5, or this box containing r3c5, so 4 is the "
     "only candidate left."},
    {"hidden single through one premise",
     single(33, {kCol2}, at(5, 2, 7), {{35, {at(3, 2, 7)}}}, columnTwoExclusions(7, {1, 9}, {}, {3})), kSquare,
     "This placement comes after one elimination by Locked Candidates (Claiming), slashed on the board. Within "
     "column 2, the digit 7 can only go in r5c2 \u2014 those eliminations rule 7 out of r3c2, and every other cell "
     "in column 2 already excludes 7 by row, column, or box constraints."},
    {"hidden single through premises and crossed-out candidates",
     single(33, {kCol2}, at(5, 2, 7), {{36, {at(3, 2, 7), at(4, 2, 7)}}}, columnTwoExclusions(7, {}, {8}, {3, 4})),
     kIrregular,
     "This placement comes after 2 eliminations by Naked Pair, slashed on the board. Within column 2, the digit 7 "
     "can only go in r5c2 \u2014 those eliminations rule 7 out of r3c2 and r4c2, 7 is already crossed out of r8c2, "
     "and every other cell in column 2 already excludes 7 by row, column, or group constraints."},
    {"hidden single that a diagonal helps to show",
     single(33, {kCol2}, at(5, 2, 7), {}, columnTwoExclusions(7, {}, {}, {}, T::diagonal)), kIrregular,
     "Within column 2, the digit 7 can only go in r5c2 \u2014 every other cell in column 2 already excludes 7 by row, "
     "column, group, or diagonal constraints."},
    {"hidden single whose other cells are filled or crossed out",
     single(33, {kCol2}, at(5, 2, 7), {}, columnTwoExclusions(7, {1, 2, 3, 4, 6, 7, 8}, {9}, {})), kSquare,
     "Within column 2, the digit 7 can only go in r5c2 \u2014 7 is already crossed out of r9c2, and every other cell "
     "in column 2 is already filled."},
    {"almost locked sets",
     {5, {}, {}, {}, {at(4, 4, 6)}},
     kSquare,
     "Two almost-locked sets share 6 and one other digit. Only one set can take that other digit, which locks 6 into "
     "the remaining set \u2014 so 6 can not go in r4c4."},
    {"almost locked sets without a target",
     {21},
     kSquare,
     "Two almost-locked sets share two digits. One digit can only land in one of the sets, forcing the shared digit "
     "out of every cell that sees both sets."},
    {"X-wing on rows",
     {7, {kRow3, kRow7}, {kCol2, kCol9}, {}, {at(5, 2, 8)}},
     kSquare,
     "For digit 8, the candidates in row 3 and row 7 lie in the same two cells along column 2 and column 9. That "
     "forces 8 into those cells, eliminating it from the rest of those two columns."},
    {"X-wing on columns",
     {7, {kCol2, kCol9}, {kRow3, kRow7}, {}, {at(3, 5, 8)}},
     kSquare,
     "For digit 8, the candidates in column 2 and column 9 lie in the same two cells along row 3 and row 7. That "
     "forces 8 into those cells, eliminating it from the rest of those two rows."},
    {"X-wing with one cover house",
     {7, {kRow3, kRow7}, {kCol2}, {}, {at(5, 2, 8), at(6, 2, 8)}},
     kSquare,
     "A digit is boxed into a row/column lattice (a fish), so it can not sit on the crossing lines outside the "
     "pattern. Here it clears the 2 candidates listed above."},
    {"swordfish",
     {8, {kRow3, kRow7, kRow8}, {kCol2, kCol5, kCol9}, {}, {at(1, 5, 8)}},
     kSquare,
     "For digit 8, the candidates in row 3, row 7, row 8 lie entirely within column 2, column 5, column 9. So 8 must "
     "occupy those three cells, eliminating it from the same columns in every other rows."},
    {"jellyfish on columns",
     {9, {kCol2, kCol5}, {kRow3, kRow7}, {}, {at(1, 5, 8)}},
     kSquare,
     "For digit 8, the candidates in column 2, column 5 lie entirely within row 3, row 7. So 8 must occupy those four "
     "cells, eliminating it from the same rows in every other columns."},
    {"swordfish without its lines",
     {8, {kRow3}, {}, {}, {at(1, 5, 8)}},
     kSquare,
     "A three-fish on a single digit: the digit's candidates in three base rows/columns lie within three cover "
     "columns/rows. The digit must occupy those cells, eliminating it from the same cover lines in all other base "
     "lines."},
    {"X-chain",
     {10, {}, {}, {}, {at(1, 4, 5)}, std::nullopt, {at(1, 1, 5), at(6, 1, 5), at(6, 5, 5), at(2, 5, 5)}},
     kSquare,
     "An X-Chain on digit 5 links 4 cells from r1c1 to r2c5 with alternating strong and weak links. At least one "
     "endpoint must hold 5, so any cell that sees both endpoints cannot be 5."},
    {"X-chain without its chain",
     {10, {}, {}, {}, {at(1, 4, 5)}},
     kSquare,
     "A chain of strong links on a single digit produces a contradiction that eliminates a candidate elsewhere."},
    {"XY-chain of five literals",
     {11, {}, {}, {}, {at(2, 1, 3)}, std::nullopt, {at(1, 1, 3), at(1, 1, 6), at(1, 5, 6), at(1, 5, 9), at(2, 6, 3)}},
     kSquare,
     "XY-Chain on digit 3 through 3 bivalue cells from r1c1 to r2c6. Each pair of consecutive cells shares one digit; "
     "the chain forces 3 into one endpoint or the other. Any cell that sees both endpoints cannot be 3."},
    {"XY-chain of four literals",
     {11, {}, {}, {}, {at(2, 1, 3)}, std::nullopt, {at(1, 1, 3), at(1, 1, 6), at(1, 5, 6), at(1, 5, 3)}},
     kSquare,
     "A chain of bivalue cells connects two endpoints of the same digit, eliminating that digit from any cell that "
     "sees both ends."},
    {"XY-wing with its pivot and wings",
     {13, {}, {}, kSixPattern, {at(4, 4, 2)}},
     kSquare,
     "XY-Wing on digit 2 (pivot r1c1, wings r5c1 and r9c1): the pivot shares one of its two candidates with each "
     "wing, so whichever way the pivot resolves, 2 is forced into one wing \u2014 and r4c4, which sees both wings, "
     "cannot be 2."},
    {"XY-wing naming its wings only",
     {12, {}, {}, {at(1, 2, 2), at(5, 1, 2)}, {at(4, 4, 2)}},
     kSquare,
     "XY-Wing on digit 2: the pivot shares one of its two candidates with each wing, so whichever way the pivot "
     "resolves, 2 is forced into one wing \u2014 and r4c4, which sees both wings, cannot be 2."},
    {"XY-wing without a target",
     {13},
     kSquare,
     "A pivot cell connects two wing cells through shared candidates; one digit must end up in a wing, eliminating "
     "it from any cell that sees both wings."},
    {"XYZ-wing with its pivot and wings",
     {14, {}, {}, kSevenPattern, {at(4, 4, 2)}},
     kSquare,
     "XYZ-Wing on digit 2 (pivot r1c1, wings r5c2 and r9c2): a 3-candidate pivot and its two bivalue wings all carry "
     "2, so 2 must land in the pivot or a wing \u2014 and r4c4, which sees all three, cannot be 2."},
    {"XYZ-wing of six pattern candidates",
     {14, {}, {}, kSixPattern, {at(4, 4, 2)}},
     kSquare,
     "XYZ-Wing on digit 2: a 3-candidate pivot and its two bivalue wings all carry 2, so 2 must land in the pivot or "
     "a wing \u2014 and r4c4, which sees all three, cannot be 2."},
    {"XYZ-wing without a target",
     {14},
     kSquare,
     "A 3-candidate pivot + two 2-candidate wings share a common digit; that digit lands in one of the three, so "
     "cells seeing all three lose it."},
    {"cell forcing net",
     {26, {}, {}, {at(1, 1, 5)}, {at(1, 1, 5)}},
     kSquare,
     "Assume 5 goes in r1c1. Following the forced moves that triggers runs into a contradiction, so 5 can not go in "
     "r1c1."},
    {"cell forcing net without a target",
     {26},
     kSquare,
     "Assuming this candidate and following its forced consequences leads to a contradiction, so the candidate can "
     "be eliminated."},
    {"brute force",
     {27, {}, {}, {}, {at(1, 1, 5)}},
     kSquare,
     "No human-tractable technique fits this step; only exhaustive search confirms the placement."},
    {"given clue", {29}, kSquare, "A given clue. Nothing to deduce."},
    {"full house",
     {30, {kCol5}, {}, {}, {}, at(3, 5, 4)},
     kSquare,
     "Eight digits are already placed in column 5. The remaining empty cell must hold the missing digit 4."},
    {"full house without houses", {30, {}, {}, {}, {}, at(3, 5, 4)}, kSquare, "The technique forces 4 into r3c5."},
    {"pointing",
     {34, {kBox4}, {kRow7}, {}, {at(7, 8, 1)}},
     kSquare,
     "Within this box, every candidate for 1 lies in row 7. So 1 must go in that intersection, eliminating it from "
     "the rest of row 7."},
    {"claiming on an irregular map",
     {35, {kRow7}, {kBox4}, {}, {at(5, 2, 1)}},
     kIrregular,
     "Within row 7, every candidate for 1 lies inside this group. So 1 must go in that intersection, eliminating it "
     "from the rest of this group."},
    {"pointing without its cover house",
     {34, {kBox4}, {}, {}, {at(7, 8, 1)}},
     kSquare,
     "A digit's only spots in one box share a single row or column, so it can not appear anywhere else along that "
     "line. Here it clears one candidate listed above."},
    {"claiming without its cover house",
     {35, {kRow7}, {}, {}, {at(5, 2, 1), at(6, 2, 1), at(6, 3, 1)}},
     kSquare,
     "A digit's only spots in one row or column all fall inside a single box, so it can not appear elsewhere in that "
     "box. Here it clears the 3 candidates listed above."},
    {"locked candidate or naked pair of the classifier",
     {2, {kRow3}, {}, {}, {at(3, 5, 1), at(3, 6, 1)}},
     kSquare,
     "This step clears the 2 candidates listed above."},
    {"hidden or naked triple of the classifier",
     {3, {kRow3}, {}, {}, {at(3, 5, 1)}},
     kSquare,
     "This step clears one candidate listed above."},
    {"classifier step without steps", {3}, kSquare, "A candidate-eliminating step applies here."},
    {"naked pair in two houses",
     {36, {kRow3, {T::box, 0}}, {}, {}, {at(3, 5, 1)}},
     kSquare,
     "Two cells in row 3 share exactly the same two candidates. Those two digits are locked into those two cells, so "
     "they are eliminated from every other cell in row 3 and this box."},
    {"naked pair on an irregular map",
     {36, {{T::box, 0}, kRow3}, {}, {}, {at(3, 5, 1)}},
     kIrregular,
     "Two cells in this group share exactly the same two candidates. Those two digits are locked into those two "
     "cells, so they are eliminated from every other cell in this group and row 3."},
    {"naked pair without houses",
     {36, {}, {}, {}, {at(3, 5, 1)}},
     kSquare,
     "A set of cells holds only that same set of candidates between them, so those digits can not go anywhere else "
     "in the unit. Here it clears one candidate listed above."},
    {"naked triple in three houses",
     {37, {kRow3, kBox4, kMainDiagonal}, {}, {}, {at(3, 5, 1)}},
     kSquare,
     "A naked three in row 3: three cells share only three candidates between them. Those three digits are locked "
     "into those three cells, so they are eliminated from the other cells of row 3, this box and the main diagonal."},
    {"naked quad",
     {38, {kCol9}, {}, {}, {at(3, 9, 1)}},
     kSquare,
     "A naked four in column 9: four cells share only four candidates between them. Those four digits are locked into "
     "those four cells, so they are eliminated from the other cells of column 9."},
    {"hidden pair",
     {39, {kRow3}, {}, {}, {at(3, 5, 1)}},
     kSquare,
     "In row 3, two digits are candidates in exactly the same two cells. Those two cells must hold those two digits, "
     "eliminating every other candidate from them."},
    {"hidden pair without houses",
     {39, {}, {}, {}, {at(3, 5, 1), at(3, 5, 2)}},
     kSquare,
     "A set of digits can only go in that same set of cells, so every other candidate must leave those cells. Here "
     "it clears the 2 candidates listed above."},
    {"hidden triple",
     {40, {kCol2}, {}, {}, {at(3, 2, 1)}},
     kSquare,
     "A hidden three in column 2: three digits are candidates in exactly the same three cells. Those cells must hold "
     "those three digits, eliminating other candidates from them."},
    {"hidden quad",
     {41, {{T::box, 8}}, {}, {}, {at(9, 9, 1)}},
     kIrregular,
     "A hidden four in this group: four digits are candidates in exactly the same four cells. Those cells must hold "
     "those four digits, eliminating other candidates from them."},
    {"empty rectangle",
     {45, {{T::box, 0}, {T::row, 1}, kCol2}, {}, {}, {at(2, 6, 5)}},
     kSquare,
     "Empty Rectangle on digit 5: in this box, the candidates for 5 all lie on row 2 and column 2. A strong link on 5 "
     "elsewhere forces it into the box, eliminating it from r2c6."},
    {"empty rectangle without its lines",
     {45, {{T::box, 0}}, {}, {}, {at(2, 6, 5)}},
     kSquare,
     "A box where one digit's candidates form an L (one row + one column inside the box) interacts with a strong "
     "link on that digit to force an elimination at the L's continuation."},
    {"finned X-wing",
     {46, {kRow3, kRow7}, {kCol2, kCol9}, {}, {at(8, 2, 8)}},
     kSquare,
     "A finned two-fish on 8: candidates in row 3, row 7 would almost lie within column 2, column 9, except for one "
     "or two extra cells (\"fins\") in a single box. The fish elimination survives ONLY where the fin's box also "
     "restricts the digit \u2014 eliminating 8 at r8c2."},
    {"finned swordfish on an irregular map",
     {47, {kRow3, kRow7, kRow8}, {kCol2, kCol5, kCol9}, {}, {at(9, 2, 8)}},
     kIrregular,
     "A finned three-fish on 8: candidates in row 3, row 7, row 8 would almost lie within column 2, column 5, column "
     "9, except for one or two extra cells (\"fins\") in a single group. The fish elimination survives ONLY where the "
     "fin's group also restricts the digit \u2014 eliminating 8 at r9c2."},
    {"finned jellyfish without its lines",
     {48, {kRow3}, {kCol2}, {}, {at(9, 2, 8)}},
     kSquare,
     "A near-fish with extra \"fin\" cells in one box; the elimination only applies where the fin's box also "
     "restricts the digit."},
    {"W-wing with its pair",
     {51, {kRow8}, {}, kSixPattern, {at(3, 3, 2)}},
     kSquare,
     "W-Wing on digit 2: two bivalue cells (r1c1 and r5c1) share the same two candidates, and a strong link in row 8 "
     "forces one of them to take the OTHER digit \u2014 locking 2 into the other. So r3c3, which sees both, cannot be "
     "2."},
    {"W-wing without houses",
     {51, {}, {}, {at(1, 1, 2), at(5, 5, 2)}, {at(1, 5, 2)}},
     kSquare,
     "W-Wing on digit 2: two bivalue cells share the same two candidates, and a strong link in a shared unit forces "
     "one of them to take the OTHER digit \u2014 locking 2 into the other. So r1c5, which sees both, cannot be 2."},
    {"W-wing without a target",
     {51},
     kSquare,
     "Two bivalue cells with matching candidates are bridged by a strong link on one digit; the other digit must end "
     "up in one of them, eliminating it from cells seeing both."},
};

// The fallback expected for every code the second test lists, including the negative code -2.
const char* const kNoText =
    "A more advanced technique applies here; no detailed pattern description is available yet for this atom.";

TEST(TechniqueProse, GoldenTexts) {
  for (const ProseCase& c : kProse) {
    SCOPED_TRACE(c.name);
    // The map kind is passed separately from the hint, so the same hint can yield box or group
    // wording.
    EXPECT_EQ(techniqueProse(c.hint.technique(), c.map).toStdString(), c.text);
  }
}

TEST(TechniqueProse, CodesWithoutATextOfTheirOwn) {
  // Fills houses, secondary houses, the seven-candidate pattern, a target and a four-literal
  // chain. A fallback here therefore comes from the code alone, not from pieces that are missing.
  const Hint_ full{0,
                   {kRow3, kRow7},
                   {kCol2, kCol9},
                   kSevenPattern,
                   {at(1, 5, 5)},
                   std::nullopt,
                   {at(1, 1, 5), at(6, 1, 5), at(6, 5, 5), at(2, 5, 5)}};
  // Codes expected to have no paragraph of their own, plus -2 as a value outside the codes used
  // elsewhere in this test.
  for (int atom : {4, 6, 15, 16, 17, 18, 19, 22, 23, 24, 25, 28, 42, 43, 44, 49, 50, 52, 53, -2}) {
    // Copies the fully filled hint so only the code differs between iterations.
    Hint_ hint = full;
    hint.atom = atom;
    // Streams the code into the failure message, since one loop covers every code.
    EXPECT_EQ(techniqueProse(hint.technique(), kSquare).toStdString(), kNoText) << atom;
  }
}

}  // namespace
