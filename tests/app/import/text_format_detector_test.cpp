// Reading puzzles from text: one table of texts through the detector, each
// with the format that must win (or none), the board kind, the clues and
// regions read and the source link kept. Texts that two parsers could read
// show that the parser order decides.
#include "app/import/text_format_detector.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "app/import/coaching_site.h"
#include "app/import/share_payload.h"
#include "tests/app/support/app_fixtures.h"

namespace {

using kivara::test::kIrregularGroups;
using kivara::test::toVector;

const QString kPuzzle = QStringLiteral(
    "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79");
const QString kBoxes = groupMapToString(boxGroupMap());
const QString kSite = QString::fromUtf8(kCoachingSite.host);
const QString kSiteLabel = QString::fromUtf8(kCoachingSite.formatLabel);

// kPuzzle as nine lines, each cut into three blocks by `bar`, with a rule
// line of `rule` after every third row (none when empty).
QString gridText(const QString& bar, const QString& rule, const QString& lineEnd = QStringLiteral("\n")) {
  QString text;
  for (int row = 0; row < 9; ++row) {
    for (int block = 0; block < 3; ++block) {
      if (block > 0) text += bar;
      text += kPuzzle.mid(row * 9 + block * 3, 3);
    }
    text += lineEnd;
    if (!rule.isEmpty() && (row == 2 || row == 5)) text += rule + lineEnd;
  }
  return text;
}

// kPuzzle's cells joined by `separator` (by `rowEnd` after each row when
// given), with `empty` for an empty cell.
QString fieldsText(const QString& separator, const QString& empty, const QString& rowEnd = QString()) {
  QString text;
  for (int cell = 0; cell < 81; ++cell) {
    if (cell > 0) text += cell % 9 == 0 && !rowEnd.isEmpty() ? rowEnd : separator;
    text += kPuzzle[cell] == u'.' ? empty : QString(kPuzzle[cell]);
  }
  return text;
}

QString withCell(QString text, int index, QChar c) {
  text[index] = c;
  return text;
}

QString ownLink(const QString& query) { return QStringLiteral("kivara://import?") + query; }

struct ParseCase {
  const char* what;
  QString text;
  QString format;  // empty: no puzzle
  SudokuMapType map = SudokuMapType::square;
  SudokuAdjType adj = SudokuAdjType::normal;
  QString clues = kPuzzle;
  QString groups = kBoxes;
  std::optional<QString> source = std::nullopt;
};

const QString kBrokenJson = QStringLiteral("  {\"puzzleBytes\": \"AAAA\", \"mapType\": 0,");

// Built on first use: the irregular fixture map lives in another file.
std::vector<ParseCase> parseCases() {
  const QString kRegions = groupMapToString(toVector(kIrregularGroups));
  return {
    {.what = "empty text", .text = ""},
    {.what = "white space only", .text = QStringLiteral(" \t\r\n\u3000\u00a0 ")},

    {.what = "damaged game file falls through", .text = kBrokenJson},

    {.what = "own link",
     .text = QStringLiteral("  ") + ownLink("m=0&a=0&c=" + kPuzzle) + "\n",
     .format = "kivara-url",
     .source = ownLink("m=0&a=0&c=" + kPuzzle)},
    {.what = "own link in upper case without slashes",
     .text = "KIVARA:IMPORT?m=0&a=1&c=" + kPuzzle,
     .format = "kivara-url",
     .adj = SudokuAdjType::xSudoku,
     .source = "KIVARA:IMPORT?m=0&a=1&c=" + kPuzzle},
    {.what = "own link with one slash", .text = "kivara:/import?c=" + kPuzzle, .format = "kivara-url",
     .source = "kivara:/import?c=" + kPuzzle},
    {.what = "own link with three slashes is no link", .text = "kivara:///import?c=" + kPuzzle},
    {.what = "own link not at the start", .text = "see kivara://import?c=" + kPuzzle},
    {.what = "irregular link with regions",
     .text = ownLink("m=1&a=1&c=" + kPuzzle + "&g=" + kRegions),
     .format = "kivara-url",
     .map = SudokuMapType::irregular,
     .adj = SudokuAdjType::xSudoku,
     .groups = kRegions,
     .source = ownLink("m=1&a=1&c=" + kPuzzle + "&g=" + kRegions)},
    {.what = "m=1 without regions is irregular on the boxes",
     .text = ownLink("m=1&c=" + kPuzzle),
     .format = "kivara-url",
     .map = SudokuMapType::irregular,
     .source = ownLink("m=1&c=" + kPuzzle)},
    {.what = "m=2 is square, a=2 is normal", .text = ownLink("m=2&a=2&c=" + kPuzzle), .format = "kivara-url",
     .source = ownLink("m=2&a=2&c=" + kPuzzle)},
    {.what = "a region of ten cells refuses the link",
     .text = ownLink("m=1&c=" + kPuzzle + "&g=" + withCell(kRegions, 3, u'0'))},
    {.what = "regions with a digit 9 refuse the link",
     .text = ownLink("m=1&c=" + kPuzzle + "&g=" + withCell(kRegions, 80, u'9'))},
    {.what = "no c", .text = ownLink("m=0&a=0")},
    {.what = "names are case-sensitive", .text = ownLink("C=" + kPuzzle)},
    {.what = "a later c replaces an earlier one, parts without = are ignored",
     .text = ownLink("c=xyz&flag&c=" + kPuzzle),
     .format = "kivara-url",
     .source = ownLink("c=xyz&flag&c=" + kPuzzle)},
    {.what = "percent escapes decode",
     .text = ownLink("a=%31&c=" + QString(kPuzzle).replace(".", "%2e")),
     .format = "kivara-url",
     .adj = SudokuAdjType::xSudoku,
     .source = ownLink("a=%31&c=" + QString(kPuzzle).replace(".", "%2e"))},
    {.what = "a malformed percent escape refuses the link", .text = ownLink("x=%zz&c=" + kPuzzle)},
    {.what = "an escape that is not UTF-8 refuses the link", .text = ownLink("x=%ff&c=" + kPuzzle)},
    {.what = "own link with a full grid", .text = ownLink("c=" + QString(81, u'5'))},
    {.what = "own link wins over the site link inside it",
     .text = ownLink("c=" + kPuzzle + "&from=https://" + kSite + "/en/x-sudoku/" + withCell(kPuzzle, 2, u'4')),
     .format = "kivara-url",
     .source = ownLink("c=" + kPuzzle + "&from=https://" + kSite + "/en/x-sudoku/" + withCell(kPuzzle, 2, u'4'))},

    {.what = "site link", .text = "https://" + kSite + "/en/solver/" + kPuzzle, .format = kSiteLabel,
     .source = "https://" + kSite + "/en/solver/" + kPuzzle},
    {.what = "site link in a sentence keeps only the link",
     .text = "Try this one: http://www." + kSite + "/solver/" + kPuzzle + "/ it is hard",
     .format = kSiteLabel,
     .source = "http://www." + kSite + "/solver/" + kPuzzle + "/"},
    {.what = "x-sudoku path with a region language and a query",
     .text = "https://" + kSite + "/pt-br/x-sudoku-solver/" + kPuzzle + "?ref=1",
     .format = kSiteLabel,
     .adj = SudokuAdjType::xSudoku,
     .source = "https://" + kSite + "/pt-br/x-sudoku-solver/" + kPuzzle + "?"},
    {.what = "site link ending in a fragment", .text = "https://" + kSite + "/en/solver/" + kPuzzle + "#top",
     .format = kSiteLabel, .source = "https://" + kSite + "/en/solver/" + kPuzzle + "#"},
    {.what = "upper case in the path segment", .text = "https://" + kSite + "/en/Solver/" + kPuzzle},
    {.what = "upper case in the scheme", .text = "HTTPS://" + kSite + "/en/solver/" + kPuzzle},
    {.what = "another host", .text = "https://coach.example.org/en/solver/" + kPuzzle},
    {.what = "82 cells after the path", .text = "https://" + kSite + "/en/solver/" + kPuzzle + "1"},
    {.what = "site link without clues", .text = "https://" + kSite + "/en/solver/" + QString(81, u'0')},
    {.what = "site link with _ as empty cell", .text = "https://" + kSite + "/en/solver/" + QString(kPuzzle).replace(".", "_")},

    {.what = "grid lines with bars, crosses, rule lines and comments",
     .text = "# from a book\n\n" + gridText("|", "------+-------+------"),
     .format = "grid-lines"},
    {.what = "grid lines with CR LF and spaced bars", .text = gridText(QStringLiteral(" | "), "---+---+---", "\r\n"),
     .format = "grid-lines"},
    {.what = "nine lines of nine cells read as grid lines before the 81-character string",
     .text = gridText("", ""),
     .format = "grid-lines"},
    {.what = "a line of 8 cells and one of 10 fall through to the plain grid",
     .text = gridText("|", "---+---+---").replace("8..|.6.|..3", "8..|.6.|..34").replace("4..|8.3|..1", "..|8.3|..1"),
     .format = "plain-grid"},
    {.what = "grid lines with x for empty", .text = gridText("|", "").replace(".", "x")},

    {.what = "commas with empty fields", .text = fieldsText(",", ""), .format = "csv"},
    {.what = "semicolons, rows on lines, blanks around fields",
     .text = fieldsText(" ; ", " 0", " \r\n"),
     .format = "csv"},
    {.what = "a trailing comma makes 82 fields", .text = fieldsText(",", "") + ","},
    {.what = "a field of two characters", .text = fieldsText(",", ".").replace(0, 1, "12")},
    {.what = "csv with x for empty", .text = fieldsText(",", "x")},

    {.what = "81-character string", .text = kPuzzle, .format = "81-string"},
    {.what = "81 characters with white space inside",
     .text = QStringLiteral("  ") + kPuzzle.left(40) + QStringLiteral("\u3000\n") + kPuzzle.mid(40) + "\t",
     .format = "81-string"},
    {.what = "all four empty characters",
     .text = kPuzzle.left(20) + QString(kPuzzle.mid(20, 20)).replace(".", "0") +
             QString(kPuzzle.mid(40, 20)).replace(".", "_") + QString(kPuzzle.mid(60)).replace(".", "*"),
     .format = "81-string"},
    {.what = "no clue at all", .text = QString(81, u'0')},
    {.what = "a full grid", .text = QString::fromStdString(std::string(81, '7'))},
    {.what = "x for empty", .text = QString(kPuzzle).replace(".", "x")},
    {.what = "80 characters", .text = kPuzzle.left(80)},

    {.what = "one line with bars and dashes", .text = gridText("|", "---").replace("\n", "|"), .format = "plain-grid"},
  };
}

QString describe(const std::optional<ParsedPuzzle>& p) {
  return p ? p->format : QStringLiteral("none");
}

TEST(TextFormatDetector, ReadsEveryFormatInOrder) {
  const TextFormatDetector detector;
  for (const ParseCase& c : parseCases()) {
    SCOPED_TRACE(c.what);
    const std::optional<ParsedPuzzle> p = detector.parse(c.text);
    if (c.format.isEmpty()) {
      EXPECT_FALSE(p.has_value()) << describe(p).toStdString();
      continue;
    }
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->format.toStdString(), c.format.toStdString());
    EXPECT_EQ(p->mapType, c.map);
    EXPECT_EQ(p->adjType, c.adj);
    EXPECT_EQ(cluesToString(p->clues).toStdString(), QString(c.clues).replace(QRegularExpression("[0_*]"), ".").toStdString());
    EXPECT_EQ(groupMapToString(p->groupMap).toStdString(), c.groups.toStdString());
    EXPECT_EQ(p->sourceUri, c.source);
    EXPECT_EQ(p->savedGame, nullptr);
  }
}

TEST(TextFormatDetector, DamagedGameFileIsDetectedThenHandedOn) {
  EXPECT_TRUE(KvrJsonParser().detect(kBrokenJson));
  EXPECT_FALSE(KvrJsonParser().parse(kBrokenJson).has_value());
  EXPECT_FALSE(KvrJsonParser().detect(QStringLiteral("{\"puzzleBytes\": 1, mapType: 0}")));
  EXPECT_FALSE(KvrJsonParser().detect(QStringLiteral("x{\"puzzleBytes\": 1, \"mapType\": 0}")));
}

TEST(TextFormatDetector, ParsersStandInTheirOrder) {
  const auto& parsers = TextFormatDetector::parsers();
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
  const QString padded = kPuzzle + QString(TextFormatDetector::kMaxTextLength, u' ');
  EXPECT_FALSE(TextFormatDetector().parse(padded).has_value());
  EXPECT_EQ(TextFormatDetector::sizeProblem(padded),
            QStringLiteral("This text is too long to be a puzzle (more than 65536 characters)."));

  const QString atLimit = kPuzzle + QString(TextFormatDetector::kMaxTextLength - 81, u' ');
  EXPECT_EQ(TextFormatDetector::sizeProblem(atLimit), std::nullopt);
  EXPECT_TRUE(TextFormatDetector().parse(atLimit).has_value());
}

TEST(ParsedPuzzle, CountsCluesAndReadsAsX) {
  std::optional<ParsedPuzzle> p = TextFormatDetector().parse("https://" + kSite + "/en/solver/" + kPuzzle);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->nClues(), 30);
  const ParsedPuzzle x = p->asXSudoku();
  EXPECT_EQ(x.adjType, SudokuAdjType::xSudoku);
  EXPECT_EQ(x.clues, p->clues);
  EXPECT_EQ(x.groupMap, p->groupMap);
  EXPECT_EQ(x.format, p->format);
  EXPECT_EQ(x.sourceUri, p->sourceUri);
}

}  // namespace
