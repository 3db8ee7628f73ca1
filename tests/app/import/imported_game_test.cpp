// Building album games from accepted imports: clues become the current game
// and a new game around its bytes; a game file becomes a copy under a new
// uuid and leaves the current game alone; refusals change nothing.
#include "app/import/imported_game.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app/import/color_map_from_group_map.h"
#include "app/import/text_format_detector.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/import/parse_cases.h"
#include "tests/app/models/saved_game_fixtures.h"

namespace {

using namespace kivara::test;

// Runs the text through the detector and then the classifier, and expects both to succeed.
// Failures are non-fatal EXPECTs, so each test still reaches its own ASSERT on the built game.
ImportResult accepted(const QString& text) {
  const std::optional<ParsedPuzzle> parsed = TextFormatDetector().parse(text);
  EXPECT_TRUE(parsed.has_value()) << text.toStdString();
  // An unparsed text yields a default ImportResult rather than dereferencing an empty optional.
  if (!parsed) return {};
  ImportResult result = classifyParsed(*parsed);
  EXPECT_TRUE(result.accepted()) << result.error.value_or("").toStdString();
  return result;
}

void expectRecent(const QDateTime& time) {
  // Allows five seconds either way from now. For a time taken 2 s ago, secsTo gives 2 and passes.
  // std::abs also accepts a time slightly ahead of the clock.
  EXPECT_LE(std::abs(time.secsTo(QDateTime::currentDateTime())), 5) << time.toString(Qt::ISODate).toStdString();
}

// One board kind to import: its map and rule, and the solved grid whose clues go into the link.
struct BoardKind {
  SudokuMapType map;
  SudokuAdjType adj;
  const Grid* solution;
};

TEST(ImportedGame, CluesBecomeTheCurrentGameAndANewGame) {
  // The same solved grid serves both irregular rules, so each kind is built on a grid that fits
  // its regions.
  const BoardKind kinds[] = {
      {SudokuMapType::square, SudokuAdjType::normal, &kSquareSolution},
      {SudokuMapType::square, SudokuAdjType::xSudoku, &kSquareXSolution},
      {SudokuMapType::irregular, SudokuAdjType::normal, &kIrregularXSolution},
      {SudokuMapType::irregular, SudokuAdjType::xSudoku, &kIrregularXSolution},
  };
  PuzzleEngine engine;
  for (const BoardKind& kind : kinds) {
    SCOPED_TRACE(toString(kind.map).toStdString() + " " + toString(kind.adj).toStdString());
    // Square boards carry the box regions and irregular boards carry the fixture regions, so the
    // regions in the link always match the solution.
    const std::vector<int> groups = kind.map == SudokuMapType::square ? boxGroupMap() : toVector(kIrregularGroups);
    const QString link = encodeSharePayload(kind.adj, cluesOf(*kind.solution, 4), groups, kind.map);
    const ImportResult result = accepted(link);

    // The same link text is passed as both the parsed source and the raw text. That is why
    // sourceUri and rawPayload both equal it below.
    const SavedGameRef game = buildImportedGame(result, engine, PuzzleOrigin::qrCode, link);
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(isCanonicalUuid(game->uuid()));
    expectRecent(game->created());
    EXPECT_EQ(game->difficulty(), *result.difficulty);
    EXPECT_EQ(game->mapType(), kind.map);
    EXPECT_EQ(game->adjType(), kind.adj);
    EXPECT_EQ(game->mapTypeCode(), code(kind.map));
    EXPECT_EQ(game->adjTypeCode(), code(kind.adj));
    EXPECT_EQ(game->difficultyCode(), code(*result.difficulty));
    EXPECT_FALSE(game->userHasWon());
    EXPECT_EQ(game->distance(), 21);
    // The engine loaded the puzzle and chose its colours, so the saved game must carry exactly
    // what the engine's bridge reports.
    EXPECT_EQ(game->colorMap(), engine.ffi()->getColorMap());
    EXPECT_EQ(game->elapsedSeconds(), 0);
    EXPECT_FALSE(game->digitAssistant());
    EXPECT_FALSE(game->checkAnswer());
    EXPECT_TRUE(game->undoStack().empty());
    EXPECT_TRUE(game->redoStack().empty());
    ASSERT_TRUE(game->origin().has_value());
    EXPECT_EQ(game->origin()->kind, PuzzleOrigin::qrCode);
    EXPECT_EQ(game->origin()->format, result.parsed.format);
    EXPECT_EQ(game->origin()->sourceUri, link);
    EXPECT_EQ(game->origin()->rawPayload, link);
    expectRecent(game->origin()->importedAt);

    // The current game is now the imported puzzle.
    EXPECT_EQ(engine.snapshotBytes(), game->puzzleBytes());
    EXPECT_EQ(engine.mapType(), kind.map);
    EXPECT_EQ(engine.adjType(), kind.adj);
    EXPECT_EQ(engine.difficulty(), *result.difficulty);
    // Checks each of the 81 loaded cells. The solution digit and region must match the inputs, and
    // a cell is a given (1) exactly where the parsed clue is nonzero.
    for (int cell = 0; cell < 81; ++cell) {
      const CellData data = engine.ffi()->getCell(cell);
      EXPECT_EQ(data.solution, (*kind.solution)[cell]);
      EXPECT_EQ(data.group, groups[cell]);
      EXPECT_EQ(data.given, result.parsed.clues[cell] != 0 ? 1 : 0);
    }
  }
}

TEST(ImportedGame, RegionColoursAreChosenOrGiven) {
  const std::vector<int> regions = toVector(kIrregularGroups);
  const QString link =
      encodeSharePayload(SudokuAdjType::normal, cluesOf(kIrregularXSolution, 4), regions, SudokuMapType::irregular);
  PuzzleEngine engine;
  // With no colour list passed, the colours come from the regions through colorMapFromGroupMap.
  const SavedGameRef chosen = buildImportedGame(accepted(link), engine, PuzzleOrigin::paste, link);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->colorMap(), colorMapFromGroupMap(regions));

  // Nine entries, one per region. A usable list is copied into both the saved game and the current
  // game.
  const std::vector<int> given = {3, 2, 1, 0, 3, 2, 1, 0, 3};
  const SavedGameRef passed = buildImportedGame(accepted(link), engine, PuzzleOrigin::camera, link, given);
  ASSERT_NE(passed, nullptr);
  EXPECT_EQ(passed->colorMap(), given);
  EXPECT_EQ(engine.colorMap(), given);
  // Building twice from the same link still gives two games with different uuids.
  EXPECT_NE(passed->uuid(), chosen->uuid());

  // A three-entry list and a nine-entry list that reaches 4 are both ignored, and the colours fall
  // back to the ones derived from the regions.
  for (const std::vector<int>& unusable : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 1, 2, 3, 4, 0, 1, 2, 3}}) {
    const SavedGameRef game = buildImportedGame(accepted(link), engine, PuzzleOrigin::camera, link, unusable);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->colorMap(), colorMapFromGroupMap(regions));
  }
}

TEST(ImportedGame, RefusalsLeaveTheCurrentGame) {
  PuzzleEngine engine;
  // A first accepted import gives the engine a current game, whose snapshot later shows that the
  // refusals left it alone.
  ASSERT_NE(buildImportedGame(accepted(kSquarePuzzleText), engine, PuzzleOrigin::paste, kSquarePuzzleText), nullptr);
  const std::optional<QByteArray> before = engine.snapshotBytes();

  ImportResult refused = accepted(kSquarePuzzleText);
  // Turns an accepted result into a refusal by clearing the difficulty and setting an error.
  refused.difficulty.reset();
  refused.error = QStringLiteral("This puzzle has more than one solution.");
  EXPECT_EQ(buildImportedGame(refused, engine, PuzzleOrigin::paste, kSquarePuzzleText), nullptr);

  // Accepted, but with lists the engine cannot hold.
  ImportResult badRegion = accepted(kSquarePuzzleText);
  // The regions run from 0 to 8, so 9 names a region that does not exist.
  badRegion.parsed.groupMap[0] = 9;
  ImportResult badSolution = accepted(kSquarePuzzleText);
  // A 0 in the solution is not a digit of a solved grid.
  badSolution.classification->solution[5] = 0;
  ImportResult noClassification = accepted(kSquarePuzzleText);
  noClassification.classification.reset();
  for (const ImportResult* unbuildable : {&badRegion, &badSolution, &noClassification})
    EXPECT_EQ(buildImportedGame(*unbuildable, engine, PuzzleOrigin::paste, kSquarePuzzleText), nullptr);

  // After four failed builds, the current game's bytes are the ones taken after the first import.
  EXPECT_EQ(engine.snapshotBytes(), before);
}

TEST(ImportedGame, GameFileIsCopiedUnderANewUuid) {
  const SavedGameRef golden = goldenGame();
  // Stored in the older numbering: difficulty 2 without a schema is Moderate.
  nlohmann::ordered_json file = golden->toJson();
  file["difficulty"] = 2;
  // Without schemaVersion the file's difficulty is read in the older numbering.
  file.erase("schemaVersion");
  const QString text = QString::fromStdString(file.dump());

  PuzzleEngine engine;
  // A game file result carries a whole saved game, so the build copies it instead of loading the
  // engine.
  const SavedGameRef game = buildImportedGame(accepted(text), engine, PuzzleOrigin::imported, text);
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(isCanonicalUuid(game->uuid()));
  EXPECT_NE(game->uuid(), golden->uuid());
  expectRecent(game->created());
  EXPECT_EQ(game->difficulty(), SudokuDifficulty::moderate);
  // The copy is written in the current numbering: Moderate, read from the old 2, is written as 3
  // under schemaVersion 2.
  EXPECT_EQ(game->toJson()["difficulty"], 3);
  EXPECT_EQ(game->toJson()["schemaVersion"], 2);
  EXPECT_EQ(game->mapType(), golden->mapType());
  EXPECT_EQ(game->adjType(), golden->adjType());
  EXPECT_EQ(game->distance(), golden->distance());
  EXPECT_EQ(game->puzzleBytes(), golden->puzzleBytes());
  EXPECT_EQ(game->colorMap(), golden->colorMap());
  EXPECT_EQ(game->elapsedSeconds(), golden->elapsedSeconds());
  EXPECT_EQ(game->digitAssistant(), golden->digitAssistant());
  EXPECT_EQ(game->checkAnswer(), golden->checkAnswer());
  ASSERT_EQ(game->undoStack().size(), 1u);
  // The one undo entry is carried over with identical JSON.
  EXPECT_EQ(game->undoStack()[0]->toJson(), golden->undoStack()[0]->toJson());
  ASSERT_TRUE(game->origin().has_value());
  EXPECT_EQ(game->origin()->kind, PuzzleOrigin::imported);
  EXPECT_EQ(game->origin()->format, "kvrjson");
  // A game file has no source link, unlike the link imports above.
  EXPECT_EQ(game->origin()->sourceUri, std::nullopt);
  EXPECT_EQ(game->origin()->rawPayload, text.left(512));
  // The current game was not touched.
  EXPECT_EQ(engine.ffi(), nullptr);
  EXPECT_EQ(engine.snapshotBytes(), std::nullopt);
}

TEST(ImportedGame, RawPayloadKeepsTheFirst512CodeUnits) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one surrogate pair
  struct Case {
    QString raw;
    QString want;
  };
  const QString long600 = QString(600, u'a');
  // The cases are: exactly 512 units, kept whole; 600 units, cut to 512; 511 units and then the
  // pair, where the pair would straddle the cut and is dropped, leaving 511; 510 units and then
  // the pair, which ends exactly at 512 and is kept.
  const Case cases[] = {
      {QString(512, u'a'), QString(512, u'a')},
      {long600, long600.left(512)},
      {QString(511, u'a') + emoji + "tail", QString(511, u'a')},
      {QString(510, u'a') + emoji + "tail", QString(510, u'a') + emoji},
  };
  PuzzleEngine engine;
  for (const Case& c : cases) {
    // The puzzle is always the same and only the raw text changes, so the cut depends on the raw
    // text alone.
    const SavedGameRef game = buildImportedGame(accepted(kSquarePuzzleText), engine, PuzzleOrigin::paste, c.raw);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->origin()->rawPayload, c.want) << c.raw.size();
  }
}

}  // namespace
