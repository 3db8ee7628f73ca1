/*
 * Writes the sentence-by-sentence explanation of a technique hint. buildExplanation builds a
 * BoardGeometry from the clamped regions, with diagonals only when the technique uses one. It
 * wraps that geometry in a _Builder and hands it to the first family writer whose test on the atom
 * and on the sizes of steps, pattern and chain passes. Each writer appends sentences with add,
 * each carrying a beat and the candidates the board should ring. It then calls finish once, which
 * sets the summary and moves the collected steps into the returned explanation.
 */
#include "app/puzzle/hint_explanations.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "app/puzzle/board_geometry.h"
#include "app/puzzle/hint_atoms.h"
#include "app/puzzle/technique_prose.h"

namespace {

// An em dash with a space on each side. It joins a colour word to its sentence and marks asides in
// the texts.
const QString kEmDash = QStringLiteral(" \u2014 ");

QString _n(int value) { return QString::number(value); }
QString _cell(const HintCandidate& candidate) { return cellLabel(candidate.cell); }

// "a", "a and b", "a, b and c".
QString _wordList(const QStringList& items) {
  // With zero items the join gives an empty string; with one item it gives that item alone.
  if (items.size() <= 1) return items.join(QString());
  // For example, ["r1c1", "r1c2", "r1c3"] gives "r1c1, r1c2 and r1c3".
  return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// Only 2-4 are spelled out; any other count stays in figures, so 5 gives "5".
QString _countWord(int count) {
  switch (count) {
    case 2: return QStringLiteral("two");
    case 3: return QStringLiteral("three");
    case 4: return QStringLiteral("four");
    default: return _n(count);
  }
}

QString _regionWord(SudokuMapType mapType) {
  return mapType == SudokuMapType::irregular ? QStringLiteral("group") : QStringLiteral("box");
}

// Collects explanation steps for one technique. The geometry is held by reference, so it must
// outlive the builder; in buildExplanation both are locals of the same call.
class _Builder {
 public:
  _Builder(const BoardGeometry& geometry, SudokuMapType mapType, bool arrows)
      : geometry_(geometry), mapType_(mapType), arrows_(arrows) {}

  const BoardGeometry& geometry() const { return geometry_; }
  QString houseName(HintHouse house) const { return BoardGeometry::houseName(house, mapType_); }

  // `beat` is the point in the board's playback that the sentence belongs to. `conclusion` marks
  // the sentences that state an elimination or placement.
  void add(QString text, int beat, std::vector<HintCandidate> highlights, bool conclusion = false) {
    explanation_.steps.push_back(std::make_shared<const ExplanationStep>(
        ExplanationStep{std::move(text), beat, std::move(highlights), conclusion}));
  }
  // A sentence led by a colour word.
  QString lead(const char* colour, const QString& sentence) const {
    if (arrows_) return QLatin1String(colour) + kEmDash + sentence;
    // Cell labels have the form "r4c7", so a lowercase "r" followed by a digit is taken as a cell
    // name and left uncapitalised. The size test comes first so that sentence[1] is never read
    // past the end.
    const bool startsWithCellName = sentence.size() >= 2 && sentence[0] == QLatin1Char('r') && sentence[1].isDigit();
    if (sentence.isEmpty() || startsWithCellName) return sentence;
    return sentence[0].toUpper() + sentence.mid(1);
  }
  // This must be the builder's last call, because it moves the collected steps into the returned
  // explanation.
  HintExplanationRef finish(QString summary) {
    explanation_.summary = std::move(summary);
    return std::make_shared<const HintExplanation>(std::move(explanation_));
  }

 private:
  const BoardGeometry& geometry_;
  SudokuMapType mapType_;
  bool arrows_;
  HintExplanation explanation_;
};

// Only row and column are compared; sharing a box does not count. For example, cells 12 and 30 are
// in rows 1 and 3 but both in column 3, so the result is true.
bool _shareLine(int a, int b) { return a / 9 == b / 9 || a % 9 == b % 9; }

// The box's digit lies on its row or its column; a strong link outside the
// box ends, at one end, in sight of the target, and at the other on the
// target's line through the box.
HintExplanationRef _emptyRectangle(const HintTechnique& t, _Builder& b, SudokuMapType mapType) {
  // Takes the first row house and the first column house the technique lists.
  std::optional<int> row, column;
  for (const HintHouse& house : t.houses) {
    if (house.type == HintHouseType::row && !row) row = house.index;
    if (house.type == HintHouseType::col && !column) column = house.index;
  }
  // Without both lines there is nothing to explain, so the explanation is returned empty.
  if (!row || !column) return b.finish(QString());
  const HintCandidate target = t.steps.front().target;
  const int d = target.digit;
  const QString word = _regionWord(mapType);
  // The last two pattern entries are taken as the two ends of the strong link outside the box. The
  // dispatch guarantees at least two entries.
  const HintCandidate& last1 = t.pattern[t.pattern.size() - 2];
  const HintCandidate& last2 = t.pattern.back();
  // If last1 shares no row or column with the target, last2 becomes e1, the end said to see the
  // target, without any further check.
  const bool firstSeesTarget = _shareLine(last1.cell, target.cell);
  const HintCandidate e1 = firstSeesTarget ? last1 : last2;
  const HintCandidate e2 = firstSeesTarget ? last2 : last1;
  // Picks the box's row when the target lies on it, and the box's column otherwise.
  const QString line =
      target.cell / 9 == *row ? QStringLiteral("row ") + _n(*row + 1) : QStringLiteral("column ") + _n(*column + 1);
  // Removing the two link ends from the pattern leaves the candidates inside the box.
  std::vector<HintCandidate> boxCandidates;
  for (const HintCandidate& c : t.pattern)
    if (c.cell != last1.cell && c.cell != last2.cell) boxCandidates.push_back(c);

  b.add(QStringLiteral("In this ") + word + QStringLiteral(", ") + _n(d) + QStringLiteral(" only fits on row ") +
            _n(*row + 1) + QStringLiteral(" or column ") + _n(*column + 1) + QStringLiteral(", so the ") + word +
            QStringLiteral("'s ") + _n(d) + QStringLiteral(" sits on one of those two lines."),
        0, boxCandidates);
  b.add(b.lead("blue", _n(d) + QStringLiteral(" must be in ") + _cell(e1) + QStringLiteral(" or ") + _cell(e2) +
                           QStringLiteral(" (one of them is ") + _n(d) + QStringLiteral(").")),
        0, {e1, e2});
  b.add(QStringLiteral("If it is ") + _cell(e1) + QStringLiteral(": ") + _cell(target) +
            QStringLiteral(" sees it, so ") + _n(d) + QStringLiteral(" can not go there."),
        0, {e1, target});
  b.add(QStringLiteral("If it is ") + _cell(e2) + QStringLiteral(": the ") + word + QStringLiteral("'s ") + _n(d) +
            QStringLiteral(" is forced onto ") + line + QStringLiteral(", which ") + _cell(target) +
            QStringLiteral(" also lies on \u2014 so ") + _n(d) + QStringLiteral(" can not go there."),
        0, {e2, target});
  b.add(
      QStringLiteral("Either way, ") + _n(d) + QStringLiteral(" can not be in ") + _cell(target) + QStringLiteral("."),
      0, {target}, true);
  return b.finish(QStringLiteral("Whichever of ") + _cell(e1) + QStringLiteral(" or ") + _cell(e2) +
                  QStringLiteral(" is ") + _n(d) + QStringLiteral(", ") + _cell(target) +
                  QStringLiteral(" ends up unable to hold ") + _n(d) + QStringLiteral(" \u2014 so ") + _n(d) +
                  QStringLiteral(" can not go there."));
}

// Naked: the set's cells hold only as many digits as there are cells, which
// leave the rest of their shared houses. Hidden: as many digits fit only the
// set's cells, whose other candidates go. The step solver's hidden subsets
// name one of the set's cells with the subset's digits; their sentence
// counts the digits and names that cell.
HintExplanationRef _subset(const HintTechnique& t, _Builder& b) {
  const bool naked = isNakedSubsetAtom(t.atom);
  std::vector<int> cells;
  std::vector<int> digits;
  // Distinct cells and digits are collected in first-seen order. The cells are then sorted so they
  // are named in board order.
  for (const HintCandidate& c : t.pattern) {
    if (std::find(cells.begin(), cells.end(), c.cell) == cells.end()) cells.push_back(c.cell);
    if (std::find(digits.begin(), digits.end(), c.digit) == digits.end()) digits.push_back(c.digit);
  }
  std::sort(cells.begin(), cells.end());
  QStringList cellNames;
  for (int cell : cells) cellNames << cellLabel(cell);

  // The houses containing every cell of the set. They name where a naked set's digits are cleared,
  // and they are the fallback house for the hidden wording.
  const std::vector<HintHouse> shared = b.geometry().sharedHousesOfAll(cells);
  QStringList sharedNames;
  for (const HintHouse& house : shared) sharedNames << b.houseName(house);
  const QString sharedText = shared.empty() ? QStringLiteral("their shared houses") : _wordList(sharedNames);
  // For hidden subsets the house is chosen in this order: the technique's first house, then the
  // first shared house, then generic text.
  const QString thisHouse = !t.houses.empty() ? b.houseName(t.houses.front())
                            : !shared.empty() ? b.houseName(shared.front())
                                              : QStringLiteral("this house");

  QString opening;
  if (naked) {
    const QString count = _countWord(static_cast<int>(cells.size()));
    opening = QStringLiteral("Cells ") + _wordList(cellNames) + QStringLiteral(" share only ") + count +
              QStringLiteral(" candidates between them, so those ") + count +
              QStringLiteral(" digits are locked in and clear from the rest of ") + sharedText + QStringLiteral(".");
  } else if (cells.size() == 1 && digits.size() > 1) {
    // For example, a pattern of r2c3 with 4 and 7 reads "the two digits 4 and 7 fit only two
    // cells, r2c3 among them".
    std::sort(digits.begin(), digits.end());
    QStringList digitNames;
    for (int d : digits) digitNames << _n(d);
    const QString count = _countWord(static_cast<int>(digits.size()));
    opening = QStringLiteral("In ") + thisHouse + QStringLiteral(", the ") + count + QStringLiteral(" digits ") +
              _wordList(digitNames) + QStringLiteral(" fit only ") + count + QStringLiteral(" cells, ") +
              cellNames.front() +
              QStringLiteral(" among them, so those cells must hold them \u2014 every other candidate there can go.");
  } else {
    opening = QStringLiteral("In ") + thisHouse + QStringLiteral(", ") + _countWord(static_cast<int>(cells.size())) +
              QStringLiteral(" digits fit only ") + _wordList(cellNames) +
              QStringLiteral(", so those cells must hold them \u2014 every other candidate there can go.");
  }
  b.add(opening, 0, t.pattern);

  // Steps are grouped by target cell in first-seen order, so each affected cell gets one sentence
  // listing every digit it loses.
  std::vector<int> targets;
  for (const HintStep& step : t.steps)
    if (std::find(targets.begin(), targets.end(), step.target.cell) == targets.end())
      targets.push_back(step.target.cell);
  for (int cell : targets) {
    QStringList digitNames;
    std::vector<HintCandidate> highlights;
    for (const HintStep& step : t.steps)
      if (step.target.cell == cell) {
        digitNames << _n(step.target.digit);
        highlights.push_back(step.target);
      }
    QString text;
    if (naked) {
      // Names the first shared house that contains the target cell, or "a house" when none does.
      const auto home = std::find_if(shared.begin(), shared.end(), [&](const HintHouse& house) {
        const std::vector<int> houseCells = b.geometry().cellsOf(house);
        return std::find(houseCells.begin(), houseCells.end(), cell) != houseCells.end();
      });
      text = cellLabel(cell) + QStringLiteral(" is in ") +
             (home != shared.end() ? b.houseName(*home) : QStringLiteral("a house")) +
             QStringLiteral(" with the set, so ") + _wordList(digitNames) + QStringLiteral(" can not go there.");
    } else {
      // The verb agrees with the number of digits: one "leaves", two "both leave", more "all
      // leave".
      const QString leave = digitNames.size() == 1   ? QStringLiteral("leaves")
                            : digitNames.size() == 2 ? QStringLiteral("both leave")
                                                     : QStringLiteral("all leave");
      text = cellLabel(cell) + QStringLiteral(" can only hold the locked set, so ") + _wordList(digitNames) +
             QStringLiteral(" ") + leave + QStringLiteral(" it.");
    }
    b.add(text, 0, highlights, true);
  }
  // The opening sentence doubles as the summary.
  return b.finish(opening);
}

// The assumption, each forced placement it triggers, then the collision.
HintExplanationRef _forcingNet(const HintTechnique& t, _Builder& b) {
  // c[0] is the assumption, c[1] to c[n-2] the forced placements and c[n-1] the collision. The
  // dispatch guarantees n ≥ 2; with n = 2 no "Then" sentence is written.
  const std::vector<HintCandidate>& c = t.chain;
  const int n = static_cast<int>(c.size());
  b.add(QStringLiteral("Suppose ") + _cell(c[0]) + QStringLiteral(" were ") + _n(c[0].digit) + QStringLiteral("."), 0,
        {c[0]});
  // Each sentence's beat is its chain index, so the board reveals the net one placement at a time.
  for (int i = 1; i <= n - 2; ++i)
    b.add(
        QStringLiteral("Then ") + _cell(c[i]) + QStringLiteral(" can only be ") + _n(c[i].digit) + QStringLiteral("."),
        i, {c[i - 1], c[i]});
  b.add(QStringLiteral("But that runs into a contradiction at ") + _cell(c[n - 1]) + QStringLiteral(" \u2014 so ") +
            _n(c[0].digit) + QStringLiteral(" can not go in ") + _cell(c[0]) + QStringLiteral("."),
        n - 1, {c[n - 1], c[0]}, true);
  return b.finish(QStringLiteral("Assume ") + _n(c[0].digit) + QStringLiteral(" in ") + _cell(c[0]) +
                  QStringLiteral(" and the forced moves that follow collide at ") + _cell(c[n - 1]) +
                  QStringLiteral(" \u2014 a contradiction. So ") + _n(c[0].digit) + QStringLiteral(" can not go in ") +
                  _cell(c[0]) + QStringLiteral("."));
}

// The first shared house of the two cells in which exactly these two cells
// have the digit among their natural candidates.
std::optional<HintHouse> _conjugateHouse(const BoardGeometry& geometry, const NaturalCandidates& natural, int a,
                                         int bCell, int digit) {
  // When more than one shared house qualifies, the order sharedHouses returns decides which one is
  // named.
  for (const HintHouse& house : geometry.sharedHouses(a, bCell)) {
    std::vector<int> holders;
    for (int cell : geometry.cellsOf(house))
      if ((natural(cell) >> digit) & 1) holders.push_back(cell);
    // A house qualifies only when exactly two cells hold the digit and those two are a and bCell.
    if (holders.size() == 2 && std::find(holders.begin(), holders.end(), a) != holders.end() &&
        std::find(holders.begin(), holders.end(), bCell) != holders.end())
      return house;
  }
  return std::nullopt;
}

// "the main diagonal" → "main diagonal", "this box" → "box".
QString _bareHouseName(QString name) {
  // Strips "the " first and then "this ", so "the main diagonal" becomes "main diagonal" and "this
  // box" becomes "box".
  if (name.startsWith(QLatin1String("the "))) name.remove(0, 4);
  if (name.startsWith(QLatin1String("this "))) name.remove(0, 5);
  return name;
}

// One sentence per link, strong (even) links in blue and weak (odd) links
// in red, then the two ends and what sees both.
HintExplanationRef _chain(const HintTechnique& t, _Builder& b, const NaturalCandidates& natural) {
  const std::vector<HintCandidate>& c = t.chain;
  const int n = static_cast<int>(c.size());
  // Link i joins c[i] and c[i+1]. A link inside one cell is worded as a two-candidate cell in blue
  // whatever its parity; the other links alternate strong (even i) and weak (odd i).
  for (int i = 0; i + 1 < n; ++i) {
    const HintCandidate& from = c[i];
    const HintCandidate& to = c[i + 1];
    const QString di = _n(from.digit);
    QString text;
    if (from.cell == to.cell) {
      text = b.lead("blue", _cell(from) + QStringLiteral(" has only ") + di + QStringLiteral(" and ") + _n(to.digit) +
                                QStringLiteral(" left, so it must be one of them."));
    } else if (i % 2 == 0) {
      const auto house = _conjugateHouse(b.geometry(), natural, from.cell, to.cell, from.digit);
      // The house is named only when a conjugate house is found; otherwise the sentence gives no
      // location.
      const QString where = house ? QStringLiteral("in ") + b.houseName(*house) + QStringLiteral(", ") : QString();
      text = b.lead("blue", where + di + QStringLiteral(" fits only ") + _cell(from) + QStringLiteral(" and ") +
                                _cell(to) + QStringLiteral(", so one of them must be ") + di + QStringLiteral("."));
    } else {
      const std::vector<HintHouse> shared = b.geometry().sharedHouses(from.cell, to.cell);
      const QString same = shared.empty() ? QString()
                                          : QStringLiteral(" (same ") + _bareHouseName(b.houseName(shared.front())) +
                                                QStringLiteral(")");
      text = b.lead("red", _cell(from) + QStringLiteral(" and ") + _cell(to) + same +
                               QStringLiteral(" can not both be ") + di + QStringLiteral("."));
    }
    // Link beats run from 1 to n-1, and the two closing sentences reuse n-1, so they appear
    // together with the last link.
    b.add(text, i + 1, {from, to});
  }

  // The digit comes from the first step only, and every closing sentence uses it.
  const int d = t.steps.front().target.digit;
  std::vector<int> eliminated;
  std::vector<HintCandidate> targets;
  for (const HintStep& step : t.steps) {
    targets.push_back(step.target);
    if (std::find(eliminated.begin(), eliminated.end(), step.target.cell) == eliminated.end())
      eliminated.push_back(step.target.cell);
  }
  QStringList names;
  for (int cell : eliminated) names << cellLabel(cell);
  const QString sees = eliminated.size() == 1 ? QStringLiteral("sees") : QStringLiteral("see");
  b.add(QStringLiteral("So one end of the chain \u2014 ") + _cell(c[0]) + QStringLiteral(" or ") + _cell(c[n - 1]) +
            QStringLiteral(" \u2014 must be ") + _n(d) + QStringLiteral("."),
        n - 1, {c[0], c[n - 1]});
  b.add(_wordList(names) + QStringLiteral(" ") + sees + QStringLiteral(" both ends, so ") + _n(d) +
            QStringLiteral(" can not go there."),
        n - 1, targets, true);
  // A single cell is named; otherwise only the count is given, such as "3 cells".
  const QString who =
      eliminated.size() == 1 ? names.front() : _n(static_cast<int>(eliminated.size())) + QStringLiteral(" cells");
  return b.finish(QStringLiteral("One end of the chain must be ") + _n(d) + QStringLiteral("; ") + who +
                  QStringLiteral(" ") + sees + QStringLiteral(" both ends, so ") + _n(d) +
                  QStringLiteral(" can not go there."));
}

// "7 at r4c7 and r7c7", or per digit in first-seen order joined by "; "
// when a premise rules out more than one digit.
QString _ruledOut(const std::vector<HintCandidate>& candidates) {
  // A vector of pairs keeps the digits in first-seen order where a map would sort them. For
  // example, 7@r4c7, 3@r1c1 and 7@r7c7 give "7 at r4c7 and r7c7; 3 at r1c1".
  std::vector<std::pair<int, QStringList>> byDigit;
  for (const HintCandidate& c : candidates) {
    auto same = std::find_if(byDigit.begin(), byDigit.end(), [&](const auto& entry) { return entry.first == c.digit; });
    // Inserting at the end returns an iterator to the new entry, so the cell is added to it
    // straight away.
    if (same == byDigit.end()) same = byDigit.insert(byDigit.end(), {c.digit, {}});
    same->second << _cell(c);
  }
  QStringList parts;
  for (const auto& [digit, cells] : byDigit) parts << _n(digit) + QStringLiteral(" at ") + _wordList(cells);
  return parts.join(QStringLiteral("; "));
}

// A placement reached through premises: one sentence per premise, each
// ringing what it rules out (the board slashes the premises up to the
// sentence's beat), then the placement's own sentence.
HintExplanationRef _placementPremises(const HintTechnique& t, _Builder& b, SudokuMapType mapType) {
  // The beat counts all eliminated candidates so far. For example, premises removing 2 and then 3
  // candidates get beats 2 and 5, and the placement sentence shares the last beat.
  int beat = 0;
  for (const HintPremise& premise : t.premises) {
    beat += static_cast<int>(premise.eliminated.size());
    b.add(techniqueDisplayName(premise.atom) + QStringLiteral(" rules out ") + _ruledOut(premise.eliminated) +
              QStringLiteral("."),
          beat, premise.eliminated);
  }
  // The dispatch only calls this when `placement` is set, so dereferencing it here is covered by
  // that test.
  b.add(placementProse(t, mapType), beat, {*t.placement}, true);
  return b.finish(techniqueProse(t, mapType));
}

}  // namespace

HintExplanationRef buildExplanation(const HintTechnique& technique, const NaturalCandidates& naturalCandidates,
                                    const RegionOf& regionOf, SudokuMapType mapType, bool hintArrows) {
  std::vector<int> regions(81);
  // A cell without a record reports -1, which the clamp turns into region 0.
  for (int cell = 0; cell < 81; ++cell) regions[cell] = std::clamp(regionOf(cell), 0, 8);
  const std::vector<HintHouse> houses = technique.allHouses();
  const bool diagonals = std::any_of(houses.begin(), houses.end(),
                                     [](const HintHouse& house) { return house.type == HintHouseType::diagonal; });
  const BoardGeometry geometry(std::move(regions), diagonals);
  _Builder builder(geometry, mapType, hintArrows);

  const auto steps = technique.steps.size(), pattern = technique.pattern.size(), chain = technique.chain.size();
  // The order of these tests decides the family. A placement with premises comes before any test
  // on the atom. The chain test comes last and has no atom check, so any technique with at least
  // four chain entries and one step is explained as a chain.
  if (technique.placement && !technique.premises.empty()) return _placementPremises(technique, builder, mapType);
  if (technique.atom == atoms::kEmptyRectangle && steps >= 1 && pattern >= 2 && technique.houses.size() >= 3)
    return _emptyRectangle(technique, builder, mapType);
  if (isSubsetAtom(technique.atom) && steps >= 2) return _subset(technique, builder);
  if (technique.atom == atoms::kCellForcingNet && chain >= 2 && steps >= 1) return _forcingNet(technique, builder);
  if (chain >= 4 && steps >= 1) return _chain(technique, builder, naturalCandidates);
  // Nothing matched, so the explanation is empty and the card falls back to other text.
  return builder.finish(QString());
}
