// Solver results turned into hints: the codes the rendering refines (Full
// House, the two hidden singles, pointing and claiming, the three four-cell
// X-chains), the houses it names, the pattern of a placement and the steps
// of an elimination.
#include "app/puzzle/hint_rendering.h"

#include <gtest/gtest.h>

#include "app/puzzle/arrow_engine.h"
#include "app/puzzle/hint_atoms.h"
#include "tests/support/test_support.h"

namespace {

using kivara::test::parse_grid;
using kivara::test::square_groups;

// Tests renderArrowHint, which turns a CandidateGrid and a solver ArrowHint into a HintTechnique,
// and arrowAtomId, which maps solver technique names to atom codes. Grids use the square boxes
// without diagonals; placements are built as Confirmation values, and elimination hints carry a
// Justification with pattern, chain, base and cover units and always remove 5 from r9c9 and r9c8.
// Unit numbers in these fixtures run rows 0-8, columns 9-17, boxes 18-26: r1c9's units 0, 17 and
// 20 are row 1, column 9 and box 3.
int rc(int row, int col) { return (row - 1) * 9 + (col - 1); }

std::vector<int> boxes() {
  const auto g = square_groups();
  return {g.begin(), g.end()};
}

// The false flag leaves out the diagonals; the X-board test passes true instead.
CandidateGrid gridOf(const char* values) {
  const auto v = parse_grid(values);
  return CandidateGrid(std::vector<int>(v.begin(), v.end()), boxes(), false);
}

// No digit placed, so every cell keeps all candidates.
const CandidateGrid kEmpty = CandidateGrid(std::vector<int>(81, 0), boxes(), false);

// Row 1 holds 1-8 and leaves r1c9 for the 9.
const char* const kRowToComplete = "12345678.........................................................................";
// Box 1 holds 2-9 around r1c1, which takes the 1; row 1 and column 1 stay open.
const char* const kBoxToComplete = ".23......456......789............................................................";

Confirmation single(int cell, int digit, const char* name, std::vector<int> units) {
  // The placement's pattern is the single literal it places; units lists the houses the solver
  // reports for it.
  return Confirmation{cell, digit, QString::fromLatin1(name), {{cell, digit}}, std::move(units)};
}

// One premise erased by a naked pair.
std::vector<Elimination> premise(int cell, int digit) {
  // The justification's lists are all empty; only the name is set.
  return {{cell, digit, std::make_shared<const Justification>(Justification{"Naked Pair", {}, {}, {}, {}})}};
}

ArrowHint eliminations(const char* name, std::vector<Literal> pattern, std::vector<int> base = {},
                       std::vector<int> cover = {}, std::optional<std::vector<Literal>> chain = std::nullopt) {
  ArrowHint hint;
  hint.name = QString::fromLatin1(name);
  auto why = std::make_shared<const Justification>(Justification{hint.name, pattern, chain, base, cover});
  // Both eliminations share the one justification, so its literals are the reasons of every step.
  hint.eliminations = {{rc(9, 9), 5, why}, {rc(9, 8), 5, why}};
  hint.pattern = std::move(pattern);
  hint.chain = std::move(chain);
  hint.baseUnits = std::move(base);
  hint.coverUnits = std::move(cover);
  return hint;
}

std::vector<Literal> fives(std::initializer_list<int> cells) {
  std::vector<Literal> literals;
  for (int cell : cells) literals.push_back({cell, 5});
  return literals;
}

struct AtomCase {
  const char* name;
  CandidateGrid grid;
  ArrowHint result;
  int atom;
  std::vector<HintHouse> houses;
};

TEST(HintRendering, RefinedCodesAndTheirHouses) {
  using T = HintHouseType;
  // The expectations below tie the refinement to the grid, the premises and the units: a completed
  // house with no premises gives Full House, the same move with a premise gives a Naked Single
  // naming all three houses, a box unit gives the box form of a hidden single, and base box 18
  // with cover row 0 points while the reverse claims.
  const AtomCase cases[] = {
      {"a naked single completing its row is a Full House named by the row",
       gridOf(kRowToComplete),
       ArrowHint::single(single(rc(1, 9), 9, "Naked Single", {0, 17, 20})),
       atoms::kFullHouse,
       {{T::row, 0}}},
      {"a Full House names the house it completes, not the cell's first",
       gridOf(kBoxToComplete),
       ArrowHint::single(single(rc(1, 1), 1, "Naked Single", {0, 9, 18})),
       atoms::kFullHouse,
       {{T::box, 0}}},
      {"the same placement reached through premises is a Naked Single",
       gridOf(kRowToComplete),
       ArrowHint::single(single(rc(1, 9), 9, "Naked Single", {0, 17, 20}), premise(rc(5, 5), 3)),
       atoms::kNakedSingle,
       {{T::row, 0}, {T::col, 8}, {T::box, 2}}},
      {"a naked single with open houses",
       kEmpty,
       ArrowHint::single(single(rc(5, 5), 3, "Naked Single", {4, 13, 22})),
       atoms::kNakedSingle,
       {{T::row, 4}, {T::col, 4}, {T::box, 4}}},
      {"a hidden single in a box",
       kEmpty,
       ArrowHint::single(single(rc(5, 5), 3, "Hidden Single", {22})),
       atoms::kHiddenSingleInBox,
       {{T::box, 4}}},
      {"a hidden single in a column",
       kEmpty,
       ArrowHint::single(single(rc(5, 5), 3, "Hidden Single", {13})),
       atoms::kHiddenSingleInLine,
       {{T::col, 4}}},
      {"a hidden single without a unit counts as a line",
       kEmpty,
       ArrowHint::single(single(rc(5, 5), 3, "Hidden Single", {})),
       atoms::kHiddenSingleInLine,
       {}},
      {"locked candidates from a box point",
       kEmpty,
       eliminations("Locked Candidates", fives({rc(1, 1), rc(1, 2)}), {18}, {0}),
       atoms::kPointing,
       {{T::box, 0}}},
      {"locked candidates from a line claim",
       kEmpty,
       eliminations("Locked Candidates", fives({rc(1, 1), rc(1, 2)}), {0}, {18}),
       atoms::kClaiming,
       {{T::row, 0}}},
      {"a hidden subset names the house it was found in",
       kEmpty,
       eliminations("Hidden Pair", {{rc(2, 3), 4}, {rc(2, 3), 7}}, {11}),
       atoms::kHiddenPair,
       {{T::col, 2}}},
      {"without base units the houses hold every pattern cell",
       kEmpty,
       eliminations("Naked Pair", fives({rc(1, 1), rc(1, 2)})),
       atoms::kNakedPair,
       {{T::row, 0}, {T::box, 0}}},
      {"two strong links along columns make a Skyscraper",
       kEmpty,
       eliminations("X-Chain", fives({rc(1, 1), rc(9, 1)}), {}, {}, fives({rc(1, 1), rc(6, 1), rc(6, 5), rc(2, 5)})),
       atoms::kSkyscraper,
       {}},
      {"a row link and a column link make a 2-String Kite",
       kEmpty,
       eliminations("X-Chain", fives({rc(1, 1), rc(9, 1)}), {}, {}, fives({rc(1, 1), rc(1, 5), rc(2, 6), rc(8, 6)})),
       atoms::kTwoStringKite,
       {}},
      {"a link inside a box only makes a Turbot Fish",
       kEmpty,
       eliminations("X-Chain", fives({rc(1, 1), rc(9, 1)}), {}, {}, fives({rc(1, 1), rc(2, 2), rc(2, 7), rc(8, 7)})),
       atoms::kTurbotFish,
       {}},
      {"a longer X-chain stays an X-Chain",
       kEmpty,
       eliminations("X-Chain", fives({rc(1, 1), rc(9, 1)}), {}, {},
                    fives({rc(1, 1), rc(6, 1), rc(6, 5), rc(2, 5), rc(2, 8), rc(7, 8)})),
       atoms::kXChain,
       {}},
      {"a name the table lacks counts as a forcing net",
       kEmpty,
       eliminations("Sashimi Fish", fives({rc(4, 4)})),
       atoms::kCellForcingNet,
       {{T::row, 3}, {T::col, 3}, {T::box, 4}}},
  };
  for (const AtomCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HintTechniqueRef t = renderArrowHint(c.grid, c.result);
    EXPECT_EQ(t->atom, c.atom);
    // The chain-refined codes are checked only for their atom; their houses are not compared.
    if (c.atom != atoms::kSkyscraper && c.atom != atoms::kTwoStringKite && c.atom != atoms::kTurbotFish &&
        c.atom != atoms::kXChain)
      EXPECT_EQ(t->houses, c.houses);
  }
}

// Only the forcing net may land on the code the table gives unknown names.
TEST(HintRendering, AtomTableCoversEverySolverTechnique) {
  const ArrowEngine engine;
  // Every move the engine lists, other than "Forcing Net" itself, must map to some code other than
  // the fallback.
  for (const auto& move : engine.moves())
    if (move->name() != QLatin1String("Forcing Net"))
      EXPECT_NE(arrowAtomId(move->name()), atoms::kCellForcingNet) << move->name().toStdString();
  EXPECT_EQ(arrowAtomId(QStringLiteral("Forcing Net")), atoms::kCellForcingNet);
  EXPECT_EQ(arrowAtomId(QStringLiteral("Brute Force")), atoms::kBruteForce);
  EXPECT_EQ(arrowAtomId(QStringLiteral("Almost Locked Set")), atoms::kAlmostLockedSet);
}

TEST(HintRendering, APlacementShowsItsFilledPeersInPeerOrder) {
  const CandidateGrid grid = gridOf(kRowToComplete);
  const HintTechniqueRef t =
      renderArrowHint(grid, ArrowHint::single(single(rc(1, 9), 9, "Naked Single", {0, 17, 20}), premise(rc(5, 5), 3)));
  // The filled peers of r1c9 in row 1, each with its placed digit: cell 0 holds 1 up to cell 7
  // holding 8.
  const std::vector<HintCandidate> peers = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}};
  EXPECT_EQ(t->pattern, peers);
  EXPECT_EQ(t->chain, (std::vector<HintCandidate>{{rc(5, 5), 3}})) << "the premises";
  EXPECT_EQ(t->placement, (HintCandidate{rc(1, 9), 9}));
  // A placement carries no elimination steps and no secondary houses.
  EXPECT_TRUE(t->steps.empty());
  EXPECT_TRUE(t->secondaryHouses.empty());
}

TEST(HintRendering, AnEliminationCarriesItsStepsChainAndCoverHouses) {
  const auto chain = fives({rc(1, 1), rc(6, 1), rc(6, 5), rc(2, 5)});
  const HintTechniqueRef t =
      renderArrowHint(kEmpty, eliminations("X-Chain", fives({rc(1, 1), rc(2, 5)}), {}, {}, chain));
  // The pattern is the justification's literals, here the chain's two ends.
  EXPECT_EQ(t->pattern, (std::vector<HintCandidate>{{rc(1, 1), 5}, {rc(2, 5), 5}}));
  EXPECT_EQ(t->chain.size(), 4u);
  ASSERT_EQ(t->steps.size(), 2u);
  EXPECT_EQ(t->steps[0].target, (HintCandidate{rc(9, 9), 5}));
  EXPECT_EQ(t->steps[1].target, (HintCandidate{rc(9, 8), 5}));
  EXPECT_EQ(t->steps[0].reasons, t->pattern) << "the justification's literals";
  EXPECT_TRUE(t->houses.empty()) << "r1c1 and r2c5 share no house";
  // r9c9 and r9c8 share row 9 and box 9; their columns differ and are not listed.
  EXPECT_EQ(t->secondaryHouses, (std::vector<HintHouse>{{HintHouseType::row, 8}, {HintHouseType::box, 8}}))
      << "the houses of every eliminated cell";
  EXPECT_FALSE(t->placement);

  const HintTechniqueRef covered =
      renderArrowHint(kEmpty, eliminations("X-Wing", fives({rc(1, 1), rc(1, 5), rc(4, 1), rc(4, 5)}), {0, 3}, {9, 13}));
  EXPECT_EQ(covered->houses, (std::vector<HintHouse>{{HintHouseType::row, 0}, {HintHouseType::row, 3}}));
  EXPECT_EQ(covered->secondaryHouses, (std::vector<HintHouse>{{HintHouseType::col, 0}, {HintHouseType::col, 4}}));
}

}  // namespace

namespace {

// On an X board, 5 is placed at r2c4, r5c5 (both diagonals) and r9c7, r1c4
// holds a 1, and the board has 5 crossed out at r1c8; r1c3 takes the 5 of
// row 1 once a pointing premise rules it out of r1c2. Each other cell of the
// row is ruled out by the first house that shows it: the diagonals at r1c1
// and r1c9, the column at r1c5 (r5c5; the box too) and r1c7, the box at r1c6.
TEST(HintRendering, APlacementNamesWhatRulesOutItsOtherOptions) {
  std::vector<int> values(81, 0);
  values[rc(1, 4)] = 1;
  // r5c5 lies on both diagonals, so on an X board it rules 5 out of r1c1 and r1c9 as well as
  // column 5.
  for (int cell : {rc(2, 4), rc(5, 5), rc(9, 7)}) values[cell] = 5;
  CandidateGrid grid(values, boxes(), true);
  // A board mark, not a peer, removes 5 from r1c8; it is expected back as crossedOut.
  grid.eliminate(rc(1, 8), 5);
  // Base box 18 and cover row 0: the pointing form, matching kPointing below.
  const auto pointing = std::make_shared<const Justification>(Justification{"Locked Candidates", {}, {}, {18}, {0}});
  const auto pair = std::make_shared<const Justification>(Justification{"Naked Pair", {}, {}, {}, {}});
  // Three eliminations from two justifications; the two naked-pair ones share a pointer and are
  // expected to form one premise.
  const std::vector<Elimination> premises{{rc(1, 2), 5, pointing}, {rc(6, 6), 2, pair}, {rc(6, 7), 2, pair}};
  const HintTechniqueRef t =
      renderArrowHint(grid, ArrowHint::single(single(rc(1, 3), 5, "Hidden Single", {0}), premises));

  ASSERT_EQ(t->premises.size(), 2u) << "one premise per pattern";
  EXPECT_EQ(t->premises[0].atom, atoms::kPointing);
  EXPECT_EQ(t->premises[0].eliminated, (std::vector<HintCandidate>{{rc(1, 2), 5}}));
  EXPECT_EQ(t->premises[1].atom, atoms::kNakedPair);
  EXPECT_EQ(t->premises[1].eliminated, (std::vector<HintCandidate>{{rc(6, 6), 2}, {rc(6, 7), 2}}));
  // The chain keeps all three eliminated candidates in premise order.
  EXPECT_EQ(t->chain.size(), 3u);

  using S = HintExclusion::Source;
  using H = HintHouseType;
  // One exclusion per other cell of row 1, in column order, skipping r1c3, the placement; r1c4
  // holds a digit and is "filled", r1c2 is removed by a premise, and the rest name the house type
  // of the first placed 5 that sees them.
  const std::vector<HintExclusion> expected{{{rc(1, 1), 5}, S::placed, H::diagonal},
                                            {{rc(1, 2), 5}, S::premise},
                                            {{rc(1, 4), 5}, S::filled},
                                            {{rc(1, 5), 5}, S::placed, H::col},
                                            {{rc(1, 6), 5}, S::placed, H::box},
                                            {{rc(1, 7), 5}, S::placed, H::col},
                                            {{rc(1, 8), 5}, S::crossedOut},
                                            {{rc(1, 9), 5}, S::placed, H::diagonal}};
  EXPECT_EQ(t->exclusions, expected);

  // A naked single's exclusions are its cell's other digits; a Full House
  // needs none (its house is full on the board).
  const HintTechniqueRef naked =
      renderArrowHint(gridOf(kRowToComplete),
                      ArrowHint::single(single(rc(1, 9), 9, "Naked Single", {0, 17, 20}), premise(rc(5, 5), 3)));
  // With a premise the move stays a Naked Single, so r1c9 gets one exclusion per other digit, 1 to
  // 8, each placed in row 1.
  ASSERT_EQ(naked->exclusions.size(), 8u);
  for (int d = 1; d <= 8; ++d)
    EXPECT_EQ(naked->exclusions[d - 1], (HintExclusion{{rc(1, 9), d}, S::placed, H::row})) << d;
  // Without premises the same move is a Full House and carries no exclusions.
  EXPECT_TRUE(
      renderArrowHint(gridOf(kRowToComplete), ArrowHint::single(single(rc(1, 9), 9, "Naked Single", {0, 17, 20})))
          ->exclusions.empty());
}

}  // namespace
