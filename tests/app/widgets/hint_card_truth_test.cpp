// Every sentence the hint card shows for a single is true of the board the
// player sees. Real games (engine-harvested, on square, irregular and X
// boards) are replayed hint by hint with the digit assistant on and off;
// each placement's card is read as the card shows it and checked by a
// checker of its own that knows nothing of the hint code's reasons: it
// works from the board alone (the digits placed, the candidates shown) and
// the premises the hint names. A single is "already placed" only where the
// board shows it; a placement reached through premises says so and names
// what they rule out; the step player plays those premises one by one.
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/models/app_settings.h"
#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/puzzle_engine.h"
#include "app/theme/app_theme.h"
#include "app/widgets/hint_overlay.h"
#include "tests/app/puzzle/corpus_games.h"
#include "tests/app/support/temporary_games_folder.h"

namespace {

using kivara::test::applyHintAsTheScreenDoes;
using kivara::test::corpusDigits;
using kivara::test::CorpusPuzzle;
using kivara::test::kStepSolverCorpus;
using kivara::test::loadCorpusPuzzle;

// ---- The board as the player sees it --------------------------------------------

// A house of the board: 'r' row, 'c' column, 'g' region, 'd' diagonal.
struct SeenHouse {
  char kind;
  int index;
  friend bool operator==(const SeenHouse&, const SeenHouse&) = default;
};

struct SeenBoard {
  int digit[81] = {};  // placed (a clue or an answer), 0 when empty
  int group[81] = {};
  int shown[81] = {};  // the marks a cell in candidate display shows, 0 for none
  bool x = false;
  bool irregular = false;

  explicit SeenBoard(const PuzzleEngine& e) {
    x = e.adjType() == SudokuAdjType::xSudoku;
    irregular = e.mapType() == SudokuMapType::irregular;
    for (int i = 0; i < 81; ++i) {
      const CellData c = *e.cell(i);
      digit[i] = c.given ? c.solution : c.userAnswer;
      group[i] = c.group;
      if (!digit[i] && c.smallMode) shown[i] = c.candidates & 1022;
    }
  }

  std::vector<SeenHouse> housesOf(int cell) const {
    std::vector<SeenHouse> houses{{'r', cell / 9}, {'c', cell % 9}, {'g', group[cell]}};
    if (x && cell / 9 == cell % 9) houses.push_back({'d', 0});
    if (x && cell / 9 + cell % 9 == 8) houses.push_back({'d', 1});
    return houses;
  }
  bool inHouse(int cell, SeenHouse h) const {
    const auto houses = housesOf(cell);
    return std::find(houses.begin(), houses.end(), h) != houses.end();
  }
  std::vector<int> cellsOf(SeenHouse h) const {
    std::vector<int> cells;
    for (int i = 0; i < 81; ++i)
      if (inHouse(i, h)) cells.push_back(i);
    return cells;
  }
  QString nameOf(SeenHouse h) const {
    switch (h.kind) {
      case 'r': return QString("row %1").arg(h.index + 1);
      case 'c': return QString("column %1").arg(h.index + 1);
      case 'g': return irregular ? "this group" : "this box";
      default: return h.index == 0 ? "the main diagonal" : "the anti-diagonal";
    }
  }
  // Some cell of the houses holds the digit.
  bool placedIn(const std::vector<SeenHouse>& houses, int d) const {
    for (const SeenHouse& h : houses)
      for (int cell : cellsOf(h))
        if (digit[cell] == d) return true;
    return false;
  }
  // A digit placed where the cell sees it, through a row, column or region
  // (or a diagonal, when those count).
  bool seesPlaced(int cell, int d, bool diagonals) const {
    for (const SeenHouse& h : housesOf(cell))
      if (h.kind != 'd' || diagonals)
        if (placedIn({h}, d)) return true;
    return false;
  }
  bool shownCrossedOut(int cell, int d) const { return shown[cell] != 0 && !((shown[cell] >> d) & 1); }
};

// ---- Reading the card's words -------------------------------------------------------

int cellOfName(const QString& name) {
  static const QRegularExpression form("^r([1-9])c([1-9])$");
  const auto m = form.match(name.trimmed());
  return m.hasMatch() ? (m.captured(1).toInt() - 1) * 9 + m.captured(2).toInt() - 1 : -1;
}

// "a", "a and b", "a, b and c" (also "or" lists, with or without the comma).
QStringList items(const QString& list) {
  static const QRegularExpression joints(",? (?:and|or) |, ");
  QStringList parts = list.split(joints, Qt::SkipEmptyParts);
  for (QString& part : parts) part = part.trimmed();
  return parts;
}

std::vector<int> cellsOfList(const QString& list) {
  std::vector<int> cells;
  for (const QString& name : items(list)) cells.push_back(cellOfName(name));
  return cells;
}

std::vector<int> digitsOfList(const QString& list) {
  std::vector<int> digits;
  for (const QString& item : items(list)) digits.push_back(item.toInt());
  return digits;
}

// The checker: the problems of one placement's card, empty when every
// sentence holds on the board.
class CardChecker {
 public:
  CardChecker(const SeenBoard& board, const HintTechnique& t, const std::vector<int>& solution)
      : board_(board), t_(t), solution_(solution), target_(t.placement->cell), digit_(t.placement->digit) {
    for (const HintCandidate& c : t.chain) premises_.insert(c.cell * 16 + c.digit);
  }

  void read(const QString& text) {
    static const QRegularExpression sentenceEnd("(?<=\\.) (?=[A-Z0-9])");
    const QStringList sentences = text.split(sentenceEnd);
    for (int i = 0; i < sentences.size(); ++i) {
      const QString& s = sentences[i];
      if (checkPremises(s)) continue;
      if (checkNakedSingle(s) || checkHiddenSingle(s)) continue;
      if (i + 1 < sentences.size() && checkFullHouse(s, sentences[i + 1])) {
        ++i;
        continue;
      }
      problem("a sentence the checker can not vouch for: " + s);
    }
    if (!premises_.empty() && !saidPremises_) problem("the placement comes after premises but does not say so");
    if (usedPremises_ && !saidPremises_) problem("it speaks of eliminations it never named");
    for (int code : premises_)
      if (solution_[code / 16] == code % 16) problem("a premise erases the solution digit at " + cellLabel(code / 16));
  }

  // The step player of a placement with premises: one sentence per premise
  // ringing what it names, then the placement's own sentence.
  void checkSteps(const HintExplanation& e, const QString& cardText) {
    if (premises_.empty()) {
      if (!e.isAbsent()) problem("a placement without premises has steps");
      return;
    }
    if (e.steps.size() < 2) return problem("the premises are not played step by step");
    static const QRegularExpression premiseLine("^(.+) rules out (.+)\\.$");
    std::set<int> played;
    for (size_t i = 0; i + 1 < e.steps.size(); ++i) {
      const auto m = premiseLine.match(e.steps[i]->text);
      if (!m.hasMatch()) {
        problem("a premise line the checker can not read: " + e.steps[i]->text);
        continue;
      }
      std::set<int> named;
      for (const QString& part : m.captured(2).split("; ")) {
        const int space = part.indexOf(" at ");
        const int d = part.left(space).toInt();
        for (int cell : cellsOfList(part.mid(space + 4))) named.insert(cell * 16 + d);
      }
      std::set<int> ringed;
      for (const HintCandidate& h : e.steps[i]->highlights) ringed.insert(h.cell * 16 + h.digit);
      if (named != ringed) problem("a premise line rings other candidates than it names: " + e.steps[i]->text);
      for (int code : named)
        if (!premises_.count(code)) problem("a premise line names a candidate outside the premises");
      played.insert(named.begin(), named.end());
    }
    if (played != premises_) problem("the premise lines do not play every premise");
    const ExplanationStep& last = *e.steps.back();
    if (!last.isConclusion || !cardText.contains(last.text)) problem("the last line is not the placement's sentence");
  }

  const std::vector<std::string>& problems() const { return problems_; }
  bool saidPremises() const { return saidPremises_; }
  bool saidCrossedOut() const { return saidCrossedOut_; }
  bool saidDiagonal() const { return saidDiagonal_; }

 private:
  void problem(const QString& what) { problems_.push_back(what.toStdString()); }

  std::vector<SeenHouse> housesNamed(const QString& list) {
    std::vector<SeenHouse> named;
    const auto own = board_.housesOf(target_);
    for (const QString& houseName : items(list)) {
      const auto h = std::find_if(own.begin(), own.end(), [&](SeenHouse o) { return board_.nameOf(o) == houseName; });
      if (h == own.end())
        problem("\"" + houseName + "\" is no house of " + cellLabel(target_));
      else
        named.push_back(*h);
    }
    return named;
  }

  bool checkTarget(const QString& cellName, const QString& digitText) {
    if (cellOfName(cellName) != target_ || digitText.toInt() != digit_) problem("the sentence names another placement");
    return true;
  }

  // "This placement comes after N eliminations ...": as many as the hint's
  // premises, counted by technique, which it slashes on the board.
  bool checkPremises(const QString& s) {
    static const QRegularExpression one(
        "^This placement comes after (one elimination|(\\d+) eliminations) by ([^,]+), slashed on the board\\.$");
    static const QRegularExpression several(
        "^This placement comes after (\\d+) eliminations, slashed on the board: (.+)\\.$");
    int total = 0, counted = 0;
    if (const auto m = one.match(s); m.hasMatch()) {
      total = counted = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    } else if (const auto m = several.match(s); m.hasMatch()) {
      total = m.captured(1).toInt();
      static const QRegularExpression part("(\\d+) by ");
      for (auto it = part.globalMatch(m.captured(2)); it.hasNext();) counted += it.next().captured(1).toInt();
    } else {
      return false;
    }
    saidPremises_ = true;
    if (total != static_cast<int>(t_.chain.size()) || counted != total)
      problem("the premises sentence miscounts: " + s);
    return true;
  }

  // "Every other digit [but M] is already placed somewhere in H containing
  // P; ... crossed out ...; those eliminations rule out ... at P, so D is
  // the only candidate left."
  bool checkNakedSingle(const QString& s) {
    static const QRegularExpression whole("^(.+), so ([1-9]) is the only candidate left\\.$");
    const auto m = whole.match(s);
    if (!m.hasMatch()) return false;
    if (m.captured(2).toInt() != digit_) problem("the naked single names another digit");
    std::set<int> accounted;
    static const QRegularExpression placed(
        "^[Ee]very other digit(?: but (.+))? is already placed somewhere in (.+) containing (r[1-9]c[1-9])$");
    static const QRegularExpression crossed("^(.+) (?:is|are) already crossed out of (r[1-9]c[1-9])'s candidates$");
    static const QRegularExpression premised("^[Tt]hose eliminations rule out (.+) at (r[1-9]c[1-9])$");
    for (const QString& clause : m.captured(1).split("; ")) {
      if (const auto c = placed.match(clause); c.hasMatch()) {
        checkTarget(c.captured(3), QString::number(digit_));
        const auto houses = housesNamed(c.captured(2));
        const auto but = c.captured(1).isEmpty() ? std::vector<int>{} : digitsOfList(c.captured(1));
        for (int d = 1; d <= 9; ++d) {
          if (d == digit_) continue;
          const bool excepted = std::find(but.begin(), but.end(), d) != but.end();
          if (!excepted && !board_.placedIn(houses, d))
            problem(QString("%1 is not placed in %2's houses: %3").arg(d).arg(cellLabel(target_), s));
          if (excepted && board_.placedIn(houses, d)) problem(QString("%1 is placed after all: %2").arg(d).arg(s));
          if (!excepted) accounted.insert(d);
        }
      } else if (const auto c = crossed.match(clause); c.hasMatch()) {
        checkTarget(c.captured(2), QString::number(digit_));
        saidCrossedOut_ = true;
        for (int d : digitsOfList(c.captured(1))) {
          if (!board_.shownCrossedOut(target_, d))
            problem(QString("the board does not show %1 crossed out: %2").arg(d).arg(s));
          accounted.insert(d);
        }
      } else if (const auto c = premised.match(clause); c.hasMatch()) {
        checkTarget(c.captured(2), QString::number(digit_));
        usedPremises_ = true;
        for (int d : digitsOfList(c.captured(1))) {
          if (!premises_.count(target_ * 16 + d)) problem(QString("no premise rules out %1 there: %2").arg(d).arg(s));
          accounted.insert(d);
        }
      } else {
        problem("a clause the checker can not read: " + clause);
      }
    }
    if (accounted.size() != 8) problem("the naked single leaves a digit unaccounted for: " + s);
    return true;
  }

  // "Within U, the digit D can only go in P — [those eliminations rule D
  // out of ...], [D is already crossed out of ...], and every other cell in
  // U already excludes D by ... constraints."
  bool checkHiddenSingle(const QString& s) {
    static const QRegularExpression whole(
        "^Within (.+), the digit ([1-9]) can only go in (r[1-9]c[1-9]) \u2014 (.+)\\.$");
    const auto m = whole.match(s);
    if (!m.hasMatch()) return false;
    checkTarget(m.captured(3), m.captured(2));
    const auto houses = housesNamed(m.captured(1));
    if (houses.size() != 1) return true;
    QString reasons = m.captured(4);
    std::set<int> accounted;
    static const QRegularExpression premised("those eliminations rule ([1-9]) out of ((?:r[1-9]c[1-9](?:, | and )?)+)");
    if (const auto c = premised.match(reasons); c.hasMatch()) {
      usedPremises_ = true;
      for (int cell : cellsOfList(c.captured(2))) {
        if (!premises_.count(cell * 16 + digit_)) problem("no premise rules the digit out of " + cellLabel(cell));
        accounted.insert(cell);
      }
      reasons.remove(c.capturedStart(), c.capturedLength());
    }
    static const QRegularExpression crossed("([1-9]) is already crossed out of ((?:r[1-9]c[1-9](?:, | and )?)+)");
    if (const auto c = crossed.match(reasons); c.hasMatch()) {
      saidCrossedOut_ = true;
      for (int cell : cellsOfList(c.captured(2))) {
        if (!board_.shownCrossedOut(cell, digit_))
          problem("the board does not show it crossed out of " + cellLabel(cell));
        accounted.insert(cell);
      }
      reasons.remove(c.capturedStart(), c.capturedLength());
    }
    static const QRegularExpression rest(
        "every other cell in (.+) (?:already excludes ([1-9]) by (row, column, or (?:box|group)|row, column, "
        "(?:box|group), or diagonal) constraints|is already filled)$");
    bool everyOther = false, filledOnly = false, diagonals = false;
    if (const auto c = rest.match(reasons); c.hasMatch()) {
      everyOther = true;
      filledOnly = c.captured(3).isEmpty();
      diagonals = c.captured(3).contains("diagonal");
      saidDiagonal_ = saidDiagonal_ || diagonals;
      if (c.captured(1) != m.captured(1)) problem("the sentence changes its house: " + s);
      if (board_.irregular != c.captured(3).contains("group") && !filledOnly)
        problem("the region is not called what the game calls it: " + s);
      reasons.remove(c.capturedStart(), c.capturedLength());
    }
    static const QRegularExpression joints("^[ ,]*(?:and[ ,]*)*$");
    if (!joints.match(reasons).hasMatch()) problem("a clause the checker can not read: " + reasons);
    for (int cell : board_.cellsOf(houses.front())) {
      if (cell == target_ || accounted.count(cell)) continue;
      const bool holds =
          everyOther && (board_.digit[cell] != 0 || (!filledOnly && board_.seesPlaced(cell, digit_, diagonals)));
      if (!holds)
        problem(QString("%1 does not exclude %2 as the card says: %3").arg(cellLabel(cell)).arg(digit_).arg(s));
    }
    return true;
  }

  // "Eight digits are already placed in U." "The remaining empty cell must
  // hold the missing digit D."
  bool checkFullHouse(const QString& first, const QString& second) {
    static const QRegularExpression eight("^Eight digits are already placed in (.+)\\.$");
    static const QRegularExpression missing("^The remaining empty cell must hold the missing digit ([1-9])\\.$");
    const auto a = eight.match(first), b = missing.match(second);
    if (!a.hasMatch() || !b.hasMatch()) return false;
    checkTarget(cellLabel(target_), b.captured(1));
    const auto houses = housesNamed(a.captured(1));
    if (houses.size() != 1) return true;
    for (int cell : board_.cellsOf(houses.front()))
      if (cell != target_ && board_.digit[cell] == 0) problem("the house is not full but for the target: " + first);
    return true;
  }

  const SeenBoard& board_;
  const HintTechnique& t_;
  const std::vector<int>& solution_;
  int target_, digit_;
  std::set<int> premises_;
  bool saidPremises_ = false, usedPremises_ = false, saidCrossedOut_ = false, saidDiagonal_ = false;
  std::vector<std::string> problems_;
};

// ---- Replaying real games ---------------------------------------------------------------

struct ReplayCase {
  const char* name;
  int corpusIndex;  // level × 8 + map × 4 + X × 2 + which of the two
  bool digitAssistant;
  // What the replay meets at least: placements through premises, singles
  // whose card cites candidates crossed out on the board, and cards that
  // cite a diagonal.
  int premisedAtLeast, crossedOutAtLeast, diagonalAtLeast;
};

struct ReplayTally {
  int singles = 0, premised = 0, crossedOut = 0, diagonal = 0;
};

class HintCardTruth : public testing::TestWithParam<ReplayCase> {
 protected:
  static void SetUpTestSuite() { AppTheme::apply(*qApp); }
  kivara::test::TemporaryGamesFolder folder_;
};

// Replays the game hint by hint, checking each placement's card as the card
// shows it (its text label and its step player).
ReplayTally replay(const CorpusPuzzle& p, bool digitAssistant) {
  ReplayTally tally;
  AppSettings settings;
  PuzzleEngine engine;
  loadCorpusPuzzle(engine, p);
  if (digitAssistant) engine.toggleDigitAssistant();
  const std::vector<int> solution = corpusDigits(p.solution);
  HintOverlay card(engine, settings, nullptr, nullptr);
  card.resize(528, 190);
  for (int requests = 0; !engine.userHasWon(); ++requests) {
    if (requests >= 400) {
      ADD_FAILURE() << "no end after 400 hints";
      break;
    }
    const HintRef hint = engine.requestHint();
    if (!hint || !hint->technique()) {
      ADD_FAILURE() << "no technique hint after " << requests << " hints";
      break;
    }
    const HintTechnique& t = *hint->technique();
    if (t.placement) {
      engine.showHint(hint);
      card.setHint(hint, engine.mapType());
      const QString text = card.findChild<QLabel*>("hintText")->text();
      const SeenBoard board(engine);
      CardChecker checker(board, t, solution);
      checker.read(text);
      checker.checkSteps(*card.explanation(), text);
      const std::vector<std::string>& problems = checker.problems();
      EXPECT_TRUE(problems.empty()) << "hint " << requests + 1 << " (" << techniqueDisplayName(t.atom).toStdString()
                                    << ", place " << t.placement->digit << " at "
                                    << cellLabel(t.placement->cell).toStdString() << "): \"" << text.toStdString()
                                    << "\"\n  " << (problems.empty() ? std::string() : problems.front());
      ++tally.singles;
      tally.premised += checker.saidPremises();
      tally.crossedOut += checker.saidCrossedOut();
      tally.diagonal += checker.saidDiagonal();
    }
    engine.showHint(hint);
    applyHintAsTheScreenDoes(engine, t);
  }
  card.setHint(nullptr, engine.mapType());
  engine.dispose();
  return tally;
}

TEST_P(HintCardTruth, EverySentenceOfEverySingleHoldsOnTheBoard) {
  const ReplayCase& c = GetParam();
  const CorpusPuzzle& p = kStepSolverCorpus[c.corpusIndex];
  const ReplayTally tally = replay(p, c.digitAssistant);
  EXPECT_GT(tally.singles, 0);
  EXPECT_GE(tally.premised, c.premisedAtLeast);
  EXPECT_GE(tally.crossedOut, c.crossedOutAtLeast);
  EXPECT_GE(tally.diagonal, c.diagonalAtLeast);
  if (c.digitAssistant) EXPECT_EQ(tally.premised, 0) << "step mode gives singles as they stand";
  RecordProperty("singles", tally.singles);
  RecordProperty("premised", tally.premised);
  RecordProperty("crossedOut", tally.crossedOut);
  RecordProperty("diagonal", tally.diagonal);
}

INSTANTIATE_TEST_SUITE_P(RealGames, HintCardTruth,
                         testing::Values(ReplayCase{"IrregularFiendishAssistantOff", 60, false, 1, 0, 0},
                                         ReplayCase{"SquareXModerateAssistantOff", 26, false, 1, 0, 1},
                                         ReplayCase{"SquareHardAssistantOff", 40, false, 1, 0, 0},
                                         ReplayCase{"IrregularXViciousAssistantOff", 54, false, 1, 0, 1},
                                         ReplayCase{"IrregularFiendishAssistantOn", 60, true, 0, 1, 0},
                                         ReplayCase{"SquareXModerateAssistantOn", 26, true, 0, 1, 1},
                                         ReplayCase{"IrregularXHellAssistantOn", 70, true, 0, 1, 1}),
                         [](const testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

}  // namespace
