// A bounded fuzz run of the whole import path: texts from the parser table,
// the share links of every board kind and a game file are mutated at random
// and each mutant goes through parse, classify and build, as the import
// screen would take it. Any crash, sanitizer report or broken promise fails
// the run. The sequence of mutants is fixed by the seed, so a failure
// repeats; KIVARA_IMPORT_FUZZ_SEED picks another sequence and
// KIVARA_IMPORT_FUZZ_SECONDS another time budget.
#include <QDateTime>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "app/import/import_classification.h"
#include "app/import/imported_game.h"
#include "app/import/text_format_detector.h"
#include "app/puzzle/puzzle_engine.h"
#include "tests/app/import/parse_cases.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/support/soundness.h"

namespace {

using namespace kivara::test;

constexpr double kDefaultSeconds = 20.0;
constexpr int kMaxIterations = 200000;

std::vector<QString> seedCorpus() {
  std::vector<QString> seeds;
  for (const ParseCase& c : parseCases())
    if (!c.text.isEmpty()) seeds.push_back(c.text);
  const std::vector<int> regions = toVector(kIrregularGroups);
  seeds.push_back(encodeSharePayload(SudokuAdjType::normal, cluesOf(kSquareSolution, 3), boxGroupMap(),
                                     SudokuMapType::square));
  seeds.push_back(encodeSharePayload(SudokuAdjType::xSudoku, cluesOf(kSquareXSolution, 3), boxGroupMap(),
                                     SudokuMapType::square));
  seeds.push_back(
      encodeSharePayload(SudokuAdjType::normal, cluesOf(kIrregularXSolution, 3), regions, SudokuMapType::irregular));
  seeds.push_back(
      encodeSharePayload(SudokuAdjType::xSudoku, cluesOf(kIrregularXSolution, 3), regions, SudokuMapType::irregular));
  seeds.push_back(QString::fromStdString(goldenGame()->toJson().dump()));
  // Regions that are the rows, or the columns: every region is also a line.
  // The clues are a player's that no grid completes, on both map codes.
  for (const QString& link : lineRegionLinks()) seeds.push_back(link);
  seeds.push_back(encodeSharePayload(SudokuAdjType::xSudoku, cluesOf(kSquareSolution, 3), toVector(row_regions()),
                                     SudokuMapType::irregular));
  seeds.push_back(encodeSharePayload(SudokuAdjType::normal, cluesOf(kSquareSolution, 3),
                                     toVector(column_regions()), SudokuMapType::irregular));
  return seeds;
}

// Characters that mean something to some parser, plus white space beyond
// ASCII and halves of a surrogate pair.
const QString kAlphabet = QStringLiteral("0123456789._*x|+-,;#=&?%/:{}\"[] \t\r\nkivaraKIVARhtps") +
                          QChar(0x3000) + QChar(0x00A0) + QChar(0x0085) + QChar(0xFEFF) + QChar(0xD83D) +
                          QChar(0xDE00);

class Mutator {
 public:
  Mutator(std::uint32_t seed, std::vector<QString> corpus) : rng_(seed), corpus_(std::move(corpus)) {}

  QString next() {
    QString text = pick(corpus_);
    // Mostly one or two changes, so that many mutants still read as puzzles.
    const int rounds = between(0, 3) == 0 ? between(3, 8) : between(1, 2);
    for (int i = 0; i < rounds; ++i) mutate(text);
    if (text.size() > 3 * TextFormatDetector::kMaxTextLength) text.truncate(3 * TextFormatDetector::kMaxTextLength);
    return text;
  }

 private:
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  template <class T>
  const T& pick(const std::vector<T>& list) {
    return list[between(0, static_cast<int>(list.size()) - 1)];
  }
  int position(const QString& text) { return between(0, static_cast<int>(text.size())); }
  QChar anyChar() { return kAlphabet[between(0, static_cast<int>(kAlphabet.size()) - 1)]; }

  void mutate(QString& text) {
    switch (between(0, 7)) {
      case 0:  // replace one character
        if (!text.isEmpty()) text[between(0, static_cast<int>(text.size()) - 1)] = anyChar();
        break;
      case 1:  // insert one
        text.insert(position(text), anyChar());
        break;
      case 2:  // delete a short run
        text.remove(position(text), between(1, 8));
        break;
      case 3: {  // copy a run elsewhere
        const int from = position(text);
        const QString run = text.mid(from, between(1, 20));
        text.insert(position(text), run);
        break;
      }
      case 4: {  // splice in a run of another seed
        const QString& other = pick(corpus_);
        text.insert(position(text), other.mid(position(other), between(1, 90)));
        break;
      }
      case 5:  // cut the end off
        text.truncate(position(text));
        break;
      case 6: {  // swap two characters
        if (text.size() < 2) break;
        const int a = between(0, static_cast<int>(text.size()) - 1);
        const int b = between(0, static_cast<int>(text.size()) - 1);
        std::swap(text[a], text[b]);
        break;
      }
      case 7:  // rarely, grow past the size limit
        if (between(0, 40) == 0) text += QString(TextFormatDetector::kMaxTextLength, anyChar());
        break;
    }
  }

  std::mt19937 rng_;
  std::vector<QString> corpus_;
};

// What every parsed puzzle promises its callers.
void checkParsed(const ParsedPuzzle& p, const QString& text) {
  ASSERT_FALSE(p.format.isEmpty());
  ASSERT_EQ(p.clues.size(), 81u);
  ASSERT_EQ(p.groupMap.size(), 81u);
  int sizes[9] = {};
  for (int cell = 0; cell < 81; ++cell) {
    ASSERT_TRUE(p.clues[cell] >= 0 && p.clues[cell] <= 9);
    ASSERT_TRUE(p.groupMap[cell] >= 0 && p.groupMap[cell] <= 8);
    ++sizes[p.groupMap[cell]];
  }
  for (int size : sizes) ASSERT_EQ(size, 9);
  if (p.savedGame) {
    ASSERT_EQ(p.nClues(), 0);
    ASSERT_EQ(puzzleBytesProblem(p.savedGame->puzzleBytes()), std::nullopt);
  } else {
    ASSERT_TRUE(p.nClues() > 0 && p.nClues() < 81);
  }
  if (p.sourceUri) ASSERT_TRUE(text.contains(*p.sourceUri));
}

void checkBuilt(const SavedGame& game) {
  ASSERT_TRUE(isCanonicalUuid(game.uuid()));
  ASSERT_EQ(puzzleBytesProblem(game.puzzleBytes()), std::nullopt);
  ASSERT_TRUE(game.origin().has_value());
  ASSERT_LE(game.origin()->rawPayload->size(), 512);
}

TEST(ImportFuzz, ParseClassifyBuildHoldTheirPromises) {
  const double seconds = qEnvironmentVariableIsSet("KIVARA_IMPORT_FUZZ_SECONDS")
                             ? qEnvironmentVariable("KIVARA_IMPORT_FUZZ_SECONDS").toDouble()
                             : kDefaultSeconds;
  const std::uint32_t seed = qEnvironmentVariableIsSet("KIVARA_IMPORT_FUZZ_SEED")
                                 ? qEnvironmentVariable("KIVARA_IMPORT_FUZZ_SEED").toUInt()
                                 : 20240305u;
  const bool verbose = qEnvironmentVariableIsSet("KIVARA_IMPORT_FUZZ_VERBOSE");

  Mutator mutator(seed, seedCorpus());
  const TextFormatDetector detector;
  PuzzleEngine engine;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int iterations = 0, parsed = 0, accepted = 0, built = 0;
  while (iterations < kMaxIterations && std::chrono::steady_clock::now() < deadline) {
    const QString text = mutator.next();
    ++iterations;
    if (verbose) fprintf(stderr, "%d: %s\n", iterations, qPrintable(text.left(300)));
    SCOPED_TRACE(testing::Message() << "seed " << seed << ", mutant " << iterations << ": " << text.left(300).toStdString());

    std::optional<ParsedPuzzle> p = detector.parse(text);
    if (!p) continue;
    ++parsed;
    checkParsed(*p, text);
    if (HasFatalFailure()) return;
    if (p->adjType == SudokuAdjType::normal && iterations % 4 == 0) p = p->asXSudoku();

    const ImportResult result = classifyParsed(*p);
    ASSERT_EQ(result.accepted(), result.difficulty.has_value());
    if (!result.accepted()) continue;
    ++accepted;

    const SavedGameRef game = buildImportedGame(result, engine, PuzzleOrigin::paste, text);
    if (!game) continue;
    ++built;
    checkBuilt(*game);
    if (HasFatalFailure()) return;
  }
  std::printf("seed %u: %d mutants, %d parsed, %d accepted, %d built\n", seed, iterations, parsed, accepted, built);
  EXPECT_GT(parsed, 0);
  EXPECT_GT(built, 0);
}

}  // namespace
