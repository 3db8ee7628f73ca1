// What the import screen does as the user types: one pasted puzzle of each
// text format read by the detector, and read then classified by the engine;
// and the cost of the longest texts the detector still reads.
#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <QDateTime>

#include "app/import/coaching_site.h"
#include "app/import/import_classification.h"
#include "app/import/share_payload.h"
#include "app/import/text_format_detector.h"
#include "app/models/saved_game.h"
#include "tests/support/test_support.h"

namespace {

using namespace kivara::test;

// Copies the grid's values, in order, into the vector form that buildFromClues and
// encodeSharePayload take.
std::vector<int> vectorOf(const Grid& grid) { return std::vector<int>(grid.begin(), grid.end()); }

// The classic 30-clue puzzle every text below is made of (except the link of
// the irregular X board).
const char* const kPuzzle = "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";

// Builds a real game file's text for the puzzle: each dot becomes 0 and each digit its value, the
// board gets the square solution and groups, and the saved game is dumped as compact JSON, so the
// "kvrjson" case reads a file as the app writes one.
QString gameFileText() {
  PuzzleFFI board;
  const QString puzzle = QString::fromLatin1(kPuzzle);
  std::vector<int> clues(81);
  for (int i = 0; i < 81; ++i) clues[i] = puzzle[i] == u'.' ? 0 : puzzle[i].digitValue();
  board.buildFromClues(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::easy, clues,
                       vectorOf(kSquareSolution), vectorOf(square_groups()), {0, 1, 0, 1, 0, 1, 0, 1, 0});
  const SavedGame game(SavedGameFields{.uuid = QStringLiteral("3f2b8c1e-5d4a-4e6f-9a7b-0c1d2e3f4a5b"),
                                       .created = QDateTime::currentDateTime(),
                                       .difficulty = SudokuDifficulty::easy,
                                       .distance = 51,
                                       .puzzleBytes = board.snapshotBytes(),
                                       .colorMap = {0, 1, 0, 1, 0, 1, 0, 1, 0}});
  return QString::fromStdString(game.toJson().dump());
}

// A pasted book grid: a comment line, then each row cut into three blocks, so the first row
// "53..7...." becomes "53. | .7. | ...", with a rule line after the third and sixth rows.
QString gridLinesText() {
  QString text = QStringLiteral("# pasted from a book\n");
  for (int row = 0; row < 9; ++row) {
    const QString line = QString::fromLatin1(kPuzzle + row * 9, 9);
    text += line.mid(0, 3) + " | " + line.mid(3, 3) + " | " + line.mid(6, 3) + "\n";
    if (row == 2 || row == 5) text += "------+-------+------\n";
  }
  return text;
}

// One field per cell, empty for a dot, so the text starts "5,3,,,7,,,,,6" and holds 81 fields with
// 80 commas.
QString csvText() {
  QStringList fields;
  for (const char* c = kPuzzle; *c; ++c) fields << (*c == '.' ? QString() : QString(QChar::fromLatin1(*c)));
  return fields.join(',');
}

// One text per format, in the detector's order (its label, then the text).
std::vector<std::pair<const char*, QString>> pastedTexts() {
  // Blanks every third cell of the irregular X solution (cells 0, 3, …, 78), leaving 54 clues for
  // the share link.
  const std::vector<int> irregularClues = [] {
    std::vector<int> clues = vectorOf(kIrregularXSolution);
    for (int i = 0; i < 81; i += 3) clues[i] = 0;
    return clues;
  }();
  const QString grid = gridLinesText();
  // The plain grid reuses the grid lines without their comment line, and newlines become spaces,
  // so rule lines stay inside one line of text.
  return {
      {"kvrjson", gameFileText()},
      {"kivara-url", encodeSharePayload(SudokuAdjType::xSudoku, irregularClues, vectorOf(kIrregularGroups),
                                        SudokuMapType::irregular)},
      {kCoachingSite.formatLabel, QStringLiteral("Try this: https://") + kCoachingSite.host + "/en/solver/" + kPuzzle},
      {"grid-lines", grid},
      {"csv", csvText()},
      {"81-string", QString::fromLatin1(kPuzzle)},
      {"plain-grid", grid.sliced(grid.indexOf(u'\n') + 1).replace(u'\n', u' ')},
  };
}

// Before timing, the detector must name the text's format by its label; otherwise the run is
// skipped, so a figure is never for a text read as another format.
void BM_Parse(benchmark::State& state) {
  const auto [label, text] = pastedTexts()[state.range(0)];
  const TextFormatDetector detector;
  if (detector.parse(text)->format != QString::fromUtf8(label)) state.SkipWithError("read as another format");
  for (auto _ : state) benchmark::DoNotOptimize(detector.parse(text));
  state.SetLabel(label);
}
BENCHMARK(BM_Parse)->Name("parse")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// Only texts whose classification is accepted are timed, so each figure includes the engine's full
// classification.
void BM_ParseAndClassify(benchmark::State& state) {
  const auto [label, text] = pastedTexts()[state.range(0)];
  const TextFormatDetector detector;
  if (!classifyParsed(*detector.parse(text)).accepted()) state.SkipWithError("not accepted");
  for (auto _ : state) benchmark::DoNotOptimize(classifyParsed(*detector.parse(text)));
  state.SetLabel(label);
}
BENCHMARK(BM_ParseAndClassify)->Name("parse and classify")->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// Texts at the length limit that every parser has to look through.
void BM_ParseLongest(benchmark::State& state) {
  // The unit is repeated as often as whole copies fit within the detector's limit, so for the
  // 17-character link unit the text is the largest multiple of 17 not above it.
  const QString kinds[] = {QStringLiteral(","), QStringLiteral("\n"), QStringLiteral("1"), QStringLiteral("kivara:import?c=&")};
  const QString unit = kinds[state.range(0)];
  const QString text = unit.repeated(TextFormatDetector::kMaxTextLength / unit.size());
  const TextFormatDetector detector;
  for (auto _ : state) benchmark::DoNotOptimize(detector.parse(text));
  // The newline unit is shown as an escaped "\n" so that the label stays on one line.
  state.SetLabel(QString(unit).replace(u'\n', QStringLiteral("\\n")).toStdString());
}
BENCHMARK(BM_ParseLongest)->Name("parse 64 KiB")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
