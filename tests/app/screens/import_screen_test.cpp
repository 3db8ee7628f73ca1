// The import screen: every text format read into a verdict and a preview,
// the refusals with "Try as X-Sudoku", adding to the album (saved, made the
// exemplar, handed to the game list, origin by where the text came from),
// typing read after a pause, the field's size limit, the link's text read
// after the first frame, and the picked image's size bound.
#include "app/screens/import_screen.h"

#include <QFile>
#include <QGuiApplication>
#include <QClipboard>
#include <QTimer>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

#include <nlohmann/json.hpp>

#include "app/import/import_classification.h"
#include "app/import/share_payload.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/platform_services.h"
#include "app/screens/game_list_screen.h"
#include "app/screens/grid_editor_screen.h"
#include "app/screens/grid_crop_screen.h"
#include "tests/app/import/parse_cases.h"
#include "tests/app/models/saved_game_fixtures.h"
#include "tests/app/screens/import_fixtures.h"
#include "tests/app/screens/slow_classification.h"
#include "tests/app/support/wait_for.h"

namespace {

using namespace kivara::test;

// The rows an accepted puzzle shows, with the classifier's own label.
QStringList acceptedRows(const QString& format, const QString& variant, const QString& text) {
  // Parses and classifies the text itself, so the Difficulty and Clues rows come from the
  // classifier, not from fixed strings. The parse result is dereferenced, so every text passed
  // here must be one the detector recognises.
  const ImportResult verdict = classifyParsed(*TextFormatDetector().parse(text));
  // Rows appear in this order with two spaces after each colon. Callers compare whole lists, so a
  // change in order, count or spacing fails every format case.
  return {"Format:  " + format,
          "Variant:  " + variant,
          "Difficulty:  " + verdict.classification->label,
          "Clues:  " + QString::number(verdict.parsed.nClues()),
          "Unique solution:  yes",
          "Solvable without guessing:  yes"};
}

// One text format per row: what names the case in failure traces, and format and variant are the
// labels the preview must show for text.
struct FormatCase {
  const char* what;
  QString text;
  QString format;
  QString variant;
};

// Uses the fixture's helpers unchanged: open, pasteText, previewRows, shows, button, verdictIn and
// the routed, store, navigator and folder members the tests read.
class ImportScreenTest : public ImportScreenFixture {};

TEST_F(ImportScreenTest, EveryFormatGivesItsVerdictAndPreview) {
  const QString site = QString::fromUtf8(kCoachingSite.host);
  // Seven formats, each built from the same square puzzle or X solution. The site X link takes
  // three-digit clue triples from kSquareXSolution, so its variant must read "Square X".
  const FormatCase cases[] = {
      {"81-character string", kSquarePuzzleText, "81-string", "Square"},
      {"site link", "https://" + site + "/en/solver/" + kSquarePuzzleText, kSiteLabel, "Square"},
      {"site X link", "https://" + site + "/en/x-sudoku/" + cluesToString(cluesOf(kSquareXSolution, 3)), kSiteLabel,
       "Square X"},
      {"grid lines", gridText("|", "------+-------+------"), "grid-lines", "Square"},
      {"csv", fieldsText(",", ""), "csv", "Square"},
      {"own link", ownLink("m=0&a=0&c=" + kSquarePuzzleText), "kivara-url", "Square"},
      {"plain grid", gridText("|", "---").replace("\n", "|"), "plain-grid", "Square"},
  };
  // Each case opens a fresh screen and pops it at the end, so no text, verdict or X reading
  // carries over into the next case.
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    ImportScreen* screen = open();
    ASSERT_TRUE(pasteText(screen, c.text));
    EXPECT_EQ(screen->text(), c.text);
    // Checked straight after the paste, before any event is processed, so the verdict must not
    // depend on the typing pause.
    EXPECT_FALSE(screen->hasPendingParse());  // a paste is read at once
    // Whole-list equality also proves that an accepted text shows exactly six rows and no extra
    // ones.
    EXPECT_EQ(previewRows(screen), acceptedRows(c.format, c.variant, c.text));
    // An accepted text shows the clue preview and none of the four refusal or X-reading rows.
    EXPECT_TRUE(shows(screen, "cluePreview"));
    EXPECT_FALSE(shows(screen, "unknownFormatRow"));
    EXPECT_FALSE(shows(screen, "errorRow"));
    EXPECT_FALSE(shows(screen, "tryAsX"));
    EXPECT_FALSE(shows(screen, "xInfoRow"));
    EXPECT_TRUE(button(screen, "addToAlbum")->isEnabled());
    // Popping keeps the navigator's depth from growing from one case to the next.
    navigator->pop();
  }
}

TEST_F(ImportScreenTest, AnIrregularLinkShowsItsRegions) {
  // The region map comes from the same groups that shaped kIrregularXSolution, so the link's clues
  // and regions agree.
  const QString regions = groupMapToString(toVector(kIrregularGroups));
  ImportScreen* screen = open();
  // m=1 with a g= region map and a=1 should read as an irregular map with X constraints.
  ASSERT_TRUE(pasteText(screen, ownLink("m=1&a=1&c=" + cluesToString(cluesOf(kIrregularXSolution, 3)) + "&g=" + regions)));
  const QStringList rows = previewRows(screen);
  // Guards the index used on the next line, so a short list fails cleanly instead of reading out
  // of range.
  ASSERT_GE(rows.size(), 2);
  EXPECT_EQ(rows[1], "Variant:  Irregular X");
  EXPECT_TRUE(screen->result()->accepted());
}

TEST_F(ImportScreenTest, TypingIsReadWhenTheUserPauses) {
  ImportScreen* screen = open();
  auto* field = screen->findChild<QPlainTextEdit*>("importField");
  // keyClicks sends one key event per character, which is the typed path and not a paste.
  QTest::keyClicks(field, kSquarePuzzleText);
  EXPECT_EQ(screen->text(), kSquarePuzzleText);
  // Typing starts the pause timer instead of reading, so there is no verdict yet and no preview
  // card.
  EXPECT_TRUE(screen->hasPendingParse());
  EXPECT_FALSE(screen->result().has_value());
  EXPECT_FALSE(shows(screen, "previewCard"));
  // Waits up to 5000 ms for the pause to pass and the verdict to arrive.
  ASSERT_EVENTUALLY(screen->result().has_value(), 5000);
  EXPECT_TRUE(screen->result()->accepted());
  EXPECT_TRUE(shows(screen, "previewCard"));

  // Text pasted into the field itself is read at once.
  field->selectAll();
  // The whole field is selected first, so the paste replaces the typed puzzle rather than adding
  // to it.
  QGuiApplication::clipboard()->setText(twoSolutionText());
  field->paste();
  // A paste through the field's own paste() skips the pause, unlike the key events before it.
  EXPECT_FALSE(screen->hasPendingParse());
  ASSERT_TRUE(verdictIn(screen));
  EXPECT_EQ(screen->result()->error, "This puzzle has more than one solution.");
}

TEST_F(ImportScreenTest, BlankAndUnknownTexts) {
  ImportScreen* screen = open();
  EXPECT_FALSE(shows(screen, "unknownFormatRow"));
  EXPECT_FALSE(shows(screen, "previewCard"));
  EXPECT_FALSE(shows(screen, "addToAlbum"));

  // Spaces, a tab, a newline and the ideographic space U+3000 all count as blank: no
  // unknown-format row and no preview.
  ASSERT_TRUE(pasteText(screen, QStringLiteral(" \t\n\u3000 ")));
  EXPECT_FALSE(shows(screen, "unknownFormatRow"));
  EXPECT_FALSE(shows(screen, "previewCard"));

  // A text that matches no format shows only the unknown-format row: no preview, no X offer and no
  // add button.
  ASSERT_TRUE(pasteText(screen, "not a puzzle"));
  EXPECT_EQ(verdictText(screen, "unknownFormatRow"), "Could not detect a puzzle format.");
  EXPECT_FALSE(shows(screen, "previewCard"));
  EXPECT_FALSE(shows(screen, "tryAsX"));
  EXPECT_FALSE(shows(screen, "addToAlbum"));

  // A text too long to be a puzzle says so instead.
  ASSERT_TRUE(pasteText(screen, QString(TextFormatDetector::kMaxTextLength + 1, u'5')));
  // Compares with whatever message sizeProblem returns, so the wording can change in one place.
  // sizeProblem must give a value for this text, since the result is dereferenced.
  EXPECT_EQ(verdictText(screen, "unknownFormatRow"), *TextFormatDetector::sizeProblem(screen->text()));
}

TEST_F(ImportScreenTest, TwoSolutionsOfferTheXReadingThatMayFailToo) {
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, twoSolutionText()));
  // A refused puzzle drops the Difficulty and Solvable rows. The 77 clues are counted from
  // twoSolutionText.
  EXPECT_EQ(previewRows(screen),
            (QStringList{"Format:  81-string", "Variant:  Square", "Clues:  77", "Unique solution:  no"}));
  EXPECT_EQ(verdictText(screen, "errorRow"), "This puzzle has more than one solution.");
  // More than one solution is the case where the X reading is offered.
  EXPECT_TRUE(shows(screen, "tryAsX"));
  EXPECT_FALSE(button(screen, "addToAlbum")->isEnabled());

  // The X reading re-reads the same text with diagonals constrained and can fail in its own way,
  // here with no solution at all.
  QTest::mouseClick(button(screen, "tryAsX"), Qt::LeftButton);
  ASSERT_TRUE(verdictIn(screen));
  EXPECT_TRUE(screen->isAsX());
  EXPECT_EQ(previewRows(screen).value(1), "Variant:  Square X");
  EXPECT_EQ(verdictText(screen, "errorRow"), "This puzzle has no solution.");
  // Once the screen is in the X reading, the offer is hidden, so it cannot be stacked.
  EXPECT_FALSE(shows(screen, "tryAsX"));
  EXPECT_FALSE(shows(screen, "xInfoRow"));
  EXPECT_FALSE(button(screen, "addToAlbum")->isEnabled());
}

TEST_F(ImportScreenTest, AnXReadingThatWorksIsTintedAndCanBeAdded) {
  ImportScreen* screen = open();
  // xOnlyText is refused as a plain square but offers the X reading, as the tryAsX check shows.
  ASSERT_TRUE(pasteText(screen, xOnlyText()));
  auto* preview = screen->findChild<QWidget*>("cluePreview");
  // Captures the preview before the X reading so the tint can be compared pixel by pixel.
  const QImage before = preview->grab().toImage();
  EXPECT_TRUE(shows(screen, "tryAsX"));

  QTest::mouseClick(button(screen, "tryAsX"), Qt::LeftButton);
  ASSERT_TRUE(verdictIn(screen));
  EXPECT_EQ(previewRows(screen).value(1), "Variant:  Square X");
  EXPECT_FALSE(shows(screen, "errorRow"));
  EXPECT_EQ(verdictText(screen, "xInfoRow"), "Interpreted as X-Sudoku (diagonals constrained).");
  EXPECT_TRUE(button(screen, "addToAlbum")->isEnabled());

  // r1c1 lies on a diagonal and r1c2 does not; both are in the first box.
  const QImage after = preview->grab().toImage();
  // c is one cell's width, assuming the preview is nine cells across. With a 270-pixel preview, c
  // is 30 and the pixels compared sit at x = 3 (r1c1) and x = 33 (r1c2).
  const int c = preview->width() / 9;
  // Before the X reading, both cells share the first box's background.
  EXPECT_EQ(before.pixel(3, 3), before.pixel(c + 3, 3));
  // After it, only the diagonal cell r1c1 changes colour.
  EXPECT_NE(after.pixel(3, 3), after.pixel(c + 3, 3));
  // The off-diagonal cell keeps its old colour, so the tint marks the diagonals and not the whole
  // grid.
  EXPECT_EQ(after.pixel(c + 3, 3), before.pixel(c + 3, 3));

  // An edit by hand drops the X reading.
  auto* field = screen->findChild<QPlainTextEdit*>("importField");
  // A space typed at the end is a hand edit, read after the pause, and it drops the X reading.
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClick(field, Qt::Key_Space);
  // Waits up to 5000 ms for the pause to pass before checking the plain reading.
  ASSERT_EVENTUALLY(!screen->hasPendingParse(), 5000);
  EXPECT_FALSE(screen->isAsX());
  ASSERT_TRUE(verdictIn(screen));
  EXPECT_EQ(previewRows(screen).value(1), "Variant:  Square");
}

TEST_F(ImportScreenTest, AddingSavesTheGameMakesItTheExemplarAndOpensItsGameList) {
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  // The level is read before the add, while the screen still exists, for the exemplar and snack
  // checks below.
  const SudokuDifficulty level = *screen->result()->difficulty;
  const QPointer<ImportScreen> alive(screen);  // the page goes once it has given way
  QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);

  ASSERT_EVENTUALLY(routed.size() == 1u, 10000);  // once the file is written
  // routedFrom records the page that asked for routing, so this checks that the import screen
  // handed the game over.
  EXPECT_EQ(routedFrom, screen);
  const SavedGameRef game = routed[0];
  // The game list replaces the import screen on the stack. Depth 2 means it sits straight over the
  // root page.
  auto* list = qobject_cast<GameListScreen*>(navigator->currentPage());
  ASSERT_NE(list, nullptr) << "the game list takes the import screen's place";
  // The list is asked to reveal the new game's uuid.
  EXPECT_EQ(list->revealUuid(), game->uuid());
  EXPECT_EQ(navigator->depth(), 2);
  ASSERT_EQ(store.games().size(), 1u);
  EXPECT_EQ(store.games()[0], game);
  store.waitForBackgroundWrites();  // the file is written on the album's writer thread
  // The saved file is named after the game's uuid with the .kvrjson extension in the games folder.
  EXPECT_TRUE(QFile::exists(folder.path() + "/" + game->uuid() + ".kvrjson"));
  // An imported puzzle becomes the exemplar for its map type, adjacency and difficulty.
  EXPECT_EQ(store.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, level), game);
  EXPECT_EQ(game->difficulty(), level);
  ASSERT_TRUE(game->origin().has_value());
  // The text arrived by paste, so the origin kind is paste, with the detected format and the raw
  // text kept.
  EXPECT_EQ(game->origin()->kind, PuzzleOrigin::paste);
  EXPECT_EQ(game->origin()->format, "81-string");
  EXPECT_EQ(game->origin()->rawPayload, kSquarePuzzleText);
  EXPECT_EQ(engine.snapshotBytes(), game->puzzleBytes());  // the new puzzle is the current game
  // Checked against both the localized builder and a literal, so the English wording is pinned as
  // well as the call.
  EXPECT_EQ(snackMessage(), AppLocalizations::of().importImportedAs(label(level), "Square"));
  EXPECT_EQ(snackMessage(), "Imported as " + label(level) + " · Square");
  // The QPointer is null if the page was deleted. Otherwise the page must have left the adding
  // state.
  EXPECT_TRUE(!alive || !alive->isAdding());
}

TEST_F(ImportScreenTest, TwoQuickPressesAddOneGame) {
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  QPushButton* add = button(screen, "addToAlbum");
  // Two clicks in a row, before any file is written.
  add->click();
  add->click();
  ASSERT_EVENTUALLY(!routed.empty(), 10000);  // once the file is written
  store.waitForBackgroundWrites();
  // A short wait gives a second add, if one had started, time to route before counting.
  QTest::qWait(50);
  EXPECT_EQ(routed.size(), 1u);
  EXPECT_EQ(store.games().size(), 1u);
}

TEST_F(ImportScreenTest, AddReadsTheTextStillWaitingForThePause) {
  // Edited into text that is no puzzle: the add does nothing.
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  auto* field = screen->findChild<QPlainTextEdit*>("importField");
  // Appending "77" starts a pause-delayed parse while the old verdict still stands.
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClicks(field, "77");
  ASSERT_TRUE(screen->hasPendingParse());
  ASSERT_TRUE(screen->result()->accepted());  // still the verdict on the text before
  // The add reads the text still waiting for the pause before it decides, rather than using the
  // old verdict.
  QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
  ASSERT_TRUE(verdictIn(screen));
  // The edited text has no verdict, so nothing is stored or routed.
  EXPECT_FALSE(screen->result().has_value());
  EXPECT_TRUE(store.games().empty());
  navigator->pop();

  // Edited into another puzzle: that puzzle is the one added.
  screen = open();
  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  field = screen->findChild<QPlainTextEdit*>("importField");
  // From the start, two steps right and one delete remove the third character, and typing "4" puts
  // 4 there. That is cell index 2, matching withCell(kSquarePuzzleText, 2, u'4').
  field->moveCursor(QTextCursor::Start);
  QTest::keyClick(field, Qt::Key_Right);
  QTest::keyClick(field, Qt::Key_Right);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, "4");
  const QString other = withCell(kSquarePuzzleText, 2, u'4');
  ASSERT_EQ(screen->text(), other);
  // Confirms that the edited text is itself an accepted puzzle, so a refusal cannot be the reason
  // the add goes wrong.
  ASSERT_TRUE(classifyParsed(*TextFormatDetector().parse(other)).accepted());
  ASSERT_TRUE(screen->hasPendingParse());
  QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
  ASSERT_TRUE(verdictIn(screen));
  ASSERT_EVENTUALLY(routed.size() == 1u, 10000);  // once the file is written
  // The stored raw payload is the edited text, so the pending parse ran before the add used its
  // result.
  EXPECT_EQ(routed[0]->origin()->rawPayload, other);
}

TEST_F(ImportScreenTest, AGameFileShowsItsThumbnailAndIsAddedUnderANewUuid) {
  const SavedGameRef file = makeGame({.difficulty = SudokuDifficulty::hard});
  // A saved game serialised to JSON is pasted as plain text.
  const QString text = QString::fromStdString(file->toJson().dump());
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, text));
  // A game file shows only the format, variant and difficulty rows, with a thumbnail in place of
  // the clue preview.
  EXPECT_EQ(previewRows(screen), (QStringList{"Format:  kvrjson", "Variant:  Square", "Difficulty:  Hard"}));
  EXPECT_TRUE(shows(screen, "previewThumbnail"));
  EXPECT_FALSE(shows(screen, "cluePreview"));

  QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
  ASSERT_EVENTUALLY(routed.size() == 1u, 10000);  // once the file is written
  // The import gets a fresh uuid but keeps the file's puzzle bytes, and its origin kind is
  // imported, not paste.
  EXPECT_NE(routed[0]->uuid(), file->uuid());
  EXPECT_EQ(routed[0]->puzzleBytes(), file->puzzleBytes());
  EXPECT_EQ(routed[0]->origin()->kind, PuzzleOrigin::imported);
  EXPECT_EQ(store.exemplarFor(SudokuMapType::square, SudokuAdjType::normal, SudokuDifficulty::hard), routed[0]);
}

TEST_F(ImportScreenTest, AFailedSaveIsReportedAndTheScreenStays) {
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  // A file where the games folder should be: nothing can be saved there.
  folder.pointAt(folder.path() + "/blocked");
  // An empty file at the new folder path leaves the store no directory to write into.
  QFile blocker(folder.path() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
  EXPECT_TRUE(routed.empty());
  EXPECT_TRUE(store.games().empty());
  // Read straight after the click with no wait, so the failure message is already showing when the
  // click returns.
  EXPECT_TRUE(snackMessage().startsWith("Could not save the puzzle: ")) << snackMessage().toStdString();
  // The screen leaves the adding state and stays on top of the navigator.
  EXPECT_FALSE(screen->isAdding());
  EXPECT_EQ(navigator->currentPage(), screen);
}

TEST_F(ImportScreenTest, TheLinkTextIsReadAfterTheFirstFrame) {
  const QString link = ownLink("m=0&a=1&c=" + cluesToString(cluesOf(kSquareXSolution, 3)));
  // openWith starts with an empty field. The link's text is set after the first frame, and
  // ASSERT_EVENTUALLY waits for it.
  auto* screen = openWith(link);
  EXPECT_TRUE(screen->text().isEmpty());
  ASSERT_EVENTUALLY(screen->text() == link, 5000);
  // The link's text is read at once, like a paste, without the typing pause.
  EXPECT_FALSE(screen->hasPendingParse());
  ASSERT_TRUE(verdictIn(screen));
  EXPECT_EQ(previewRows(screen).value(0), "Format:  kivara-url");
  EXPECT_EQ(previewRows(screen).value(1), "Variant:  Square X");
  QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
  ASSERT_EVENTUALLY(routed.size() == 1u, 10000);  // once the file is written
  // A link counts as a paste, with the link itself kept as sourceUri.
  EXPECT_EQ(routed[0]->origin()->kind, PuzzleOrigin::paste);
  EXPECT_EQ(routed[0]->origin()->sourceUri, link);
}

TEST_F(ImportScreenTest, TheFieldRefusesTextBeyondItsLimits) {
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  // One character over the field's limit.
  const QString huge(ImportScreen::kMaxFieldLength + 1, u'1');

  // pasteText still succeeds, but the field keeps its old text and a snack explains the refusal.
  ASSERT_TRUE(pasteText(screen, huge));
  EXPECT_EQ(screen->text(), kSquarePuzzleText);
  EXPECT_TRUE(snackMessage().startsWith("This text is too long to import")) << snackMessage().toStdString();
  // Hides the snack so the next check sees a fresh message and not this one.
  navigator->snackBar()->hideCurrent();

  auto* field = screen->findChild<QPlainTextEdit*>("importField");
  // Together with the 81 characters already there, the pasted part makes kMaxFieldLength + 1
  // characters, again one over the limit.
  QGuiApplication::clipboard()->setText(huge.left(ImportScreen::kMaxFieldLength - kSquarePuzzleText.size() + 1));
  field->moveCursor(QTextCursor::End);
  field->paste();
  EXPECT_EQ(screen->text(), kSquarePuzzleText);
  EXPECT_TRUE(snackMessage().startsWith("This text is too long to import"));
  navigator->snackBar()->hideCurrent();

  // Typing stops at the editable length.
  const QString longest(ImportScreen::kMaxEditableLength, u'2');
  ASSERT_TRUE(pasteText(screen, longest));
  field->moveCursor(QTextCursor::End);
  // One more key would go past the editable length, so it is dropped with its own message, and the
  // field stays writable.
  QTest::keyClick(field, Qt::Key_3);
  EXPECT_EQ(screen->text(), longest);
  EXPECT_TRUE(snackMessage().startsWith("This text is too long to edit here")) << snackMessage().toStdString();
  EXPECT_FALSE(field->isReadOnly());

  // An empty clipboard changes nothing.
  QGuiApplication::clipboard()->clear();
  // The paste button with an empty clipboard leaves the text as it was.
  QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
  EXPECT_EQ(screen->text(), longest);
}

TEST_F(ImportScreenTest, ALongGameFileComesInWholeAndIsNotEditedInTheField) {
  // A game file with a long history, longer than any text that can be typed.
  const QByteArray bytes = squareBoard()->snapshotBytes();
  std::vector<UndoEntryRef> history;
  // Twelve undo entries, each holding a full board snapshot, make the JSON longer than
  // kMaxEditableLength. The assert below checks that premise.
  for (int i = 0; i < 12; ++i)
    history.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, i, SudokuMarker::pen, false, false}));
  const SavedGameRef file = makeGame({.difficulty = SudokuDifficulty::easy, .undoStack = history});
  const QString text = QString::fromStdString(file->toJson().dump());
  ASSERT_GT(text.size(), ImportScreen::kMaxEditableLength);

  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, text));
  EXPECT_EQ(screen->text(), text);
  // Allows 20 seconds for the long text to be read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->result().has_value(); }, 20000));
  EXPECT_TRUE(screen->result()->accepted());
  auto* field = screen->findChild<QPlainTextEdit*>("importField");
  // A text beyond the editable length is kept whole but shown read-only.
  EXPECT_TRUE(field->isReadOnly());

  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  // A short paste afterwards makes the field editable again.
  EXPECT_FALSE(field->isReadOnly());
  EXPECT_EQ(previewRows(screen).value(0), "Format:  81-string");
}

// A text too long to edit, pasted into the field: it takes the place of the
// selection, or goes where the cursor stands, and a paste into an empty
// field takes the pasted text itself, without a copy made on the UI thread.
TEST_F(ImportScreenTest, ALongPasteIntoTheFieldTakesThePlaceOfTheSelection) {
  // Ten characters past the editable length, so every case goes down the long-paste path.
  const QString pasted(ImportScreen::kMaxEditableLength + 10, u'3');
  struct Case {
    const char* what;
    QString before;
    int selectionStart, selectionEnd;
    QString want;
  };
  // Each case gives the field before, the selection as start and end positions, and the text
  // expected once the paste has replaced that selection.
  const Case cases[] = {
      {"an empty field", QString(), 0, 0, pasted},
      {"all of the field selected", "12345", 0, 5, pasted},
      {"the cursor between two digits", "12", 1, 1, "1" + pasted + "2"},
      {"a selection inside", "12345", 1, 3, "1" + pasted + "45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImportScreen* screen = open();
    auto* field = screen->findChild<QPlainTextEdit*>("importField");
    field->setPlainText(c.before);
    QTextCursor cursor = field->textCursor();
    // setPosition places the anchor, and the second call with KeepAnchor extends the selection to
    // its end, so an equal start and end is a bare cursor.
    cursor.setPosition(c.selectionStart);
    cursor.setPosition(c.selectionEnd, QTextCursor::KeepAnchor);
    field->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(pasted);
    field->paste();
    ASSERT_TRUE(verdictIn(screen));
    EXPECT_EQ(screen->text(), c.want);
    // Only when the paste replaces the whole field: equal data pointers show that the screen's
    // text shares the pasted string's buffer instead of holding a copy.
    if (c.want == pasted) EXPECT_EQ(screen->text().constData(), pasted.constData()) << "the pasted text was copied";
    navigator->pop();
    // Lets the events left by the popped page run before the next case opens a new screen.
    QApplication::processEvents();
  }
}

// A game file of megabytes (a long undo history), pasted from the clipboard
// or into the field itself: the window keeps running (its timers fire) while
// it is read, the screen says it is reading, and the verdict arrives.
TEST_F(ImportScreenTest, AGameFileOfMegabytesNeverHoldsUpTheWindow) {
  const QByteArray bytes = squareBoard()->snapshotBytes();
  std::vector<UndoEntryRef> history;
  // 750 entries make a text of megabytes. i % 81 keeps each entry's cell index within the 81
  // cells.
  for (int i = 0; i < 750; ++i)
    history.push_back(std::make_shared<const UndoEntry>(UndoEntry{bytes, i % 81, SudokuMarker::pen, false, false}));
  const SavedGameRef file = makeGame({.difficulty = SudokuDifficulty::easy, .undoStack = history});
  const QString text = QString::fromStdString(file->toJson().dump());
  // The text must be over four million characters yet within kMaxFieldLength, so it is read and
  // not refused.
  ASSERT_GT(text.size(), 4 * 1000 * 1000);
  ASSERT_LE(text.size(), ImportScreen::kMaxFieldLength);

  // Covers both ways in: the screen's paste button and the field's own paste.
  for (const bool intoTheField : {false, true}) {
    ImportScreen* screen = open();
    auto* field = screen->findChild<QPlainTextEdit*>("importField");
    QGuiApplication::clipboard()->setText(text);
    // Lets the clipboard change settle before the watch starts measuring stalls.
    QApplication::processEvents();
    // The watch keeps the longest gap between UI-thread ticks in longestMs.
    UiThreadWatch watch;
    // The paste itself runs from the event loop, as a click would.
    QTimer::singleShot(20, screen, [&] {
      if (intoTheField)
        field->paste();
      else
        QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
    });
    // Up to 5000 ms for the screen to enter its reading state after the paste.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isReading(); }, 5000)) << intoTheField;
    EXPECT_TRUE(shows(screen, "readingRow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->result().has_value(); }, 60000)) << intoTheField;
    // A short wait lets the watch record the last gap before it is read.
    QTest::qWait(50);
    const qint64 longest = watch.longestMs;
    // A gap of 400 ms or more means reading held up the UI thread.
    EXPECT_LT(longest, 400) << "the window stood still for " << longest << " ms, pasted into the field: " << intoTheField;
    EXPECT_FALSE(screen->isReading());
    EXPECT_FALSE(shows(screen, "readingRow"));
    EXPECT_TRUE(screen->result()->accepted());
    EXPECT_EQ(screen->text(), text);
    // The field is read-only and lays out fewer than kMaxEditableLength characters, while
    // screen->text() holds the whole text.
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_LT(field->toPlainText().size(), ImportScreen::kMaxEditableLength) << "only the beginning is laid out";
    navigator->pop();
    QApplication::processEvents();
  }
}

// A puzzle whose classification takes long (a damaged grid can keep the
// brute force busy for seconds), pasted or typed: the window keeps running
// while it is classified, the screen says so once it takes long, and the
// verdict arrives.
TEST_F(ImportScreenTest, ASlowClassificationNeverHoldsUpTheWindow) {
  // Classification is held for 1500 ms, the figure the stall bound below is measured against.
  SlowClassification slow(1500);
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "pasted");
    ImportScreen* screen = open();
    auto* field = screen->findChild<QPlainTextEdit*>("importField");
    QGuiApplication::clipboard()->setText(kSquarePuzzleText);
    UiThreadWatch watch;
    // Starts the paste or the typing 20 ms after the event loop runs, so the watch sees it.
    QTimer::singleShot(20, screen, [&] {
      if (typed)
        QTest::keyClicks(field, kSquarePuzzleText);
      else
        QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
    });
    // The reading row appears while classification is held, with no preview card until the
    // verdict.
    ASSERT_EVENTUALLY(screen->isReading(), 5000);
    ASSERT_EVENTUALLY(shows(screen, "readingRow"), 5000);
    EXPECT_EQ(verdictText(screen, "readingRow"), QString::fromUtf8("Checking the puzzle…"));
    EXPECT_FALSE(shows(screen, "previewCard"));
    ASSERT_TRUE(verdictIn(screen));
    QTest::qWait(50);
    // A stall under 1000 ms shows that the 1500 ms classification ran off the UI thread.
    EXPECT_LT(watch.longestMs, 1000) << "the window stood still for " << watch.longestMs << " ms";  // of 1500
    EXPECT_FALSE(shows(screen, "readingRow"));
    ASSERT_TRUE(screen->result().has_value());
    EXPECT_TRUE(screen->result()->accepted());
    EXPECT_TRUE(button(screen, "addToAlbum")->isEnabled());
    navigator->pop();
    QApplication::processEvents();
  }
}

// "Add to Album" pressed while the text is still being read adds the puzzle
// once its verdict is in; until then the button is disabled.
TEST_F(ImportScreenTest, AnAddPressedWhileReadingAddsOnceTheVerdictIsIn) {
  ImportScreen* screen = open();
  ASSERT_TRUE(pasteText(screen, kSquarePuzzleText));
  // Built with no argument and created after the first paste, it holds the edited text's
  // classification until slow.release().
  SlowClassification slow;
  auto* field = screen->findChild<QPlainTextEdit*>("importField");
  field->moveCursor(QTextCursor::Start);
  QTest::keyClick(field, Qt::Key_Right);
  QTest::keyClick(field, Qt::Key_Right);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, "4");
  const QString other = withCell(kSquarePuzzleText, 2, u'4');
  ASSERT_TRUE(screen->hasPendingParse());
  // The click reads the pending text at once, so the screen enters the reading state and disables
  // the add button.
  QTest::mouseClick(button(screen, "addToAlbum"), Qt::LeftButton);
  ASSERT_TRUE(screen->isReading());
  EXPECT_FALSE(button(screen, "addToAlbum")->isEnabled());
  QTest::qWait(50);
  // Nothing is routed while the classification is held.
  EXPECT_TRUE(routed.empty());
  slow.release();
  ASSERT_TRUE(verdictIn(screen));
  ASSERT_EVENTUALLY(routed.size() == 1u, 10000);  // once the file is written
  // The game added is the edited puzzle, added once its verdict arrives.
  EXPECT_EQ(routed[0]->origin()->rawPayload, other);
}

// Leaving the screen, or giving it a newer text, cancels the classification
// still running: its handle gives no verdict, and none reaches the screen.
TEST_F(ImportScreenTest, LeavingOrANewerTextCancelsTheClassification) {
  {
    SlowClassification slow;
    ImportScreen* screen = open();
    QPointer<ImportScreen> alive(screen);
    QGuiApplication::clipboard()->setText(kSquarePuzzleText);
    QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
    // started counts the classifications that have begun. One must be running before the page is
    // left.
    ASSERT_EVENTUALLY(slow.started == 1, 5000);
    navigator->pop();
    // Waits for the page to be destroyed before letting the classification finish.
    ASSERT_EVENTUALLY(!alive, 5000);
    slow.release();
    ASSERT_EVENTUALLY(slow.finished == 1, 20000);
    // The finished classification saw its cancellation, and no screen was left to take a verdict.
    EXPECT_EQ(slow.cancelledSeen, 1);
  }
  {
    SlowClassification slow;
    ImportScreen* screen = open();
    QGuiApplication::clipboard()->setText(twoSolutionText());
    QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
    ASSERT_EVENTUALLY(slow.started == 1, 5000);
    QGuiApplication::clipboard()->setText(kSquarePuzzleText);
    // A second paste while the first is held starts a newer classification.
    QTest::mouseClick(button(screen, "paste"), Qt::LeftButton);
    slow.release();
    ASSERT_TRUE(verdictIn(screen));
    // Both classifications finish, but only the first, older one saw a cancellation.
    ASSERT_EVENTUALLY(slow.finished == 2, 20000);
    EXPECT_EQ(slow.cancelledSeen, 1);
    ASSERT_TRUE(screen->result().has_value());
    // The verdict shown is the accepted one for kSquarePuzzleText, not the older text's refusal.
    EXPECT_TRUE(screen->result()->accepted()) << "the older text's verdict was dropped";
  }
}

// A picker that hands out one prepared path, or nothing.
class FakePicker : public FileSelectionService {
 public:
  // An empty path stands for a cancelled picker.
  std::optional<QString> path;
  // Ignores the parent, title and filter and hands back the prepared path.
  std::optional<QString> pickFile(QWidget*, const QString&, const QString&) override { return path; }
};

TEST_F(ImportScreenTest, APickedImageIsReadWithinItsSizeBound) {
  auto picker = std::make_unique<FakePicker>();
  FakePicker* fake = picker.get();
  // Installs the fake in the shared services. It is reset at the end so later tests do not pick it
  // up.
  PlatformServices::instance().fileSelection = std::move(picker);
  ImportScreen* screen = open();
  std::vector<QByteArray> picked;
  QObject::connect(screen, &ImportScreen::imagePicked, [&](const QByteArray& bytes) { picked.push_back(bytes); });
  QPushButton* fromImage = button(screen, "fromImage");

  // No path is set, so the click emits nothing.
  QTest::mouseClick(fromImage, Qt::LeftButton);  // cancelled
  EXPECT_TRUE(picked.empty());

  const QString small = folder.path() + "/small.png";
  // A small real PNG that the screen can read.
  QImage(30, 30, QImage::Format_RGB32).save(small);
  fake->path = small;
  QTest::mouseClick(fromImage, Qt::LeftButton);
  ASSERT_EQ(picked.size(), 1u);
  QFile smallFile(small);
  ASSERT_TRUE(smallFile.open(QIODevice::ReadOnly));
  // The bytes emitted are the file's own, unchanged.
  EXPECT_EQ(picked[0], smallFile.readAll());
  // The photo crop screen opened over the import screen with the picture.
  EXPECT_NE(qobject_cast<GridCropScreen*>(navigator->currentPage()), nullptr);
  navigator->pop();
  ASSERT_EQ(navigator->currentPage(), screen);

  const QString large = folder.path() + "/large.png";
  QFile largeFile(large);
  ASSERT_TRUE(largeFile.open(QIODevice::WriteOnly));
  // A file one byte over kMaxImageBytes is refused before it is emitted, with the size message.
  ASSERT_TRUE(largeFile.resize(ImportScreen::kMaxImageBytes + 1));
  largeFile.close();
  fake->path = large;
  QTest::mouseClick(fromImage, Qt::LeftButton);
  // The count stays at one, so neither the oversized nor the missing file was emitted.
  EXPECT_EQ(picked.size(), 1u);
  EXPECT_EQ(snackMessage(), "This picture is too large to open (more than 32 MB).");

  fake->path = folder.path() + "/missing.png";
  QTest::mouseClick(fromImage, Qt::LeftButton);
  EXPECT_EQ(picked.size(), 1u);
  // A path that does not exist gives the generic open failure.
  EXPECT_EQ(snackMessage(), "Could not open that image.");
  PlatformServices::instance().fileSelection.reset();
}

TEST_F(ImportScreenTest, EnterManuallyOpensTheGridEditorOverTheImportScreen) {
  ImportScreen* screen = open();
  int requests = 0;
  QObject::connect(screen, &ImportScreen::manualEntryRequested, [&] { ++requests; });
  // The button emits manualEntryRequested once and pushes the grid editor over the import screen.
  QTest::mouseClick(button(screen, "enterManually"), Qt::LeftButton);
  EXPECT_EQ(requests, 1);
  EXPECT_NE(qobject_cast<EditableGridScreen*>(navigator->currentPage()), nullptr);
  navigator->pop();
  // Popping the editor returns to the same import screen.
  EXPECT_EQ(navigator->currentPage(), screen);
}

TEST_F(ImportScreenTest, FormatsLineNamesTheCoachingSite) {
  ImportScreen* screen = open();
  // The coaching site's name is put into the formats line between the grid and link formats.
  EXPECT_EQ(screen->findChild<QLabel*>("formatsLine")->text(),
            "Formats: 81-char string, " + QString::fromUtf8(kCoachingSite.name) +
                " link, .sdk/.ss grid, CSV, kivara:// link, .kvrjson");
}

}  // namespace
