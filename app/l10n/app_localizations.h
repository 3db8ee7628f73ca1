// The English text table: every message that takes a value (counts, names,
// cell labels), with its plural forms. Fixed texts (titles, labels,
// tooltips, captions) are written in the screens themselves. English is the
// only language; the root registers the table once at start and screens read
// it through AppLocalizations::of().
#pragma once

#include <QLocale>
#include <QString>

#include <memory>

class AppLocalizations {
 public:
  virtual ~AppLocalizations() = default;

  // The table registered for the application. The root registers it at
  // start; a screen built alone (a test, a tool) gets the same English table.
  static const AppLocalizations& of();
  // Registers the table of `locale` as the application's; throws for a
  // locale without a table (every language but English).
  static void registerFor(const QLocale& locale);
  // Whether a table exists for the locale's language.
  static bool isSupported(const QLocale& locale);

  // Picks the plural form of `count` under the rules of the language named
  // by `localeName`: "one" for exactly 1 in English, "other" for every other
  // count, 0 included.
  static QString selectPlural(const QString& localeName, int count, const QString& one, const QString& other);

  // The table's locale name ("en").
  virtual QString localeName() const = 0;

  virtual QString gameListSavedGamesCount(int count) const = 0;
  virtual QString gameListQueueReady(int count) const = 0;
  virtual QString helpErrorCouldNotLoad(const QString& page) const = 0;
  virtual QString bugReportFailed(const QString& error) const = 0;
  virtual QString importImportedAs(const QString& level, const QString& kind) const = 0;
  virtual QString editableGridRegionStatus(const QString& region, int cells, int placed) const = 0;
  virtual QString editableGridTapPaintRegionSym(const QString& symmetry) const = 0;
  virtual QString editableGridRegionNotConnected(int region) const = 0;
  virtual QString editableGridRegionSize(int region, int cells) const = 0;
  virtual QString editableGridRegionCount(int assigned) const = 0;
  virtual QString editableGridMinClues(int clues) const = 0;
  virtual QString editableGridRegionPickColour(const QString& region) const = 0;
  virtual QString editableGridErase() const = 0;
  virtual QString hintEraseNCandidate(int count) const = 0;
  virtual QString hintPlaceDigit(int digit, const QString& cell) const = 0;
  virtual QString hintWrongDigitTitle(const QString& cell) const = 0;
  virtual QString hintErasedCandidateTitle(const QString& cell) const = 0;
  virtual QString hintStepOf(int step, int total) const = 0;
};

class AppLocalizationsEn final : public AppLocalizations {
 public:
  QString localeName() const override { return QStringLiteral("en"); }

  QString gameListSavedGamesCount(int count) const override;
  QString gameListQueueReady(int count) const override;
  QString helpErrorCouldNotLoad(const QString& page) const override;
  QString bugReportFailed(const QString& error) const override;
  QString importImportedAs(const QString& level, const QString& kind) const override;
  QString editableGridRegionStatus(const QString& region, int cells, int placed) const override;
  QString editableGridTapPaintRegionSym(const QString& symmetry) const override;
  QString editableGridRegionNotConnected(int region) const override;
  QString editableGridRegionSize(int region, int cells) const override;
  QString editableGridRegionCount(int assigned) const override;
  QString editableGridMinClues(int clues) const override;
  QString editableGridRegionPickColour(const QString& region) const override;
  QString editableGridErase() const override;
  QString hintEraseNCandidate(int count) const override;
  QString hintPlaceDigit(int digit, const QString& cell) const override;
  QString hintWrongDigitTitle(const QString& cell) const override;
  QString hintErasedCandidateTitle(const QString& cell) const override;
  QString hintStepOf(int step, int total) const override;
};

namespace app_localizations {

// The table of a locale: English for the language "en"; for any other
// language a std::invalid_argument whose text starts
// AppLocalizations.delegate failed to load unsupported locale "<locale>".
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale);

}  // namespace app_localizations
