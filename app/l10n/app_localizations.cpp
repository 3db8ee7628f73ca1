/*
 * Keeps one registered text table behind a mutex and supplies its English strings. of() loads the
 * English table on first use when nothing has been registered, and registerFor loads a table for a
 * locale and replaces the registered one. lookupAppLocalizations builds AppLocalizationsEn for
 * English and throws std::invalid_argument for any other language, so registerFor with such a
 * locale throws before the registered table is touched. Plural choices go through selectPlural,
 * which applies English rules to every locale.
 */
#include "app/l10n/app_localizations.h"

#include <mutex>
#include <stdexcept>

namespace {

// These are built from code points, so the strings hold the em dash and the middle dot whatever
// the source encoding.
const QString kEmDash = QString(QChar(0x2014));
const QString kMiddleDot = QString(QChar(0x00B7));

QString _n(int value) { return QString::number(value); }

// What the root registers: tells which locales have a table and loads one.
class _AppLocalizationsDelegate {
 public:
  // QLocale maps deprecated language codes ("iw") to their current ones, so
  // the comparison sees the language in its current form.
  bool isSupported(const QLocale& locale) const { return locale.language() == QLocale::English; }
  std::unique_ptr<AppLocalizations> load(const QLocale& locale) const {
    return app_localizations::lookupAppLocalizations(locale);
  }
};

// This guards g_registered, which of() may fill and registerFor may replace.
std::mutex g_registeredMutex;
std::unique_ptr<AppLocalizations> g_registered;

}  // namespace

const AppLocalizations& AppLocalizations::of() {
  std::lock_guard lock(g_registeredMutex);
  // The table is English by default until registerFor replaces it.
  if (!g_registered) g_registered = _AppLocalizationsDelegate().load(QLocale(QLocale::English));
  return *g_registered;
}

void AppLocalizations::registerFor(const QLocale& locale) {
  // The table is loaded outside the lock, so a load that throws leaves the current table in place
  // and the mutex free.
  std::unique_ptr<AppLocalizations> table = _AppLocalizationsDelegate().load(locale);
  std::lock_guard lock(g_registeredMutex);
  g_registered = std::move(table);
}

bool AppLocalizations::isSupported(const QLocale& locale) { return _AppLocalizationsDelegate().isSupported(locale); }

QString AppLocalizations::selectPlural(const QString& localeName, int count, const QString& one, const QString& other) {
  // English is the only language with a table; every locale without rules of
  // its own takes the English ones.
  Q_UNUSED(localeName);
  // A count of 1 picks one, and every other count, 0 and negative counts included, picks other.
  return count == 1 ? one : other;
}

QString AppLocalizationsEn::gameListSavedGamesCount(int count) const {
  // A count of 1 gives '1 game' and a count of 3 gives '3 games'.
  return selectPlural(localeName(), count, "1 game", _n(count) + " games");
}

QString AppLocalizationsEn::gameListQueueReady(int count) const { return _n(count) + " ready"; }

QString AppLocalizationsEn::helpErrorCouldNotLoad(const QString& page) const { return "Could not load: " + page; }

QString AppLocalizationsEn::bugReportFailed(const QString& error) const { return "Could not send: " + error; }

QString AppLocalizationsEn::importImportedAs(const QString& level, const QString& kind) const {
  return "Imported as " + level + " " + kMiddleDot + " " + kind;
}

QString AppLocalizationsEn::editableGridRegionStatus(const QString& region, int cells, int placed) const {
  // Region 'A' with 7 cells and 40 placed reads 'Region A: 7/9 · 40/81 placed', with three spaces
  // on each side of the dot.
  return "Region " + region + ": " + _n(cells) + "/9   " + kMiddleDot + "   " + _n(placed) + "/81 placed";
}

QString AppLocalizationsEn::editableGridTapPaintRegionSym(const QString& symmetry) const {
  return "Paint the active region " + kEmDash + " its " + symmetry + " partner paints automatically.";
}

QString AppLocalizationsEn::editableGridRegionNotConnected(int region) const {
  return "Region " + _n(region) + " is not one connected shape.";
}

QString AppLocalizationsEn::editableGridRegionSize(int region, int cells) const {
  return "Region " + _n(region) + " has " + _n(cells) + " cells (needs 9).";
}

QString AppLocalizationsEn::editableGridRegionCount(int assigned) const {
  return "Every cell needs a region " + kEmDash + " " + _n(assigned) + " of 81 assigned.";
}

QString AppLocalizationsEn::editableGridMinClues(int clues) const {
  return "A uniquely-solvable sudoku needs at least 17 clues (have " + _n(clues) + ").";
}

QString AppLocalizationsEn::editableGridRegionPickColour(const QString& region) const {
  return "Region " + region + " " + kEmDash + " pick a colour:";
}

QString AppLocalizationsEn::editableGridErase() const { return "Erase"; }

QString AppLocalizationsEn::hintEraseNCandidate(int count) const {
  // The suffix is empty for 1 and 's' otherwise, so a count of 2 gives 'Erase 2 candidates'.
  return "Erase " + _n(count) + " candidate" + selectPlural(localeName(), count, "", "s");
}

QString AppLocalizationsEn::hintPlaceDigit(int digit, const QString& cell) const {
  return "Place " + _n(digit) + " at " + cell;
}

QString AppLocalizationsEn::hintWrongDigitTitle(const QString& cell) const { return "Wrong digit at " + cell; }

QString AppLocalizationsEn::hintErasedCandidateTitle(const QString& cell) const {
  return "Erased candidate at " + cell;
}

QString AppLocalizationsEn::hintStepOf(int step, int total) const {
  return "Step " + _n(step) + " of " + _n(total);
}

std::unique_ptr<AppLocalizations> app_localizations::lookupAppLocalizations(const QLocale& locale) {
  // Only the language is compared, so English in any territory gets the same table.
  if (locale.language() == QLocale::English) return std::make_unique<AppLocalizationsEn>();
  throw std::invalid_argument(
      ("AppLocalizations.delegate failed to load unsupported locale \"" + locale.bcp47Name() +
       "\". This points to a fault in how the text table was generated: the application asked for a "
       "language that the table does not cover.")
          .toStdString());
}
