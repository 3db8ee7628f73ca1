// The English text table: every parameterised message with its exact
// characters, the plural forms, and the table's look-up by locale.
#include "app/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// The em dash and middle dot are built from their code points, so each expected string compares
// the exact separator character that the table must produce.
const QString kEmDash = QString(QChar(0x2014));
const QString kDot = QString(QChar(0x00B7));

// One row of the message table: a call on the localisation object, and the exact string that call
// must return.
struct TextCase {
  std::function<QString(const AppLocalizations&)> text;
  QString want;
};

// Count messages are checked at 0, 1, 2 and a large value. For example, gameListSavedGamesCount(1)
// gives "1 game", while 0 and 12345 take "games". gameListQueueReady(1) stays "1 ready", so that
// message has no singular form.
TEST(AppLocalizations, EveryMessageReadsExactly) {
  const AppLocalizations& t = AppLocalizations::of();
  const TextCase cases[] = {
      {[](auto& t) { return t.gameListSavedGamesCount(0); }, "0 games"},
      {[](auto& t) { return t.gameListSavedGamesCount(1); }, "1 game"},
      {[](auto& t) { return t.gameListSavedGamesCount(2); }, "2 games"},
      {[](auto& t) { return t.gameListSavedGamesCount(12345); }, "12345 games"},
      {[](auto& t) { return t.gameListQueueReady(3); }, "3 ready"},
      {[](auto& t) { return t.gameListQueueReady(1); }, "1 ready"},
      {[](auto& t) { return t.helpErrorCouldNotLoad("a.html"); }, "Could not load: a.html"},
      {[](auto& t) { return t.bugReportFailed("Server error 500"); }, "Could not send: Server error 500"},
      {[](auto& t) { return t.importImportedAs("Hard", "Irregular X"); }, "Imported as Hard " + kDot + " Irregular X"},
      {[](auto& t) { return t.editableGridRegionStatus("3", 4, 30); }, "Region 3: 4/9   " + kDot + "   30/81 placed"},
      {[](auto& t) { return t.editableGridTapPaintRegionSym("mirror"); },
       "Paint the active region " + kEmDash + " its mirror partner paints automatically."},
      {[](auto& t) { return t.editableGridRegionNotConnected(5); }, "Region 5 is not one connected shape."},
      {[](auto& t) { return t.editableGridRegionSize(2, 11); }, "Region 2 has 11 cells (needs 9)."},
      {[](auto& t) { return t.editableGridRegionCount(64); },
       "Every cell needs a region " + kEmDash + " 64 of 81 assigned."},
      {[](auto& t) { return t.editableGridMinClues(12); },
       "A uniquely-solvable sudoku needs at least 17 clues (have 12)."},
      {[](auto& t) { return t.editableGridRegionPickColour("A"); }, "Region A " + kEmDash + " pick a colour:"},
      {[](auto& t) { return t.editableGridErase(); }, "Erase"},
      {[](auto& t) { return t.hintEraseNCandidate(1); }, "Erase 1 candidate"},
      {[](auto& t) { return t.hintEraseNCandidate(0); }, "Erase 0 candidates"},
      {[](auto& t) { return t.hintEraseNCandidate(3); }, "Erase 3 candidates"},
      {[](auto& t) { return t.hintPlaceDigit(7, "r3c5"); }, "Place 7 at r3c5"},
      {[](auto& t) { return t.hintWrongDigitTitle("r1c1"); }, "Wrong digit at r1c1"},
      {[](auto& t) { return t.hintErasedCandidateTitle("r9c9"); }, "Erased candidate at r9c9"},
      {[](auto& t) { return t.hintStepOf(2, 5); }, "Step 2 of 5"},
  };
  // EXPECT_EQ keeps going after a mismatch, so every wrong message in the table is reported in one
  // run.
  for (const TextCase& c : cases) EXPECT_EQ(c.text(t), c.want);
  EXPECT_EQ(t.localeName(), "en");
}

// Arguments that look like placeholders ("%1", "%2", a lone "%") must come out literally and in
// the order given, with no second substitution after insertion. A negative count keeps its sign.
TEST(AppLocalizations, TextValuesAreInsertedUnchanged) {
  const AppLocalizations& t = AppLocalizations::of();
  EXPECT_EQ(t.helpErrorCouldNotLoad("%1 100%.html"), "Could not load: %1 100%.html");
  EXPECT_EQ(t.importImportedAs("%2", "%1"), "Imported as %2 " + kDot + " %1");
  EXPECT_EQ(t.gameListQueueReady(-1), "-1 ready");
}

// selectPlural for "en" picks the first form only when the count is exactly 1. Checking 11, 21 and
// 101 shows it looks at the whole number, not its last digits.
TEST(AppLocalizations, PluralFormsPickOneOnlyForExactlyOne) {
  for (int count : {0, 1, 2, 11, 21, 101})
    EXPECT_EQ(AppLocalizations::selectPlural("en", count, "one", "other"), count == 1 ? "one" : "other") << count;
}

// Any region variant of English, such as en_GB, is supported; other languages are not.
TEST(AppLocalizations, OnlyEnglishHasATable) {
  EXPECT_TRUE(AppLocalizations::isSupported(QLocale("en")));
  EXPECT_TRUE(AppLocalizations::isSupported(QLocale("en_GB")));
  EXPECT_FALSE(AppLocalizations::isSupported(QLocale("de")));
  EXPECT_FALSE(AppLocalizations::isSupported(QLocale("iw")));  // read as Hebrew in its current code

  // The look-up falls back from en_US to the plain "en" table.
  EXPECT_EQ(app_localizations::lookupAppLocalizations(QLocale("en_US"))->localeName(), "en");
  // For an unsupported locale the look-up throws std::invalid_argument, whose message begins with
  // the quoted locale name. FAIL catches a look-up that returns instead of throwing.
  try {
    app_localizations::lookupAppLocalizations(QLocale("de"));
    FAIL() << "German has no table";
  } catch (const std::invalid_argument& error) {
    EXPECT_TRUE(QString(error.what()).startsWith("AppLocalizations.delegate failed to load unsupported locale \"de\"."))
        << error.what();
  }
  // registerFor throws the same way for German. Registering English afterwards leaves of()
  // returning the English table.
  EXPECT_THROW(AppLocalizations::registerFor(QLocale("de")), std::invalid_argument);
  AppLocalizations::registerFor(QLocale("en"));
  EXPECT_EQ(AppLocalizations::of().gameListSavedGamesCount(1), "1 game");
}

}  // namespace
