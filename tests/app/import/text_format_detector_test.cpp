// Reading puzzles from text: one table of texts through the detector, each
// with the format that must win (or none), the board kind, the clues and
// regions read and the source link kept. Texts that two parsers could read
// show that the parser order decides.
#include "app/import/text_format_detector.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "tests/app/import/parse_cases.h"
#include "tests/app/models/saved_game_fixtures.h"

namespace {

using namespace kivara::test;

// Names the format that won, or "none", for failure messages.
QString describe(const std::optional<ParsedPuzzle>& p) {
  return p ? p->format : QStringLiteral("none");
}

TEST(TextFormatDetector, ReadsEveryFormatInOrder) {
  const TextFormatDetector detector;
  for (const ParseCase& c : parseCases()) {
    SCOPED_TRACE(c.what);
    const std::optional<ParsedPuzzle> p = detector.parse(c.text);
    // An empty expected format means no parser may read the text.
    if (c.format.isEmpty()) {
      EXPECT_FALSE(p.has_value()) << describe(p).toStdString();
      continue;
    }
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->format.toStdString(), c.format.toStdString());
    EXPECT_EQ(p->mapType, c.map);
    EXPECT_EQ(p->adjType, c.adj);
    // cluesToString writes each empty cell as '.', so the expected text is normalised the same way
    // before comparing.
    EXPECT_EQ(cluesToString(p->clues).toStdString(), QString(c.clues).replace(QRegularExpression("[0_*]"), ".").toStdString());
    EXPECT_EQ(groupMapToString(p->groupMap).toStdString(), c.groups.toStdString());
    EXPECT_EQ(p->sourceUri, c.source);
    // Text formats carry no saved game; only a game file does.
    EXPECT_EQ(p->savedGame, nullptr);
  }
}

TEST(TextFormatDetector, DamagedGameFileIsDetectedThenHandedOn) {
  // Detection and parsing are separate steps: the broken file is detected, the parse fails, and
  // the detector goes on to the later parsers.
  EXPECT_TRUE(KvrJsonParser().detect(kBrokenJson));
  EXPECT_FALSE(KvrJsonParser().parse(kBrokenJson).has_value());
  // An unquoted key, or text before the opening brace, is not detected as a game file.
  EXPECT_FALSE(KvrJsonParser().detect(QStringLiteral("{\"puzzleBytes\": 1, mapType: 0}")));
  EXPECT_FALSE(KvrJsonParser().detect(QStringLiteral("x{\"puzzleBytes\": 1, \"mapType\": 0}")));
}

// A game file's text is its JSON dump.
QString gameFileText(const SavedGame& game) { return QString::fromStdString(game.toJson().dump()); }

TEST(KvrJsonParser, ReadsTheWholeGame) {
  const SavedGameRef golden = goldenGame();
  const std::optional<ParsedPuzzle> p = TextFormatDetector().parse("\n  " + gameFileText(*golden) + "\n");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->format, "kvrjson");
  EXPECT_EQ(p->mapType, SudokuMapType::irregular);
  EXPECT_EQ(p->adjType, SudokuAdjType::xSudoku);
  // A game file brings its board through savedGame; the parsed puzzle itself reports no clues and
  // the box regions.
  EXPECT_EQ(p->nClues(), 0);
  EXPECT_EQ(p->groupMap, boxGroupMap());
  EXPECT_EQ(p->sourceUri, std::nullopt);
  ASSERT_NE(p->savedGame, nullptr);
  EXPECT_EQ(p->savedGame->toJson(), golden->toJson());
}

// A game whose origin holds a site link still reads as a game file, with no source link taken from
// inside it.
TEST(KvrJsonParser, GameFileWinsOverALinkInsideIt) {
  const QString link = "https://" + kSite + "/en/solver/" + kSquarePuzzleText;
  const SavedGameRef game =
      makeGame({.origin = PuzzleOriginInfo{PuzzleOrigin::paste, kSiteLabel, link, QDateTime::currentDateTime(), link}});
  const std::optional<ParsedPuzzle> p = TextFormatDetector().parse(gameFileText(*game));
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->format, "kvrjson");
  EXPECT_EQ(p->sourceUri, std::nullopt);
}

TEST(KvrJsonParser, RefusesAnImageTheBridgeRefuses) {
  QByteArray bytes = squareBoard()->snapshotBytes();
  // Puts cell 0 in region 9, a region outside 0 to 8.
  writeInt(bytes, 0, 9);  // cell 0 in group 9
  const QString text = gameFileText(*makeGame({.bytes = bytes}));
  EXPECT_TRUE(KvrJsonParser().detect(text));
  EXPECT_FALSE(KvrJsonParser().parse(text).has_value());
  // No later parser reads the text either, so the detector as a whole finds nothing.
  EXPECT_FALSE(TextFormatDetector().parse(text).has_value());
}

TEST(KvrJsonParser, RefusesWhatIsNotAGame) {
  // One file has empty puzzle bytes and the other has an array for the bytes and a string for the
  // map type. Both are detected by their keys and both are refused when parsed.
  for (const QString& text : {QStringLiteral("{\"puzzleBytes\": \"\", \"mapType\": 0}"),
                              QStringLiteral("{\"puzzleBytes\": [], \"mapType\": \"0\", \"x\": [[[[]]]]}")}) {
    EXPECT_TRUE(KvrJsonParser().detect(text));
    EXPECT_FALSE(KvrJsonParser().parse(text).has_value());
  }
}

TEST(KvrJsonParser, GameWithALongHistoryIsNotTooLong) {
  const QByteArray bytes = squareBoard()->snapshotBytes();
  std::vector<UndoEntryRef> undo;
  // Twelve copies of the board in the history push the file past kMaxTextLength.
  for (int i = 0; i < 12; ++i) undo.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, i}));
  const QString text = gameFileText(*makeGame({.undoStack = undo}));
  ASSERT_GT(text.size(), TextFormatDetector::kMaxTextLength);
  // Even though the text is over the length, sizeProblem reports nothing for it, and the whole
  // history is read back.
  EXPECT_EQ(TextFormatDetector::sizeProblem(text), std::nullopt);
  const std::optional<ParsedPuzzle> p = TextFormatDetector().parse(text);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->savedGame->undoStack().size(), 12u);
}

TEST(TextFormatDetector, ParsersStandInTheirOrder) {
  const auto& parsers = TextFormatDetector::parsers();
  // The detector tries parsers in this order and the first that reads the text wins.
  ASSERT_EQ(parsers.size(), 7u);
  EXPECT_NE(dynamic_cast<KvrJsonParser*>(parsers[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<KivaraUrlParser*>(parsers[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<SudokuCoachUrlParser*>(parsers[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<GridLinesParser*>(parsers[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<CsvParser*>(parsers[4].get()), nullptr);
  EXPECT_NE(dynamic_cast<EightyOneStringParser*>(parsers[5].get()), nullptr);
  EXPECT_NE(dynamic_cast<PlainGridParser*>(parsers[6].get()), nullptr);
}

TEST(TextFormatDetector, LongTextsAreRefusedWithAReason) {
  // Padding makes the text 81 characters longer than kMaxTextLength, so it is refused with the
  // message below.
  const QString padded = kSquarePuzzleText + QString(TextFormatDetector::kMaxTextLength, u' ');
  EXPECT_FALSE(TextFormatDetector().parse(padded).has_value());
  EXPECT_EQ(TextFormatDetector::sizeProblem(padded),
            QStringLiteral("This text is too long to be a puzzle (more than 65536 characters)."));

  // This text is exactly kMaxTextLength characters long, so it has no size problem and still
  // parses.
  const QString atLimit = kSquarePuzzleText + QString(TextFormatDetector::kMaxTextLength - 81, u' ');
  EXPECT_EQ(TextFormatDetector::sizeProblem(atLimit), std::nullopt);
  EXPECT_TRUE(TextFormatDetector().parse(atLimit).has_value());
}

TEST(ParsedPuzzle, CountsCluesAndReadsAsX) {
  std::optional<ParsedPuzzle> p = TextFormatDetector().parse("https://" + kSite + "/en/solver/" + kSquarePuzzleText);
  ASSERT_TRUE(p.has_value());
  // The square puzzle text has 30 clues.
  EXPECT_EQ(p->nClues(), 30);
  // asXSudoku changes only the rule and keeps every other field as read.
  const ParsedPuzzle x = p->asXSudoku();
  EXPECT_EQ(x.adjType, SudokuAdjType::xSudoku);
  EXPECT_EQ(x.clues, p->clues);
  EXPECT_EQ(x.groupMap, p->groupMap);
  EXPECT_EQ(x.format, p->format);
  EXPECT_EQ(x.sourceUri, p->sourceUri);
}

}  // namespace
