// The parser table's texts: one per rule and edge case of every import
// format, each with the format that must read it (or none) and what it must
// read. The detector test checks them; the fuzz driver starts from them.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "app/import/coaching_site.h"
#include "app/import/parsed_puzzle.h"
#include "app/import/share_payload.h"
#include "tests/app/support/app_fixtures.h"

namespace kivara::test {

// kSquarePuzzle as text: the puzzle most cases are built from.
inline const QString kSquarePuzzleText = QStringLiteral(
    "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79");
// The boxes as region text: the groups every case expects unless it names other regions.
inline const QString kBoxes = groupMapToString(boxGroupMap());
// The coaching site's host and format label, as QStrings for building links and expected formats.
inline const QString kSite = QString::fromUtf8(kCoachingSite.host);
inline const QString kSiteLabel = QString::fromUtf8(kCoachingSite.formatLabel);

// A player's links whose regions are the rows (the clues as given) or the
// columns (the clues transposed), each with both map codes: every region is
// also a line, and the clues complete no grid.
inline std::vector<QString> lineRegionLinks() {
  const QString clues = "32..457.875.....9...8...45......85..21.9..6.78.35..2196.1...97.5...8.13.4...9186.";
  // The row and column region strings start empty and grow by one digit per cell.
  QString transposedClues(81, u'.'), rows, columns;
  for (int cell = 0; cell < 81; ++cell) {
    // Transposes the clues: the cell at row r, column c moves to row c, column r. For example,
    // cell 1 (row 0, column 1) goes to cell 9.
    transposedClues[cell % 9 * 9 + cell / 9] = clues[cell];
    // The region of each cell is its row (cell / 9) or its column (cell % 9), so every region is
    // also a line.
    rows += QString::number(cell / 9);
    columns += QString::number(cell % 9);
  }
  std::vector<QString> links;
  // Map codes 1 and 0, each with the row-region link and the column-region link, give four links
  // in all.
  for (const QString m : {"1", "0"}) {
    links.push_back("kivara://import?m=" + m + "&a=0&c=" + clues + "&g=" + rows);
    links.push_back("kivara://import?m=" + m + "&a=0&c=" + transposedClues + "&g=" + columns);
  }
  return links;
}

// kSquarePuzzleText as nine lines, each cut into three blocks by `bar`, with a rule
// line of `rule` after every third row (none when empty).
inline QString gridText(const QString& bar, const QString& rule, const QString& lineEnd = QStringLiteral("\n")) {
  QString text;
  for (int row = 0; row < 9; ++row) {
    for (int block = 0; block < 3; ++block) {
      // A bar goes between blocks only, never before the first block or at the end of a line.
      if (block > 0) text += bar;
      // Takes three cells from the puzzle text. Row 1, block 2 reads mid(15, 3), cells 15 to 17.
      text += kSquarePuzzleText.mid(row * 9 + block * 3, 3);
    }
    text += lineEnd;
    // Rule lines follow the third and sixth rows only, so the text never ends with a rule.
    if (!rule.isEmpty() && (row == 2 || row == 5)) text += rule + lineEnd;
  }
  return text;
}

// kSquarePuzzleText's cells joined by `separator` (by `rowEnd` after each row when
// given), with `empty` for an empty cell.
inline QString fieldsText(const QString& separator, const QString& empty, const QString& rowEnd = QString()) {
  QString text;
  for (int cell = 0; cell < 81; ++cell) {
    // Each cell but the first is preceded by a separator. When rowEnd is given, cells 9, 18 and so
    // on, which start a new row, take rowEnd instead.
    if (cell > 0) text += cell % 9 == 0 && !rowEnd.isEmpty() ? rowEnd : separator;
    // Each '.' in the puzzle text becomes the chosen empty-cell text, which may itself be empty.
    text += kSquarePuzzleText[cell] == u'.' ? empty : QString(kSquarePuzzleText[cell]);
  }
  return text;
}

// Takes the text by value, so the caller's string is unchanged.
inline QString withCell(QString text, int index, QChar c) {
  text[index] = c;
  return text;
}

// Prefixes a query with the app's own link start, in its usual lower-case, two-slash form.
inline QString ownLink(const QString& query) { return QStringLiteral("kivara://import?") + query; }

// One table row: a label, the input, and what must be read. The defaults are a square, normal
// board with the square puzzle's clues, box regions and no source link, so each case sets only
// what differs.
struct ParseCase {
  const char* what;
  QString text;
  QString format;  // empty: no puzzle
  SudokuMapType map = SudokuMapType::square;
  SudokuAdjType adj = SudokuAdjType::normal;
  // The detector test turns 0, _ and * into '.' before comparing, so expected clues may use any of
  // these for an empty cell.
  QString clues = kSquarePuzzleText;
  QString groups = kBoxes;
  // The expected sourceUri. Link formats keep the link and the other formats keep nothing.
  std::optional<QString> source = std::nullopt;
};

// Starts like a game file with both keys but is cut off, so it is detected as one yet cannot be
// parsed.
inline const QString kBrokenJson = QStringLiteral("  {\"puzzleBytes\": \"AAAA\", \"mapType\": 0,");

// Built on first use: the irregular fixture map lives in another file.
inline std::vector<ParseCase> parseCases() {
  // The irregular region text, built when the table is made rather than at load time.
  const QString kRegions = groupMapToString(toVector(kIrregularGroups));
  // Designated initializers must follow the member order of ParseCase. A case with no format
  // expects no puzzle from any parser.
  return {
    {.what = "empty text", .text = ""},
    {.what = "white space only", .text = QStringLiteral(" \t\r\n\u3000\u00a0 ")},

    {.what = "damaged game file falls through", .text = kBrokenJson},

    {.what = "own link",
     .text = QStringLiteral("  ") + ownLink("m=0&a=0&c=" + kSquarePuzzleText) + "\n",
     .format = "kivara-url",
     .source = ownLink("m=0&a=0&c=" + kSquarePuzzleText)},
    {.what = "own link in upper case without slashes",
     .text = "KIVARA:IMPORT?m=0&a=1&c=" + kSquarePuzzleText,
     .format = "kivara-url",
     .adj = SudokuAdjType::xSudoku,
     .source = "KIVARA:IMPORT?m=0&a=1&c=" + kSquarePuzzleText},
    {.what = "own link with one slash", .text = "kivara:/import?c=" + kSquarePuzzleText, .format = "kivara-url",
     .source = "kivara:/import?c=" + kSquarePuzzleText},
    {.what = "own link with three slashes is no link", .text = "kivara:///import?c=" + kSquarePuzzleText},
    {.what = "own link not at the start", .text = "see kivara://import?c=" + kSquarePuzzleText},
    {.what = "irregular link with regions",
     .text = ownLink("m=1&a=1&c=" + kSquarePuzzleText + "&g=" + kRegions),
     .format = "kivara-url",
     .map = SudokuMapType::irregular,
     .adj = SudokuAdjType::xSudoku,
     .groups = kRegions,
     .source = ownLink("m=1&a=1&c=" + kSquarePuzzleText + "&g=" + kRegions)},
    {.what = "m=1 without regions is irregular on the boxes",
     .text = ownLink("m=1&c=" + kSquarePuzzleText),
     .format = "kivara-url",
     .map = SudokuMapType::irregular,
     .source = ownLink("m=1&c=" + kSquarePuzzleText)},
    {.what = "m=0 with regions other than the boxes is irregular",
     .text = ownLink("m=0&a=0&c=" + kSquarePuzzleText + "&g=" + kRegions),
     .format = "kivara-url",
     .map = SudokuMapType::irregular,
     .groups = kRegions,
     .source = ownLink("m=0&a=0&c=" + kSquarePuzzleText + "&g=" + kRegions)},
    {.what = "m=0 with the boxes as regions stays square",
     .text = ownLink("m=0&a=1&c=" + kSquarePuzzleText + "&g=" + kBoxes),
     .format = "kivara-url",
     .adj = SudokuAdjType::xSudoku,
     .source = ownLink("m=0&a=1&c=" + kSquarePuzzleText + "&g=" + kBoxes)},
    {.what = "m=2 is square, a=2 is normal", .text = ownLink("m=2&a=2&c=" + kSquarePuzzleText), .format = "kivara-url",
     .source = ownLink("m=2&a=2&c=" + kSquarePuzzleText)},
    {.what = "a region of ten cells refuses the link",
     .text = ownLink("m=1&c=" + kSquarePuzzleText + "&g=" + withCell(kRegions, 3, u'0'))},
    {.what = "regions with a digit 9 refuse the link",
     .text = ownLink("m=1&c=" + kSquarePuzzleText + "&g=" + withCell(kRegions, 80, u'9'))},
    {.what = "no c", .text = ownLink("m=0&a=0")},
    {.what = "names are case-sensitive", .text = ownLink("C=" + kSquarePuzzleText)},
    {.what = "a later c replaces an earlier one, parts without = are ignored",
     .text = ownLink("c=xyz&flag&c=" + kSquarePuzzleText),
     .format = "kivara-url",
     .source = ownLink("c=xyz&flag&c=" + kSquarePuzzleText)},
    {.what = "percent escapes decode",
     .text = ownLink("a=%31&c=" + QString(kSquarePuzzleText).replace(".", "%2e")),
     .format = "kivara-url",
     .adj = SudokuAdjType::xSudoku,
     .source = ownLink("a=%31&c=" + QString(kSquarePuzzleText).replace(".", "%2e"))},
    {.what = "a malformed percent escape refuses the link", .text = ownLink("x=%zz&c=" + kSquarePuzzleText)},
    {.what = "an escape that is not UTF-8 refuses the link", .text = ownLink("x=%ff&c=" + kSquarePuzzleText)},
    {.what = "own link with a full grid", .text = ownLink("c=" + QString(81, u'5'))},
    {.what = "own link wins over the site link inside it",
     .text = ownLink("c=" + kSquarePuzzleText + "&from=https://" + kSite + "/en/x-sudoku/" + withCell(kSquarePuzzleText, 2, u'4')),
     .format = "kivara-url",
     .source = ownLink("c=" + kSquarePuzzleText + "&from=https://" + kSite + "/en/x-sudoku/" + withCell(kSquarePuzzleText, 2, u'4'))},

    {.what = "site link", .text = "https://" + kSite + "/en/solver/" + kSquarePuzzleText, .format = kSiteLabel,
     .source = "https://" + kSite + "/en/solver/" + kSquarePuzzleText},
    {.what = "site link in a sentence keeps only the link",
     .text = "Try this one: http://www." + kSite + "/solver/" + kSquarePuzzleText + "/ it is hard",
     .format = kSiteLabel,
     .source = "http://www." + kSite + "/solver/" + kSquarePuzzleText + "/"},
    {.what = "x-sudoku path with a region language and a query",
     .text = "https://" + kSite + "/pt-br/x-sudoku-solver/" + kSquarePuzzleText + "?ref=1",
     .format = kSiteLabel,
     .adj = SudokuAdjType::xSudoku,
     .source = "https://" + kSite + "/pt-br/x-sudoku-solver/" + kSquarePuzzleText + "?"},
    {.what = "site link ending in a fragment", .text = "https://" + kSite + "/en/solver/" + kSquarePuzzleText + "#top",
     .format = kSiteLabel, .source = "https://" + kSite + "/en/solver/" + kSquarePuzzleText + "#"},
    {.what = "upper case in the path segment", .text = "https://" + kSite + "/en/Solver/" + kSquarePuzzleText},
    {.what = "upper case in the scheme", .text = "HTTPS://" + kSite + "/en/solver/" + kSquarePuzzleText},
    {.what = "another host", .text = "https://coach.example.org/en/solver/" + kSquarePuzzleText},
    {.what = "82 cells after the path", .text = "https://" + kSite + "/en/solver/" + kSquarePuzzleText + "1"},
    {.what = "site link without clues", .text = "https://" + kSite + "/en/solver/" + QString(81, u'0')},
    {.what = "site link with _ as empty cell", .text = "https://" + kSite + "/en/solver/" + QString(kSquarePuzzleText).replace(".", "_")},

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

    {.what = "81-character string", .text = kSquarePuzzleText, .format = "81-string"},
    {.what = "81 characters with white space inside",
     .text = QStringLiteral("  ") + kSquarePuzzleText.left(40) + QStringLiteral("\u3000\n") + kSquarePuzzleText.mid(40) + "\t",
     .format = "81-string"},
    {.what = "all four empty characters",
     .text = kSquarePuzzleText.left(20) + QString(kSquarePuzzleText.mid(20, 20)).replace(".", "0") +
             QString(kSquarePuzzleText.mid(40, 20)).replace(".", "_") + QString(kSquarePuzzleText.mid(60)).replace(".", "*"),
     .format = "81-string"},
    {.what = "no clue at all", .text = QString(81, u'0')},
    {.what = "a full grid", .text = QString::fromStdString(std::string(81, '7'))},
    {.what = "x for empty", .text = QString(kSquarePuzzleText).replace(".", "x")},
    {.what = "80 characters", .text = kSquarePuzzleText.left(80)},

    {.what = "one line with bars and dashes", .text = gridText("|", "---").replace("\n", "|"), .format = "plain-grid"},
  };
}

}  // namespace kivara::test
