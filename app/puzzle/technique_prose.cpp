/*
 * Builds English paragraphs that explain a solving hint from a HintTechnique. A _Facts view picks
 * out the pieces the texts name: the first house, the first secondary house and a focus candidate
 * (the placement, else the first step's target). One writer per family (singles, fish, locked
 * candidates, subsets, chains, wings, almost locked sets, forcing nets, empty rectangles) splices
 * those names into fixed sentences, and each writer falls back to a general sentence when a piece
 * it needs is absent. techniqueProse picks the writer by atom code, and for single atoms it puts
 * the premisesProse sentence first.
 */
#include "app/puzzle/technique_prose.h"

#include <QStringList>

#include <algorithm>
#include <optional>

#include "app/puzzle/board_geometry.h"
#include "app/puzzle/hint_atoms.h"

namespace {

// Decimal text of a number, used for digits and counts.
QString _n(int value) { return QString::number(value); }

// "a", "a or b", "a, b, or c".
QString _orList(const QStringList& names) {
  // An empty list joins to an empty string, and a single name comes back unchanged.
  if (names.size() <= 1) return names.join(QString());
  if (names.size() == 2) return names[0] + QStringLiteral(" or ") + names[1];
  // With three or more names, all but the last are joined by commas, then ", or " and the last:
  // {"1","2","3","4"} gives "1, 2, 3, or 4".
  return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", or ") + names.last();
}

// "a", "a and b", "a, b and c".
QString _andList(const QStringList& names) {
  // Same edge cases as _orList.
  if (names.size() <= 1) return names.join(QString());
  // Two names take this path too: mid(0, 1) is only the first name, so the result is "a and b"
  // with no comma.
  return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// The size word of the fish and subset codes.
QString _sizeWord(int atom) {
  // Among the texts shown, only the finned fish take "two". X-Wing and the pair subsets return
  // their own wording before this is reached. Any code not listed here reads as "four".
  switch (atom) {
    case atoms::kFinnedXWing: return QStringLiteral("two");
    case atoms::kSwordfish:
    case atoms::kNakedTriple:
    case atoms::kHiddenTriple:
    case atoms::kFinnedSwordfish: return QStringLiteral("three");
    default: return QStringLiteral("four");  // 9, 38, 41, 48
  }
}

// The lead sentence of the elimination fallback, or none.
std::optional<QString> _eliminationLead(int atom) {
  // Returns a general lead sentence for the fish, locked-candidate and subset families.
  if (atom == atoms::kXWing)
    return QStringLiteral(
        "A digit is boxed into a row/column lattice (a fish), so it can not sit on the crossing lines "
        "outside the pattern.");
  if (atom == atoms::kPointing)
    return QStringLiteral(
        "A digit's only spots in one box share a single row or column, so it can not appear anywhere "
        "else along that line.");
  if (atom == atoms::kClaiming)
    return QStringLiteral(
        "A digit's only spots in one row or column all fall inside a single box, so it can not appear "
        "elsewhere in that box.");
  // This is a range test on the codes, so any atom from kNakedPair to kNakedQuad inclusive gets
  // the naked-subset lead. The hidden test below works the same way.
  if (atom >= atoms::kNakedPair && atom <= atoms::kNakedQuad)
    return QStringLiteral(
        "A set of cells holds only that same set of candidates between them, so those digits can not go "
        "anywhere else in the unit.");
  if (atom >= atoms::kHiddenPair && atom <= atoms::kHiddenQuad)
    return QStringLiteral(
        "A set of digits can only go in that same set of cells, so every other candidate must leave "
        "those cells.");
  // Other atoms get no lead, and eliminationFallback then uses its bare sentence.
  return std::nullopt;
}

// The pieces of a hint the texts name.
struct _Facts {
  // A reference to the hint, so a _Facts must not outlive the HintTechnique it was built from.
  const HintTechnique& t;
  SudokuMapType mapType;
  // Empty when the hint's house lists are empty. Writers test these before dereferencing them.
  std::optional<HintHouse> h, h2;
  // p() and d() dereference this without a check, so every writer tests focus before calling them.
  std::optional<HintCandidate> focus;
  QString regionWord;

  _Facts(const HintTechnique& technique, SudokuMapType map) : t(technique), mapType(map) {
    if (!t.houses.empty()) h = t.houses.front();
    if (!t.secondaryHouses.empty()) h2 = t.secondaryHouses.front();
    // A placement wins over the steps, so for a single the focus is the placed candidate.
    if (t.placement)
      focus = t.placement;
    else if (!t.steps.empty())
      focus = t.steps.front().target;
    // Irregular maps call their regions groups; every other map calls them boxes.
    regionWord = mapType == SudokuMapType::irregular ? QStringLiteral("group") : QStringLiteral("box");
  }

  QString unit(HintHouse house) const { return BoardGeometry::houseName(house, mapType); }
  QStringList units(const std::vector<HintHouse>& houses) const {
    QStringList names;
    for (const HintHouse& house : houses) names << unit(house);
    return names;
  }
  QString p() const { return cellLabel(focus->cell); }
  QString d() const { return _n(focus->digit); }
  // 1-based index into t.pattern with no bound check; callers must make sure the pattern is long
  // enough.
  QString patternCell(int oneBased) const { return cellLabel(t.pattern[oneBased - 1].cell); }
  // " (pivot a, wings b and c)" from the pattern candidates so numbered
  // (from 1), when the pattern has at least `needs` of them.
  QString wingPart(size_t needs, int pivot, int wing1, int wing2) const {
    // wingPart(7, 1, 4, 6) needs at least seven pattern entries and reads entries 1, 4 and 6. With
    // fewer entries it returns an empty string, so the sentence simply loses its parenthesis.
    if (t.pattern.size() < needs) return QString();
    return QStringLiteral(" (pivot ") + patternCell(pivot) + QStringLiteral(", wings ") + patternCell(wing1) +
           QStringLiteral(" and ") + patternCell(wing2) + QStringLiteral(")");
  }
  // An absent house counts as not a column, so texts that use this say "rows" when the house is
  // missing.
  bool lineIsColumn(const std::optional<HintHouse>& house) const { return house && house->type == HintHouseType::col; }

  QString placementFallback() const {
    // Without a placement there is no digit or cell to name.
    if (!t.placement) return QStringLiteral("A solving atom applies here.");
    return QStringLiteral("The technique forces ") + _n(t.placement->digit) + QStringLiteral(" into ") +
           cellLabel(t.placement->cell) + QStringLiteral(".");
  }
  QString eliminationFallback() const {
    // With no steps there is nothing to count.
    if (t.steps.empty()) return QStringLiteral("A candidate-eliminating step applies here.");
    // One step gives "one candidate"; three steps give "the 3 candidates".
    const QString count = t.steps.size() == 1 ? QStringLiteral("one candidate")
                                              : QStringLiteral("the ") + _n(static_cast<int>(t.steps.size())) +
                                                    QStringLiteral(" candidates");
    // Atoms with a lead get the lead followed by "Here it clears ..."; every other atom gets only
    // the bare count sentence.
    if (const auto lead = _eliminationLead(t.atom))
      return *lead + QStringLiteral(" Here it clears ") + count + QStringLiteral(" listed above.");
    return QStringLiteral("This step clears ") + count + QStringLiteral(" listed above.");
  }
};

// Keeps the digits in the order given and joins them with _andList, so {3, 7} reads "3 and 7".
QString _digits(const std::vector<int>& digits) {
  QStringList names;
  for (int digit : digits) names << _n(digit);
  return _andList(names);
}

// Joins cell labels in the order given, with _andList.
QString _cells(const std::vector<int>& cells) {
  QStringList names;
  for (int cell : cells) names << cellLabel(cell);
  return _andList(names);
}

// The empty check keeps text[0] from indexing an empty string.
QString _capitalised(const QString& text) { return text.isEmpty() ? text : text[0].toUpper() + text.mid(1); }

// The exclusions of a placement sorted by source: the digits (naked single)
// or the cells (hidden single) each rules out.
struct _Exclusions {
  // Each bucket keeps the order of t.exclusions. An item is a digit when byDigit is set and a cell
  // otherwise.
  std::vector<int> placed, filled, crossedOut, premise;
  bool throughDiagonal = false;

  _Exclusions(const HintTechnique& t, bool byDigit) {
    for (const HintExclusion& e : t.exclusions) {
      const int item = byDigit ? e.candidate.digit : e.candidate.cell;
      switch (e.source) {
        case HintExclusion::Source::placed:
          placed.push_back(item);
          // Only exclusions by a placed digit can set this. It adds "diagonal" to the
          // hidden-single constraint list.
          throughDiagonal = throughDiagonal || e.through == HintHouseType::diagonal;
          break;
        case HintExclusion::Source::filled: filled.push_back(item); break;
        case HintExclusion::Source::crossedOut: crossedOut.push_back(item); break;
        case HintExclusion::Source::premise: premise.push_back(item); break;
      }
    }
  }
  // Nothing but placed digits and filled cells: the board alone shows it.
  bool byBoardAlone() const { return crossedOut.empty() && premise.empty(); }
};

// A naked single: every other digit is placed among the cell's houses, or,
// where it is not, the board has it crossed out or the premises rule it out.
QString _nakedSingle(const _Facts& f) {
  // byDigit is true, so the buckets hold digits.
  const _Exclusions gone(f.t, true);
  const QString houses = _orList(f.units(f.t.houses));
  const QString ending = QStringLiteral(", so ") + f.d() + QStringLiteral(" is the only candidate left.");
  // With only placed and filled exclusions, one sentence covers every digit.
  if (gone.byBoardAlone())
    return QStringLiteral("Every other digit is already placed somewhere in ") + houses +
           QStringLiteral(" containing ") + f.p() + ending;
  QStringList clauses;
  if (!gone.placed.empty()) {
    // The digits that are not placed are the crossed-out ones plus the premise ones, sorted so the
    // "but" list reads in ascending order. crossedOut {7} and premise {3} give "every other digit
    // but 3 and 7".
    std::vector<int> notPlaced = gone.crossedOut;
    notPlaced.insert(notPlaced.end(), gone.premise.begin(), gone.premise.end());
    std::sort(notPlaced.begin(), notPlaced.end());
    clauses << QStringLiteral("every other digit but ") + _digits(notPlaced) +
                   QStringLiteral(" is already placed somewhere in ") + houses + QStringLiteral(" containing ") + f.p();
  }
  // The verb agrees with the count: "5 is" but "5 and 6 are".
  if (!gone.crossedOut.empty())
    clauses << _digits(gone.crossedOut) +
                   (gone.crossedOut.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are")) +
                   QStringLiteral(" already crossed out of ") + f.p() + QStringLiteral("'s candidates");
  if (!gone.premise.empty())
    clauses << QStringLiteral("those eliminations rule out ") + _digits(gone.premise) + QStringLiteral(" at ") + f.p();
  // At least one clause exists here, because byBoardAlone was false, so crossedOut or premise is
  // non-empty. Clauses are joined by "; ", and only the first letter is capitalised.
  return _capitalised(clauses.join(QStringLiteral("; "))) + ending;
}

// A hidden single: every other cell of the house holds a digit or sees the
// digit placed, or, where it does not, has it crossed out or loses it to
// the premises.
QString _hiddenSingle(const _Facts& f) {
  // byDigit is false, so the buckets hold cells.
  const _Exclusions gone(f.t, false);
  // Safe only because _single checked f.h before calling this.
  const QString house = f.unit(*f.h);
  const QString constraints = gone.throughDiagonal
                                  ? QStringLiteral("row, column, ") + f.regionWord + QStringLiteral(", or diagonal")
                                  : QStringLiteral("row, column, or ") + f.regionWord;
  // When no exclusion comes from a placed digit but some come from filled cells, the text says the
  // other cells are filled. Otherwise it names the constraints that exclude the digit.
  const QString everyOtherCell =
      gone.placed.empty() && !gone.filled.empty()
          ? QStringLiteral("every other cell in ") + house + QStringLiteral(" is already filled")
          : QStringLiteral("every other cell in ") + house + QStringLiteral(" already excludes ") + f.d() +
                QStringLiteral(" by ") + constraints + QStringLiteral(" constraints");
  const QString lead = QStringLiteral("Within ") + house + QStringLiteral(", the digit ") + f.d() +
                       QStringLiteral(" can only go in ") + f.p() + QStringLiteral(" \u2014 ");
  if (gone.byBoardAlone()) return lead + everyOtherCell + QStringLiteral(".");
  QStringList clauses;
  // Clause order: premise eliminations, then crossed-out cells, then the board clause.
  if (!gone.premise.empty())
    clauses << QStringLiteral("those eliminations rule ") + f.d() + QStringLiteral(" out of ") + _cells(gone.premise);
  if (!gone.crossedOut.empty())
    clauses << f.d() + QStringLiteral(" is already crossed out of ") + _cells(gone.crossedOut);
  // The board clause appears only when some exclusion is placed or filled.
  if (!gone.placed.empty() || !gone.filled.empty()) clauses << everyOtherCell;
  // One or two clauses are joined with ", and "; three become "a, b, and c".
  const QString reasons = clauses.size() <= 2 ? clauses.join(QStringLiteral(", and "))
                                              : clauses.mid(0, clauses.size() - 1).join(QStringLiteral(", ")) +
                                                    QStringLiteral(", and ") + clauses.last();
  return lead + reasons + QStringLiteral(".");
}

QString _single(const _Facts& f) {
  // Full house is checked before the other singles and has its own sentence. It still needs the
  // house and the focus.
  if (f.t.atom == atoms::kFullHouse) {
    if (!f.h || !f.focus) return f.placementFallback();
    return QStringLiteral("Eight digits are already placed in ") + f.unit(*f.h) +
           QStringLiteral(". The remaining empty cell must hold the missing digit ") + f.d() + QStringLiteral(".");
  }
  if (!f.h || !f.focus) return f.placementFallback();
  // Atom 0 and kNakedSingle take the naked-single text. Every other atom that reaches this point
  // takes the hidden-single text.
  if (f.t.atom == 0 || f.t.atom == atoms::kNakedSingle) return _nakedSingle(f);
  return _hiddenSingle(f);  // 1, 32, 33
}

QString _fish(const _Facts& f) {
  const HintTechnique& t = f.t;
  // The specific X-Wing and fish texts index houses[0..1] and secondaryHouses[0..1], so both lists
  // need at least two entries and a focus must exist.
  const bool shaped = t.houses.size() >= 2 && t.secondaryHouses.size() >= 2 && f.focus;
  if (t.atom == atoms::kXWing) {
    if (!shaped) return f.eliminationFallback();
    return QStringLiteral("For digit ") + f.d() + QStringLiteral(", the candidates in ") + f.unit(t.houses[0]) +
           QStringLiteral(" and ") + f.unit(t.houses[1]) + QStringLiteral(" lie in the same two cells along ") +
           f.unit(t.secondaryHouses[0]) + QStringLiteral(" and ") + f.unit(t.secondaryHouses[1]) +
           QStringLiteral(". That forces ") + f.d() +
           QStringLiteral(" into those cells, eliminating it from the rest of those two ") +
           (f.lineIsColumn(f.h2) ? QStringLiteral("columns") : QStringLiteral("rows")) + QStringLiteral(".");
  }
  // Taken after the X-Wing branch, so X-Wing never reaches _sizeWord.
  const QString n = _sizeWord(t.atom);
  if (t.atom == atoms::kSwordfish || t.atom == atoms::kJellyfish) {
    if (!shaped)
      return QStringLiteral("A ") + n + QStringLiteral("-fish on a single digit: the digit's candidates in ") + n +
             QStringLiteral(" base rows/columns lie within ") + n +
             QStringLiteral(
                 " cover columns/rows. The digit must occupy those cells, eliminating it from the same cover "
                 "lines in all other base lines.");
    // All base houses and all cover houses are listed, comma-joined. The cover-line word follows
    // h2's type; the base-line word is "rows" only when h is a row.
    return QStringLiteral("For digit ") + f.d() + QStringLiteral(", the candidates in ") +
           f.units(t.houses).join(QStringLiteral(", ")) + QStringLiteral(" lie entirely within ") +
           f.units(t.secondaryHouses).join(QStringLiteral(", ")) + QStringLiteral(". So ") + f.d() +
           QStringLiteral(" must occupy those ") + n + QStringLiteral(" cells, eliminating it from the same ") +
           (f.lineIsColumn(f.h2) ? QStringLiteral("columns") : QStringLiteral("rows")) +
           QStringLiteral(" in every other ") +
           (f.h && f.h->type == HintHouseType::row ? QStringLiteral("rows") : QStringLiteral("columns")) +
           QStringLiteral(".");
  }
  // Finned fish: 46, 47, 48.
  if (!shaped)
    return QStringLiteral("A near-fish with extra \"fin\" cells in one ") + f.regionWord +
           QStringLiteral("; the elimination only applies where the fin's ") + f.regionWord +
           QStringLiteral(" also restricts the digit.");
  // The finned text names the focus cell as the single elimination, even when the hint has several
  // steps.
  return QStringLiteral("A finned ") + n + QStringLiteral("-fish on ") + f.d() + QStringLiteral(": candidates in ") +
         f.units(t.houses).join(QStringLiteral(", ")) + QStringLiteral(" would almost lie within ") +
         f.units(t.secondaryHouses).join(QStringLiteral(", ")) +
         QStringLiteral(", except for one or two extra cells (\"fins\") in a single ") + f.regionWord +
         QStringLiteral(". The fish elimination survives ONLY where the fin's ") + f.regionWord +
         QStringLiteral(" also restricts the digit \u2014 eliminating ") + f.d() + QStringLiteral(" at ") + f.p() +
         QStringLiteral(".");
}

QString _lockedCandidates(const _Facts& f) {
  // Needs the box/line house, the intersecting house and the focus. Without them the text falls
  // back to the general lead.
  if (!f.h || !f.h2 || !f.focus) return f.eliminationFallback();
  // Pointing and claiming differ only in this preposition. The house roles come from h and h2.
  const QString where = f.t.atom == atoms::kPointing ? QStringLiteral(" lies in ") : QStringLiteral(" lies inside ");
  return QStringLiteral("Within ") + f.unit(*f.h) + QStringLiteral(", every candidate for ") + f.d() + where +
         f.unit(*f.h2) + QStringLiteral(". So ") + f.d() +
         QStringLiteral(" must go in that intersection, eliminating it from the rest of ") + f.unit(*f.h2) +
         QStringLiteral(".");
}

QString _subset(const _Facts& f) {
  // The house and the focus must both be present. The focus digit itself is not named in any
  // subset text.
  if (!f.h || !f.focus) return f.eliminationFallback();
  const int atom = f.t.atom;
  const QString house = f.unit(*f.h);
  // The naked texts name every house of the hint through _andList, not only the first.
  if (atom == atoms::kNakedPair)
    return QStringLiteral("Two cells in ") + house +
           QStringLiteral(
               " share exactly the same two candidates. Those two digits are locked into those two cells, so "
               "they are eliminated from every other cell in ") +
           _andList(f.units(f.t.houses)) + QStringLiteral(".");
  if (atom == atoms::kHiddenPair)
    return QStringLiteral("In ") + house +
           QStringLiteral(
               ", two digits are candidates in exactly the same two cells. Those two cells must hold those two "
               "digits, eliminating every other candidate from them.");
  const QString n = _sizeWord(atom);
  // For triples and quads, isNakedSubsetAtom decides the wording. Anything it rejects gets the
  // hidden text.
  if (isNakedSubsetAtom(atom))
    return QStringLiteral("A naked ") + n + QStringLiteral(" in ") + house + QStringLiteral(": ") + n +
           QStringLiteral(" cells share only ") + n + QStringLiteral(" candidates between them. Those ") + n +
           QStringLiteral(" digits are locked into those ") + n +
           QStringLiteral(" cells, so they are eliminated from the other cells of ") + _andList(f.units(f.t.houses)) +
           QStringLiteral(".");
  return QStringLiteral("A hidden ") + n + QStringLiteral(" in ") + house + QStringLiteral(": ") + n +
         QStringLiteral(" digits are candidates in exactly the same ") + n +
         QStringLiteral(" cells. Those cells must hold those ") + n +
         QStringLiteral(" digits, eliminating other candidates from them.");
}

QString _chain(const _Facts& f) {
  const HintTechnique& t = f.t;
  // The X-Chain text needs a non-empty chain and a focus.
  if (t.atom == atoms::kXChain) {
    if (t.chain.empty() || !f.focus)
      return QStringLiteral(
          "A chain of strong links on a single digit produces a contradiction that eliminates a "
          "candidate elsewhere.");
    // Counts distinct cells, since several chain candidates may sit in one cell. Chain cells A, B,
    // B, C count as 3.
    QList<int> cells;
    for (const HintCandidate& c : t.chain)
      if (!cells.contains(c.cell)) cells << c.cell;
    return QStringLiteral("An X-Chain on digit ") + f.d() + QStringLiteral(" links ") +
           _n(static_cast<int>(cells.size())) + QStringLiteral(" cells from ") + cellLabel(t.chain.front().cell) +
           QStringLiteral(" to ") + cellLabel(t.chain.back().cell) +
           QStringLiteral(" with alternating strong and weak links. At least one endpoint must hold ") + f.d() +
           QStringLiteral(", so any cell that sees both endpoints cannot be ") + f.d() + QStringLiteral(".");
  }
  // XY-chain: two literals a bivalue cell, halves rounded up.
  const int k = (static_cast<int>(t.chain.size()) + 1) / 2;
  // Chains shorter than five candidates (k below 3), or hints without a focus, get the general
  // sentence. Six or five candidates both give k = 3.
  if (k < 3 || !f.focus)
    return QStringLiteral(
        "A chain of bivalue cells connects two endpoints of the same digit, eliminating that digit from "
        "any cell that sees both ends.");
  return QStringLiteral("XY-Chain on digit ") + f.d() + QStringLiteral(" through ") + _n(k) +
         QStringLiteral(" bivalue cells from ") + cellLabel(t.chain.front().cell) + QStringLiteral(" to ") +
         cellLabel(t.chain.back().cell) +
         QStringLiteral(". Each pair of consecutive cells shares one digit; the chain forces ") + f.d() +
         QStringLiteral(" into one endpoint or the other. Any cell that sees both endpoints cannot be ") + f.d() +
         QStringLiteral(".");
}

QString _wing(const _Facts& f) {
  const HintTechnique& t = f.t;
  if (t.atom == atoms::kXYZWing) {
    if (!f.focus)
      return QStringLiteral(
          "A 3-candidate pivot + two 2-candidate wings share a common digit; that digit lands in one of "
          "the three, so cells seeing all three lose it.");
    // Reads pattern entries 1, 4 and 6 as pivot and wings, when there are at least seven.
    return QStringLiteral("XYZ-Wing on digit ") + f.d() + f.wingPart(7, 1, 4, 6) +
           QStringLiteral(": a 3-candidate pivot and its two bivalue wings all carry ") + f.d() +
           QStringLiteral(", so ") + f.d() + QStringLiteral(" must land in the pivot or a wing \u2014 and ") + f.p() +
           QStringLiteral(", which sees all three, cannot be ") + f.d() + QStringLiteral(".");
  }
  if (t.atom == atoms::kWWing) {
    if (!f.focus)
      return QStringLiteral(
          "Two bivalue cells with matching candidates are bridged by a strong link on one digit; the "
          "other digit must end up in one of them, eliminating it from cells seeing both.");
    // With six or more pattern entries, entries 1 and 3 are named as the two bivalue cells.
    // Otherwise the parenthesis is left out.
    const QString pair = t.pattern.size() >= 6 ? QStringLiteral(" (") + f.patternCell(1) + QStringLiteral(" and ") +
                                                     f.patternCell(3) + QStringLiteral(")")
                                               : QString();
    // Falls back to "a shared unit" when the hint carries no house.
    return QStringLiteral("W-Wing on digit ") + f.d() + QStringLiteral(": two bivalue cells") + pair +
           QStringLiteral(" share the same two candidates, and a strong link in ") +
           (f.h ? f.unit(*f.h) : QStringLiteral("a shared unit")) +
           QStringLiteral(" forces one of them to take the OTHER digit \u2014 locking ") + f.d() +
           QStringLiteral(" into the other. So ") + f.p() + QStringLiteral(", which sees both, cannot be ") + f.d() +
           QStringLiteral(".");
  }
  // XY-wings: 12, 13.
  if (!f.focus)
    return QStringLiteral(
        "A pivot cell connects two wing cells through shared candidates; one digit must end up in a "
        "wing, eliminating it from any cell that sees both wings.");
  // Reads pattern entries 1, 3 and 5 as pivot and wings, when there are at least six.
  return QStringLiteral("XY-Wing on digit ") + f.d() + f.wingPart(6, 1, 3, 5) +
         QStringLiteral(
             ": the pivot shares one of its two candidates with each wing, so whichever way the pivot "
             "resolves, ") +
         f.d() + QStringLiteral(" is forced into one wing \u2014 and ") + f.p() +
         QStringLiteral(", which sees both wings, cannot be ") + f.d() + QStringLiteral(".");
}

QString _almostLockedSets(const _Facts& f) {
  // Only the focus is needed; the sets themselves are never named.
  if (!f.focus)
    return QStringLiteral(
        "Two almost-locked sets share two digits. One digit can only land in one of the sets, forcing "
        "the shared digit out of every cell that sees both sets.");
  return QStringLiteral("Two almost-locked sets share ") + f.d() +
         QStringLiteral(" and one other digit. Only one set can take that other digit, which locks ") + f.d() +
         QStringLiteral(" into the remaining set \u2014 so ") + f.d() + QStringLiteral(" can not go in ") + f.p() +
         QStringLiteral(".");
}

QString _forcingNet(const _Facts& f) {
  if (!f.focus)
    return QStringLiteral(
        "Assuming this candidate and following its forced consequences leads to a contradiction, so the "
        "candidate can be eliminated.");
  // The contradiction itself is not described, only the assumed candidate.
  return QStringLiteral("Assume ") + f.d() + QStringLiteral(" goes in ") + f.p() +
         QStringLiteral(". Following the forced moves that triggers runs into a contradiction, so ") + f.d() +
         QStringLiteral(" can not go in ") + f.p() + QStringLiteral(".");
}

QString _emptyRectangle(const _Facts& f) {
  const HintTechnique& t = f.t;
  // Needs three houses. The text reads houses[0] as the region holding the candidates and
  // houses[1] and houses[2] as the two lines they lie on.
  if (t.houses.size() < 3 || !f.focus)
    return QStringLiteral(
        "A box where one digit's candidates form an L (one row + one column inside the box) interacts "
        "with a strong link on that digit to force an elimination at the L's continuation.");
  return QStringLiteral("Empty Rectangle on digit ") + f.d() + QStringLiteral(": in ") + f.unit(t.houses[0]) +
         QStringLiteral(", the candidates for ") + f.d() + QStringLiteral(" all lie on ") + f.unit(t.houses[1]) +
         QStringLiteral(" and ") + f.unit(t.houses[2]) + QStringLiteral(". A strong link on ") + f.d() +
         QStringLiteral(" elsewhere forces it into the box, eliminating it from ") + f.p() + QStringLiteral(".");
}

// The codes techniqueProse routes to _single, with the premises sentence put first.
bool _isSingleAtom(int atom) {
  return atom == 0 || atom == 1 || atom == atoms::kFullHouse || atom == atoms::kNakedSingle ||
         atom == atoms::kHiddenSingleInBox || atom == atoms::kHiddenSingleInLine;
}

}  // namespace

QString premisesProse(const HintTechnique& technique) {
  // An empty result tells techniqueProse to add nothing before the single's sentence.
  if (technique.premises.empty()) return QString();
  // The eliminations counted by technique, in the order each first comes.
  std::vector<std::pair<int, int>> byAtom;
  int total = 0;
  // Sums the eliminations per atom. A linear search keeps each atom where it first appears:
  // premises A(2), B(1), A(1) give [(A, 3), (B, 1)] with a total of 4.
  for (const HintPremise& premise : technique.premises) {
    const int count = static_cast<int>(premise.eliminated.size());
    total += count;
    auto same =
        std::find_if(byAtom.begin(), byAtom.end(), [&](const auto& entry) { return entry.first == premise.atom; });
    if (same == byAtom.end())
      byAtom.push_back({premise.atom, count});
    else
      same->second += count;
  }
  const QString eliminations =
      total == 1 ? QStringLiteral("one elimination") : _n(total) + QStringLiteral(" eliminations");
  // One technique is named inline. Several are listed as "3 by X and 1 by Y".
  if (byAtom.size() == 1)
    return QStringLiteral("This placement comes after ") + eliminations + QStringLiteral(" by ") +
           techniqueDisplayName(byAtom.front().first) + QStringLiteral(", slashed on the board.");
  QStringList parts;
  for (const auto& [atom, count] : byAtom) parts << _n(count) + QStringLiteral(" by ") + techniqueDisplayName(atom);
  return QStringLiteral("This placement comes after ") + eliminations + QStringLiteral(", slashed on the board: ") +
         _andList(parts) + QStringLiteral(".");
}

QString placementProse(const HintTechnique& technique, SudokuMapType mapType) {
  // Builds fresh _Facts and never adds the premises sentence.
  return _single(_Facts(technique, mapType));
}

QString techniqueProse(const HintTechnique& technique, SudokuMapType mapType) {
  const _Facts facts(technique, mapType);
  // Singles are tested first, so the switch below never sees a single atom.
  if (_isSingleAtom(technique.atom)) {
    const QString premises = premisesProse(technique);
    // The two sentences are joined with one space.
    return premises.isEmpty() ? _single(facts) : premises + QStringLiteral(" ") + _single(facts);
  }
  switch (technique.atom) {
    case 2:
    case 3: return facts.eliminationFallback();
    case atoms::kAlmostLockedSet:
    case 20:
    case 21: return _almostLockedSets(facts);
    case atoms::kXWing:
    case atoms::kSwordfish:
    case atoms::kJellyfish:
    case atoms::kFinnedXWing:
    case atoms::kFinnedSwordfish:
    case atoms::kFinnedJellyfish: return _fish(facts);
    case atoms::kXChain:
    case atoms::kXYChain: return _chain(facts);
    case 12:
    case atoms::kXYWing:
    case atoms::kXYZWing:
    case atoms::kWWing: return _wing(facts);
    case atoms::kCellForcingNet: return _forcingNet(facts);
    // Brute force and given clues get fixed sentences whatever the hint holds.
    case atoms::kBruteForce:
      return QStringLiteral(
          "No human-tractable technique fits this step; only exhaustive search confirms the placement.");
    case atoms::kGivenClue: return QStringLiteral("A given clue. Nothing to deduce.");
    case atoms::kPointing:
    case atoms::kClaiming: return _lockedCandidates(facts);
    case atoms::kNakedPair:
    case atoms::kNakedTriple:
    case atoms::kNakedQuad:
    case atoms::kHiddenPair:
    case atoms::kHiddenTriple:
    case atoms::kHiddenQuad: return _subset(facts);
    case atoms::kEmptyRectangle: return _emptyRectangle(facts);
    // Any atom not matched above gets this one sentence.
    default:
      return QStringLiteral(
          "A more advanced technique applies here; no detailed pattern description is available yet "
          "for this atom.");
  }
}
