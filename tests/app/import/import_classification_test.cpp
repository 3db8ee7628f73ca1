// The verdict on a parsed puzzle: the four refusals, each from a fixture, the
// accepted puzzle with the engine's level, and a game file taken at its
// stored level without classification.
#include "app/import/import_classification.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/import/text_format_detector.h"
#include "tests/app/import/parse_cases.h"
#include "tests/app/models/saved_game_fixtures.h"

namespace {

using namespace kivara::test;

ParsedPuzzle squarePuzzle(const std::vector<int>& clues) {
  ParsedPuzzle parsed;
  parsed.clues = clues;
  parsed.groupMap = boxGroupMap();
  parsed.format = QStringLiteral("81-string");
  return parsed;
}

// kSquareSolution without r1c4, r1c5, r4c4 and r4c5: digits 6 and 7 can swap
// in that rectangle, which spans two boxes.
std::vector<int> twoSolutionClues() {
  std::vector<int> clues = toVector(kSquareSolution);
  for (int cell : {3, 4, 30, 31}) clues[cell] = 0;
  return clues;
}

// kSquarePuzzle with a second 5 in its first row.
std::vector<int> conflictingClues() {
  std::vector<int> clues = toVector(kSquarePuzzle);
  clues[2] = 5;
  return clues;
}

PuzzleClassification verdict(bool hasSolution, bool unique, bool completed,
                             std::optional<SudokuDifficulty> difficulty) {
  PuzzleClassification c;
  c.hasSolution = hasSolution;
  c.unique = unique;
  c.solverCompleted = completed;
  c.difficulty = difficulty;
  c.solution = toVector(kSquareSolution);
  return c;
}

struct VerdictCase {
  const char* what;
  std::optional<PuzzleClassification> classification;
  std::optional<QString> error;
};

TEST(ImportClassification, EachVerdictOfTheClassifier) {
  const VerdictCase cases[] = {
      {"the engine gave nothing", std::nullopt, "Classifier failed to run."},
      {"no solution", verdict(false, false, false, std::nullopt), "This puzzle has no solution."},
      {"several solutions", verdict(true, false, false, std::nullopt), "This puzzle has more than one solution."},
      // The engine reports a search stopped by its limit as two solutions.
      {"limit reached", verdict(true, false, false, std::nullopt), "This puzzle has more than one solution."},
      {"unique without a level", verdict(true, true, true, std::nullopt),
       "The solver could not complete this puzzle."},
      {"unique, grid not completed", verdict(true, true, false, SudokuDifficulty::hard),
       "The solver could not complete this puzzle."},
      {"accepted", verdict(true, true, true, SudokuDifficulty::hard), std::nullopt},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult result = importVerdict(squarePuzzle(toVector(kSquarePuzzle)), c.classification);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.accepted(), !c.error.has_value());
    EXPECT_EQ(result.classification.has_value(), c.classification.has_value());
    if (c.error) {
      EXPECT_FALSE(result.difficulty.has_value());
    } else {
      EXPECT_EQ(result.difficulty, SudokuDifficulty::hard);
    }
  }
}

TEST(ImportClassification, ClassifiesWithTheEngine) {
  const ImportResult unique = classifyParsed(squarePuzzle(toVector(kSquarePuzzle)));
  ASSERT_TRUE(unique.accepted()) << unique.error.value_or("").toStdString();
  ASSERT_TRUE(unique.classification.has_value());
  EXPECT_EQ(unique.difficulty, unique.classification->difficulty);
  EXPECT_EQ(unique.classification->solution, toVector(kSquareSolution));

  const ImportResult none = classifyParsed(squarePuzzle(conflictingClues()));
  EXPECT_EQ(none.error, "This puzzle has no solution.");
  EXPECT_TRUE(none.classification.has_value());

  const ImportResult several = classifyParsed(squarePuzzle(twoSolutionClues()));
  EXPECT_EQ(several.error, "This puzzle has more than one solution.");
  EXPECT_TRUE(several.classification.has_value());
  EXPECT_FALSE(several.difficulty.has_value());
}

TEST(ImportClassification, TheRuleAndRegionsReachTheClassifier) {
  // The X solution's clues with every third cell open: unique on an X board.
  ParsedPuzzle x = squarePuzzle(cluesOf(kSquareXSolution, 3));
  x.adjType = SudokuAdjType::xSudoku;
  EXPECT_TRUE(classifyParsed(x).accepted());

  ParsedPuzzle irregular = squarePuzzle(cluesOf(kIrregularXSolution, 3));
  irregular.mapType = SudokuMapType::irregular;
  irregular.adjType = SudokuAdjType::xSudoku;
  irregular.groupMap = toVector(kIrregularGroups);
  EXPECT_TRUE(classifyParsed(irregular).accepted());
  // The same clues on the boxes break a box.
  irregular.groupMap = boxGroupMap();
  EXPECT_EQ(classifyParsed(irregular).error, "This puzzle has no solution.");
}

TEST(ImportClassification, InputTheEngineCannotTakeIsNotPassedOn) {
  ParsedPuzzle shortList = squarePuzzle(toVector(kSquarePuzzle));
  shortList.clues.pop_back();
  EXPECT_EQ(classifyParsed(shortList).error, "Classifier failed to run.");
  ParsedPuzzle badRegion = squarePuzzle(toVector(kSquarePuzzle));
  badRegion.groupMap[4] = 9;
  EXPECT_EQ(classifyParsed(badRegion).error, "Classifier failed to run.");
}

// The verdict a worker works out on a handle of its own is the verdict on
// the clues alone, for every kind of puzzle and refusal; a handle cancelled
// before the classification gives none.
TEST(ImportClassification, OnAHandleTheVerdictIsTheSameAndCanBeCancelled) {
  ParsedPuzzle x = squarePuzzle(cluesOf(kSquareXSolution, 3));
  x.adjType = SudokuAdjType::xSudoku;
  ParsedPuzzle irregular = squarePuzzle(cluesOf(kIrregularXSolution, 3));
  irregular.mapType = SudokuMapType::irregular;
  irregular.adjType = SudokuAdjType::xSudoku;
  irregular.groupMap = toVector(kIrregularGroups);
  ParsedPuzzle badRegion = squarePuzzle(toVector(kSquarePuzzle));
  badRegion.groupMap[4] = 9;
  const std::pair<const char*, ParsedPuzzle> cases[] = {
      {"unique", squarePuzzle(toVector(kSquarePuzzle))},
      {"no solution", squarePuzzle(conflictingClues())},
      {"two solutions", squarePuzzle(twoSolutionClues())},
      {"x", x},
      {"irregular x", irregular},
      {"regions the engine cannot take", badRegion},
  };
  for (const auto& [what, parsed] : cases) {
    SCOPED_TRACE(what);
    const ImportResult alone = classifyParsed(parsed);
    PuzzleFFI work;
    const ImportResult onHandle = classifyParsedOn(work, parsed);
    EXPECT_EQ(onHandle.error, alone.error);
    EXPECT_EQ(onHandle.difficulty, alone.difficulty);
    ASSERT_EQ(onHandle.classification.has_value(), alone.classification.has_value());
    if (alone.classification) {
      EXPECT_EQ(onHandle.classification->solution, alone.classification->solution);
      EXPECT_EQ(onHandle.classification->techniques, alone.classification->techniques);
      EXPECT_EQ(onHandle.classification->label, alone.classification->label);
    }
  }
  PuzzleFFI cancelled;
  cancelled.cancel();
  EXPECT_EQ(classifyParsedOn(cancelled, squarePuzzle(toVector(kSquarePuzzle))).error, "Classifier failed to run.");
}

TEST(ImportClassification, GameFileIsAcceptedAtItsStoredLevel) {
  const std::optional<ParsedPuzzle> parsed =
      TextFormatDetector().parse(QString::fromStdString(goldenGame()->toJson().dump()));
  ASSERT_TRUE(parsed.has_value());
  const ImportResult result = classifyParsed(*parsed);
  EXPECT_TRUE(result.accepted());
  EXPECT_EQ(result.difficulty, SudokuDifficulty::moderatelyHard);
  EXPECT_FALSE(result.classification.has_value());
}

}  // namespace

namespace {

// A player's links whose regions are the rows (and, transposed, the
// columns), on both map codes: the clues complete no grid, and the verdict
// says so instead of stopping the program.
TEST(ImportClassification, LinksWithRegionsThatAreLines) {
  for (const QString& link : lineRegionLinks()) {
    SCOPED_TRACE(link.toStdString());
    const std::optional<ParsedPuzzle> parsed = TextFormatDetector().parse(link);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->mapType, SudokuMapType::irregular);
    const ImportResult result = classifyParsed(*parsed);
    EXPECT_EQ(result.error, "This puzzle has no solution.");
    EXPECT_FALSE(result.accepted());
  }
}

}  // namespace
