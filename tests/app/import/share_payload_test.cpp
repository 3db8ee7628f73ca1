// Share links: every board kind written as a link and read back through the
// text formats gives the same clues, regions and rule; the exact texts of
// both link forms.
#include "app/import/share_payload.h"

#include <gtest/gtest.h>

#include "app/import/coaching_site.h"
#include "app/import/parsed_puzzle.h"
#include "app/import/text_format_detector.h"
#include "tests/app/support/app_fixtures.h"

namespace {

using namespace kivara::test;

// One board kind to share, with the format its link must be read back as.
struct PayloadBoard {
  SudokuMapType map;
  SudokuAdjType adj;
  const Grid* solution;
  QString wantFormat;
};

TEST(SharePayload, EveryBoardKindReadsBack) {
  // Only the square normal board comes back in the coaching site's format; every other kind comes
  // back as the app's own link.
  const PayloadBoard kinds[] = {
      {SudokuMapType::square, SudokuAdjType::normal, &kSquareSolution, QString::fromUtf8(kCoachingSite.formatLabel)},
      {SudokuMapType::square, SudokuAdjType::xSudoku, &kSquareXSolution, "kivara-url"},
      {SudokuMapType::irregular, SudokuAdjType::normal, &kIrregularXSolution, "kivara-url"},
      {SudokuMapType::irregular, SudokuAdjType::xSudoku, &kIrregularXSolution, "kivara-url"},
  };
  for (const PayloadBoard& kind : kinds) {
    SCOPED_TRACE(toString(kind.map).toStdString() + " " + toString(kind.adj).toStdString());
    const std::vector<int> clues = cluesOf(*kind.solution, 3);
    const std::vector<int> groups =
        kind.map == SudokuMapType::square ? boxGroupMap() : toVector(kIrregularGroups);
    // Encodes the clues, regions and rule, then parses the result with the same detector used for
    // any pasted text.
    const QString link = encodeSharePayload(kind.adj, clues, groups, kind.map);

    const std::optional<ParsedPuzzle> back = TextFormatDetector().parse(link);
    ASSERT_TRUE(back.has_value()) << link.toStdString();
    EXPECT_EQ(back->format, kind.wantFormat);
    EXPECT_EQ(back->clues, clues);
    EXPECT_EQ(back->groupMap, groups);
    EXPECT_EQ(back->mapType, kind.map);
    EXPECT_EQ(back->adjType, kind.adj);
    // A link format keeps the link itself as its source.
    EXPECT_EQ(back->sourceUri, link);
  }
}

// A game as an import link made it, shared again: whatever the link's map
// type said, the shared link reads back as the same clues, regions and rule,
// and so does a game stored as square with regions other than the boxes.
TEST(SharePayload, ImportedGamesShareTheirOwnPuzzle) {
  const QString c = cluesToString(cluesOf(kIrregularXSolution, 3));
  const QString jigsaw = groupMapToString(toVector(kIrregularGroups));
  // Each region is one row of the board.
  const QString rows = "000000000111111111222222222333333333444444444555555555666666666777777777888888888";
  const QString boxes = groupMapToString(boxGroupMap());
  // The links are: jigsaw regions stated as square under both rules; row regions under both map
  // codes; boxes stated as square; and m=1 with no regions.
  const QString links[] = {
      "kivara://import?m=0&a=0&c=" + c + "&g=" + jigsaw,
      "kivara://import?m=0&a=1&c=" + c + "&g=" + jigsaw,
      "kivara://import?m=1&a=0&c=" + c + "&g=" + rows,
      "kivara://import?m=0&a=0&c=" + c + "&g=" + rows,
      "kivara://import?m=0&a=0&c=" + c + "&g=" + boxes,
      "kivara://import?m=1&a=1&c=" + c,
  };
  for (const QString& link : links) {
    SCOPED_TRACE(link.toStdString());
    const std::optional<ParsedPuzzle> game = TextFormatDetector().parse(link);
    ASSERT_TRUE(game.has_value());
    // Whatever m said, regions other than the boxes must read as irregular.
    if (game->groupMap != boxGroupMap()) EXPECT_EQ(game->mapType, SudokuMapType::irregular);
    // Shares the parsed game again and parses that link back; all four puzzle fields must survive
    // the round trip.
    const QString shared = encodeSharePayload(game->adjType, game->clues, game->groupMap, game->mapType);
    const std::optional<ParsedPuzzle> back = TextFormatDetector().parse(shared);
    ASSERT_TRUE(back.has_value()) << shared.toStdString();
    EXPECT_EQ(back->clues, game->clues);
    EXPECT_EQ(back->groupMap, game->groupMap);
    EXPECT_EQ(back->mapType, game->mapType);
    EXPECT_EQ(back->adjType, game->adjType);
  }
  const std::vector<int> clues = cluesOf(kIrregularXSolution, 3);
  const std::vector<int> regions = toVector(kIrregularGroups);
  // A game stored as square with non-box regions still shares as irregular, under both rules.
  for (SudokuAdjType adj : {SudokuAdjType::normal, SudokuAdjType::xSudoku}) {
    const std::optional<ParsedPuzzle> back =
        TextFormatDetector().parse(encodeSharePayload(adj, clues, regions, SudokuMapType::square));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->groupMap, regions);
    EXPECT_EQ(back->mapType, SudokuMapType::irregular);
    EXPECT_EQ(back->adjType, adj);
  }
}

TEST(SharePayload, LinkTexts) {
  const std::vector<int> clues = cluesOf(kSquareSolution, 2);
  const QString c = cluesToString(clues);
  // A square normal board becomes a coaching site solver link; square X becomes the app's own link
  // with m=0&a=1.
  EXPECT_EQ(encodeSharePayload(SudokuAdjType::normal, clues, boxGroupMap(), SudokuMapType::square),
            QStringLiteral("https://") + kCoachingSite.host + "/en/solver/" + c);
  EXPECT_EQ(encodeSharePayload(SudokuAdjType::xSudoku, clues, boxGroupMap(), SudokuMapType::square),
            "kivara://import?m=0&a=1&c=" + c);
  const std::vector<int> regions = toVector(kIrregularGroups);
  // An irregular board adds m=1 and its regions as a g parameter of 81 digits.
  EXPECT_EQ(encodeSharePayload(SudokuAdjType::normal, clues, regions, SudokuMapType::irregular),
            "kivara://import?m=1&a=0&c=" + c +
                "&g=000111122000111222003112252033444552333444555363444855366777885666778888666777788");
}

TEST(SharePayload, CluesAndRegionsAsText) {
  std::vector<int> firstRow(81, 0);
  // Only the first row is filled, with 1 to 9, so the text is those nine digits and then 72 dots.
  for (int col = 0; col < 9; ++col) firstRow[col] = col + 1;
  EXPECT_EQ(cluesToString(firstRow), "123456789" + QString(72, u'.'));
  EXPECT_EQ(groupMapToString(boxGroupMap()),
            "000111222000111222000111222333444555333444555333444555666777888666777888666777888");
}

}  // namespace
